#pragma once
// The block processor in its plain form: the chain sample by sample, every setting read where it
// is used, each filter called through its own per-sample operation. The optimised block processor
// of Corvalstrip is proven against it bit for bit; the benchmarks measure it beside the optimised
// one.

#include "Corvalstrip.h"

namespace corvalstrip::test {

// Runs one block on `plug`'s signal-path members exactly as the chain is designed: per-block
// set-up, the per-sample chain, and the latency report.
void PlainProcessBlock(Corvalstrip& plug, iplug::sample** inputs, iplug::sample** outputs, int nFrames);

// An instance whose block processor is the plain one, so that it can be driven through the
// processor entry (mono or stereo, blocks split and resets made by the entry) like any other.
class PlainCorvalstrip : public Corvalstrip
{
public:
  using Corvalstrip::Corvalstrip;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    PlainProcessBlock(*this, inputs, outputs, nFrames);
  }
};

} // namespace corvalstrip::test
