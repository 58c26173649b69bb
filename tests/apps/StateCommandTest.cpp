// Presets and saved states on the command line, run as a user runs the program: factory presets
// by name, preset files written, shown and loaded again, the one order in which a state, a
// preset and single settings apply, and damaged files refused.

#include "AppTestSupport.h"

#include "FactoryPresets.h"
#include "PresetFile.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace corvalstrip;
using apptest::ProgramResult;
using apptest::ReadBytes;
using apptest::RunProgram;
using apptest::TempDir;
using apptest::WriteBytes;

namespace {

std::string Input(const TempDir& dir)
{
  apptest::WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                      apptest::TestSignal(2, 4000, 48000));
  return dir.Path("in.wav");
}

// The lines of text that are not comments.
std::vector<std::string> SettingLines(const std::string& text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#')
      lines.push_back(line);
  return lines;
}

// The samples of a sound file, bit for bit (a file's header holds the time it was written).
std::vector<uint32_t> Samples(const std::string& path)
{
  const apptest::Sound sound = apptest::ReadSound(path);
  std::vector<uint32_t> bits;
  for (const float x : sound.samples)
    bits.push_back(std::bit_cast<uint32_t>(x));
  return bits;
}

// The eleven values of a saved state written by the program.
std::vector<double> StateValues(const std::string& path)
{
  const std::string bytes = ReadBytes(path);
  std::vector<double> values(kNumParams, -999.0);
  for (int i = 0; i < kNumParams && bytes.size() >= static_cast<size_t>(20 + 8 * i); ++i)
    std::memcpy(&values[static_cast<size_t>(i)], bytes.data() + 12 + 8 * i, 8);
  return values;
}

// The per-parameter options that set every value of the preset, one by one, as a person types them.
std::vector<std::string> OneByOne(const FactoryPreset& preset)
{
  std::vector<std::string> args;
  for (int i = 0; i < kNumParams; ++i)
  {
    args.push_back("--" + ParamSymbol(kParamTable[static_cast<size_t>(i)], '-'));
    args.push_back(app::FormatValue(i, preset.Value(i)));
  }
  return args;
}

class FactoryPresetRender : public testing::TestWithParam<FactoryPreset>
{
};

TEST_P(FactoryPresetRender, EqualsARenderWithTheSameValuesSetOneByOne)
{
  const FactoryPreset& preset = GetParam();
  TempDir dir;
  const std::string in = Input(dir);
  const ProgramResult byName = RunProgram({"render", in, dir.Path("preset.wav"), "-q", "--preset", preset.name,
                                           "--save-state", dir.Path("preset.state")});
  ASSERT_EQ(byName.exitCode, 0) << byName.err;
  std::vector<std::string> args{"render", in, dir.Path("single.wav"), "-q", "--save-state", dir.Path("single.state")};
  const std::vector<std::string> single = OneByOne(preset);
  args.insert(args.end(), single.begin(), single.end());
  const ProgramResult oneByOne = RunProgram(args);
  ASSERT_EQ(oneByOne.exitCode, 0) << oneByOne.err;

  EXPECT_EQ(Samples(dir.Path("preset.wav")), Samples(dir.Path("single.wav")));
  EXPECT_EQ(ReadBytes(dir.Path("preset.state")), ReadBytes(dir.Path("single.state")));
  EXPECT_NE(Samples(dir.Path("preset.wav")), Samples(in)) << "the preset changes the sound";
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryPresetRender, testing::ValuesIn(kFactoryPresets),
                         [](const auto& info) { return NameSymbol(info.param.name); });

