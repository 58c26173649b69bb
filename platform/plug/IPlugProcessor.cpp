#include "IPlugProcessor.h"

#include "SharedAreas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace iplug {

namespace {

// The converted buffers of a piece of up to kDefaultMaxBlockSize frames.
struct ConversionArea
{
  sample frames[4 * kDefaultMaxBlockSize];
};
using ConversionAreas = SharedAreas<ConversionArea>;

#if defined(__SSE2__)
// How many of the four lanes of a comparison's sign mask are clear: the baseline x86-64 has no
// population count instruction, and the library's function for it would be a call per vector.
inline int ClearLanes(int mask)
{
  static constexpr int kClear[16] = {4, 3, 3, 2, 3, 2, 2, 1, 3, 2, 2, 1, 2, 1, 1, 0};
  return kClear[mask & 15];
}
#endif

// The host's samples as doubles, each non-finite one replaced by 0; returns how many were.
// Four at a time where the machine has SSE2: x * 0 is NaN exactly when x is not finite.
uint64_t ToDoubles(const float* src, sample* dst, int n)
{
  uint64_t replaced = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  for (; i + 4 <= n; i += 4)
  {
    const __m128 x = _mm_loadu_ps(src + i);
    const __m128 product = _mm_mul_ps(x, zero);
    const __m128 finite = _mm_cmpord_ps(product, product);
    const __m128 kept = _mm_and_ps(x, finite);
    replaced += static_cast<uint64_t>(ClearLanes(_mm_movemask_ps(finite)));
    _mm_storeu_pd(dst + i, _mm_cvtps_pd(kept));
    _mm_storeu_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(kept, kept)));
  }
#endif
  for (; i < n; ++i)
  {
    const float x = src[i];
    const bool finite = std::isfinite(x);
    replaced += finite ? 0 : 1;
    dst[i] = finite ? static_cast<sample>(x) : 0.0;
  }
  return replaced;
}

// The block processor's doubles rounded to the host's floats (to nearest); a result that is
// not finite (a runaway filter, or a double beyond the float range) becomes 0. Returns how
// many did.
uint64_t ToFloats(const sample* src, float* dst, int n)
{
  uint64_t silenced = 0;
  int i = 0;
#if defined(__SSE2__)
  const __m128 zero = _mm_setzero_ps();
  for (; i + 4 <= n; i += 4)
  {
    const __m128 y = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(src + i)), _mm_cvtpd_ps(_mm_loadu_pd(src + i + 2)));
    const __m128 product = _mm_mul_ps(y, zero);
    const __m128 finite = _mm_cmpord_ps(product, product);
    silenced += static_cast<uint64_t>(ClearLanes(_mm_movemask_ps(finite)));
    _mm_storeu_ps(dst + i, _mm_and_ps(y, finite));
  }
#endif
  for (; i < n; ++i)
  {
    const float y = static_cast<float>(src[i]);
    const bool finite = std::isfinite(y);
    silenced += finite ? 0 : 1;
    dst[i] = finite ? y : 0.0f;
  }
  return silenced;
}

} // namespace

IPlugProcessor::IPlugProcessor(const Config& config)
  : mLatency(config.latency)
{
  mCapacity = kDefaultMaxBlockSize;
  mOwnBuffers = std::make_unique_for_overwrite<sample[]>(static_cast<size_t>(4 * mCapacity));
  ConversionAreas::Join();
}

IPlugProcessor::~IPlugProcessor()
{
  ConversionAreas::Leave();
}

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  for (int c = 0; c < 2; ++c)
    if (nFrames > 0 && outputs[c] != inputs[c])
      std::memmove(outputs[c], inputs[c], sizeof(sample) * static_cast<size_t>(nFrames));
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
    mOwnBuffers = std::make_unique_for_overwrite<sample[]>(static_cast<size_t>(4) * static_cast<size_t>(mCapacity));
  }
  mLongestBlock = kDefaultBlockSize;
  OnReset();
}

void IPlugProcessor::InitialiseProcessingUpTo(float hostRate, int maxBlockSize)
{
  InitialiseProcessing(hostRate, maxBlockSize);
  mLongestBlock = std::max(mLongestBlock, maxBlockSize);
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
  const ConversionAreas::Loan loan;
  sample* buffers = loan.Get() && nFrames <= kDefaultMaxBlockSize ? loan.Get()->frames : mOwnBuffers.get();
  const int n = std::max(nFrames, 0); // side by side, so that a short piece touches little memory
  sample* in[2] = {buffers, buffers + n};
  sample* out[2] = {buffers + 2 * n, buffers + 3 * n};

  uint64_t replaced = 0;
  for (int c = 0; c < 2; ++c)
  {
    if (c < mNChans)
      replaced += ToDoubles(inputs[c] + offset, in[c], nFrames);
    else
      std::fill(in[c], in[c] + std::max(nFrames, 0), 0.0);
  }
  if (replaced)
    mNonFinite.fetch_add(replaced, std::memory_order_relaxed);

  if (mNChans == 1)
    ProcessMonoBlock(in, out, nFrames);
  else
    ProcessBlock(in, out, nFrames);

  uint64_t silenced = 0;
  for (int c = 0; c < mNChans; ++c)
    silenced += ToFloats(out[c], outputs[c] + offset, nFrames);
  if (silenced)
  {
    mNonFiniteOut.fetch_add(silenced, std::memory_order_relaxed);
    OnNonFiniteOutput();
  }
}

} // namespace iplug
