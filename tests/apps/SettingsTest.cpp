/*
 * Pins down how typed text becomes parameter values and how those values reach the plugin. Tables
 * of keys and texts go to FindParam and ParseValue, split into what is accepted and what is
 * refused, with the refusal messages compared in full. ParseAssignment is then held to the same
 * rules for NAME=VALUE, and SettingOptions gathers settings from a command line through CLI11 in
 * the order AddTo, parse, Resolve. ApplySetup takes such settings together with a saved state, and
 * the settings win. The tests share no state: those that need a plugin build their own through
 * NewPlug.
 */
#include "Settings.h"

#include "Corvalstrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

using namespace corvalstrip;
using namespace corvalstrip::app;

namespace {

// Takes ownership of the pointer MakePlug returns, so the instance is deleted when the test ends,
// even after a failed ASSERT. Two calls give two separate instances, which lets a test save the
// state of one and restore it into another.
std::unique_ptr<Corvalstrip> NewPlug()
{
  return std::unique_ptr<Corvalstrip>(MakePlug(iplug::InstanceInfo{}));
}

// --- Parameter names ---

struct NameCase
{
  const char* key;
  int index; // -1: no parameter
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to name the parameter in
// failures, in place of a dump of its bytes. It has to stay in the same namespace as the struct
// for that to work.
void PrintTo(const NameCase& c, std::ostream* os)
{
  *os << '"' << c.key << "\" -> " << c.index;
}

class ParameterNames : public testing::TestWithParam<NameCase>
{
};

TEST_P(ParameterNames, FindByNameSymbolOrHostId)
{
  // FindParam answers a miss with -1 and not with an error, so hits and misses go through the same
  // comparison.
  EXPECT_EQ(FindParam(GetParam().key), GetParam().index);
}

// Case, spaces, hyphens and underscores make no difference, but the rest of the name must match
// whole: "Gain" and "Low Freqs" find nothing. A number is a host ID, which counts from 1, so "1"
// is Preamp Gain and "11" is Oversampling, while "0" and "12" lie just outside on either side. The
// keys "" and "--" guard against a key with nothing left to compare matching some parameter.
INSTANTIATE_TEST_SUITE_P(
  Keys, ParameterNames,
  testing::Values(NameCase{"Preamp Gain", kPreampGain}, NameCase{"preamp gain", kPreampGain},
                  NameCase{"PREAMP GAIN", kPreampGain}, NameCase{"preamp-gain", kPreampGain},
                  NameCase{"preamp_gain", kPreampGain}, NameCase{" Mid Freq ", kMidFreq},
                  NameCase{"HighPass", kHighPass}, NameCase{"highpass", kHighPass},
                  NameCase{"Oversampling", kOversampling}, NameCase{"1", kPreampGain}, NameCase{"3", kHighPass},
                  NameCase{"9", kBypass}, NameCase{"11", kOversampling}, NameCase{"0", -1}, NameCase{"12", -1},
                  NameCase{"-1", -1}, NameCase{"", -1}, NameCase{"Preamp", -1}, NameCase{"Gain", -1},
                  NameCase{"--", -1}, NameCase{"Low Freqs", -1}));

// --- Values that are accepted ---

struct ValueCase
{
  int index;
  const char* text;
  // Decibels for a gain, a position counted from 0 for a selector, 0 or 1 for a switch.
  double value;
};

// The index is used as a subscript here, so a row must name a real parameter; the -1 of NameCase
// has no place in this table.
void PrintTo(const ValueCase& c, std::ostream* os)
{
  *os << kParamTable[static_cast<size_t>(c.index)].name << " \"" << c.text << "\" -> " << c.value;
}

class AcceptedValue : public testing::TestWithParam<ValueCase>
{
};

TEST_P(AcceptedValue, ReadsAsTheValueInTheParametersUnits)
{
  const ValueCase& c = GetParam();
  // A start value outside the range of the parameters, so a ParseValue that returns true without
  // writing its result fails the comparison below.
  double v = -999.0;
  std::string error;
  ASSERT_TRUE(ParseValue(c.index, c.text, v, error)) << error;
  // An exact comparison: "0.05" has to give the same double as the literal 0.05, so a result that
  // passed through float or was scaled and scaled back would fail.
  EXPECT_EQ(v, c.value);
  // -0.0 == 0.0 holds, so the comparison above cannot tell the two apart. For "-0" only the sign
  // bit shows whether the minus sign survived.
  if (v == 0.0)
  {
    EXPECT_FALSE(std::signbit(v)) << "no negative zero";
  }
}

// Plain numbers, with the unit, blanks, plus sign, leading zero and exponent form all optional.
// The range ends -24 and 24 belong to the range. A selector takes "2.0" because it is a whole
// number, and "6" for Mid Freq means position 6, not a frequency.
INSTANTIATE_TEST_SUITE_P(
  Numbers, AcceptedValue,
  testing::Values(ValueCase{kPreampGain, "6", 6.0}, ValueCase{kPreampGain, "6dB", 6.0},
                  ValueCase{kPreampGain, "6 dB", 6.0}, ValueCase{kPreampGain, "6 db", 6.0},
                  ValueCase{kPreampGain, "+6", 6.0}, ValueCase{kPreampGain, " 6 ", 6.0},
                  ValueCase{kPreampGain, "-24", -24.0}, ValueCase{kPreampGain, "24", 24.0},
                  ValueCase{kPreampGain, "-0", 0.0}, ValueCase{kPreampGain, "0.05", 0.05},
                  ValueCase{kPreampGain, ".5", 0.5}, ValueCase{kPreampGain, "1e1", 10.0},
                  ValueCase{kOutputTrim, "-3.5dB", -3.5}, ValueCase{kLowGain, "-15 dB", -15.0},
                  ValueCase{kHighGain, "15", 15.0}, ValueCase{kHighPass, "2", 2.0}, ValueCase{kHighPass, "2.0", 2.0},
                  ValueCase{kBypass, "0", 0.0}, ValueCase{kBypass, "1", 1.0}, ValueCase{kMicPre, "1", 1.0},
                  ValueCase{kMidFreq, "6", 6.0}));

// A display text stands for its place in the parameter's list, with OFF at 0. For Mid Freq the
// list runs OFF, .36kHz, .7kHz, 1.6kHz, so "1.6kHz" reads as 3.0. Case and a blank before the unit
// are ignored.
INSTANTIATE_TEST_SUITE_P(
  DisplayTexts, AcceptedValue,
  testing::Values(ValueCase{kHighPass, "OFF", 0.0}, ValueCase{kHighPass, "off", 0.0},
                  ValueCase{kHighPass, "80Hz", 2.0}, ValueCase{kHighPass, "80 hz", 2.0},
                  ValueCase{kHighPass, "300Hz", 4.0}, ValueCase{kLowFreq, "35Hz", 1.0},
                  ValueCase{kLowFreq, "220Hz", 4.0}, ValueCase{kMidFreq, ".36kHz", 1.0},
                  ValueCase{kMidFreq, "1.6kHz", 3.0}, ValueCase{kMidFreq, "1.6 kHz", 3.0},
                  ValueCase{kMidFreq, "7.2kHz", 6.0}, ValueCase{kOversampling, "Oversampling On", 1.0},
                  ValueCase{kOversampling, "oversampling off", 0.0}, ValueCase{kOversampling, "1", 1.0}));

// A frequency as people type it names the position that shows it; a bare number that is a
// position stays that position.
INSTANTIATE_TEST_SUITE_P(
  Frequencies, AcceptedValue,
  testing::Values(ValueCase{kHighPass, "80", 2.0}, ValueCase{kHighPass, "80 Hz", 2.0},
                  ValueCase{kHighPass, "80Hz", 2.0}, ValueCase{kHighPass, "80HZ", 2.0},
                  ValueCase{kHighPass, "50", 1.0}, ValueCase{kHighPass, "300", 4.0},
                  ValueCase{kHighPass, "1", 1.0}, ValueCase{kHighPass, "0", 0.0},
                  ValueCase{kLowFreq, "35", 1.0}, ValueCase{kLowFreq, "110 Hz", 3.0},
                  ValueCase{kLowFreq, "4", 4.0}, ValueCase{kMidFreq, "0.7kHz", 2.0},
                  ValueCase{kMidFreq, "700Hz", 2.0}, ValueCase{kMidFreq, ".7k", 2.0},
                  ValueCase{kMidFreq, "700", 2.0}, ValueCase{kMidFreq, "3.2k", 4.0},
                  ValueCase{kMidFreq, "360", 1.0}, ValueCase{kMidFreq, "0.36 kHz", 1.0},
                  ValueCase{kMidFreq, "7200 Hz", 6.0}, ValueCase{kMidFreq, "4.8K", 5.0},
                  ValueCase{kMidFreq, "3", 3.0}));

// A switch takes the words hosts and people type for its two positions, in any case.
INSTANTIATE_TEST_SUITE_P(
  SwitchWords, AcceptedValue,
  testing::Values(ValueCase{kBypass, "in", 1.0}, ValueCase{kBypass, "out", 0.0}, ValueCase{kBypass, "on", 1.0},
                  ValueCase{kBypass, "Off", 0.0}, ValueCase{kBypass, "YES", 1.0}, ValueCase{kBypass, "no", 0.0},
                  ValueCase{kMicPre, "true", 1.0}, ValueCase{kMicPre, "false", 0.0}, ValueCase{kMicPre, " on ", 1.0},
                  ValueCase{kOversampling, "on", 1.0}, ValueCase{kOversampling, "OFF", 0.0},
                  ValueCase{kOversampling, "in", 1.0}, ValueCase{kOversampling, "out", 0.0}));

// A sign and a unit may appear together, in the order sign, number, unit. One sign is the limit:
// "+-6" is among the refusals below.
INSTANTIATE_TEST_SUITE_P(
  SignedGains, AcceptedValue,
  testing::Values(ValueCase{kMidGain, "+3dB", 3.0}, ValueCase{kMidGain, "+3 dB", 3.0},
                  ValueCase{kLowGain, "-4.5dB", -4.5}, ValueCase{kOutputTrim, "+0.5 DB", 0.5}));

// --- Values that are refused, with what the parameter takes ---

struct RefusalCase
{
  int index;
  const char* text;
  // Compared whole and not as a fragment, so any change to the wording of a refusal has to be
  // repeated in this table.
  const char* message;
};

// Leaves the message out, because a failed comparison prints it anyway.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
  *os << kParamTable[static_cast<size_t>(c.index)].name << " \"" << c.text << "\"";
}

class RefusedValue : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(RefusedValue, IsRefusedWithTheAcceptedRangeNotClamped)
{
  const RefusalCase& c = GetParam();
  // Lies outside the range of the parameters, so neither a clamped result nor a half-read one can
  // equal it. "30" for Preamp Gain must leave 123 here, not 24.
  double v = 123.0;
  std::string error;
  EXPECT_FALSE(ParseValue(c.index, c.text, v, error));
  EXPECT_EQ(v, 123.0) << "the value is left alone";
  EXPECT_EQ(error, c.message);
}

// Fits Preamp Gain and Output Trim, which share the limits -24 and 24. Low Gain stops at 15 either
// way and has a text of its own.
constexpr const char* kGainRange = "it takes a number from -24 to 24 (dB)";

// Near misses are refused, not rounded: "81" does not become 80Hz. A unit turns a number into a
// frequency, so "2Hz" fails for HighPass although "2" is a position, and "1.6" fails for Mid Freq
// because it is neither a whole position nor, without the k, a listed frequency. "1e400" is too
// large for a double. The word "on" belongs to switches; a selector knows "off" only because OFF
// is one of its display texts.
INSTANTIATE_TEST_SUITE_P(
  Cases, RefusedValue,
  testing::Values(
    RefusalCase{kPreampGain, "30", "\"Preamp Gain\" cannot be \"30\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kPreampGain, "-24.1", "\"Preamp Gain\" cannot be \"-24.1\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "abc", "\"Output Trim\" cannot be \"abc\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "6 dBx", "\"Output Trim\" cannot be \"6 dBx\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "6 Hz", "\"Output Trim\" cannot be \"6 Hz\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "6dB6", "\"Output Trim\" cannot be \"6dB6\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "", "\"Output Trim\" cannot be \"\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "inf", "\"Output Trim\" cannot be \"inf\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "nan", "\"Output Trim\" cannot be \"nan\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "+-6", "\"Output Trim\" cannot be \"+-6\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kOutputTrim, "1e400", "\"Output Trim\" cannot be \"1e400\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kLowGain, "15.5", "\"Low Gain\" cannot be \"15.5\": it takes a number from -15 to 15 (dB)"},
    RefusalCase{kHighPass, "5",
                "\"HighPass\" cannot be \"5\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"},
    RefusalCase{kHighPass, "2.5",
                "\"HighPass\" cannot be \"2.5\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"},
    RefusalCase{kHighPass, "81",
                "\"HighPass\" cannot be \"81\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"},
    RefusalCase{kHighPass, "2Hz",
                "\"HighPass\" cannot be \"2Hz\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"},
    RefusalCase{kLowFreq, "0.7k",
                "\"Low Freq\" cannot be \"0.7k\": it takes a whole number from 0 to 4, or one of OFF, 35Hz, 60Hz, "
                "110Hz, 220Hz"},
    RefusalCase{kMidFreq, "700dB",
                "\"Mid Freq\" cannot be \"700dB\": it takes a whole number from 0 to 6, or one of OFF, .36kHz, "
                ".7kHz, 1.6kHz, 3.2kHz, 4.8kHz, 7.2kHz"},
    RefusalCase{kMidFreq, "3.2kk",
                "\"Mid Freq\" cannot be \"3.2kk\": it takes a whole number from 0 to 6, or one of OFF, .36kHz, "
                ".7kHz, 1.6kHz, 3.2kHz, 4.8kHz, 7.2kHz"},
    RefusalCase{kPreampGain, "6k", "\"Preamp Gain\" cannot be \"6k\": it takes a number from -24 to 24 (dB)"},
    RefusalCase{kHighPass, "90Hz",
                "\"HighPass\" cannot be \"90Hz\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"},
    RefusalCase{kMidFreq, "1.6",
                "\"Mid Freq\" cannot be \"1.6\": it takes a whole number from 0 to 6, or one of OFF, .36kHz, "
                ".7kHz, 1.6kHz, 3.2kHz, 4.8kHz, 7.2kHz"},
    RefusalCase{kBypass, "2",
                "\"Bypass\" cannot be \"2\": it takes 0 or 1, or on/off, yes/no, true/false, in/out (1 puts the strip in circuit, 0 takes it out)"},
    RefusalCase{kBypass, "0.5",
                "\"Bypass\" cannot be \"0.5\": it takes 0 or 1, or on/off, yes/no, true/false, in/out (1 puts the strip in circuit, 0 takes it out)"},
    RefusalCase{kBypass, "inn",
                "\"Bypass\" cannot be \"inn\": it takes 0 or 1, or on/off, yes/no, true/false, in/out (1 puts the strip in circuit, 0 takes it out)"},
    RefusalCase{kMicPre, "-1", "\"Mic Pre\" cannot be \"-1\": it takes 0 or 1, or on/off, yes/no, true/false, in/out"},
    RefusalCase{kOversampling, "Onn",
                "\"Oversampling\" cannot be \"Onn\": it takes 0 or 1, or on/off, yes/no, true/false, in/out, or one of Oversampling Off, Oversampling On"},
    RefusalCase{kHighPass, "on",
                "\"HighPass\" cannot be \"on\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"}));

// Walks the whole parameter table, so a parameter added later is covered without a new row.
TEST(AcceptedValues, EveryParameterNamesItsRangeLabelAndEveryDisplayText)
{
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamSpec& param = kParamTable[static_cast<size_t>(i)];
    const std::string accepted = AcceptedValues(i);
    SCOPED_TRACE(param.name);
    char bound[32];
    // %g drops trailing zeros, so -24.0 is looked for as "-24", the way the refusal texts print
    // it; %f would look for "-24.000000" and find nothing.
    std::snprintf(bound, sizeof bound, "%g", param.min);
    EXPECT_NE(accepted.find(bound), std::string::npos) << accepted;
    std::snprintf(bound, sizeof bound, "%g", param.max);
    EXPECT_NE(accepted.find(bound), std::string::npos) << accepted;
    // Selectors and switches can have an empty label, and there is then nothing to look for.
    if (*param.label)
    {
      EXPECT_NE(accepted.find(param.label), std::string::npos) << accepted;
    }
    // A parameter without display texts, such as Bypass, has a count of 0 and skips this loop.
    for (int t = 0; t < param.nTexts; ++t)
      EXPECT_NE(accepted.find(param.texts[static_cast<size_t>(t)]), std::string::npos) << accepted;
  }
}