TEST(StateCommand, ListsTheFactoryPresetsOneALineNameFirst)
{
  const ProgramResult r = RunProgram({"state", "presets"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::istringstream out(r.out);
  for (const FactoryPreset& preset : kFactoryPresets)
  {
    std::string line;
    ASSERT_TRUE(std::getline(out, line)) << preset.name;
    EXPECT_EQ(line.rfind(std::string(preset.name) + "  ", 0), 0u) << line;
    EXPECT_NE(line.find(preset.use), std::string::npos) << line;
  }
  std::string rest;
  EXPECT_FALSE(std::getline(out, rest)) << rest;
}

TEST(StateCommand, AFactoryPresetIsShownAsThePresetFileItSaves)
{
  TempDir dir;
  for (const FactoryPreset& preset : kFactoryPresets)
  {
    const ProgramResult shown = RunProgram({"state", "show", preset.name});
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    ASSERT_EQ(RunProgram({"state", "save", dir.Path("p"), "--preset", preset.name}).exitCode, 0);
    EXPECT_EQ(SettingLines(shown.out), SettingLines(ReadBytes(dir.Path("p")))) << preset.name;
    EXPECT_EQ(SettingLines(shown.out).size(), static_cast<size_t>(kNumParams));
  }
}

TEST(StateCommand, APresetFileRoundTripsThroughShowAndPreset)
{
  TempDir dir;
  const std::string in = Input(dir);
  // Values as a host shows them, one between its display steps, and display texts.
  const std::vector<std::string> settings{"--set",         "Preamp Gain=6.05", "--highpass", "80Hz",
                                          "--mid-freq",    "1.6kHz",           "--mid-gain", "-4.5",
                                          "--oversampling", "Oversampling On", "--mic-pre",  "1"};
  std::vector<std::string> save{"state", "save", dir.Path("a.preset")};
  save.insert(save.end(), settings.begin(), settings.end());
  ProgramResult r = RunProgram(save);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string written = ReadBytes(dir.Path("a.preset"));
  EXPECT_EQ(SettingLines(written).size(), static_cast<size_t>(kNumParams)) << written;
  EXPECT_NE(written.find("Preamp Gain  = 6.05 dB\n"), std::string::npos) << written;
  EXPECT_NE(written.find("Mid Freq     = 1.6kHz\n"), std::string::npos) << written;

  // state show prints what the file holds, line for line.
  r = RunProgram({"state", "show", dir.Path("a.preset")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SettingLines(r.out), SettingLines(written));

  // Loaded with --preset and saved again, it is the same file.
  ASSERT_EQ(RunProgram({"state", "save", dir.Path("b.preset"), "--preset", dir.Path("a.preset")}).exitCode, 0);
  EXPECT_EQ(ReadBytes(dir.Path("b.preset")), written);

  // A render with it equals a render with the settings themselves.
  r = RunProgram({"render", in, dir.Path("preset.wav"), "-q", "--preset", dir.Path("a.preset")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> render{"render", in, dir.Path("set.wav"), "-q"};
  render.insert(render.end(), settings.begin(), settings.end());
  ASSERT_EQ(RunProgram(render).exitCode, 0);
  EXPECT_EQ(Samples(dir.Path("preset.wav")), Samples(dir.Path("set.wav")));

  // As a saved state it holds the same values, shows the same lines and renders the same.
  ASSERT_EQ(RunProgram({"state", "save", "--binary", dir.Path("a.state"), "--preset", dir.Path("a.preset")}).exitCode,
            0);
  EXPECT_EQ(ReadBytes(dir.Path("a.state")).size(), 100u);
  r = RunProgram({"state", "show", dir.Path("a.state")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SettingLines(r.out), SettingLines(written));
  ASSERT_EQ(RunProgram({"render", in, dir.Path("state.wav"), "-q", "--state", dir.Path("a.state")}).exitCode, 0);
  EXPECT_EQ(Samples(dir.Path("state.wav")), Samples(dir.Path("set.wav")));
}

TEST(StateCommand, StateThenPresetThenSingleSettingsWhateverTheirOrder)
{
  TempDir dir;
  ASSERT_EQ(RunProgram({"state", "save", "--binary", dir.Path("s"), "--mic-pre", "1", "--low-gain", "4",
                        "--preamp-gain", "3", "--high-gain", "5"})
              .exitCode,
            0);
  WriteBytes(dir.Path("p"), "Preamp Gain = 2\nHigh Gain = 5.5\n");
  const ProgramResult r = RunProgram({"state", "save", "--binary", dir.Path("out"), "--high-gain", "1", "--preset",
                                      dir.Path("p"), "--state", dir.Path("s")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<double> expected(kNumParams);
  for (int i = 0; i < kNumParams; ++i)
    expected[static_cast<size_t>(i)] = kParamTable[static_cast<size_t>(i)].defaultValue;
  expected[kMicPre] = 1;      // from the state
  expected[kLowGain] = 4;     // from the state
  expected[kPreampGain] = 2;  // the preset over the state
  expected[kHighGain] = 1;    // the single setting over both
  EXPECT_EQ(StateValues(dir.Path("out")), expected);
}

TEST(StateCommand, EveryCommandThatMakesAnInstanceTakesAPresetAndSaysTheOrder)
{
  for (const char* command : {"render", "snapshot", "editor", "params"})
  {
    const ProgramResult help = RunProgram({command, "--help"});
    EXPECT_NE(help.out.find("--preset"), std::string::npos) << command;
    EXPECT_NE(help.out.find("--state"), std::string::npos) << command;
    EXPECT_NE(help.out.find("the state (--state), then the preset (--preset), then the single settings"),
              std::string::npos)
      << command << "\n" << help.out;
  }
  const ProgramResult params = RunProgram({"params", "--preset", "Overheads", "--mid-gain", "-1"});
  ASSERT_EQ(params.exitCode, 0) << params.err;
  EXPECT_NE(params.out.find("HighPass      160Hz "), std::string::npos) << params.out;
  EXPECT_NE(params.out.find("Mid Gain      -1.0 dB "), std::string::npos) << params.out;
}

TEST(StateCommand, SavedToTheStandardOutput)
{
  const ProgramResult r = RunProgram({"state", "save", "-", "--preset", "Console Colour"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SettingLines(r.out), SettingLines(RunProgram({"state", "show", "Console Colour"}).out));
}

// --- Damaged files ---

struct DamagedCase
{
  const char* what;
  const char* bytes;
  size_t size; // 0: the text up to its end
  const char* option;  // how render takes the file
  const char* message; // after the command's prefix; "%s" stands for the path
};

void PrintTo(const DamagedCase& c, std::ostream* os)
{
  *os << c.what;
}

class DamagedFile : public testing::TestWithParam<DamagedCase>
{
};

// render refuses the file before it writes anything, and state show refuses it with the same
// sentence.
TEST_P(DamagedFile, IsRefusedAlikeByRenderAndShow)
{
  const DamagedCase& c = GetParam();
  TempDir dir;
  const std::string in = Input(dir);
  const std::string path = dir.Path("damaged");
  WriteBytes(path, c.size ? std::string(c.bytes, c.size) : std::string(c.bytes));
  char message[512];
  std::snprintf(message, sizeof message, c.message, path.c_str());

  ProgramResult r = RunProgram({"render", in, dir.Path("out.wav"), c.option, path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("corvalstrip render: ") + message + "\n");
  r = RunProgram({"state", "save", dir.Path("out.preset"), c.option, path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("corvalstrip state: ") + message + "\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"damaged", "in.wav"}));

  r = RunProgram({"state", "show", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("corvalstrip state: ") + message + "\n");
  EXPECT_EQ(r.out, "");
}

// A state whose "HighPass" holds 2.5: the editor words, then the values 0, 0, 2.5, ...
constexpr char kHalfStepState[] = "\xF8\0\0\0\x96\x02\0\0\0\0\x80\x3F"
                                  "\0\0\0\0\0\0\0\0"
                                  "\0\0\0\0\0\0\0\0"
                                  "\0\0\0\0\0\0\x04\x40";

INSTANTIATE_TEST_SUITE_P(
  Files, DamagedFile,
  testing::Values(
    DamagedCase{"a preset file with a name that is no parameter", "Preamp Gain = 6\nHigh Gian = 2\n", 0, "--preset",
                "the preset file %s, line 2: there is no parameter \"High Gian\"; the parameters are 1 \"Preamp "
                "Gain\", 2 \"Output Trim\", 3 \"HighPass\", 4 \"Low Freq\", 5 \"Low Gain\", 6 \"Mid Freq\", 7 \"Mid "
                "Gain\", 8 \"High Gain\", 9 \"Bypass\", 10 \"Mic Pre\", 11 \"Oversampling\""},
    DamagedCase{"a preset file with a value out of range", "# mine\nMid Freq = 9kHz\n", 0, "--preset",
                "the preset file %s, line 2: \"Mid Freq\" cannot be \"9kHz\": it takes a whole number from 0 to 6, or "
                "one of OFF, .36kHz, .7kHz, 1.6kHz, 3.2kHz, 4.8kHz, 7.2kHz"},
    DamagedCase{"a state that holds an impossible value", kHalfStepState, sizeof kHalfStepState - 1, "--state",
                "the state file %s is damaged: it gives \"HighPass\" the value 2.5, and \"HighPass\" takes a whole "
                "number from 0 to 4, or one of OFF, 50Hz, 80Hz, 160Hz, 300Hz"},
    DamagedCase{"a state too short to hold a value", "\0\0\0\0\0\0\0\0", 8, "--state",
                "the state file %s holds 8 bytes, which is not a saved state (a state holds 100 bytes, and at least "
                "12 are needed)"}));

TEST(StateCommand, AShortStateIsShownAsFarAsItGoesWithAWarning)
{
  TempDir dir;
  ASSERT_EQ(RunProgram({"state", "save", "--binary", dir.Path("s"), "--preamp-gain", "4", "--highpass", "160Hz"})
              .exitCode,
            0);
  WriteBytes(dir.Path("short"), ReadBytes(dir.Path("s")).substr(0, 40));
  const ProgramResult r = RunProgram({"state", "show", dir.Path("short")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SettingLines(r.out), (std::vector<std::string>{"Preamp Gain = 4.0 dB", "Output Trim = 0.0 dB",
                                                           "HighPass    = 160Hz"}));
  EXPECT_EQ(r.err, "corvalstrip state: warning: the state file " + dir.Path("short") +
                     " ends early (40 bytes): it holds the first 3 of the 11 values\n");
}

// One rule tells a preset file from a saved state for every command: text holds no zero byte.
// A stray control character (a bell in a comment) leaves a preset file a preset file.
TEST(StateCommand, TextWithAStrayControlCharacterIsAPresetFileForEveryCommand)
{
  TempDir dir;
  const std::string in = Input(dir);
  WriteBytes(dir.Path("bell.preset"), "# a comment with a bell \x07 in it\nPreamp Gain = 4\n");
  ProgramResult r = RunProgram({"state", "show", dir.Path("bell.preset")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SettingLines(r.out), (std::vector<std::string>{"Preamp Gain = 4.0 dB"}));
  r = RunProgram({"render", in, dir.Path("out.wav"), "-q", "--preset", dir.Path("bell.preset")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  r = RunProgram({"render", in, dir.Path("state.wav"), "--state", dir.Path("bell.preset")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: the state file " + dir.Path("bell.preset") +
                     " is text, not a saved state (a preset file is loaded with --preset)\n");
}

// A file with zero bytes that no saved state could be (a sound file, say) is neither, and both
// ways of reading one refuse it.
TEST(StateCommand, AFileThatIsNeitherTextNorAStateIsRefusedByShowAndPreset)
{
  TempDir dir;
  const std::string wav = Input(dir);
  ProgramResult r = RunProgram({"state", "show", wav});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("corvalstrip state: the state file " + wav + " is damaged: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
  r = RunProgram({"state", "save", dir.Path("p"), "--preset", wav});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip state: the preset file " + wav +
                     " is not text, so it is no preset file (a saved state is loaded with --state)\n");
  EXPECT_FALSE(apptest::Exists(dir.Path("p")));
}

// state show names the file in its first line; a name with control characters is quoted there,
// so that what it prints stays a preset file that reads back.
TEST(StateCommand, ANameWithControlCharactersIsQuotedAndTheOutputReadsBack)
{
  TempDir dir;
  const std::string odd = dir.Path("odd\nname\x1b.preset");
  WriteBytes(odd, "Mid Gain = 2\n");
  ProgramResult r = RunProgram({"state", "show", odd});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "# preset file \"" + dir.Path("odd\\nname\\x1b.preset") + "\"\nMid Gain = 2.0 dB\n");
  WriteBytes(dir.Path("shown.preset"), r.out);
  const ProgramResult again = RunProgram({"state", "show", dir.Path("shown.preset")});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(SettingLines(again.out), SettingLines(r.out));

  const std::string state = dir.Path("odd\tstate");
  ASSERT_EQ(RunProgram({"state", "save", "--binary", state}).exitCode, 0);
  r = RunProgram({"state", "show", state});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("# saved state \"" + dir.Path("odd\\tstate") + "\"\n", 0), 0u) << r.out;
}

TEST(StateCommand, ANameThatIsNeitherAPresetNorAFileListsThePresets)
{
  const ProgramResult r = RunProgram({"state", "show", "Drum Buss"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip state: there is no factory preset and no file \"Drum Buss\"; the factory presets are " +
                     app::FactoryPresetNames() + "\n");
}

} // namespace
