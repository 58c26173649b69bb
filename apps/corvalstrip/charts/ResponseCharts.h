#pragma once
// The strip's measurements as charts: the magnitude and the phase of its response over
// 20 Hz - 20 kHz on a logarithmic frequency axis, and the preamp's harmonics against the input
// level for both of its curves.

#include "Chart.h"
#include "HarmonicSweep.h"
#include "StripResponse.h"

#include <span>
#include <string>
#include <vector>

namespace corvalstrip::analysis {

// One measured response and its name in the legend.
struct ResponseCurve
{
  std::string label;
  std::vector<ResponsePoint> points;
};

// The range of the dB axis: -18 to +18 dB, widened in steps of 6 dB until every finite point
// fits (down to -60 dB and up to +48 dB at the most).
void MagnitudeRange(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference, double& lo,
                    double& hi);

// Magnitude against frequency: the reference (the default settings) as a faint line, the
// curves over it in the line colours, the first on top, each named in the legend.
Chart MakeMagnitudeChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                         const std::string& note);

// Phase against frequency, -180 to 180 degrees, the same lines.
Chart MakePhaseChart(std::span<const ResponseCurve> curves, std::span<const ResponsePoint> reference,
                     const std::string& note);

// Harmonic levels (dBc) against the input level, a colour per harmonic, "Mic Pre" 0 solid and
// 1 dashed.
Chart MakeHarmonicsChart(const HarmonicSweep& micPre0, const HarmonicSweep& micPre1, const std::string& note);

// "1k", "20k", "500": a frequency as the axis labels it.
std::string FrequencyLabel(double hz);

} // namespace corvalstrip::analysis