// --- NAME=VALUE ---

TEST(Assignment, NamesTheParameterByNameIdOrSymbolAndReadsItsValue)
{
  struct Row
  {
    const char* text;
    int index;
    double value;
  };
  // The name may be a display name, a host ID or a symbol, and blanks around the equals sign are
  // dropped. "3=80Hz" goes through both lookups: ID 3 is HighPass, and 80Hz is its position 2.
  const Row rows[] = {{"Mid Freq=1.6kHz", kMidFreq, 3.0},     {"3=80Hz", kHighPass, 2.0},
                      {"Preamp Gain = 6 dB", kPreampGain, 6.0}, {"output-trim=-6", kOutputTrim, -6.0},
                      {"11=Oversampling On", kOversampling, 1.0}, {"bypass=0", kBypass, 0.0}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.text);
    // Starts from values no row expects. With a zeroed Setting, "bypass=0" would pass on its value
    // even if nothing had been written.
    Setting s{-1, -1.0};
    std::string error;
    ASSERT_TRUE(ParseAssignment(row.text, s, error)) << error;
    EXPECT_EQ(s.index, row.index);
    EXPECT_EQ(s.value, row.value);
  }
}

TEST(Assignment, WithoutEqualsSignOrWithAnUnknownNameIsRefused)
{
  // One error string serves all four failures, and the full comparisons show that each new message
  // replaces the one before it and is not appended.
  Setting s{};
  std::string error;
  EXPECT_FALSE(ParseAssignment("Preamp Gain", s, error));
  EXPECT_EQ(error, "\"Preamp Gain\" is not a setting: write NAME=VALUE, e.g. \"Preamp Gain=6\"");
  // An unknown name is answered with the list of parameters and their host IDs, so the message
  // itself tells the user what could have been written.
  EXPECT_FALSE(ParseAssignment("Drive=3", s, error));
  EXPECT_EQ(error, "there is no parameter \"Drive\"; the parameters are 1 \"Preamp Gain\", 2 \"Output Trim\", 3 "
                   "\"HighPass\", 4 \"Low Freq\", 5 \"Low Gain\", 6 \"Mid Freq\", 7 \"Mid Gain\", 8 \"High Gain\", "
                   "9 \"Bypass\", 10 \"Mic Pre\", 11 \"Oversampling\"");
  EXPECT_FALSE(ParseAssignment("12=1", s, error));
  EXPECT_NE(error.find("there is no parameter \"12\""), std::string::npos);
  EXPECT_FALSE(ParseAssignment("Preamp Gain=99", s, error));
  // The name was found here, so the text is the value's own refusal, the same one ParseValue gives
  // for a number outside the range.
  EXPECT_EQ(error, std::string("\"Preamp Gain\" cannot be \"99\": ") + kGainRange);
}

