/*
 * Turns typed names and values into parameter settings, turns values back into text, and applies
 * settings to a plug-in. FindParam and ParseValue read everything from the rows of kParamTable,
 * and AcceptedValues words refusals and option help from the same rows. SettingOptions works in
 * two stages: during the command-line parse its options only record raw text beside the resolver
 * that can read it, and Resolve later runs those resolvers in the order given. AddTo therefore
 * comes before the parse and Resolve after it. ApplySetup then writes the settings into the
 * plug-in, and ChangedSettings and NotesOnSettings read the plug-in as it stands afterwards.
 */
#include "Settings.h"

#include "HostParamID.h"
#include "ParamTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

namespace corvalstrip::app {

namespace {

// The index is not checked, so it must lie in 0 to kNumParams - 1; the -1 that FindParam returns
// has to be caught before it gets here.
const ParamSpec& TableRow(int index)
{
  return kParamTable[static_cast<size_t>(index)];
}

// Maps only A to Z, whatever the locale; other bytes, including those of UTF-8 sequences, come
// back unchanged.
char Lower(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text and lives no longer than that text. Text that is all
// white space gives an empty view.
std::string_view Trim(std::string_view s)
{
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

// Lower case without white space: display texts and labels match in any case and spacing
// ("80 hz" names "80Hz").
std::string Squashed(std::string_view s)
{
  std::string out;
  for (char c : s)
    if (!IsSpace(c))
      out += Lower(c);
  return out;
}

// Lower-case letters and digits only: "Preamp Gain", "preamp-gain" and "PREAMP_GAIN" agree.
std::string Canonical(std::string_view s)
{
  std::string out;
  for (char c : s)
  {
    const char l = Lower(c);
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))
      out += l;
  }
  return out;
}

// The shortest decimal text that reads back as v ("24", "-15", "0.05").
std::string Number(double v)
{
  char buf[32];
  // Adding 0.0 turns -0.0 into 0.0, so that zero never prints as "-0". The shortest form of a
  // double needs at most 24 characters, so the buffer has room.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v + 0.0);
  return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

// How many decimals it takes to show a multiple of step: multiplies by ten until the result is
// whole, so 1 gives 0, 0.1 gives 1 and 0.25 (2.5, then 25) gives 2. The tolerance absorbs binary
// rounding, and the count stops at 6 for a step that never comes out whole.
int Decimals(double step)
{
  int decimals = 0;
  double scaled = step;
  while (decimals < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::fabs(scaled)))
  {
    scaled *= 10.0;
    ++decimals;
  }
  return decimals;
}

std::string Quoted(std::string_view s)
{
  return "\"" + std::string(s) + "\"";
}

// Always returns false, so that ParseValue can set the message and fail in one statement.
bool Refuse(int index, std::string_view given, std::string& error)
{
  error = Quoted(TableRow(index).name) + " cannot be " + Quoted(given) + ": it takes " + AcceptedValues(index);
  return false;
}

// A decimal number with an optional sign; the rest of the text is returned in rest.
bool ReadNumber(std::string_view text, double& value, std::string_view& rest)
{
  std::string_view s = text;
  // from_chars takes a leading '-' but not a '+', so the plus is removed by hand. "+-3" is refused
  // below, where both signs are seen.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus)
    s.remove_prefix(1);
  const size_t lead = !s.empty() && s.front() == '-' ? 1 : 0;
  // Also stops empty text and a lone sign, which keeps s[lead] inside the text.
  if (s.size() <= lead || (plus && lead))
    return false;
  const char first = s[lead];
  if (!((first >= '0' && first <= '9') || first == '.'))
    return false; // "inf", "nan" and the like are not values of a parameter
  // Reads as far as the number goes: "6dB" gives 6 and leaves "dB", ".7k" gives 0.7 and leaves
  // "k", and "1e3" is 1000. A number too large for a double comes back as an error and is refused.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc{})
    return false;
  rest = s.substr(static_cast<size_t>(end - s.data()));
  return std::isfinite(value);
}

// A number followed by nothing, "Hz", "kHz" or "k", in hertz; none for any other unit.
std::optional<double> Hertz(double number, std::string_view unit)
{
  const std::string u = Squashed(unit);
  if (u.empty() || u == "hz")
    return number;
  if (u == "k" || u == "khz")
    return number * 1000.0;
  return std::nullopt;
}

bool IsPosition(const ParamSpec& param, double v)
{
  return param.isInt && v == std::floor(v) && v >= param.min && v <= param.max;
}

// The position whose display text shows the frequency hz ("50Hz", ".36kHz"), or -1.
int PositionShowing(const ParamSpec& param, double hz)
{
  for (int t = 0; t < param.nTexts; ++t)
  {
    // The index of a display text is itself the parameter's value, here as in ParseValue and
    // FormatValue. Texts that do not begin with a number, such as "OFF", are skipped.
    double shown = 0.0;
    std::string_view unit;
    if (!ReadNumber(param.texts[static_cast<size_t>(t)], shown, unit))
      continue;
    const std::optional<double> shownHz = Hertz(shown, unit);
    // The comparison is relative because a product such as 0.36 * 1000 need not be exactly 360; at
    // 360 Hz the slack is 0.00000036 Hz.
    if (shownHz && std::fabs(*shownHz - hz) <= 1e-9 * *shownHz)
      return t;
  }
  return -1;
}

// A parameter with two positions, off (0) and on (1): "Bypass", "Mic Pre", "Oversampling".
bool IsSwitch(const ParamSpec& param)
{
  return param.isInt && param.min == 0.0 && param.max == 1.0;
}

// The words hosts and people type for a switch's two positions; "in" and "out" as for a
// unit switched in or out of circuit.
struct SwitchWord
{
  const char* word;
  double position;
};
// Words must be lower case and without spaces, since ParseValue compares them with squashed input;
// an entry "On" would never match.
constexpr std::array<SwitchWord, 8> kSwitchWords{{{"on", 1.0},
                                                  {"off", 0.0},
                                                  {"yes", 1.0},
                                                  {"no", 0.0},
                                                  {"true", 1.0},
                                                  {"false", 0.0},
                                                  {"in", 1.0},
                                                  {"out", 0.0}}};

} // namespace

// The list is built on the first call and kept for the life of the program, so the reference stays
// valid.
const std::vector<std::string>& SwitchWords()
{
  static const std::vector<std::string> words = [] {
    std::vector<std::string> v;
    for (const SwitchWord& w : kSwitchWords)
      v.emplace_back(w.word);
    return v;
  }();
  return words;
}

bool IsSwitch(int index)
{
  return IsSwitch(TableRow(index));
}

int FindParam(std::string_view key)
{
  key = Trim(key);
  if (key.empty())
    return -1;
  int id = 0;
  // A key that is a whole number from end to end is a host ID and is never tried as a name. "3x",
  // or a number too large for an int, goes on to the name search.
  const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
  if (ec == std::errc{} && end == key.data() + key.size())
    return iplug::ParamIndexFromHostNumber(id, kNumParams);

  const std::string wanted = Canonical(key);
  // A key of punctuation alone, such as "--", has no letters or digits left to compare.
  if (wanted.empty())
    return -1;
  for (int i = 0; i < kNumParams; ++i)
    if (Canonical(TableRow(i).name) == wanted)
      return i;
  return -1;
}

// Tries display texts first, then the words of a switch, then a number, and the first reading that
// fits wins. The value is written only on the paths that return true.
bool ParseValue(int index, std::string_view text, double& value, std::string& error)
{
  const ParamSpec& param = TableRow(index);
  const std::string_view given = Trim(text);

  const std::string squashed = Squashed(given);
  for (int t = 0; t < param.nTexts; ++t)
  {
    // When two display texts squash to the same string, the lower position is taken.
    if (!squashed.empty() && squashed == Squashed(param.texts[static_cast<size_t>(t)]))
    {
      value = t;
      return true;
    }
  }

  if (IsSwitch(param))
    for (const SwitchWord& w : kSwitchWords)
      if (squashed == w.word)
      {
        value = w.position;
        return true;
      }

  double v = 0.0;
  std::string_view rest;
  // Empty input matches nothing above and is refused here, because ReadNumber needs at least one
  // digit or point.
  if (!ReadNumber(given, v, rest))
    return Refuse(index, given, error);
  rest = Trim(rest);
  // A frequency, with its unit or as a bare number that is no position, names the position
  // whose display text shows it: "80", "80 Hz", ".7k", "0.7kHz", "700Hz".
  const std::optional<double> hertz = param.isInt && param.nTexts > 0 ? Hertz(v, rest) : std::nullopt;
  // A bare whole number within the range stays a position and goes on to the checks below, so on a
  // selector with positions 0 to 4 "2" is position 2, while "2 Hz" and "80" are looked up as
  // frequencies. A frequency that no position shows is refused, not rounded to the nearest one.
  if (hertz && (!rest.empty() || !IsPosition(param, v)))
  {
    const int position = PositionShowing(param, *hertz);
    if (position < 0)
      return Refuse(index, given, error);
    value = position;
    return true;
  }
  // What follows the number must be the parameter's own label in any case or spacing: with the
  // label "dB", "6 DB" passes and "6 Hz" is refused. A parameter without a label takes a bare
  // number only.
  if (!rest.empty() && !(*param.label && Squashed(rest) == Squashed(param.label)))
    return Refuse(index, given, error);
  if (param.isInt && v != std::floor(v))
    return Refuse(index, given, error);
  // Both ends of the range are accepted. NaN and infinity cannot reach this test, as ReadNumber
  // has already turned them away.
  if (v < param.min || v > param.max)
    return Refuse(index, given, error);
  value = v + 0.0; // no negative zero
  return true;
}

bool ParseAssignment(std::string_view text, Setting& setting, std::string& error)
{
  // The first '=' divides name from value; a later one stays in the value and is left for
  // ParseValue to judge.
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos)
  {
    error = Quoted(text) + " is not a setting: write NAME=VALUE, e.g. \"Preamp Gain=6\"";
    return false;
  }
  const std::string_view key = Trim(text.substr(0, eq));
  const int index = FindParam(key);
  if (index < 0)
  {
    // The message lists every parameter with its host ID and name, so that the right key can be
    // copied from it.
    error = "there is no parameter " + Quoted(key) + "; the parameters are";
    for (int i = 0; i < kNumParams; ++i)
      error += (i ? ", " : " ") + iplug::HostParamID(i) + " " + Quoted(TableRow(i).name);
    return false;
  }
  double value = 0.0;
  if (!ParseValue(index, text.substr(eq + 1), value, error))
    return false;
  setting = {index, value};
  return true;
}

