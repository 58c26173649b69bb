// Settings in shorthand: each group of parameters once, in the order of the signal, a selector
// by the figure the panel prints round it ("80", ".36k"), a gain by its knob's mark ("+3").

#include "CurveNames.h"

#include "ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvalstrip::analysis {

namespace {

struct Group
{
  const char* name;
  int selector; // the group's frequency, or -1
  int gain;     // the group's gain, or -1
};

// In the order the signal meets them.
constexpr Group kGroups[] = {
  {"Pre", -1, kPreampGain},   {"Mic Pre", kMicPre, -1},   {"OS", kOversampling, -1}, {"HP", kHighPass, -1},
  {"LF", kLowFreq, kLowGain}, {"MF", kMidFreq, kMidGain}, {"HG", -1, kHighGain},     {"Trim", -1, kOutputTrim},
  {"", kBypass, -1},
};

double At(const ParamValues& values, int index)
{
  return values[static_cast<size_t>(index)];
}

// "+3", "−2.5", "0": a knob's value to a tenth, as its mark reads.
std::string Mark(double v, const char* minus)
{
  const double tenths = std::round(v * 10.0) / 10.0 + 0.0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(tenths));
  return (tenths > 0.0 ? "+" : tenths < 0.0 ? minus : "") + std::string(buf);
}

// A selector's position as the panel prints it: "80", ".36k", "off".
std::string Figure(int index, double v)
{
  const ParamSpec& param = kParamTable[static_cast<size_t>(index)];
  const int position = static_cast<int>(v);
  if (position == 0)
    return "off";
  if (position < 0 || position >= param.nTexts)
    return std::to_string(position);
  std::string text = param.texts[static_cast<size_t>(position)];
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "Hz") == 0)
    text.resize(text.size() - 2);
  return text;
}

std::string GroupText(const Group& g, const ParamValues& values, const char* minus)
{
  if (g.selector == kBypass)
    return At(values, kBypass) != 0.0 ? "strip in" : "strip out";
  if (g.selector == kOversampling)
    return At(values, kOversampling) != 0.0 ? "2\u00d7 OS" : "OS off";
  if (g.selector == kMicPre)
    return std::string(g.name) + " " + std::to_string(static_cast<int>(At(values, kMicPre)));
  std::string text = g.name;
  if (g.selector >= 0)
  {
    const std::string figure = Figure(g.selector, At(values, g.selector));
    text += " " + figure;
    if (figure == "off")
      return text;
  }
  if (g.gain >= 0)
    text += " " + Mark(At(values, g.gain), minus);
  return text;
}

} // namespace

std::string Shorthand(const ParamValues& values, const std::vector<int>& params, const char* minus)
{
  std::string text;
  for (const Group& g : kGroups)
  {
    const bool touched = std::any_of(params.begin(), params.end(), [&](int p) { return p == g.selector || p == g.gain; });
    if (touched)
      text += (text.empty() ? "" : " \u00b7 ") + GroupText(g, values, minus);
  }
  return text;
}

std::vector<int> ChangedParams(const ParamValues& values)
{
  std::vector<int> changed;
  for (int i = 0; i < kNumParams; ++i)
    if (At(values, i) != kParamTable[static_cast<size_t>(i)].defaultValue)
      changed.push_back(i);
  return changed;
}

} // namespace corvalstrip::analysis
