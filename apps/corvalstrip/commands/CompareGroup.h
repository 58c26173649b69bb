#pragma once
// The --compare groups of the response command: a curve's settings written as one text, items
// separated by commas, and the name the legend gives a curve that has no label of its own.

#include "Settings.h"
#include "StripOptions.h"
#include "StripResponse.h"

#include <string>
#include <string_view>

namespace corvalstrip::app::response {

using analysis::ParamValues;

// What one curve is measured at, as the strip's other commands take it: a saved state, then a
// preset, then single settings in the order given; and the curve's name in the legend.
struct CurveSetup
{
  StripSetup setup;
  std::string stateFile;
  std::string preset;        // the preset as given (a factory preset's name or a file), or ""
  size_t presetSettings = 0; // how many of the settings (the first ones) are the preset's
  std::string label;  // its name in CSV and, when the user gave it, in the legend
  std::string legend; // its name in a chart's legend
  ParamValues values{}; // what an instance holds once the setup is applied
};

// A --compare group: items separated by commas, each a setting as --set takes it
// ("Mid Gain=-6") or one of the group's own words: "label=TEXT" names the curve in the legend
// (in double quotes it may hold commas), "state=FILE" loads a saved state and "preset=NAME" a
// factory preset or a preset file, both before the group's settings, the preset over the state.
// Says what kind of fault the first wrong item is.
SetupFault ParseGroup(std::string_view text, CurveSetup& curve, std::string& error);
// "Mid Freq = 1.6kHz, Mid Gain = 6.0 dB", after the state file's and the preset's names when
// there are any; "default settings" for none.
std::string DefaultLabel(const CurveSetup& curve);
// "Warm Vocal · MF 3.2k −6", "HP 80 · MF 1.6k +6": the state file's and the preset's names,
// then the curve's own settings in shorthand (each section they touch at the curve's values);
// "default settings" for none. The curve's values must be set.
std::string ShortLabel(const CurveSetup& curve);
// The preset file a curve reads, or "" for none or a factory preset.
std::string PresetFileOf(const CurveSetup& curve);
// Whether a is b in any case ("LABEL" is "label").
bool SameWord(std::string_view a, std::string_view b);

} // namespace corvalstrip::app::response
