#include "LV2HostBypass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {

// The plug-in's share of the output at a point p (0-1) of a fade: the smoothstep 3p^2 - 2p^3,
// which rises from 0 to 1 with no step in level or slope at either end; the two shares add up
// to one throughout.
double WetShare(double p)
{
  return p * p * (3.0 - 2.0 * p);
}

} // namespace

LV2HostBypass::LV2HostBypass(int nChans, int maxFrames, int maxDelay, double sampleRate)
  : mNChans(nChans)
  , mMaxFrames(std::max(maxFrames, 1))
  , mMaxDelay(std::max(maxDelay, 0))
  , mFadeFrames(std::max(1, static_cast<int>(std::lround(kFadeSeconds * sampleRate))))
  , mLength(mMaxDelay + mMaxFrames)
  , mInput(static_cast<size_t>(nChans) * static_cast<size_t>(mLength), 0.0f)
{
  Reset(true);
}

void LV2HostBypass::Reset(bool enabled)
{
  mPosition = enabled ? mFadeFrames : 0;
  mCaptured = 0;
  mNext = 0;
  std::fill(mInput.begin(), mInput.end(), 0.0f);
}

void LV2HostBypass::Capture(const float* const* inputs, int n)
{
  mCaptured = std::clamp(n, 0, mMaxFrames);
  if (mCaptured == 0)
    return;
  // The piece from mNext on, the part that runs past the ring's end at its start.
  const int first = std::min(mCaptured, mLength - mNext);
  for (int c = 0; c < mNChans; ++c)
  {
    float* ring = mInput.data() + static_cast<size_t>(c) * static_cast<size_t>(mLength);
    std::memcpy(ring + mNext, inputs[c], sizeof(float) * static_cast<size_t>(first));
    if (first < mCaptured)
      std::memcpy(ring, inputs[c] + first, sizeof(float) * static_cast<size_t>(mCaptured - first));
  }
}

void LV2HostBypass::Mix(float* const* outputs, int n, bool enabled, int delay)
{
  n = std::min(n, mCaptured);
  delay = std::clamp(delay, 0, mMaxDelay);
  const int target = enabled ? mFadeFrames : 0;
  const int start = mPosition;

  if (!(start == target && enabled))
  {
    // Frame i of the piece meets the input delay frames earlier: ring place from + i, wrapped.
    const int from = mNext >= delay ? mNext - delay : mNext - delay + mLength;
    for (int c = 0; c < mNChans; ++c)
    {
      const float* ring = mInput.data() + static_cast<size_t>(c) * static_cast<size_t>(mLength);
      float* out = outputs[c];
      int position = start;
      int place = from;
      for (int i = 0; i < n; ++i, place = place + 1 == mLength ? 0 : place + 1)
      {
        const float dry = ring[place];
        position += position < target ? 1 : (position > target ? -1 : 0);
        if (position == 0)
          out[i] = dry;
        else if (position < mFadeFrames)
        {
          const double wet = WetShare(static_cast<double>(position) / mFadeFrames);
          out[i] = static_cast<float>(static_cast<double>(out[i]) * wet + static_cast<double>(dry) * (1.0 - wet));
        }
        // At mFadeFrames the plug-in's output stays as it is.
      }
    }
    mPosition = start < target ? std::min(target, start + n) : std::max(target, start - n);
  }

  // The piece's first n frames join the history of the next piece.
  mNext = mNext + n >= mLength ? mNext + n - mLength : mNext + n;
  mCaptured = 0;
}

} // namespace iplug
