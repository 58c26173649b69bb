#pragma once
// Settings written the way engineers write them on a track sheet, for the names of curves in a
// chart's legend: "HP 80 · LF 110 +3 · MF 3.2k −3 · HG +2", the sections in the order the
// signal meets them, each frequency as the panel prints it and each gain as its knob's mark.

#include "StripResponse.h"

#include <string>
#include <vector>

namespace corvalstrip::analysis {

// The groups of parameters (the preamp, the high-pass, each equaliser section with its
// frequency, the trim, the switches) that any of `params` belongs to, at their values.
// minus: the minus sign to write.
std::string Shorthand(const ParamValues& values, const std::vector<int>& params, const char* minus = "\u2212");

// The parameters whose values differ from their defaults.
std::vector<int> ChangedParams(const ParamValues& values);

} // namespace corvalstrip::analysis
