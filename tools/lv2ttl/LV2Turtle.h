#pragma once
// The Turtle description of the LV2 bundle, made from the parameter table, the factory presets
// and the port layout: the manifest (what the bundle holds and which binary has it), the
// plug-in file (the two plug-ins with their ports, and the editor) and the presets file.

#include "FactoryPresets.h"

#include <string>

namespace corvalstrip::lv2 {

// The file of the bundle that holds the factory presets.
inline constexpr const char* kPresetsFile = "presets.ttl";

struct TurtleOptions
{
  int minorVersion = 0;
  int microVersion = 0;
};

std::string ManifestTurtle();
std::string PluginTurtle(const TurtleOptions& options);
// The factory presets, each applying to both plug-ins with a value for every parameter port.
std::string PresetsTurtle();
// A factory preset's URI: the project's, then ":preset:" and the name in lower case with dashes.
std::string PresetURI(const FactoryPreset& preset);

// A number as a Turtle literal that reads back as exactly this double ("-24.0", "0.5", "1e-05").
std::string TurtleNumber(double value);
// A string as a Turtle string literal, quoted and escaped.
std::string TurtleString(const std::string& text);
// Whether text is a valid port symbol: a letter or underscore, then letters, digits, underscores.
bool IsPortSymbol(const std::string& text);

} // namespace corvalstrip::lv2
