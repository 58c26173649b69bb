#pragma once
// The preamp's harmonics as the strip plays them: a sine at a range of input levels through a
// fresh instance each, settled, then the output's fundamental and its harmonics read from a
// whole number of the sine's periods, so that no harmonic leaks into another.

#include "StripResponse.h"

#include <vector>

namespace corvalstrip::analysis {

struct HarmonicSweepOptions
{
  double sampleRate = kDefaultSampleRate;
  double frequency = 1000.0; // the tone; moved onto the nearest 10 Hz
  double fromDbfs = -60.0;   // input levels, peak dBFS, in steps of stepDb
  double toDbfs = 0.0;
  double stepDb = 1.0;
  int highest = 5;           // harmonics 2 to highest
};

// The lowest level a harmonic is told apart at: the rounding of the samples to single
// precision repeats with the tone and so lands on its harmonics, about -150 dBc. A harmonic
// below reads as this.
inline constexpr double kHarmonicFloorDbc = -140.0;

struct HarmonicLevels
{
  double inputDbfs = 0.0;       // the sine's peak at the input
  double fundamentalDbfs = 0.0; // and at the output
  // Harmonic h at index h - 2, relative to the output's fundamental (dBc), kHarmonicFloorDbc
  // at the lowest; NaN for one at or above half the sample rate.
  std::vector<double> harmonicsDbc;
};

struct HarmonicSweep
{
  double frequency = 0.0; // the tone played
  std::vector<HarmonicLevels> levels;
};

// Plays the sweep through instances set to values (the preamp's curve is the "Mic Pre" among
// them); empty levels when the strip does not run at the rate.
HarmonicSweep MeasureHarmonics(const ParamValues& values, const HarmonicSweepOptions& options);

} // namespace corvalstrip::analysis
