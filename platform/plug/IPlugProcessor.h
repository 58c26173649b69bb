#pragma once
// The audio side of the plug-in base: the sample rate, the latency report, and the processor
// entry that a host calls with its 32-bit float buffers.

#include "IPlugConstants.h"
#include "IPlugStructs.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

namespace iplug {

class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& config);
  virtual ~IPlugProcessor();
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // Two input and two output channels of nFrames doubles, whatever the host's configuration.
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  // The block of a mono insert (the "1-1" configuration): inputs[1] is silent and outputs[1] is
  // never heard. By default ProcessBlock; a plug-in whose first output depends on nothing but
  // its first input and its settings may leave the second channel alone.
  virtual void ProcessMonoBlock(sample** inputs, sample** outputs, int nFrames)
  {
    ProcessBlock(inputs, outputs, nFrames);
  }
  // Clears the running state; at initialisation and before a block longer than any before.
  virtual void OnReset() {}
  // The block processor produced output that is not finite (the entry sent 0 instead): the
  // plug-in may clear whatever state has run away, so that the next block is heard again.
  virtual void OnNonFiniteOutput() {}

  // The plug-in runs only at rates above this one (0: any positive rate); hosts and programs
  // refuse to start it at others rather than have it make noise.
  virtual double LowestSampleRate() const { return 0.0; }
  // No plug-in runs above this rate: hosts hand the rate over as a 32-bit float, which holds
  // every whole rate up to here exactly, and a rate beyond it is a damaged header, not a host.
  static constexpr double kHighestSampleRate = 1.0e7;
  bool SupportsSampleRate(double rate) const
  {
    return std::isfinite(rate) && rate > LowestSampleRate() && rate > 0.0 && rate <= kHighestSampleRate;
  }

  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  // The host hands its rate over as a 32-bit float; the plug-in reads it as a double.
  void SetSampleRate(float hostRate) { mSampleRate.store(static_cast<double>(hostRate), std::memory_order_relaxed); }

  int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  // The latency the block processor reports at the end of a block with the settings as they
  // stand now: what a wrapper tells a host that asks before any audio has run.
  virtual int LatencyOfSettings() const { return GetLatency(); }
  // Records the latency for the plug-in to read back and tells the host (wrappers override
  // InformHostOfLatency).
  void SetLatency(int samples);
  virtual void InformHostOfLatency(int samples) { (void)samples; }

  // The host's own master bypass: input is copied to output and the block processor not called.
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }
  bool GetBypassed() const { return mBypassed.load(std::memory_order_relaxed); }

  // Channels the host connects: 1 (mono, the "1-1" configuration) or 2 ("2-2").
  void SetChannelCount(int nChans);
  int NChannels() const { return mNChans; }

  // Host thread, before audio runs: the sample rate, the longest block the host will send
  // (buffers for at least kDefaultMaxBlockSize frames are always held), then OnReset.
  void InitialiseProcessing(float hostRate, int maxBlockSize = kDefaultMaxBlockSize);
  // The same for a host that announced the longest block it sends: the reset made here counts
  // for every block up to maxBlockSize frames, so the entry resets again only before a block
  // longer still (a wrapper that runs longer blocks in pieces never sees one).
  void InitialiseProcessingUpTo(float hostRate, int maxBlockSize);

  // The processor entry. Converts the host's buffers to doubles (a mono host gets a silent
  // second input and a discarded second output), replaces non-finite input samples by 0,
  // calls OnReset before a block longer than 512 and than every earlier one, and runs the
  // block processor (ProcessMonoBlock for a mono host). A block longer than the buffers held is
  // run in pieces of that length.
  void ProcessBuffers(const float* const* inputs, float* const* outputs, int nFrames);

  // Input samples the entry has replaced because they were not finite, since construction.
  uint64_t GetNonFiniteInputCount() const { return mNonFinite.load(std::memory_order_relaxed); }
  // Output samples the entry silenced because they were not finite, since construction.
  uint64_t GetNonFiniteOutputCount() const { return mNonFiniteOut.load(std::memory_order_relaxed); }

private:
  void ProcessPiece(const float* const* inputs, float* const* outputs, int offset, int nFrames);

  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mLatency{0};
  std::atomic<bool> mBypassed{false};
  std::atomic<uint64_t> mNonFinite{0};
  std::atomic<uint64_t> mNonFiniteOut{0};
  int mNChans = 2;
  int mLongestBlock = kDefaultBlockSize;
  int mCapacity = 0;
  // The doubles of a piece, two inputs then two outputs, live only within the call: in an area
  // the instances share where one is free (SharedAreas.h) and the piece fits, else here, room
  // for mCapacity frames of each (left uninitialised: every piece writes what it reads).
  std::unique_ptr<sample[]> mOwnBuffers;
};

} // namespace iplug
