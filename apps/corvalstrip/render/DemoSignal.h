#pragma once
// A short piece of music made in code for the demo: a bass line, a sustained chord and a
// drum-like pattern of a pitched kick and noise bursts, stereo. The same call gives the same
// samples every time.

#include <vector>

namespace corvalstrip::app {

inline constexpr int kDemoSampleRate = 48000;
inline constexpr double kDemoSeconds = 6.0;

// Interleaved stereo frames at sampleRate, seconds long, peaking at -6 dBFS.
std::vector<float> MakeDemoSignal(int sampleRate = kDemoSampleRate, double seconds = kDemoSeconds);

} // namespace corvalstrip::app
