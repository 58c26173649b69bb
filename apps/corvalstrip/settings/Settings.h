#pragma once
// Parameter settings as a person writes them: a parameter named by its name (any case), its
// symbol ("preamp-gain") or its host ID ("1"-"11"), and a value in the parameter's own units,
// optionally followed by its label ("6", "+3dB", "6 dB"), or one of its display texts ("80Hz",
// "OFF", "Oversampling On"). A frequency selector also takes the frequency of a position, with
// or without its unit ("80", "80 Hz", ".7k", "3.2kHz"), where the bare number is not itself a
// position. Nothing is clamped: a value the parameter cannot take is refused with a sentence
// that names what it accepts. Everything here is derived from the parameter table, so the
// help, the parser and the plug-in agree.

#include "IByteChunk.h"
#include "IPluginBase.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalstrip::app {

// One parameter set to one value in its own units.
struct Setting
{
  int index;
  double value;
};

// The parameter that key names, or -1.
int FindParam(std::string_view key);

// Reads text as a value of parameter index; on failure leaves value alone and says why.
bool ParseValue(int index, std::string_view text, double& value, std::string& error);

// Reads "NAME=VALUE".
bool ParseAssignment(std::string_view text, Setting& setting, std::string& error);

// Whether parameter index is a switch (two positions, 0 and 1), which also takes the words of
// SwitchWords: on, yes, true and in for 1; off, no, false and out for 0.
bool IsSwitch(int index);
const std::vector<std::string>& SwitchWords();

// What parameter index accepts, as a phrase: "a number from -24 to 24 (dB)".
std::string AcceptedValues(int index);

// A value as a host shows it: "6.0 dB", "80Hz", "1".
std::string FormatValue(int index, double value);

// "Preamp Gain 6.0 dB, HighPass 80Hz, ..." in the order given.
std::string DescribeSettings(const std::vector<Setting>& settings);

// The parameters of plug that differ from their defaults, as DescribeSettings gives them; ""
// when all are at their defaults.
std::string ChangedSettings(const iplug::IPluginBase& plug);

// Sentences about settings given that do nothing with plug as it now stands: a gain of a
// section whose frequency is OFF.
std::vector<std::string> NotesOnSettings(const std::vector<Setting>& given, const iplug::IPluginBase& plug);

// What a session applies to a new instance before it plays: a saved state, then settings.
struct StripSetup
{
  std::optional<iplug::IByteChunk> state;
  std::vector<Setting> settings;
};

// Restores the state (if any), then stores each setting and runs its change handler, in order.
// Returns the position UnserializeState reported (-1 for a state that ended early), or 0 when
// there was no state.
int ApplySetup(iplug::IPluginBase& plug, const StripSetup& setup);

// The command-line side: --set NAME=VALUE (repeatable) and one --<symbol> VALUE option per
// parameter, collected in the order they were given so that a later one wins.
class SettingOptions
{
public:
  SettingOptions() = default;
  SettingOptions(const SettingOptions&) = delete;
  SettingOptions& operator=(const SettingOptions&) = delete;

  // Registers the options on cmd; this object must outlive the parse.
  void AddTo(CLI::App& cmd);

  // The settings given, in command-line order; false with a message for the first bad one.
  bool Resolve(std::vector<Setting>& settings, std::string& error) const;

  // A paragraph for the help: every parameter with what it accepts and its default.
  static std::string ParameterHelp();

private:
  // Reads one value of an option into settings, or says why it cannot.
  using Resolver = std::function<bool(const std::string& text, std::vector<Setting>& settings, std::string& error)>;

  // Registers one repeatable option whose values resolve reads, in command-line order with the
  // others.
  CLI::Option* AddOption(CLI::App& cmd, const std::string& name, const std::string& help, Resolver resolve);

  struct Given
  {
    const Resolver* resolve;
    std::string text;
  };
  std::vector<std::unique_ptr<Resolver>> mResolvers;
  std::vector<Given> mGiven;
};

} // namespace corvalstrip::app