std::string AcceptedValues(int index)
{
  const ParamSpec& param = TableRow(index);
  if (!param.isInt)
  {
    std::string s = "a number from " + Number(param.min) + " to " + Number(param.max);
    if (*param.label)
      s += std::string(" (") + param.label + ")";
    return s;
  }
  std::string s;
  // This wording is written out by hand, so a word added to kSwitchWords has to be added here too.
  // The next branch serves other pairs of neighbours: a range of 1 to 2 reads "1 or 2".
  if (IsSwitch(param))
    s = "0 or 1, or on/off, yes/no, true/false, in/out";
  else if (param.max - param.min == 1)
    s = Number(param.min) + " or " + Number(param.max);
  else
    s = "a whole number from " + Number(param.min) + " to " + Number(param.max);
  if (param.nTexts > 0)
  {
    s += ", or one of";
    for (int t = 0; t < param.nTexts; ++t)
      s += std::string(t ? ", " : " ") + param.texts[static_cast<size_t>(t)];
  }
  if (index == kBypass)
    s += " (1 puts the strip in circuit, 0 takes it out)";
  return s;
}

std::string FormatValue(int index, double value)
{
  const ParamSpec& param = TableRow(index);
  char buf[64];
  if (param.isInt)
  {
    const int position = static_cast<int>(value);
    // The last test keeps a value between positions, such as 1.5, from borrowing the text of
    // position 1.
    if (position >= 0 && position < param.nTexts && position == value)
      return param.texts[static_cast<size_t>(position)];
    std::snprintf(buf, sizeof buf, "%d", position);
    return buf;
  }
  // The value is rounded to the decimals of the step: with a step of 0.1 both 6.0 and 6.02 read
  // "6.0". The text is for display and need not read back as the same value.
  std::snprintf(buf, sizeof buf, "%.*f", Decimals(param.step), value + 0.0);
  std::string s = buf;
  if (*param.label)
    s += std::string(" ") + param.label;
  return s;
}

