#pragma once
// Preset files: settings as text that a person reads and edits, one "Name = value" line per
// parameter in the parameters' own names and display values, each line exactly what --set
// takes. '#' begins a comment that runs to the end of its line; blank lines are ignored. Wherever
// a preset file is taken, a factory preset may be named instead.

#include "FactoryPresets.h"
#include "IPluginBase.h"
#include "Settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvalstrip::app {

// A preset file longer than this is something else.
inline constexpr int64_t kMaxPresetBytes = 1 << 20;

// Reads preset text; source names it in messages ("the preset file mine.preset"). Refuses, with
// the line number, a line that is no setting, names no parameter or gives a value that its
// parameter cannot take, and a parameter set a second time; refuses text that sets nothing.
bool ParsePresetText(std::string_view text, const std::string& source, std::vector<Setting>& settings,
                     std::string& error);

// Reads the preset file at path as ParsePresetText does; refuses a file that is not text (a
// saved state, say) or not a regular file.
bool ReadPresetFile(const std::string& path, std::vector<Setting>& settings, std::string& error);

// The eleven settings of a factory preset, in index order.
std::vector<Setting> PresetSettings(const FactoryPreset& preset);

// Whether text names neither a factory preset nor anything on disk; error then says so and
// lists the factory presets.
bool NamesNothing(const std::string& text, std::string& error);

// The factory preset that text names, else the preset file at text.
bool LoadPreset(const std::string& text, std::vector<Setting>& settings, std::string& error);

// The factory presets' names, as a phrase: "Clean Vocal Lift", "Warm Vocal", ...
std::string FactoryPresetNames();

// A value as a preset file writes it: as a host displays it when that reads back as exactly
// this value ("6.0 dB", "80Hz"), else with as many digits as it takes ("6.05 dB").
std::string PresetValueText(int index, double value);

// Preset text: the comments (each a line of its own after "# "), then one line per setting.
std::string PresetText(const std::vector<std::string>& comments, const std::vector<Setting>& settings);

// Every parameter's current value, in index order.
std::vector<Setting> CurrentSettings(const iplug::IPluginBase& plug);

} // namespace corvalstrip::app
