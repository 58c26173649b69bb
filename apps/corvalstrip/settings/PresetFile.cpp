/*
 * Turns presets into lists of settings and back into text. LoadPreset takes a factory preset's
 * name or a file's path; a file goes through ReadPresetFile to ParsePresetText, which reads one
 * assignment a line. PresetText writes the opposite way, with PresetValueText choosing digits that
 * read back to the same value. Failures are returned as false with a message in error.
 */
#include "PresetFile.h"

#include "StateFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>

namespace corvalstrip::app {

namespace {

std::string Quoted(std::string_view s)
{
  return "\"" + std::string(s) + "\"";
}

bool IsBlank(std::string_view s)
{
  // An empty line counts as blank too. The carriage return is included so that blank lines of
  // files with CRLF line ends are skipped.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

bool Exists(const std::string& path)
{
  // Only ENOENT counts as absence. With another failure, such as a directory that may not be
  // searched, the path is taken to exist, so that reading it reports the real cause.
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace

bool ParsePresetText(std::string_view text, const std::string& source, std::vector<Setting>& settings,
                     std::string& error)
{
  // A byte-order mark, as some editors write one, is not part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF")
    text.remove_prefix(3);

  // Collected apart and moved out at the end, so the caller's settings stay unchanged on an error.
  std::vector<Setting> read;
  // The line that set each parameter. Lines count from 1, so 0 means not set yet.
  std::array<int, kNumParams> setOnLine{};
  int lineNumber = 0;
  while (!text.empty())
  {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a line break; then the rest of the text is consumed, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    // A comment may follow an assignment on its line, so no value can contain "#".
    line = line.substr(0, line.find('#'));
    if (IsBlank(line))
      continue;
    Setting setting{};
    std::string why;
    if (!ParseAssignment(line, setting, why))
    {
      error = source + ", line " + std::to_string(lineNumber) + ": " + why;
      return false;
    }
    int& first = setOnLine[static_cast<size_t>(setting.index)];
    if (first)
    {
      error = source + ", line " + std::to_string(lineNumber) + ": " +
              Quoted(kParamTable[static_cast<size_t>(setting.index)].name) + " is set a second time (first on line " +
              std::to_string(first) + ")";
      return false;
    }
    first = lineNumber;
    read.push_back(setting);
  }
  if (read.empty())
  {
    error = source + " sets no parameter: a preset holds lines of \"Name = value\", e.g. \"Preamp Gain = 6 dB\"";
    return false;
  }
  settings = std::move(read);
  return true;
}

bool ReadPresetFile(const std::string& path, std::vector<Setting>& settings, std::string& error)
{
  std::string bytes;
  int64_t size = 0;
  if (!ReadRegularFile(path, "the preset file", kMaxPresetBytes, bytes, size, error))
    return false;
  if (size > kMaxPresetBytes || !IsText(bytes))
  {
    error = "the preset file " + path + " is not text, so it is no preset file (a saved state is loaded with --state)";
    return false;
  }
  return ParsePresetText(bytes, "the preset file " + path, settings, error);
}

std::vector<Setting> PresetSettings(const FactoryPreset& preset)
{
  std::vector<Setting> settings;
  // Lists every parameter, so unlike a file, which may name just a few, a factory preset leaves
  // none at its earlier value.
  for (int i = 0; i < kNumParams; ++i)
    settings.push_back({i, preset.Value(i)});
  return settings;
}

std::string FactoryPresetNames()
{
  std::string names;
  for (const FactoryPreset& preset : kFactoryPresets)
    names += (names.empty() ? "" : ", ") + Quoted(preset.name);
  return names;
}

bool NamesNothing(const std::string& text, std::string& error)
{
  if (FindFactoryPreset(text) || Exists(text))
    return false;
  error = "there is no factory preset and no file " + Quoted(text) + "; the factory presets are " +
          FactoryPresetNames();
  return true;
}

bool LoadPreset(const std::string& text, std::vector<Setting>& settings, std::string& error)
{
  // A factory name wins over a file of the same name.
  if (const FactoryPreset* preset = FindFactoryPreset(text))
  {
    settings = PresetSettings(*preset);
    return true;
  }
  if (NamesNothing(text, error))
    return false;
  return ReadPresetFile(text, settings, error);
}

std::string PresetValueText(int index, double value)
{
  const std::string shown = FormatValue(index, value);
  double back = 0.0;
  std::string error;
  // The usual text is kept only if it parses back to exactly this value. If 6.04 were shown as
  // 6.0, it would fail here and be written as 6.04.
  if (ParseValue(index, shown, back, error) && back == value)
    return shown;
  char buf[32];
  // Without a precision, to_chars gives the shortest digits that read back exactly. Adding 0.0
  // turns a negative zero into a plain one.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value + 0.0);
  std::string exact(buf, ec == std::errc{} ? end : buf);
  const char* label = kParamTable[static_cast<size_t>(index)].label;
  return *label ? exact + " " + label : exact;
}

std::string PresetText(const std::vector<std::string>& comments, const std::vector<Setting>& settings)
{
  // The longest name sets the column, so that the equals signs line up.
  size_t width = 0;
  for (const Setting& setting : settings)
    width = std::max(width, std::strlen(kParamTable[static_cast<size_t>(setting.index)].name));
  std::string text;
  for (std::string comment : comments)
  {
    // A comment stays one line whatever it quotes (a file name may hold a line break).
    std::replace_if(comment.begin(), comment.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    text += "# " + comment + "\n";
  }
  for (const Setting& setting : settings)
  {
    std::string name = kParamTable[static_cast<size_t>(setting.index)].name;
    name.resize(width, ' ');
    text += name + " = " + PresetValueText(setting.index, setting.value) + "\n";
  }
  return text;
}

std::vector<Setting> CurrentSettings(const iplug::IPluginBase& plug)
{
  std::vector<Setting> settings;
  for (int i = 0; i < kNumParams; ++i)
    settings.push_back({i, plug.GetParam(i)->Value()});
  return settings;
}

} // namespace corvalstrip::app
