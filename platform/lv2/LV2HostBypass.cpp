#include "LV2HostBypass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {

// The plug-in's share of the output at a point p (0-1) of a fade: rises from 0 to 1 with no
// step at either end, and the two shares add up to one throughout.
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
  , mInput(static_cast<size_t>(nChans), std::vector<float>(static_cast<size_t>(mMaxDelay + mMaxFrames), 0.0f))
{
  Reset(true);
}

void LV2HostBypass::Reset(bool enabled)
{
  mPosition = enabled ? mFadeFrames : 0;
  mCaptured = 0;
  for (std::vector<float>& channel : mInput)
    std::fill(channel.begin(), channel.end(), 0.0f);
}

void LV2HostBypass::Capture(const float* const* inputs, int n)
{
  mCaptured = std::clamp(n, 0, mMaxFrames);
  for (int c = 0; c < mNChans; ++c)
    if (mCaptured > 0)
      std::memcpy(mInput[static_cast<size_t>(c)].data() + mMaxDelay, inputs[c],
                  sizeof(float) * static_cast<size_t>(mCaptured));
}

void LV2HostBypass::Mix(float* const* outputs, int n, bool enabled, int delay)
{
  n = std::min(n, mCaptured);
  delay = std::clamp(delay, 0, mMaxDelay);
  const int target = enabled ? mFadeFrames : 0;
  const int start = mPosition;

  if (!(start == target && enabled))
  {
    for (int c = 0; c < mNChans; ++c)
    {
      // dry[i] is the input of frame i of the piece, delay frames earlier.
      const float* dry = mInput[static_cast<size_t>(c)].data() + mMaxDelay - delay;
      float* out = outputs[c];
      int position = start;
      for (int i = 0; i < n; ++i)
      {
        position += position < target ? 1 : (position > target ? -1 : 0);
        if (position == 0)
          out[i] = dry[i];
        else if (position < mFadeFrames)
        {
          const double wet = WetShare(static_cast<double>(position) / mFadeFrames);
          out[i] = static_cast<float>(static_cast<double>(out[i]) * wet + static_cast<double>(dry[i]) * (1.0 - wet));
        }
        // At mFadeFrames the plug-in's output stays as it is.
      }
    }
    mPosition = start < target ? std::min(target, start + n) : std::max(target, start - n);
  }

  // The newest mMaxDelay input frames become the history of the next piece.
  for (std::vector<float>& channel : mInput)
    std::memmove(channel.data(), channel.data() + n, sizeof(float) * static_cast<size_t>(mMaxDelay));
  mCaptured = 0;
}

} // namespace iplug
