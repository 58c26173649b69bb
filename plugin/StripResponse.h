#pragma once
// The strip's small-signal frequency response as a listener gets it: an impulse played through
// a fresh instance at a chosen sample rate, through the processor entry a host calls, with the
// settings in place and the smoothers settled before the first sample, and read at chosen
// frequencies from the recorded output. Nothing is computed from the filters' formulas, so
// what is shown is what the strip plays.
//
// The preamp is nonlinear. The impulse is small (kImpulseLevel), so that the saturation curves
// stay on their straight part, and it is played with opposite signs on the two channels: half
// the difference of the outputs keeps the linear response and drops everything of even order
// (the curves' asymmetric terms, which would act on the impulse's one sample in proportion to
// its height) and the anti-denormal offset, which both channels carry alike.

#include "ParamTable.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

namespace corvalstrip {
class Corvalstrip;
}

namespace corvalstrip::analysis {

// One value per parameter, in the parameter's own units ("Mid Gain" 6 is +6 dB, "Mid Freq" 3
// is "1.6kHz"), indexed as the parameter table.
using ParamValues = std::array<double, kNumParams>;

// Every parameter at its default.
ParamValues DefaultParamValues();

inline constexpr double kDefaultSampleRate = 48000.0;
// The impulse's height: -80 dBFS. At the highest drive it reaches the saturation curves at
// about 0.001, where their odd-order terms bend them by less than 0.00001 dB.
inline constexpr double kImpulseLevel = 0.0001;
inline constexpr double kImpulseLevelDbfs = -80.0;
// The frequency range a response is shown over.
inline constexpr double kLowestFrequency = 20.0;
inline constexpr double kHighestFrequency = 20000.0;

// A new instance at sampleRate with the values applied and its processing initialised, so
// that its first block plays at them without a glide (nullptr when the strip cannot run at
// that rate).
std::unique_ptr<Corvalstrip> MakeSettledStrip(const ParamValues& values, double sampleRate);

// The strip's impulse response: output per unit of input, the reported latency still in it.
struct ImpulseResponse
{
  double sampleRate = kDefaultSampleRate;
  int latency = 0;               // samples, as the strip reported after its first block
  std::vector<double> samples;
};

// How long the record is at a rate: long enough for the slowest tail of the strip (the final
// band-pass and the lowest high-pass and shelf corners) to fall below the resolution of the
// arithmetic, so that the response reads true down to the lowest frequency shown.
int ImpulseLength(double sampleRate);

// Plays the impulse through a fresh instance (empty samples when the rate is not one the
// strip runs at).
ImpulseResponse RecordImpulse(const ParamValues& values, double sampleRate);

struct ResponsePoint
{
  double frequency = 0.0;    // Hz
  double magnitudeDb = 0.0;  // output over input
  double phaseDegrees = 0.0; // -180 to 180, with the reported latency taken out
};

// count frequencies from lo to hi, evenly spaced on a logarithmic scale, lo and hi included.
std::vector<double> LogFrequencies(double lo, double hi, int count);

// Those of frequencies that lie below half of sampleRate.
std::vector<double> BelowNyquist(std::span<const double> frequencies, double sampleRate);

// The response at each frequency (out has frequencies.size() entries), the latency taken out
// of the phase as a host that compensates it plays it.
void ReadResponse(const ImpulseResponse& impulse, std::span<const double> frequencies, std::span<ResponsePoint> out);

// RecordImpulse and ReadResponse in one; returns the reported latency, or -1 (and out left as
// it is) when the strip does not run at sampleRate.
int MeasureResponse(const ParamValues& values, double sampleRate, std::span<const double> frequencies,
                    std::span<ResponsePoint> out);

} // namespace corvalstrip::analysis
