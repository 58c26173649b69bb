/*
 * Turns "Name=value" texts into parameter changes on a strip, wraps its editor factory and formats
 * messages for stderr. A text is split at the equals sign, its name looked up with FindParam, and
 * its value tried first as a display text and then as a number. ParseSetting only reads the strip;
 * ApplySettings changes it, after the whole list has parsed. ApplyEditorOptions must run before
 * the editor is made, because its options take effect inside the factory call.
 */
#include "EditorSession.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvalstrip::app {

namespace {

// Folds only ASCII letters and does not consult the locale; other bytes, such as those of UTF-8
// text, pass through unchanged.
std::string Lower(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Trim(const std::string& s)
{
  const auto first = s.find_first_not_of(" \t");
  // A blank string has no first character to keep; without this return, substr would be given npos
  // as its start and throw.
  if (first == std::string::npos)
    return "";
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::string Number(double v)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// What a parameter accepts, for messages: its range with its label, and its display texts.
std::string Accepted(const iplug::IParam& p)
{
  std::string text = Number(p.GetMin()) + " to " + Number(p.GetMax());
  if (*p.GetLabel())
    text += std::string(" ") + p.GetLabel();
  if (p.Type() == iplug::IParam::kTypeInt)
    text += ", whole numbers";
  if (p.NDisplayTexts() > 0)
  {
    text += ", or one of";
    for (int t = 0; t < p.NDisplayTexts(); ++t)
      text += std::string(t ? ", \"" : " \"") + p.GetDisplayTextAtIdx(t).second + "\"";
  }
  return text;
}

// strtod reads the longest number it can, and what is left, trimmed, must be empty or the label in
// any case. With the label "dB", "6 db" gives 6 and the rest "db", while "6 Hz" is refused.
bool ParseNumberWithLabel(const iplug::IParam& p, const std::string& text, double& value)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  value = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE)
    return false;
  const std::string rest = Lower(Trim(end));
  return rest.empty() || (*p.GetLabel() && rest == Lower(p.GetLabel()));
}

} // namespace

int FindParam(const Corvalstrip& plug, const std::string& name)
{
  const std::string wanted = Lower(Trim(name));
  // IDs count from 1 and indices from 0, so "3" finds index 2. The first match in index order
  // wins.
  for (int i = 0; i < plug.NParams(); ++i)
    if (wanted == Lower(plug.GetParam(i)->GetName()) || wanted == std::to_string(i + 1))
      return i;
  return -1;
}

bool ParseSetting(const Corvalstrip& plug, const std::string& text, Setting& setting, std::string& error)
{
  // Only the first equals sign splits the text; a later one stays in the value.
  const auto eq = text.find('=');
  if (eq == std::string::npos)
  {
    error = "\"" + text + "\" is not a setting: write Name=value, e.g. \"Preamp Gain=6 dB\" or \"3=80Hz\"";
    return false;
  }
  const std::string name = Trim(text.substr(0, eq));
  const std::string valueText = Trim(text.substr(eq + 1));
  const int idx = FindParam(plug, name);
  if (idx < 0)
  {
    std::string names;
    for (int i = 0; i < plug.NParams(); ++i)
      names += std::string(i ? ", \"" : "\"") + plug.GetParam(i)->GetName() + "\"";
    error = "no parameter is called \"" + name + "\"; the parameters are " + names + " (or their IDs 1-" +
            std::to_string(plug.NParams()) + ")";
    return false;
  }
  const iplug::IParam& p = *plug.GetParam(idx);
  double value = 0.0;
  bool named = false;
  // Display texts go before numbers, so a text that begins with digits, like "80Hz", gives the
  // value it is listed with, not the number it spells.
  for (int t = 0; t < p.NDisplayTexts(); ++t)
  {
    if (Lower(valueText) == Lower(p.GetDisplayTextAtIdx(t).second))
    {
      value = p.GetDisplayTextAtIdx(t).first;
      named = true;
      break;
    }
  }
  if (!named)
  {
    const bool number = ParseNumberWithLabel(p, valueText, value);
    // strtod also accepts "nan" and "inf". NaN would slip past both range comparisons, hence the
    // isfinite test. For whole-number parameters 1.5 is refused, as its floor is 1.
    if (!number || !std::isfinite(value) || value < p.GetMin() || value > p.GetMax() ||
        (p.Type() == iplug::IParam::kTypeInt && value != std::floor(value)))
    {
      error = "\"" + valueText + "\" is not a value of \"" + p.GetName() + "\": it takes " + Accepted(p);
      return false;
    }
  }
  setting.paramIdx = idx;
  setting.value = value;
  return true;
}

bool ApplySettings(Corvalstrip& plug, const std::vector<std::string>& texts, std::string& error)
{
  // Parsing and applying are separate passes, so an error in the last text leaves the strip
  // untouched. If a parameter is named twice, the later value stands.
  std::vector<Setting> settings;
  for (const std::string& text : texts)
  {
    Setting setting;
    if (!ParseSetting(plug, text, setting, error))
      return false;
    settings.push_back(setting);
  }
  for (const Setting& s : settings)
  {
    plug.GetParam(s.paramIdx)->Set(s.value);
    plug.OnParamChange(s.paramIdx);
  }
  return true;
}

void ApplyEditorOptions(Corvalstrip& plug, const EditorOptions& options)
{
  // The old factory is copied out first; a lambda that read the member when called would find
  // itself there and recurse without end. Both captures are by value, so the caller's options may
  // go away before the editor opens.
  auto make = plug.mMakeGraphicsFunc;
  plug.mMakeGraphicsFunc = [make, options]() -> iplug::igraphics::IGraphics* {
    iplug::igraphics::IGraphics* graphics = make ? make() : nullptr;
    if (!graphics)
      return nullptr;
    if (!options.resources.empty())
      graphics->SetResourcesPath(options.resources);
    if (options.displayScale > 0.0f)
      graphics->SetScreenScale(options.displayScale);
    if (options.clock)
      graphics->SetClock(options.clock);
    return graphics;
  };
}

void ReportMissingArtwork(const char* command, const iplug::igraphics::IGraphics& graphics)
{
  const auto& missing = graphics.GetMissingResources();
  if (missing.empty())
    return;
  std::string names;
  for (size_t i = 0; i < missing.size(); ++i)
    names += (i ? ", " : "") + missing[i];
  const auto& where = graphics.GetResourceLocations();
  std::string folders;
  for (const std::string* dir : {&where.bundleResources, &where.sharedResources})
    if (!dir->empty())
      folders += (folders.empty() ? "" : ", ") + *dir;
  std::fprintf(stderr, "corvalstrip %s: artwork missing or unreadable: %s (looked in %s; use --resources DIR)\n",
               command, names.c_str(), folders.empty() ? "no resources folder" : folders.c_str());
}

void ReportError(const char* command, const std::string& message)
{
  std::fprintf(stderr, "corvalstrip %s: %s\n", command, message.c_str());
}

} // namespace corvalstrip::app