// --- Display ---

TEST(FormatValue, ShowsValuesAsTheHostDoes)
{
  EXPECT_EQ(FormatValue(kPreampGain, 6.0), "6.0 dB");
  // Printing -0.0 with one decimal would normally give "-0.0", so the sign has to be removed
  // before formatting.
  EXPECT_EQ(FormatValue(kOutputTrim, -0.0), "0.0 dB");
  EXPECT_EQ(FormatValue(kLowGain, -15.0), "-15.0 dB");
  EXPECT_EQ(FormatValue(kHighPass, 2.0), "80Hz");
  EXPECT_EQ(FormatValue(kMidFreq, 0.0), "OFF");
  EXPECT_EQ(FormatValue(kMidFreq, 1.0), ".36kHz");
  // Bypass has no display texts and falls back to the bare number, while Oversampling, also a
  // switch, shows its text.
  EXPECT_EQ(FormatValue(kBypass, 1.0), "1");
  EXPECT_EQ(FormatValue(kOversampling, 1.0), "Oversampling On");
  EXPECT_EQ(DescribeSettings({{kPreampGain, 6.0}, {kHighPass, 1.0}}), "Preamp Gain = 6.0 dB, HighPass = 50Hz");
}

// --- Applying a session ---

TEST(ApplySetup, StateFirstThenSettingsEachThroughTheChangeHandler)
{
  // The state comes from a real plugin, not from hand-written bytes, so the test follows the state
  // format when that changes.
  auto saved = NewPlug();
  saved->GetParam(kPreampGain)->Set(3.0);
  saved->GetParam(kOutputTrim)->Set(-2.0);
  saved->GetParam(kHighPass)->Set(4.0);
  iplug::IByteChunk chunk;
  saved->SerializeState(chunk);

  auto plug = NewPlug();
  StripSetup setup;
  setup.state = chunk;
  // Preamp Gain is set three times in all: 3 by the state, then 6, then 12. Only applying the
  // state first and the list from front to back ends at 12.
  setup.settings = {{kPreampGain, 6.0}, {kOversampling, 1.0}, {kPreampGain, 12.0}};
  // A negative result means the state could not be read; zero and above are success.
  EXPECT_GE(ApplySetup(*plug, setup), 0);

  EXPECT_EQ(plug->GetParam(kPreampGain)->Value(), 12.0) << "the later setting wins over state and earlier ones";
  EXPECT_EQ(plug->GetParam(kOutputTrim)->Value(), -2.0) << "from the state";
  EXPECT_EQ(plug->GetParam(kHighPass)->Value(), 4.0) << "from the state";
  EXPECT_EQ(plug->GetParam(kOversampling)->Value(), 1.0);
  // The settings the block processor reads follow.
  EXPECT_EQ(plug->drive.load(), std::pow(10.0, ((12.0 + 24.0) / 48.0 * 60.0 - 40.0) / 20.0));
  // The processor reads linear factors, not decibels: -2 dB gives 10^(-0.1), about 0.794. The
  // drive checked above is first rescaled: 12 dB becomes (12 + 24) / 48 * 60 = 45, less 40 is 5
  // dB, and 10^(5/20) is about 1.778. Both comparisons are exact, so the arithmetic here has to
  // round as the plugin's does.
  EXPECT_EQ(plug->trim.load(), std::pow(10.0, -2.0 / 20.0));
  EXPECT_EQ(plug->highPass.load(), 4);
  // These are derived values, not copies of the parameter: Oversampling at 1 gives 2 here and
  // changes the latency with it.
  EXPECT_EQ(plug->oversample.load(), 2);
  EXPECT_EQ(plug->oversampleLatency.load(), 80);
}

