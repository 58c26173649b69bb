#pragma once
// The parameter set of the strip, once: the plug-in's parameter objects, the command line,
// the LV2 description and the README's list are all made from this table.

#include <array>
#include <string>
#include <string_view>

namespace corvalstrip {

enum EParams
{
  kPreampGain = 0,
  kOutputTrim,
  kHighPass,
  kLowFreq,
  kLowGain,
  kMidFreq,
  kMidGain,
  kHighGain,
  kBypass,
  kMicPre,
  kOversampling,
  kNumParams
};

struct ParamSpec
{
  const char* name;
  bool isInt; // integer kind (stepped by 1), else continuous
  double min;
  double max;
  double defaultValue;
  double step;
  const char* label;
  int nTexts;
  std::array<const char*, 7> texts; // display texts of positions 0 .. nTexts - 1
};

// One row per parameter, in index order; a row short or over does not compile.
inline constexpr auto kParamTable = std::to_array<ParamSpec>({
  {"Preamp Gain", false, -24, 24, 0, 0.1, "dB", 0, {}},
  {"Output Trim", false, -24, 24, 0, 0.1, "dB", 0, {}},
  {"HighPass", true, 0, 4, 0, 1, "", 5, {"OFF", "50Hz", "80Hz", "160Hz", "300Hz"}},
  {"Low Freq", true, 0, 4, 0, 1, "", 5, {"OFF", "35Hz", "60Hz", "110Hz", "220Hz"}},
  {"Low Gain", false, -15, 15, 0, 0.1, "dB", 0, {}},
  {"Mid Freq", true, 0, 6, 0, 1, "", 7, {"OFF", ".36kHz", ".7kHz", "1.6kHz", "3.2kHz", "4.8kHz", "7.2kHz"}},
  {"Mid Gain", false, -15, 15, 0, 0.1, "dB", 0, {}},
  {"High Gain", false, -15, 15, 0, 0.1, "dB", 0, {}},
  {"Bypass", true, 0, 1, 1, 1, "", 0, {}},
  {"Mic Pre", true, 0, 1, 0, 1, "", 0, {}},
  {"Oversampling", true, 0, 1, 0, 1, "", 2, {"Oversampling Off", "Oversampling On"}},
});
static_assert(kParamTable.size() == kNumParams, "one row of the parameter table per parameter");

// A letter or digit of a name, in lower case; 0 for anything else.
constexpr char NameChar(char c)
{
  if (c >= 'A' && c <= 'Z')
    return static_cast<char>(c - 'A' + 'a');
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '\0';
}

// A name as an identifier: lower-case letters and digits, the words joined by sep
// ("Preamp Gain" -> "preamp_gain" or "preamp-gain", "HighPass" -> "highpass").
inline std::string NameSymbol(std::string_view name, char sep = '_')
{
  std::string out;
  for (const char c : name)
  {
    if (const char n = NameChar(c))
      out += n;
    else if (!out.empty() && out.back() != sep)
      out += sep;
  }
  if (!out.empty() && out.back() == sep)
    out.pop_back();
  return out;
}

// How a name that a person types is matched against a parameter's or a preset's: in any case,
// its words separated by anything or by nothing ("Drum Bus", "drum-bus", "DRUMBUS",
// "preamp_gain"); two names match when their keys are equal and not empty.
inline std::string NameKey(std::string_view name)
{
  std::string out;
  for (const char c : name)
    if (const char n = NameChar(c))
      out += n;
  return out;
}

// A parameter's name as an identifier: the LV2 port symbol, the command-line option.
inline std::string ParamSymbol(const ParamSpec& param, char sep = '_')
{
  return NameSymbol(param.name, sep);
}

} // namespace corvalstrip