// Each entry reads "name = value". A parameter that was set twice appears twice, and an empty list
// gives "".
std::string DescribeSettings(const std::vector<Setting>& settings)
{
  std::string s;
  for (const Setting& setting : settings)
  {
    if (!s.empty())
      s += ", ";
    s += std::string(TableRow(setting.index).name) + " = " + FormatValue(setting.index, setting.value);
  }
  return s;
}

// The state goes in first so that explicit settings override what it restores; in the other order
// the state would overwrite them. A negative position does not hold the settings back, so the
// caller has to check the result to learn that the state ended early.
int ApplySetup(iplug::IPluginBase& plug, const StripSetup& setup)
{
  int position = 0;
  if (setup.state)
    position = plug.UnserializeState(*setup.state, 0);
  for (const Setting& setting : setup.settings)
  {
    plug.GetParam(setting.index)->Set(setting.value);
    plug.OnParamChange(setting.index);
  }
  return position;
}

std::string ChangedSettings(const iplug::IPluginBase& plug)
{
  std::vector<Setting> changed;
  for (int i = 0; i < kNumParams; ++i)
  {
    const double value = plug.GetParam(i)->Value();
    // The comparison is exact, so a value can be listed as changed even though it displays the
    // same as the default.
    if (value != TableRow(i).defaultValue)
      changed.push_back({i, value});
  }
  return DescribeSettings(changed);
}

