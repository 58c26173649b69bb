#pragma once
// The Turtle description of the LV2 bundle, made from the parameter table and the port layout:
// the manifest (what the bundle holds and which binary has it) and the plug-in file (the two
// plug-ins with their ports, and the editor).

#include <string>

namespace corvalstrip::lv2 {

struct TurtleOptions
{
  int minorVersion = 0;
  int microVersion = 0;
};

std::string ManifestTurtle();
std::string PluginTurtle(const TurtleOptions& options);

// A number as a Turtle literal that reads back as exactly this double ("-24.0", "0.5", "1e-05").
std::string TurtleNumber(double value);
// A string as a Turtle string literal, quoted and escaped.
std::string TurtleString(const std::string& text);
// Whether text is a valid port symbol: a letter or underscore, then letters, digits, underscores.
bool IsPortSymbol(const std::string& text);

} // namespace corvalstrip::lv2