TEST(ApplySetup, AStateThatEndsEarlyIsReportedAsSuch)
{
  auto plug = NewPlug();
  StripSetup setup;
  iplug::IByteChunk chunk;
  // Twelve bytes hold one double and half of the next, too few for the values of eleven
  // parameters.
  chunk.Resize(12);
  setup.state = chunk;
  EXPECT_LT(ApplySetup(*plug, setup), 0);
  // An empty setup has no state to restore, which counts as nothing to do and not as a state that
  // ends early.
  EXPECT_EQ(ApplySetup(*plug, StripSetup{}), 0);
}

// --- Command-line options ---

TEST(SettingOptions, CollectsSetAndLongOptionsInCommandLineOrder)
{
  // Long options and --set are mixed with file names to show that one common order is kept across
  // both kinds. The "-3" after --preamp-gain has to be taken as that option's value, not as an
  // option of its own.
  CLI::App app;
  SettingOptions options;
  options.AddTo(app);
  std::vector<std::string> files;
  // CLI11 keeps a reference to this vector and fills it during parse, so it must still exist then.
  app.add_option("files", files);
  // CLI11 takes the arguments in reverse order.
  std::vector<std::string> args = {"--preamp-gain", "-3",      "in.wav", "--set",        "Preamp Gain=6 dB",
                                   "--mid-freq",    "1.6kHz",  "--set",  "11=Oversampling On", "--highpass",
                                   "80Hz",          "out.wav", "--bypass", "0"};
  std::reverse(args.begin(), args.end());
  app.parse(args);

  std::vector<Setting> settings;
  std::string error;
  ASSERT_TRUE(options.Resolve(settings, error)) << error;
  // An ASSERT, because the loop below indexes the six expected entries by the size of this vector.
  ASSERT_EQ(settings.size(), 6u);
  // Both Preamp Gain entries stay in the list. Resolve does not merge repeats; the later one wins
  // when the list is applied.
  const Setting expected[] = {{kPreampGain, -3.0}, {kPreampGain, 6.0}, {kMidFreq, 3.0},
                              {kOversampling, 1.0}, {kHighPass, 2.0},   {kBypass, 0.0}};
  for (size_t i = 0; i < settings.size(); ++i)
  {
    EXPECT_EQ(settings[i].index, expected[i].index) << i;
    EXPECT_EQ(settings[i].value, expected[i].value) << i;
  }
  EXPECT_EQ(files, (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(SettingOptions, TheFirstBadValueIsReported)
{
  CLI::App app;
  SettingOptions options;
  options.AddTo(app);
  // Two things are wrong here, the 20 and the name "nope". The error must be about the 20, which
  // comes first on the command line.
  std::vector<std::string> args = {"--highpass", "80Hz", "--low-gain", "20", "--set", "nope=1"};
  std::reverse(args.begin(), args.end());
  app.parse(args);
  // Holds one entry beforehand, so a Resolve that cleared the list or added the valid --highpass
  // before failing would be noticed.
  std::vector<Setting> settings = {{kPreampGain, 1.0}};
  std::string error;
  EXPECT_FALSE(options.Resolve(settings, error));
  EXPECT_EQ(error, "\"Low Gain\" cannot be \"20\": it takes a number from -15 to 15 (dB)");
  EXPECT_EQ(settings.size(), 1u) << "left alone";
}

TEST(SettingOptions, OneLongOptionPerParameterNamedAfterItsSymbol)
{
  CLI::App app;
  SettingOptions options;
  options.AddTo(app);
  for (const ParamSpec& param : kParamTable)
  {
    const std::string name = "--" + ParamSymbol(param, '-');
    const CLI::Option* opt = app.get_option_no_throw(name);
    // get_option_no_throw returns null for an unknown name, and the next line dereferences the
    // result, so the test has to stop here.
    ASSERT_NE(opt, nullptr) << name;
    EXPECT_NE(opt->get_description().find(std::string("\"") + param.name + "\""), std::string::npos);
  }
  // The loop builds its names with ParamSymbol and would follow any change in it. These literals
  // fix the spelling users type: a space becomes a hyphen, and "HighPass", which has no space,
  // stays one word.
  EXPECT_NE(app.get_option_no_throw("--preamp-gain"), nullptr);
  EXPECT_NE(app.get_option_no_throw("--mid-freq"), nullptr);
  EXPECT_NE(app.get_option_no_throw("--highpass"), nullptr);
}

} // namespace
