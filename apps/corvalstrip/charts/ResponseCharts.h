#pragma once
// The strip's measurements as charts: the magnitude and the phase of its response over
// 20 Hz - 20 kHz on a logarithmic frequency axis, with the sections' frequencies marked and, if
// asked for, each section's own curve; and the preamp's distortion and compression against the
// input level for both of its curves.

#include "Chart.h"
#include "HarmonicSweep.h"
#include "StripResponse.h"

#include <array>
#include <span>
#include <string>
#include <vector>

namespace corvalstrip::analysis {

// An equaliser section of a curve: where it sits on the frequency axis (NaN for a section that
// does nothing) and, when asked for, its own curve in dB at the curve's frequencies.
struct SectionLine
{
  std::string tag; // "HP", "LF", "MF", "HF"
  double hz = 0.0;
  std::vector<double> db;
};

// One measured response and its names in the legend.
struct ResponseCurve
{
  std::string label; // its name, in the legend and in CSV
  std::vector<ResponsePoint> points;
  std::string detail; // a line under the name in the legend: what the gain sections do
  std::vector<SectionLine> sections;
};

// The range of the dB axis: -18 to +18 dB, widened until every finite point fits with a dB to
// spare, both ends on the grid so that both are labelled.
void MagnitudeRange(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference, double& lo,
                    double& hi);
// The dB between grid lines for a range that wide.
double MagnitudeStep(double span);

// Magnitude against frequency: the reference (the default settings) dotted behind, the curves
// over it in the palette's styles, the first on top, each named in the legend, the sections'
// frequencies marked on the axis in the curve's colour, each section's own curve thin.
Chart MakeMagnitudeChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                         const std::string& note);

// Phase against frequency, -180 to 180 degrees, the same lines.
Chart MakePhaseChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                     const std::string& note);

// The total harmonic distortion of the 2nd to the highest harmonic measured, in percent; NaN
// where every harmonic lies at the floor of the measurement.
double ThdPercent(const HarmonicLevels& levels);

// The preamp against the input level, for "Mic Pre" 0 and 1: THD (%) with 1 % and 10 % marked,
// the output level (the compression), and a panel of harmonics (dBc) per curve, each harmonic
// stopped where it sinks to the floor of the measurement.
Figure MakeHarmonicsFigure(const std::array<HarmonicSweep, 2>& sweeps, const std::string& note);

// "1k", "20k", "500": a frequency as the axis labels it.
std::string FrequencyLabel(double hz);

} // namespace corvalstrip::analysis
