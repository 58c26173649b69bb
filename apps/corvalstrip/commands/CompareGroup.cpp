// The --compare groups of the response command: a group's items split at commas outside double
// quotes, its own words (label=, state=, preset=) and settings, and a curve's name in the legend.

#include "CompareGroup.h"

#include "AtomicFile.h"
#include "CurveNames.h"
#include "FactoryPresets.h"
#include "PresetFile.h"
#include "StateFile.h"

#include <algorithm>
#include <vector>

namespace corvalstrip::app::response {

namespace {

std::string_view Trim(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

} // namespace

// Whether a is b in any case ("LABEL" is "label").
bool SameWord(std::string_view a, std::string_view b)
{
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

namespace {

bool LoadState(const std::string& file, CurveSetup& curve, std::string& error)
{
  iplug::IByteChunk chunk;
  if (!ReadStateFile(file, chunk, error))
    return false;
  curve.setup.state = std::move(chunk);
  curve.stateFile = file;
  return true;
}

// The items of a group: split at commas outside double quotes.
std::vector<std::string_view> GroupItems(std::string_view text)
{
  std::vector<std::string_view> items;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
  {
    if (i < text.size() && text[i] == '"')
      quoted = !quoted;
    else if (i == text.size() || (text[i] == ',' && !quoted))
    {
      items.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return items;
}

// A value in double quotes without them.
std::string Unquoted(std::string_view s)
{
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    s = s.substr(1, s.size() - 2);
  return std::string(s);
}

} // namespace

// A --compare group: items separated by commas, each a setting as --set takes it
// ("Mid Gain=-6") or one of the group's own words: "label=TEXT" names the curve in the legend
// (in double quotes it may hold commas), "state=FILE" loads a saved state and "preset=NAME" a
// factory preset or a preset file, both before the group's settings, the preset over the state.
SetupFault ParseGroup(std::string_view text, CurveSetup& curve, std::string& error)
{
  bool any = false;
  std::vector<Setting> preset;
  std::vector<Setting> single; // in the order given, over the state and the preset
  for (const std::string_view item : GroupItems(text))
  {
    if (item.empty())
      continue;
    any = true;
    const size_t eq = item.find('=');
    const std::string_view key = eq == std::string_view::npos ? std::string_view() : Trim(item.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : Unquoted(Trim(item.substr(eq + 1)));
    if (SameWord(key, "label"))
      curve.label = value;
    else if (SameWord(key, "state"))
    {
      if (!LoadState(value, curve, error))
        return SetupFault::kFile;
    }
    else if (SameWord(key, "preset"))
    {
      preset.clear();
      if (!LoadPreset(value, preset, error))
        return SetupFault::kFile;
      curve.preset = value;
    }
    else
    {
      Setting setting{};
      if (!ParseAssignment(item, setting, error))
        return SetupFault::kValue;
      single.push_back(setting);
    }
  }
  curve.setup.settings = std::move(preset);
  curve.presetSettings = curve.setup.settings.size();
  curve.setup.settings.insert(curve.setup.settings.end(), single.begin(), single.end());
  if (!any)
  {
    error = "it holds no setting; write settings as --set takes them, separated by commas, e.g. "
            "\"Mid Freq=1.6kHz, Mid Gain=-6, label=cut\"";
    return SetupFault::kValue;
  }
  return SetupFault::kNone;
}

namespace {

// A preset as the legend names it: a factory preset by its name, a file by its file name.
std::string PresetLabel(const std::string& preset)
{
  const FactoryPreset* factory = FindFactoryPreset(preset);
  return factory ? std::string(factory->name) : NameOf(preset);
}

// The state file's and the preset's names, then the curve's own settings as written (none:
// nothing), joined by the separator; "default settings" for none of them.
std::string NamesAndSettings(const CurveSetup& curve, const std::string& settings, const char* separator)
{
  std::vector<std::string> parts;
  if (!curve.stateFile.empty())
    parts.push_back(NameOf(curve.stateFile));
  if (!curve.preset.empty())
    parts.push_back(PresetLabel(curve.preset));
  if (!settings.empty())
    parts.push_back(settings);
  std::string label;
  for (const std::string& part : parts)
    label += (label.empty() ? "" : separator) + part;
  return label.empty() ? "default settings" : label;
}

} // namespace

// "Mid Freq = 1.6kHz, Mid Gain = 6.0 dB", after the state file's and the preset's names when
// there are any.
std::string DefaultLabel(const CurveSetup& curve)
{
  const std::vector<Setting> own(curve.setup.settings.begin() + static_cast<ptrdiff_t>(curve.presetSettings),
                                 curve.setup.settings.end());
  return NamesAndSettings(curve, own.empty() ? std::string() : DescribeSettings(own), ", ");
}

std::string ShortLabel(const CurveSetup& curve)
{
  std::vector<int> own;
  for (size_t i = curve.presetSettings; i < curve.setup.settings.size(); ++i)
    own.push_back(curve.setup.settings[i].index);
  return NamesAndSettings(curve, analysis::Shorthand(curve.values, own), " \u00b7 ");
}

// The preset file a curve reads, or "" for none or a factory preset.
std::string PresetFileOf(const CurveSetup& curve)
{
  return curve.preset.empty() || FindFactoryPreset(curve.preset) ? std::string() : curve.preset;
}

} // namespace corvalstrip::app::response
