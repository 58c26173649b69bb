#pragma once
// The options with which every command that makes an instance is told its settings: a saved
// state (--state FILE), a preset (--preset NAME|FILE: a factory preset or a preset file) and
// single settings (--set NAME=VALUE and one option per parameter). They apply in that order,
// each over the one before, whatever their order on the command line.

#include "Settings.h"

#include <CLI/CLI.hpp>

#include <string>

namespace corvalstrip::app {

// Why the settings could not be resolved: a value given on the command line that is not
// accepted (a usage error), or a state or preset file that is missing or cannot be read as one.
enum class SetupFault
{
  kNone,
  kValue,
  kFile,
};

class StripOptions
{
public:
  StripOptions() = default;
  StripOptions(const StripOptions&) = delete;
  StripOptions& operator=(const StripOptions&) = delete;

  // Registers the options on cmd; this object must outlive the parse.
  void AddTo(CLI::App& cmd);

  // Reads the state file and the preset, resolves the single settings and puts them into setup
  // in the order they apply; for the first that is wrong, what kind of fault it is, with a
  // message. presetSettings, if given, is how many of setup's settings (the first ones) come
  // from the preset.
  SetupFault Resolve(StripSetup& setup, std::string& error, size_t* presetSettings = nullptr) const;

  // The state file given, or "".
  const std::string& StatePath() const { return mState; }
  // The preset file given, or "" when none or a factory preset was named.
  std::string PresetPath() const;
  // The preset given (a factory preset's name or a file), or "".
  const std::string& Preset() const { return mPreset; }

  // Applies setup to plug; a state that ends early is restored as far as it goes, with a
  // warning on stderr after prefix ("corvalstrip render: ").
  void Apply(iplug::IPluginBase& plug, const StripSetup& setup, const std::string& prefix) const;

  // A sentence for the help: the order in which the settings apply.
  static std::string OrderHelp();

private:
  std::string mState;
  std::string mPreset;
  SettingOptions mSettings;
};

} // namespace corvalstrip::app
