#pragma once
// The strip's response at a driven level, as an engineer measures it with a sine generator:
// sines of one peak level, one frequency after the other, through one instance that keeps
// running, each read once the instance has settled on it. Unlike the small-signal response
// (StripResponse.h) it shows what the preamp's bend does to the level reaching the filters.

#include "StripResponse.h"

#include <span>

namespace corvalstrip::analysis {

// The levels a driven response can be measured at, peak dBFS.
inline constexpr double kLowestDrivenLevel = -90.0;
inline constexpr double kHighestDrivenLevel = 0.0;

// Plays a sine of peak levelDbfs at each frequency (moved, by less than 0.01 %, so that a
// whole number of its periods fills the reading) through one instance at the values and reads
// the output's fundamental against the input's: out gets the played frequencies, the gain and
// the phase with the reported latency taken out. Returns the latency, or -1 (out left as it
// is) when the strip does not run at sampleRate.
int MeasureDrivenResponse(const ParamValues& values, double sampleRate, double levelDbfs,
                          std::span<const double> frequencies, std::span<ResponsePoint> out);

} // namespace corvalstrip::analysis