std::vector<std::string> NotesOnSettings(const std::vector<Setting>& given, const iplug::IPluginBase& plug)
{
  // A gain acts only through its section's frequency; at OFF the section passes the signal
  // untouched whatever the gain.
  constexpr std::pair<int, int> kGainOfFrequency[] = {{kLowGain, kLowFreq}, {kMidGain, kMidFreq}};
  std::vector<std::string> notes;
  for (const auto& pair : kGainOfFrequency)
  {
    const int gain = pair.first;
    const int frequency = pair.second;
    // A note needs a gain that was among the given settings, but its value is read from the
    // plug-in, so this must run after ApplySetup. A gain given as 3 and later as 0 draws no note,
    // because it now stands at 0.
    const bool set = std::any_of(given.begin(), given.end(), [gain](const Setting& s) { return s.index == gain; });
    const double value = plug.GetParam(gain)->Value();
    if (set && value != 0.0 && plug.GetParam(frequency)->Value() == 0.0)
      notes.push_back(Quoted(TableRow(gain).name) + " " + FormatValue(gain, value) + " has no effect while " +
                      Quoted(TableRow(frequency).name) + " is OFF");
  }
  return notes;
}

void SettingOptions::AddTo(CLI::App& cmd)
{
  AddOption(cmd, "--set",
            "Set a parameter: NAME is its name (any case) or host ID 1-11, VALUE a number in its units "
            "(a label may follow: 6, 6dB, +3 dB), one of its display texts (80Hz, OFF, Oversampling On) or, for a "
            "frequency, the frequency (80, 80 Hz, .7k, 3.2kHz); repeatable, a later setting wins",
            [](const std::string& text, std::vector<Setting>& settings, std::string& error) {
              Setting setting{};
              if (!ParseAssignment(text, setting, error))
                return false;
              settings.push_back(setting);
              return true;
            })
    ->type_name("NAME=VALUE");

  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamSpec& param = TableRow(i);
    const std::string help = Quoted(param.name) + " (ID " + iplug::HostParamID(i) + "): " + AcceptedValues(i) +
                             "; default " + FormatValue(i, param.defaultValue);
    // The lambda copies i because it runs from Resolve, after this loop has ended.
    AddOption(cmd, "--" + ParamSymbol(param, '-'), help,
              [i](const std::string& text, std::vector<Setting>& settings, std::string& error) {
                double value = 0.0;
                if (!ParseValue(i, text, value, error))
                  return false;
                settings.push_back({i, value});
                return true;
              })
      ->type_name("VALUE")
      ->group("Parameters");
  }
}

CLI::Option* SettingOptions::AddOption(CLI::App& cmd, const std::string& name, const std::string& help,
                                       Resolver resolve)
{
  // Each resolver has its own allocation, so its address holds when mResolvers grows; the entries
  // in mGiven keep that address as a plain pointer.
  mResolvers.push_back(std::make_unique<Resolver>(std::move(resolve)));
  const Resolver* source = mResolvers.back().get();
  // trigger_on_parse runs the callback as soon as a value is read, so mGiven follows the command
  // line even across different options; run at the end of the parse, callbacks would go option by
  // option in order of registration. The callback holds this, which is why the object cannot be
  // copied and must outlive the parse. TakeAll lets an option be repeated.
  return cmd
    .add_option_function<std::string>(
      name, [this, source](const std::string& text) { mGiven.push_back({source, text}); }, help)
    ->trigger_on_parse()
    ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Gathers into a local list, so settings is untouched on failure and replaced, not extended, on
// success. When no options were given it returns true with an empty list.
bool SettingOptions::Resolve(std::vector<Setting>& settings, std::string& error) const
{
  std::vector<Setting> out;
  for (const Given& given : mGiven)
    if (!(*given.resolve)(given.text, out, error))
      return false;
  settings = std::move(out);
  return true;
}

// Fixed wording, not built from the table: a change to the forms ParseValue takes, or to the
// default of "Bypass", has to be made here as well.
std::string SettingOptions::ParameterHelp()
{
  return "Parameters take the values a host shows: a number in the parameter's units, optionally with "
         "its label (\"6\", \"+3dB\", \"6 dB\"), or one of its display texts (\"80Hz\", \"OFF\", "
         "\"Oversampling On\"). A frequency selector also takes its position (0 for OFF, 1, 2, ...) or the "
         "frequency itself, with or without its unit (\"80\", \"80 Hz\", \".7k\", \"0.7kHz\", \"700Hz\"). "
         "A switch (\"Bypass\", \"Mic Pre\", \"Oversampling\") also takes on or off, yes or no, true or false, "
         "in or out. A value outside the range is refused, never clamped. "
         "\"Bypass\" 1 (the default, or in) puts the strip in circuit; 0 (out) takes it out.";
}

} // namespace corvalstrip::app
