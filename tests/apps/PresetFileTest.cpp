// Preset files: text read line by line as --set reads a setting, refused with the line that is
// wrong, and written so that every value reads back exactly.

#include "PresetFile.h"

#include "AppTestSupport.h"
#include "Corvalstrip.h"
#include "StateFile.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace corvalstrip;
using namespace corvalstrip::app;
using apptest::TempDir;

namespace {

// Preset texts go through the parser and the writer in memory first, then through real files in a
// temporary folder. Each table row reaches one shared test body, which takes the accepting or the
// refusing branch by the row's error text. The round-trip test joins the two directions by parsing
// what PresetText wrote and comparing the doubles exactly. The last two tests go in by LoadPreset
// and ReadPresetFile, where a name, a path or the kind of file decides the result before any line
// counts.
struct TextCase
{
  const char* what;
  const char* text;
  // Refused rows leave this empty, and the refusing branch does not look at it.
  std::vector<Setting> settings; // what it sets, in file order, when it is accepted
  // Only the start of the message is compared, so a row can fix the file name and line number
  // without repeating the whole wording.
  const char* error;             // how the refusal begins; "" when it is accepted
  const char* mentions = "";     // what the rest of the refusal names
};

void PrintTo(const TextCase& c, std::ostream* os)
{
  *os << c.what;
}

class PresetLines : public testing::TestWithParam<TextCase>
{
};

TEST_P(PresetLines, IsReadLineByLineAsSetTakesASetting)
{
  const TextCase& c = GetParam();
  // One made-up entry is in the list before the call. An accepted text must replace it, as an
  // appended result would be one too long, and a refused text must leave it there.
  std::vector<Setting> settings{{0, 99.0}};
  std::string error;
  const bool ok = ParsePresetText(c.text, "the preset file p", settings, error);
  if (!*c.error)
  {
    ASSERT_TRUE(ok) << error;
    // This has to stop the test on a mismatch, because the loop indexes both lists by the same i.
    ASSERT_EQ(settings.size(), c.settings.size());
    for (size_t i = 0; i < settings.size(); ++i)
    {
      EXPECT_EQ(settings[i].index, c.settings[i].index) << i;
      // Selector values are positions, not frequencies: "HighPass = 80Hz" is expected as 2.
      EXPECT_EQ(settings[i].value, c.settings[i].value) << i;
    }
    return;
  }
  EXPECT_FALSE(ok);
  // Cutting the message to the length of the expected start makes this a prefix comparison; a
  // shorter message simply compares unequal.
  EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  EXPECT_EQ(settings.size(), 1u) << "nothing is taken from a file that is refused";
}

INSTANTIATE_TEST_SUITE_P(
  Accepted, PresetLines,
  testing::Values(
    TextCase{"names, display texts and labels as a host shows them",
             "Preamp Gain = 6.0 dB\nHighPass = 80Hz\nOversampling = Oversampling On\n",
             {{kPreampGain, 6.0}, {kHighPass, 2}, {kOversampling, 1}}, ""},
    TextCase{"comments, blank lines and a comment after a value",
             "# my vocal\n\n   \nMid Gain = -3   # a little less\n\t# done\n", {{kMidGain, -3.0}}, ""},
    TextCase{"names in any case, symbols and host IDs", "mid freq=.7khz\npreamp-gain = -2.5\n8 = 4.5 dB\n",
             {{kMidFreq, 2}, {kPreampGain, -2.5}, {kHighGain, 4.5}}, ""},
    TextCase{"Windows line ends, a byte-order mark and no line end at the close",
             "\xEF\xBB\xBFLow Gain = 1.5\r\nBypass = 0", {{kLowGain, 1.5}, {kBypass, 0}}, ""}), corvalstrip::test::PrintedName{});

INSTANTIATE_TEST_SUITE_P(
  Refused, PresetLines,
  testing::Values(
    TextCase{"a name that is no parameter", "Preamp Gain = 6\nHi Gain = 3\n", {}, "the preset file p, line 2: ",
             "\"Hi Gain\""},
    TextCase{"a value out of range", "# gains\n\nHigh Gain = 30\n", {}, "the preset file p, line 3: \"High Gain\"",
             "-15 to 15"},
    TextCase{"a display text of another parameter", "HighPass = 60Hz\n", {}, "the preset file p, line 1: \"HighPass\"",
             "80Hz"},
    TextCase{"a line that is no setting", "Preamp Gain 6\n", {}, "the preset file p, line 1: ", "NAME=VALUE"},
    TextCase{"a parameter set twice", "Preamp Gain = 6\nMid Gain = 1\npreamp gain = 3\n", {},
             "the preset file p, line 3: \"Preamp Gain\" is set a second time (first on line 1)"},
    TextCase{"nothing but comments", "# nothing here\n\n", {},
             "the preset file p sets no parameter: a preset holds lines of \"Name = value\", e.g. \"Preamp Gain = 6 "
             "dB\""},
    TextCase{"an empty file", "", {},
             "the preset file p sets no parameter: a preset holds lines of \"Name = value\", e.g. \"Preamp Gain = 6 "
             "dB\""}), corvalstrip::test::PrintedName{});

TEST(PresetLines, WrittenValuesReadBackExactly)
{
  // Values a host shows as they are, and values between its display steps.
  const std::vector<Setting> settings = {
    {kPreampGain, 6.0},  {kOutputTrim, -0.05}, {kHighPass, 3},      {kLowFreq, 0},
    {kLowGain, 0.1 + 0.2}, {kMidFreq, 6},      {kMidGain, -14.95},  {kHighGain, 1e-7},
    {kBypass, 0},        {kMicPre, 1},         {kOversampling, 1},
  };
  // 0.1 + 0.2 is the telling value here. As a double it is 0.30000000000000004, and text rounded
  // to 0.3 would read back as a different number.
  const std::string text = PresetText({"a comment"}, settings);
  std::vector<Setting> read;
  std::string error;
  ASSERT_TRUE(ParsePresetText(text, "the text", read, error)) << error << "\n" << text;
  ASSERT_EQ(read.size(), settings.size());
  for (size_t i = 0; i < read.size(); ++i)
  {
    EXPECT_EQ(read[i].index, settings[i].index);
    EXPECT_EQ(read[i].value, settings[i].value) << text;
  }
  // Names are padded so that the equals signs line up: "Preamp Gain" has 11 letters and two
  // spaces, "HighPass" has 8 and five, so both signs stand after 13 characters.
  EXPECT_NE(text.find("Preamp Gain  = 6.0 dB\n"), std::string::npos) << text;
  EXPECT_NE(text.find("HighPass     = 160Hz\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Low Gain     = 0.30000000000000004 dB\n"), std::string::npos) << text;
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // comment comes first.
  EXPECT_EQ(text.rfind("# a comment\n", 0), 0u) << text;
  // A line break kept inside the comment would put "name" on a line without a comment sign, which
  // the parser refuses as no setting.
  EXPECT_EQ(PresetText({"preset file odd\nname"}, {}), "# preset file odd name\n") << "a comment stays one line";
}

TEST(PresetFile, AFactoryPresetIsTakenByNameAndAFileByPath)
{
  TempDir dir;
  std::vector<Setting> settings;
  std::string error;
  ASSERT_TRUE(LoadPreset("drum bus", settings, error)) << error;
  // A factory preset gives a value for every parameter, in index order, which the loop below
  // relies on.
  ASSERT_EQ(settings.size(), static_cast<size_t>(kNumParams));
  const FactoryPreset* drumBus = FindFactoryPreset("Drum Bus");
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(settings[static_cast<size_t>(i)].value, drumBus->Value(i));

  apptest::WriteBytes(dir.Path("mine"), "High Gain = 2\n");
  // The list still holds the factory preset's values here, so a size of 1 afterwards shows that
  // loading replaces them.
  ASSERT_TRUE(LoadPreset(dir.Path("mine"), settings, error)) << error;
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].index, kHighGain);

  // One letter too many matches neither a preset nor a file, so the message has to cover both
  // readings of the argument.
  EXPECT_FALSE(LoadPreset("Drum Buss", settings, error));
  EXPECT_EQ(error, "there is no factory preset and no file \"Drum Buss\"; the factory presets are " +
                     FactoryPresetNames());
}

TEST(PresetFile, ASavedStateOrAFolderIsNoPresetFile)
{
  TempDir dir;
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir.Path("s.state"), *plug, error)) << error;
  std::vector<Setting> settings;
  EXPECT_FALSE(ReadPresetFile(dir.Path("s.state"), settings, error));
  EXPECT_EQ(error, "the preset file " + dir.Path("s.state") +
                     " is not text, so it is no preset file (a saved state is loaded with --state)");
  // Without a file name, Path() is the folder itself.
  EXPECT_FALSE(ReadPresetFile(dir.Path(), settings, error));
  EXPECT_EQ(error, "the preset file " + dir.Path() + " is not a regular file");
}

} // namespace
