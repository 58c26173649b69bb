#include "DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace corvalstrip::app {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kBeat = 0.5; // 120 beats per minute

double NoteHz(int midiNote)
{
  return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

// A band-limited sawtooth-like tone: the first harmonics with falling amplitudes.
double Tone(double phase, int harmonics)
{
  double s = 0.0;
  for (int k = 1; k <= harmonics; ++k)
    s += std::sin(k * phase) / k;
  return s;
}

// Fixed-seed noise in [-1, 1).
class Noise
{
public:
  double Next()
  {
    mState = mState * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(mState >> 11) * 0x1.0p-52 - 1.0;
  }

private:
  uint64_t mState = 0x64656D6F64656D6Full;
};

void AddBass(std::vector<double>& left, std::vector<double>& right, int rate)
{
  // Under the chords A minor, F and G: a note on every half beat, jumping octaves.
  const int line[] = {33, 45, 33, 45, 36, 33, 40, 45, 29, 41, 29, 41, 33, 29, 36, 41,
                      31, 43, 31, 43, 35, 31, 38, 43};
  const size_t frames = left.size();
  const double step = kBeat / 2.0;
  double phase = 0.0;
  for (size_t i = 0; i < frames; ++i)
  {
    const double t = static_cast<double>(i) / rate;
    const auto n = static_cast<size_t>(t / step);
    const double inNote = t - static_cast<double>(n) * step;
    const double hz = NoteHz(line[n % std::size(line)]);
    phase += kTwoPi * hz / rate;
    const double env = std::min(1.0, inNote / 0.005) * std::exp(-inNote * 4.0);
    const double s = 0.35 * env * Tone(phase, 6);
    left[i] += s;
    right[i] += s;
  }
}

void AddChord(std::vector<double>& left, std::vector<double>& right, int rate)
{
  // Am, F, G: one chord for every two seconds, voices spread across the stereo field.
  const int chords[][3] = {{57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
  const double pans[] = {0.25, 0.5, 0.75};
  const size_t frames = left.size();
  const double length = 2.0;
  for (size_t i = 0; i < frames; ++i)
  {
    const double t = static_cast<double>(i) / rate;
    const auto c = static_cast<size_t>(t / length);
    const double inChord = t - static_cast<double>(c) * length;
    const double env = std::min(1.0, inChord / 0.08) * std::min(1.0, (length - inChord) / 0.1);
    for (int v = 0; v < 3; ++v)
    {
      const double hz = NoteHz(chords[c % std::size(chords)][v]);
      const double s = 0.08 * env * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(2.0 * kTwoPi * hz * t));
      left[i] += s * (1.0 - pans[v]);
      right[i] += s * pans[v];
    }
  }
}

void AddDrums(std::vector<double>& left, std::vector<double>& right, int rate)
{
  Noise noise;
  const size_t frames = left.size();
  double kickPhase = 0.0;
  double lastNoise = 0.0;
  for (size_t i = 0; i < frames; ++i)
  {
    const double t = static_cast<double>(i) / rate;
    const auto beat = static_cast<long>(t / kBeat);
    const double inBeat = t - static_cast<double>(beat) * kBeat;

    // A kick on every beat: a sine falling from 120 Hz to 45 Hz.
    const double kickHz = 45.0 + 75.0 * std::exp(-inBeat * 30.0);
    kickPhase += kTwoPi * kickHz / rate;
    const double kick = 0.5 * std::exp(-inBeat * 9.0) * std::sin(kickPhase);

    // A snare-like burst on beats two and four, a short tick on every off-beat.
    const double white = noise.Next();
    const double bright = white - lastNoise; // first difference: the noise tilted upwards
    lastNoise = white;
    double burst = 0.0;
    if (beat % 2 == 1)
      burst += 0.25 * std::exp(-inBeat * 25.0) * white;
    const double offBeat = inBeat - kBeat / 2.0;
    if (offBeat >= 0.0)
      burst += 0.1 * std::exp(-offBeat * 120.0) * bright;

    left[i] += kick + burst * 0.9;
    right[i] += kick + burst;
  }
}

} // namespace

std::vector<float> MakeDemoSignal(int sampleRate, double seconds)
{
  const auto frames = static_cast<size_t>(std::max(0.0, std::round(seconds * sampleRate)));
  std::vector<double> left(frames, 0.0), right(frames, 0.0);
  AddBass(left, right, sampleRate);
  AddChord(left, right, sampleRate);
  AddDrums(left, right, sampleRate);

  // A short fade at both ends, then the peak set to -6 dBFS.
  const auto fade = static_cast<size_t>(0.01 * sampleRate);
  for (size_t i = 0; i < std::min(fade, frames); ++i)
  {
    const double g = static_cast<double>(i) / static_cast<double>(fade);
    left[i] *= g;
    right[i] *= g;
    left[frames - 1 - i] *= g;
    right[frames - 1 - i] *= g;
  }
  double peak = 0.0;
  for (size_t i = 0; i < frames; ++i)
    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  const double gain = peak > 0.0 ? std::pow(10.0, -6.0 / 20.0) / peak : 0.0;

  std::vector<float> out(2 * frames);
  for (size_t i = 0; i < frames; ++i)
  {
    out[2 * i] = static_cast<float>(left[i] * gain);
    out[2 * i + 1] = static_cast<float>(right[i] * gain);
  }
  return out;
}

} // namespace corvalstrip::app
