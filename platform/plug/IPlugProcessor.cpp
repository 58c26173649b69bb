#include "IPlugProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

IPlugProcessor::IPlugProcessor(const Config& config)
  : mLatency(config.latency)
{
  mCapacity = kDefaultMaxBlockSize;
  mScratch.assign(static_cast<size_t>(4 * mCapacity), 0.0);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < nFrames; ++i)
      outputs[c][i] = inputs[c][i];
}

void IPlugProcessor::SetLatency(int samples)
{
  mLatency.store(samples, std::memory_order_relaxed);
  InformHostOfLatency(samples);
}

void IPlugProcessor::SetChannelCount(int nChans)
{
  mNChans = nChans == 1 ? 1 : 2;
}

void IPlugProcessor::InitialiseProcessing(float hostRate, int maxBlockSize)
{
  SetSampleRate(hostRate);
  const int capacity = std::max(maxBlockSize, kDefaultMaxBlockSize);
  if (capacity != mCapacity)
  {
    mCapacity = capacity;
    mScratch.assign(static_cast<size_t>(4) * static_cast<size_t>(mCapacity), 0.0);
  }
  mLongestBlock = kDefaultBlockSize;
  OnReset();
}

void IPlugProcessor::ProcessBuffers(const float* const* inputs, float* const* outputs, int nFrames)
{
  if (GetBypassed())
  {
    for (int c = 0; c < mNChans; ++c)
      if (nFrames > 0 && outputs[c] != inputs[c])
        std::memmove(outputs[c], inputs[c], sizeof(float) * static_cast<size_t>(nFrames));
    return;
  }

  if (nFrames > mLongestBlock)
  {
    mLongestBlock = nFrames;
    OnReset();
  }

  if (nFrames <= 0)
  {
    ProcessPiece(inputs, outputs, 0, nFrames);
    return;
  }
  for (int offset = 0; offset < nFrames; offset += mCapacity)
    ProcessPiece(inputs, outputs, offset, std::min(mCapacity, nFrames - offset));
}

void IPlugProcessor::ProcessPiece(const float* const* inputs, float* const* outputs, int offset, int nFrames)
{
  sample* in[2] = {mScratch.data(), mScratch.data() + mCapacity};
  sample* out[2] = {mScratch.data() + 2 * mCapacity, mScratch.data() + 3 * mCapacity};

  uint64_t replaced = 0;
  for (int c = 0; c < 2; ++c)
  {
    if (c < mNChans)
    {
      const float* src = inputs[c] + offset;
      for (int i = 0; i < nFrames; ++i)
      {
        const float x = src[i];
        const bool finite = std::isfinite(x);
        replaced += finite ? 0 : 1;
        in[c][i] = finite ? static_cast<sample>(x) : 0.0;
      }
    }
    else
    {
      std::fill(in[c], in[c] + std::max(nFrames, 0), 0.0);
    }
  }
  if (replaced)
    mNonFinite.fetch_add(replaced, std::memory_order_relaxed);

  ProcessBlock(in, out, nFrames);

  for (int c = 0; c < mNChans; ++c)
  {
    float* dst = outputs[c] + offset;
    for (int i = 0; i < nFrames; ++i)
      dst[i] = static_cast<float>(out[c][i]);
  }
}

} // namespace iplug
