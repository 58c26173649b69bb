#pragma once
// The host's bypass switch of an LV2 plug-in (the port with designation lv2:enabled), as LV2
// hosts expect it to behave: while the switch is off the output is the input delayed by the
// latency the plug-in reports, so that the host's latency compensation keeps the track in
// time; the plug-in goes on running underneath; and every change of the switch cross-fades
// between the two over kFadeSeconds, so that neither direction clicks. Once a fade back in is
// over, the output is the plug-in's own output, untouched: bit for bit what it would have been
// had the switch never been off.
//
// Everything is sized at construction; the audio calls allocate nothing.

#include <vector>

namespace iplug {

class LV2HostBypass
{
public:
  // The length of a fade, either way.
  static constexpr double kFadeSeconds = 0.02;

  // nChans channels, pieces of up to maxFrames frames, delays of up to maxDelay frames.
  LV2HostBypass(int nChans, int maxFrames, int maxDelay, double sampleRate);

  // The frames a fade takes at this instance's rate.
  int FadeFrames() const { return mFadeFrames; }

  // Before audio starts: the switch as given, no fade in progress, the delayed input silent.
  void Reset(bool enabled);

  // Keeps a piece of the host's input (n frames, at most maxFrames) for the delayed signal.
  // Called before the plug-in runs on the piece, since a host may hand the same buffers for
  // input and output.
  void Capture(const float* const* inputs, int n);

  // Makes the output of the piece captured last from the plug-in's output in outputs: the
  // switch's current state, the fade in progress, and the latency the plug-in now reports
  // (clamped to maxDelay) as the delay of the input.
  void Mix(float* const* outputs, int n, bool enabled, int delay);

  // Whether the output is the plug-in's own, with no fade in progress.
  bool FullyEnabled() const { return mPosition == mFadeFrames; }

private:
  int mNChans;
  int mMaxFrames;
  int mMaxDelay;
  int mFadeFrames;
  int mLength;       // frames of input each channel keeps: mMaxDelay + mMaxFrames
  int mPosition = 0; // 0: the delayed input alone, mFadeFrames: the plug-in alone
  int mCaptured = 0; // frames of the last piece captured
  int mNext = 0;     // where the piece captured next starts in each channel's ring
  // Each channel's input as a ring of mLength frames, one channel after the other: the mMaxDelay
  // frames before mNext, then the piece captured. A piece is written once and never moved, so a
  // block touches only the frames it brings (and, while the delayed input is heard, those it reads).
  std::vector<float> mInput;
};

} // namespace iplug
