#pragma once
// The reference block processor: the chain in its plain form, sample by sample, every setting
// read where it is used, each filter called through its own per-sample operation, after the
// same per-block set-up as the optimised block processor (Corvalstrip::SetUpBlock). The
// optimised processor of CorvalstripProcess.cpp gives the same output bits and reports the same
// latency; the tests prove it against this one, and the benchmarks measure the two side by side.

#include "Corvalstrip.h"

namespace corvalstrip {

// Runs one block on `plug`'s signal-path members exactly as the chain is designed: per-block
// set-up, the per-sample chain, and the latency report. nChans 1: a mono insert's block, the
// left channel alone with every smoother step of both (Corvalstrip::ProcessMonoBlock); the
// second channel's buffers are neither read nor written.
void PlainProcessBlock(Corvalstrip& plug, iplug::sample** inputs, iplug::sample** outputs, int nFrames,
                       int nChans = 2);

// An instance whose block processor is the reference one, so that it can be driven through the
// processor entry (mono or stereo, blocks split and resets made by the entry) like any other.
class PlainCorvalstrip : public Corvalstrip
{
public:
  using Corvalstrip::Corvalstrip;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    PlainProcessBlock(*this, inputs, outputs, nFrames);
  }
  void ProcessMonoBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    PlainProcessBlock(*this, inputs, outputs, nFrames, 1);
  }
};

} // namespace corvalstrip
