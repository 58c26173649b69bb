// The corvalstrip program itself, run as a user runs it.

#include "AppTestSupport.h"

#include "ParamTable.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace corvalstrip;
using apptest::ProgramResult;
using apptest::kFloatWav;
using apptest::ReadSound;
using apptest::RunProgram;
using apptest::TempDir;
using apptest::WriteSound;

namespace {


// The parameter values of a saved state: the last eleven 8-byte doubles of the file.
std::vector<double> StateValues(const std::string& path)
{
  // A state file holds 100 bytes, as the refusal of a short one further down says, so with eleven
  // values the last 88 bytes are read and the 12 bytes before them are skipped. Nothing here
  // checks those 12; the byte comparison of two saved states does.
  const std::string bytes = apptest::ReadBytes(path);
  // A file shorter than the eleven values comes back as -999 in every place. No case expects that
  // number, so a state that was not written shows up as failed comparisons and not as a read
  // outside the string.
  std::vector<double> values(kNumParams, -999.0);
  if (bytes.size() < 8 * kNumParams)
    return values;
  // Counting from the end keeps this independent of what stands in front of the values. For 100
  // bytes, start is 100 - 88 = 12.
  const size_t start = bytes.size() - 8 * kNumParams;
  // The bytes are copied because the values begin at offset 12, which is no multiple of 8, so
  // reading them through a double pointer would be misaligned. The copy takes the byte order of
  // the machine as it is.
  for (int i = 0; i < kNumParams; ++i)
    std::memcpy(&values[static_cast<size_t>(i)], bytes.data() + start + 8 * static_cast<size_t>(i), 8);
  return values;
}

// Writes a 48 kHz float WAV into the folder and returns its full path, so that a call can stand
// directly among the words of a command line: the file exists before the program starts. Calling
// it again with the same name writes the same file anew.
std::string Input(const TempDir& dir, const std::string& name = "in.wav", int channels = 2, int frames = 2000)
{
  WriteSound(dir.Path(name), kFloatWav, channels, 48000, apptest::TestSignal(channels, frames, 48000));
  return dir.Path(name);
}

// --- Settings on the command line ---

struct SettingCase
{
  const char* what;
  std::vector<std::string> args;
  // Position in kParamTable and in the saved values, both counted from 0. The host IDs on the
  // command line count from 1, so "2=-3" belongs with kOutputTrim and "7=-2" with kMidGain.
  int index;
  // The value as the state stores it. For a parameter with display texts that is the position of
  // the text: among OFF, 50Hz, 80Hz, 160Hz, 300Hz, "80Hz" is 2.
  double value;
};

// googletest finds this overload by the type of its argument, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as raw bytes. The other case structs
// below have theirs for the same reason.
void PrintTo(const SettingCase& c, std::ostream* os)
{
  *os << c.what;
}

class CommandLineSetting : public testing::TestWithParam<SettingCase>
{
};

// The value is observed through --save-state: the program renders with the setting, writes its
// state, and the test reads the state back. The rendered sound itself is not looked at here.
TEST_P(CommandLineSetting, ReachesTheInstanceAsTheValueInItsUnits)
{
  const SettingCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"render", Input(dir), dir.Path("out.wav"), "--save-state", dir.Path("s")};
  // The words of the case follow the fixed ones, so each case has to be valid as the tail of a
  // render command.
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult r = RunProgram(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<double> values = StateValues(dir.Path("s"));
  // Exact equality is meant. The expected numbers, such as -6.5 or 2.5, have an exact form in
  // binary, so parsing and saving must give them back without any rounding.
  EXPECT_EQ(values[static_cast<size_t>(c.index)], c.value);
  // The other ten parameters must still be at the table's defaults. This catches a setting that
  // lands on a neighbour or touches a second parameter, which the comparison above would miss.
  for (int i = 0; i < kNumParams; ++i)
  {
    if (i == c.index)
      continue;
    EXPECT_EQ(values[static_cast<size_t>(i)], kParamTable[static_cast<size_t>(i)].defaultValue) << i;
  }
}

// Several spellings lead to one stored value: "80", "80Hz" and "80 Hz" all give HighPass position
// 2, and ".7k", "0.7kHz" and "700Hz" all give Mid Freq position 2. A small number such as "4" for
// --low-freq is taken as the position itself. The last case sets Mid Gain to 3 by its option and
// then to -2 by host ID, and the later one stays.
INSTANTIATE_TEST_SUITE_P(
  Cases, CommandLineSetting,
  testing::Values(SettingCase{"--set by name", {"--set", "Preamp Gain=6"}, kPreampGain, 6.0},
                  SettingCase{"--set by name in any case", {"--set", "preamp gain=-6.5"}, kPreampGain, -6.5},
                  SettingCase{"--set by host ID", {"--set", "2=-3"}, kOutputTrim, -3.0},
                  SettingCase{"--set with a unit", {"--set", "Low Gain=4 dB"}, kLowGain, 4.0},
                  SettingCase{"--set with a display text", {"--set", "Mid Freq=1.6kHz"}, kMidFreq, 3.0},
                  SettingCase{"--set OFF", {"--set", "HighPass=OFF"}, kHighPass, 0.0},
                  SettingCase{"--set a switch text", {"--set", "Oversampling=Oversampling On"}, kOversampling, 1.0},
                  SettingCase{"long option", {"--preamp-gain", "6"}, kPreampGain, 6.0},
                  SettingCase{"long option, negative", {"--output-trim", "-24"}, kOutputTrim, -24.0},
                  SettingCase{"long option with a unit", {"--high-gain=2.5dB"}, kHighGain, 2.5},
                  SettingCase{"long option, display text", {"--highpass", "80Hz"}, kHighPass, 2.0},
                  SettingCase{"long option, position", {"--low-freq", "4"}, kLowFreq, 4.0},
                  SettingCase{"bypass out of circuit", {"--bypass", "0"}, kBypass, 0.0},
                  SettingCase{"bypass out, as the switch is named", {"--bypass", "out"}, kBypass, 0.0},
                  SettingCase{"a switch turned on", {"--oversampling", "on"}, kOversampling, 1.0},
                  SettingCase{"a switch set to yes through --set", {"--set", "Mic Pre=yes"}, kMicPre, 1.0},
                  SettingCase{"a frequency as a bare number", {"--highpass", "80"}, kHighPass, 2.0},
                  SettingCase{"a frequency with a space before its unit", {"--highpass", "80 Hz"}, kHighPass, 2.0},
                  SettingCase{"kilohertz as k", {"--mid-freq", ".7k"}, kMidFreq, 2.0},
                  SettingCase{"kilohertz written out", {"--set", "Mid Freq=0.7kHz"}, kMidFreq, 2.0},
                  SettingCase{"a frequency in hertz", {"--mid-freq=700Hz"}, kMidFreq, 2.0},
                  SettingCase{"a signed gain with its unit", {"--mid-gain", "+3dB"}, kMidGain, 3.0},
                  SettingCase{"a later setting wins", {"--mid-gain", "3", "--set", "7=-2"}, kMidGain, -2.0}), corvalstrip::test::PrintedName{});

struct RefusedCase
{
  const char* what;
  std::vector<std::string> args;
  // The test puts "corvalstrip render: " in front and a line break behind, so the text here begins
  // after the command's name and has no line end.
  const char* message; // the whole of stderr
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
  *os << c.what;
}

class CommandLineRefusal : public testing::TestWithParam<RefusedCase>
{
};

// Each case is a command line that would render if the added setting were good, so exit status 2
// can be put down to that setting.
TEST_P(CommandLineRefusal, SaysWhatIsAcceptedAndWritesNothing)
{
  const RefusedCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"render", Input(dir), dir.Path("out.wav")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, std::string("corvalstrip render: ") + c.message + "\n");
  // The folder is compared as a whole, which rules out a temporary file left behind as well as an
  // output.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

// The messages repeat the value as it was typed, unit included: "-16dB" is quoted as "-16dB", not
// as -16. They also spell out ranges, texts and the parameter list, so a change to the parameter
// table has to be followed here by hand.
INSTANTIATE_TEST_SUITE_P(
  Cases, CommandLineRefusal,
  testing::Values(
    RefusedCase{"out of range", {"--preamp-gain", "30"},
                "\"Preamp Gain\" cannot be \"30\": it takes a number from -24 to 24 (dB)"},
    RefusedCase{"out of range through --set", {"--set", "Low Gain=-16dB"},
                "\"Low Gain\" cannot be \"-16dB\": it takes a number from -15 to 15 (dB)"},
    RefusedCase{"not an integer", {"--highpass", "1.5"},
                "\"HighPass\" cannot be \"1.5\": it takes a whole number from 0 to 4, or one of OFF, 50Hz, 80Hz, "
                "160Hz, 300Hz"},
    RefusedCase{"malformed", {"--set", "Mid Gain=loud"},
                "\"Mid Gain\" cannot be \"loud\": it takes a number from -15 to 15 (dB)"},
    RefusedCase{"unknown name", {"--set", "Drive=3"},
                "there is no parameter \"Drive\"; the parameters are 1 \"Preamp Gain\", 2 \"Output Trim\", 3 "
                "\"HighPass\", 4 \"Low Freq\", 5 \"Low Gain\", 6 \"Mid Freq\", 7 \"Mid Gain\", 8 \"High Gain\", 9 "
                "\"Bypass\", 10 \"Mic Pre\", 11 \"Oversampling\""},
    RefusedCase{"bypass beyond 1", {"--bypass", "2"},
                "\"Bypass\" cannot be \"2\": it takes 0 or 1, or on/off, yes/no, true/false, in/out (1 puts the "
                "strip in circuit, 0 takes it out)"},
    RefusedCase{"no equals sign", {"--set", "Preamp Gain"},
                "\"Preamp Gain\" is not a setting: write NAME=VALUE, e.g. \"Preamp Gain=6\""}), corvalstrip::test::PrintedName{});

// Without -o a render takes exactly two names. All three are well formed and both inputs exist, so
// their number is the one thing left to refuse.
TEST(CommandLine, ThreeFileNamesWithoutAnOutputFolderAreRefused)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"render", Input(dir), Input(dir, "b.wav"), dir.Path("out.wav")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: give an input and an output file (IN OUT), or several inputs with -o DIR\n");
}

TEST(CommandLine, BadOptionValuesAreRefusedByTheParser)
{
  TempDir dir;
  // The numeric cases sit just outside what is taken: --block accepts 1 to 65536, so 0 and 65537
  // are tried, and --jobs begins at 1. The first word of each list is the option, which the checks
  // below look for in the message.
  for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
         {"--block", "0"}, {"--block", "65537"}, {"--bits", "20"}, {"--format", "mod"}, {"--jobs", "0"}, {"--nope"}})
  {
    std::vector<std::string> args = {"render", Input(dir), dir.Path("out.wav")};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.exitCode, 2) << extra[0];
    // Only the option's name is required here. The full wording is pinned by the whole-line cases
    // of UsageError.
    EXPECT_NE(r.err.find(extra[0]), std::string::npos) << r.err;
    EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
  }
}

TEST(CommandLine, HelpListsEveryParameterFromTheTableAndWhatBypassMeans)
{
  const ProgramResult r = RunProgram({"render", "--help"});
  ASSERT_EQ(r.exitCode, 0);
  // Going through the table means that a parameter added there is checked here without a change to
  // this test, and fails it until the help mentions it.
  for (const ParamSpec& param : kParamTable)
  {
    // The option's name is derived from the table too: with '-' as the separator "Preamp Gain" is
    // looked for as --preamp-gain.
    EXPECT_NE(r.out.find("--" + ParamSymbol(param, '-')), std::string::npos) << param.name;
    EXPECT_NE(r.out.find(std::string("\"") + param.name + "\""), std::string::npos) << param.name;
    // Every display text must be in the help, since each is accepted as a value. A parameter whose
    // nTexts is 0 passes through without a check.
    for (int t = 0; t < param.nTexts; ++t)
      EXPECT_NE(r.out.find(param.texts[static_cast<size_t>(t)]), std::string::npos) << param.texts[t];
  }
  EXPECT_NE(r.out.find("\"Bypass\" 1 (the default, or in) puts the strip in circuit; 0 (out) takes it out"),
            std::string::npos);
  EXPECT_NE(r.out.find("so results depend on it"), std::string::npos) << "the block size";
  EXPECT_NE(r.out.find("rounded, not dithered"), std::string::npos);
}

// --- A command line that behaves like one ---

struct UsageCase
{
  const char* what;
  // "OUT" is replaced as well, by out.wav in the test's folder. Only whole words are replaced, so
  // "out.xyz" reaches the program as it stands.
  std::vector<std::string> args; // "IN" stands for an input file
  // Looked for anywhere in stderr, which lets the same test serve the cases with a single word and
  // those with the whole line.
  const char* word;              // the word the message names, or the whole line
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
  *os << c.what;
}

class UsageError : public testing::TestWithParam<UsageCase>
{
};

// Besides the status, the form of the message is checked: one line on stderr and nothing on
// stdout, so that a script reading the output never takes a complaint for a result.
TEST_P(UsageError, ExitsWithTwoAndNamesTheOffendingWord)
{
  const UsageCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args;
  // The words are filled in here and not in the case list, because the folder does not exist until
  // the test runs. Each "IN" also writes the input file; a case without it, such as "no files",
  // runs with an empty folder.
  for (const std::string& a : c.args)
    args.push_back(a == "IN" ? Input(dir) : a == "OUT" ? dir.Path("out.wav") : a);
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find(c.word), std::string::npos) << r.err;
  // Exactly one line break: a message followed by the whole usage text would fail here.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
}

// These cases fix only the word that has to be named. "81" is a number near a real choice, 80, and
// must be refused rather than moved to the nearest one.
INSTANTIATE_TEST_SUITE_P(
  Cases, UsageError,
  testing::Values(UsageCase{"a misspelt option", {"render", "--hlep"}, "unknown option --hlep"},
                  UsageCase{"a misspelt option among files", {"render", "IN", "OUT", "--hlep"}, "--hlep"},
                  UsageCase{"a misspelt command", {"rendr", "IN", "OUT"}, "rendr is not a command"},
                  UsageCase{"no command", {}, "corvalstrip: give a command"},
                  UsageCase{"no files", {"render"}, "FILE"},
                  UsageCase{"one file", {"render", "IN"}, "IN OUT"},
                  UsageCase{"a bad number", {"render", "IN", "OUT", "--block", "many"}, "many"},
                  UsageCase{"a parameter value", {"render", "IN", "OUT", "--highpass", "81"}, "\"81\""},
                  UsageCase{"an unknown extension", {"render", "IN", "out.xyz"}, ".xyz"},
                  UsageCase{"help for no such command", {"help", "rendr"}, "rendr"}),
  [](const testing::TestParamInfo<UsageCase>& info) { return apptest::CaseName(info.param.what); });

// What the parser refuses is said in the program's own words: the whole line, naming the word
// and what is taken instead.
INSTANTIATE_TEST_SUITE_P(
  WholeLines, UsageError,
  testing::Values(UsageCase{"an option given twice",
               {"render", "IN", "OUT", "--format", "flac", "--format", "wav"},
               "corvalstrip render: --format is given twice (flac, wav); give it once; see corvalstrip render --help"},
    UsageCase{"an option without its value",
               {"render", "IN", "OUT", "--block"},
               "corvalstrip render: --block needs a value (N); see corvalstrip render --help"},
    UsageCase{"a whole number out of range",
               {"render", "IN", "OUT", "--block", "0"},
               "corvalstrip render: --block 0: give a whole number from 1 to 65536; see corvalstrip render --help"},
    UsageCase{"a fraction for a whole number",
               {"render", "IN", "OUT", "--jobs", "1.5"},
               "corvalstrip render: --jobs 1.5: give a whole number from 1 to 1024; see corvalstrip render --help"},
    UsageCase{"a word not in the list",
               {"render", "IN", "OUT", "--bits", "20"},
               "corvalstrip render: --bits 20: give one of 16, 24, 32; see corvalstrip render --help"},
    UsageCase{"a number out of range",
               {"snapshot", "OUT", "--scale", "3"},
               "corvalstrip snapshot: --scale 3: give a number from 0.5 to 2; see corvalstrip snapshot --help"},
    UsageCase{"a switch with a value it does not take",
               {"render", "IN", "OUT", "--dither=maybe"},
               "corvalstrip render: --dither=maybe: --dither takes no value, or one of on, off, yes, no, true, false; "
               "see corvalstrip render --help"},
    UsageCase{"an unknown one-letter option guesses nothing",
               {"render", "IN", "OUT", "-x"},
               "corvalstrip render: unknown option -x; see corvalstrip render --help"},
    UsageCase{"an unknown letter among known ones",
               {"render", "IN", "OUT", "-qx"},
               "corvalstrip render: unknown option -x in -qx; see corvalstrip render --help"},
    UsageCase{"a long option with one dash",
               {"render", "IN", "OUT", "-quiet"},
               "corvalstrip render: unknown option -quiet (did you mean --quiet?); see corvalstrip render --help"},
    UsageCase{"a command without its own command",
               {"state"},
               "corvalstrip state: give a command of state: presets, show, save; see corvalstrip state --help"},
    UsageCase{"an unknown command of a command",
               {"state", "shwo"},
               "corvalstrip state: shwo is not a command of state (did you mean show?); its commands are presets, "
               "show, save; see corvalstrip state --help"},
    UsageCase{"a missing name for a command of a command",
               {"state", "show"},
               "corvalstrip state: missing NAME|FILE (A factory preset's name, a preset file (text) or a saved state "
               "(any other file)); see corvalstrip state show --help"},
    UsageCase{"an empty output name",
               {"render", "IN", ""},
               "corvalstrip render: \"\": an empty name names no file; see corvalstrip render --help"},
    UsageCase{"an empty state file name",
               {"render", "IN", "OUT", "--save-state", ""},
               "corvalstrip render: --save-state \"\": an empty name names no file; see corvalstrip render --help"},
    UsageCase{"options that exclude each other",
               {"editor", "--bundle", "b", "--resources", "r"},
               "corvalstrip editor: --resources and --bundle cannot be given together; see corvalstrip editor --help"},
    UsageCase{"a lone ++ is a word like any other",
               {"render", "IN", "OUT", "++"},
               "corvalstrip render: give an input and an output file (IN OUT), or several inputs with -o DIR"},
    UsageCase{"help for a command of a command that has none",
               {"help", "render", "extra"},
               "corvalstrip help: render has no commands of its own, so there is none called extra; see corvalstrip "
               "help --help"},
    UsageCase{"help for no such command of a command",
               {"help", "state", "saev"},
               "corvalstrip help: saev is not a command of state (did you mean save?); its commands are presets, "
               "show, save; see corvalstrip help --help"}),
  [](const testing::TestParamInfo<UsageCase>& info) { return apptest::CaseName(info.param.what); });

TEST(CommandLine, HelpCommandPrintsTheHelpOfTheProgramOrOfACommand)
{
  const ProgramResult top = RunProgram({"help"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  // The two ways of asking are compared with each other, so the help text can change without an
  // edit here.
  EXPECT_EQ(top.out, RunProgram({"--help"}).out);
  const ProgramResult render = RunProgram({"help", "render"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  EXPECT_EQ(render.out, RunProgram({"render", "--help"}).out);
  // Equality alone would also hold for two equally wrong texts; finding an option of render shows
  // that it really is the help of render.
  EXPECT_NE(render.out.find("--no-clobber"), std::string::npos);
}

TEST(CommandLine, HelpCommandShowsTheHelpOfEveryCommandOfACommand)
{
  // The commands of state are listed by hand. A new one has to be added here to be covered.
  for (const char* sub : {"presets", "show", "save"})
  {
    SCOPED_TRACE(sub);
    const ProgramResult r = RunProgram({"help", "state", sub});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, RunProgram({"state", sub, "--help"}).out);
    // Ties the text to the right command: "help state show" could otherwise print the help of
    // state for both calls and still be equal.
    EXPECT_NE(r.out.find(std::string("Usage: corvalstrip state ") + sub), std::string::npos) << r.out;
  }
  EXPECT_EQ(RunProgram({"help", "state"}).out, RunProgram({"state", "--help"}).out);
}

// After "--" every word is a name, even one that begins with a dash; the program runs in the
// folder of the files, so that names may begin with one.
struct EndOfOptionsCase
{
  const char* what;
  std::vector<std::string> args;
  int exitCode;
  // Names only, in any order, as the test sorts them. The test itself adds the two inputs and the
  // file that catches stdout.
  std::vector<std::string> files; // in the folder afterwards, besides in.wav and -in.wav
};

void PrintTo(const EndOfOptionsCase& c, std::ostream* os)
{
  *os << c.what;
}

class EndOfOptions : public testing::TestWithParam<EndOfOptionsCase>
{
};

TEST_P(EndOfOptions, MakesEveryLaterWordAName)
{
  const EndOfOptionsCase& c = GetParam();
  // Two folders, because the listing of dir is the result. The file that catches stderr goes to io
  // and stays out of it, while the one for stdout lies in dir and must be expected there.
  TempDir dir;
  TempDir io;
  Input(dir, "in.wav");
  // The names in the cases are relative. A path with a folder in front would begin with a slash
  // and could not show how a leading dash is treated.
  Input(dir, "-in.wav");
  // The program's output files lie in io; it runs in dir, where its output goes.
  const apptest::Started child = apptest::StartProgram(c.args, dir.Path("stdout"), io.Path("err"));
  const ProgramResult r = apptest::WaitProgram(child);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  std::vector<std::string> expected = c.files;
  expected.insert(expected.end(), {"-in.wav", "in.wav", "stdout"});
  // The expected names must be in the order in which the folder is listed. For the output
  // "-out.wav" the list is built as -out.wav, -in.wav, in.wav, stdout and becomes -in.wav,
  // -out.wav, in.wav, stdout.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.List(), expected);
}

// The fourth case is refused because "-q" after "--" counts as a third name, and three names need
// -o. In the last one the first "--" ends the options and the second is the name of the output, so
// a file called "--" appears.
INSTANTIATE_TEST_SUITE_P(
  Cases, EndOfOptions,
  testing::Values(EndOfOptionsCase{"both names after it", {"render", "-q", "--", "-in.wav", "-out.wav"}, 0, {"-out.wav"}},
                  EndOfOptionsCase{"the output after it", {"render", "in.wav", "-q", "--", "-out.wav"}, 0, {"-out.wav"}},
                  EndOfOptionsCase{"an option's name after it is a file name",
                                   {"render", "in.wav", "--", "--quiet"},
                                   0,
                                   {"--quiet"}},
                  EndOfOptionsCase{"options after it are not options",
                                   {"render", "in.wav", "out.wav", "--", "-q"},
                                   2,
                                   {}},
                  EndOfOptionsCase{"a command's file after it", {"state", "save", "--", "--binary"}, 0, {"--binary"}},
                  EndOfOptionsCase{"a second one is a name", {"render", "--", "in.wav", "--"}, 0, {"--"}}),
  [](const testing::TestParamInfo<EndOfOptionsCase>& info) { return apptest::CaseName(info.param.what); });

TEST(CommandLine, VersionWorksOnEveryCommand)
{
  const std::string version = RunProgram({"--version"}).out;
  // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
  // The version number after it is left open.
  ASSERT_EQ(version.rfind("corvalstrip ", 0), 0u) << version;
  const std::vector<std::string> commands = apptest::ProgramCommands();
  // Guards the loop below: were the list of commands empty, the loop would check nothing and the
  // test would pass.
  ASSERT_GE(commands.size(), 3u) << "the help lists the commands";
  for (const std::string& command : commands)
  {
    const ProgramResult r = RunProgram({command, "--version"});
    EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
    // The output must be identical to that of the program itself, so a command neither adds its
    // own name nor has a version of its own.
    EXPECT_EQ(r.out, version) << command;
  }
}

TEST(CommandLine, TheClosingLineListsTheSettingsThatDifferFromTheDefaults)
{
  TempDir dir;
  const ProgramResult plain = RunProgram({"render", Input(dir), dir.Path("a.wav")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find("; settings: all at their defaults\n"), std::string::npos) << plain.out;
  // --bypass 1 is given although 1 is the default, and the expected line leaves it out: what
  // counts is whether the value differs, not whether it was typed.
  const ProgramResult set =
    RunProgram({"render", Input(dir), dir.Path("b.wav"), "--highpass", "80", "--mid-freq", ".7k", "--bypass", "1"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // The values appear as their display texts and not as typed: "80" becomes 80Hz and ".7k" becomes
  // .7kHz.
  EXPECT_NE(set.out.find("; settings: HighPass = 80Hz, Mid Freq = .7kHz\n"), std::string::npos) << set.out;
}

TEST(CommandLine, AGainOfASectionThatIsOffGetsANote)
{
  TempDir dir;
  // Low Freq and Mid Freq are left at their default, OFF, so both gains are set on sections that
  // do nothing. That is worth a note but no failure, hence exit status 0, and -q does not silence
  // it.
  ProgramResult r = RunProgram({"render", Input(dir), dir.Path("a.wav"), "-q", "--low-gain", "3", "--mid-gain=-2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "corvalstrip render: note: \"Low Gain\" 3.0 dB has no effect while \"Low Freq\" is OFF\n"
                   "corvalstrip render: note: \"Mid Gain\" -2.0 dB has no effect while \"Mid Freq\" is OFF\n");
  // Three ways to get no note: Low Gain now has its section switched on, Mid Gain is 0 and so asks
  // for nothing although Mid Freq is still OFF, and High Gain has no frequency parameter that
  // could be OFF.
  r = RunProgram({"render", Input(dir), dir.Path("b.wav"), "-q", "--low-gain", "3", "--low-freq", "60", "--mid-gain",
                  "0", "--high-gain", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, WarningsShowEvenWhenQuiet)
{
  TempDir dir;
  // One channel of 4-byte floats makes a frame 4 bytes long, which gives the cut below a round
  // number of frames.
  WriteSound(dir.Path("loud.wav"), kFloatWav, 1, 48000, apptest::TestSignal(1, 4800, 48000));
  std::string bytes = apptest::ReadBytes(dir.Path("loud.wav"));
  // 400 bytes less are 100 frames less, while the header still promises 4800. The program is
  // therefore expected to read 4700 and go on.
  apptest::WriteBytes(dir.Path("cut.wav"), bytes.substr(0, bytes.size() - 400));
  // Two warnings are provoked in one run: the short file, and 12 dB of gain, about four times the
  // amplitude, going into 16-bit samples, which cannot hold values above full scale.
  const ProgramResult r =
    RunProgram({"render", dir.Path("cut.wav"), dir.Path("out.wav"), "-q", "--bits", "16", "--output-trim", "12"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string prefix = "corvalstrip render: warning: " + dir.Path("cut.wav") + ": ";
  EXPECT_NE(r.err.find(prefix + "it is shorter than its header says: 4800 frames expected, 4700 read"),
            std::string::npos)
    << r.err;
  // The search begins after the number of clipped samples and stops before the peak, as both
  // depend on the signal and the processing.
  EXPECT_NE(r.err.find(" samples clipped at full scale in the 16-bit output (peak +"), std::string::npos) << r.err;
}

// --- Files ---

TEST(CommandLine, ARenderPrintsItsClosingLine)
{
  TempDir dir;
  // The name and --format contradict each other. The program is expected to refuse and not to pick
  // one of the two, which could leave FLAC data in a file called .wav.
  const ProgramResult r = RunProgram({"render", Input(dir), dir.Path("out.wav"), "--format", "flac", "--bits", "16"});
  EXPECT_EQ(r.exitCode, 2) << "a .wav name for FLAC output is refused";
  EXPECT_EQ(r.err, "corvalstrip render: the output name " + dir.Path("out.wav") +
                     " ends in .wav but --format asks for FLAC; choose a name ending in .flac, or leave --format out\n");

  const ProgramResult ok = RunProgram({"render", Input(dir), dir.Path("out.flac"), "--format", "flac", "--bits", "16"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  // Checked as a prefix up to "latency ", because the latency and the levels after it are results
  // of the processing. The format is named in full, as it was asked for by options and not taken
  // from the input.
  EXPECT_EQ(ok.out.rfind(dir.Path("in.wav") + " -> " + dir.Path("out.flac") +
                           ": 2000 frames at 48000 Hz, stereo, FLAC, 16-bit PCM; latency ",
                         0),
            0u)
    << ok.out;
  EXPECT_NE(ok.out.find("dBFS"), std::string::npos);
  // The closing line is what the program says; reading the file back shows what it wrote.
  const apptest::Sound out = ReadSound(dir.Path("out.flac"));
  EXPECT_EQ(out.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(out.info.frames, 2000);

  // With nothing to warn about, --quiet leaves both streams empty.
  const ProgramResult quiet = RunProgram({"render", Input(dir), dir.Path("q.wav"), "--quiet"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

struct FileRefusalCase
{
  // This text does more than name the case: the test compares it to decide which files to set up.
  // A case whose text matches no branch runs with a good input and a good output, and so fails at
  // the exit status.
  const char* what;
  // Used as a printf format, so a percent sign meant as text would have to be doubled, and at most
  // one "%s" has a value to fill it. A message without "%s" is fine, since surplus arguments are
  // ignored.
  const char* message; // after "corvalstrip render: IN: "; "%s" stands for the folder
};

void PrintTo(const FileRefusalCase& c, std::ostream* os)
{
  *os << c.what;
}

class FileRefusal : public testing::TestWithParam<FileRefusalCase>
{
};

TEST_P(FileRefusal, IsOneLineAndANonZeroExitWithTheInputUntouched)
{
  const FileRefusalCase& c = GetParam();
  TempDir dir;
  const std::string what = c.what;
  // The defaults are a pair that would render. Each branch below replaces one thing, so that the
  // refusal has a single cause.
  std::string in = Input(dir), out = dir.Path("out.wav");
  if (what == "three channels")
    in = Input(dir, "three.wav", 3, 100);
  else if (what == "not audio")
  {
    in = dir.Path("notes.txt");
    apptest::WriteBytes(in, "just words\n");
  }
  else if (what == "missing input")
    in = dir.Path("missing.wav");
  else if (what == "a rate the strip cannot run at")
  {
    in = dir.Path("telephone.wav");
    // The sound is sound enough to read, one channel at 8000 Hz; what stops it is the rule that
    // the rate must be above 10000 Hz.
    WriteSound(in, kFloatWav, 1, 8000, apptest::TestSignal(1, 800, 8000));
  }
  else if (what == "a header claiming the largest rate it can hold")
  {
    // The WAV header's rate (bytes 24 to 27) and byte rate (28 to 31) say 2^31 - 1 Hz.
    in = dir.Path("damaged.wav");
    WriteSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, apptest::TestSignal(1, 800, 48000));
    std::string bytes = apptest::ReadBytes(in);
    // Eight bytes take the place of eight, so everything behind them in the header stays where it
    // was and the rate is what makes the file unusable.
    bytes.replace(24, 8, std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8));
    apptest::WriteBytes(in, bytes);
  }
  else if (what == "missing output folder")
    out = dir.Path("nowhere/out.wav");
  // Taken after the files of the case are in place and before the run, so that any difference
  // afterwards comes from the program.
  const std::vector<std::string> before = dir.List();
  const std::string inBytes = apptest::ReadBytes(in);

  const ProgramResult r = RunProgram({"render", in, out});
  // 1 and not 2: the command line is in order, and a file is what stands in the way.
  EXPECT_EQ(r.exitCode, 1);
  char message[512];
  // The folder is passed for every case, used or not. The buffer leaves room for 511 characters,
  // which the message has to fit with the folder filled in.
  std::snprintf(message, sizeof message, c.message, dir.Path().c_str());
  // The line begins with the input's name even when the output folder is at fault, because
  // failures are reported per input.
  EXPECT_EQ(r.err, "corvalstrip render: " + in + ": " + message + "\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.List(), before);
  EXPECT_EQ(apptest::ReadBytes(in), inBytes);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, FileRefusal,
  testing::Values(
    FileRefusalCase{"three channels", "it has 3 channels; only mono and stereo files can be rendered"},
    FileRefusalCase{"not audio", "it is not a sound file that libsndfile can read (Format not recognised.)"},
    FileRefusalCase{"missing input", "cannot open it: No such file or directory"},
    FileRefusalCase{"a rate the strip cannot run at",
                    "it has a sample rate of 8000 Hz; the strip runs only at rates above 10000 Hz, up to 10000000 Hz"},
    FileRefusalCase{"a header claiming the largest rate it can hold",
                    "it has a sample rate of 2147483647 Hz; the strip runs only at rates above 10000 Hz, up to "
                    "10000000 Hz"},
    FileRefusalCase{"missing output folder", "the output folder %s/nowhere does not exist"}));

TEST(CommandLine, AnEmptyInputGivesAnEmptyOutputAndAWarning)
{
  TempDir dir;
  // A valid header with no samples behind it. 24-bit PCM is chosen so that the last check can tell
  // a kept format from the float format the other inputs have.
  WriteSound(dir.Path("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100, {});
  const ProgramResult r = RunProgram({"render", dir.Path("empty.wav"), dir.Path("out.wav")});
  // An empty sound is no failure: the output is written, with 0 frames, and the warning tells the
  // user why.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "corvalstrip render: warning: " + dir.Path("empty.wav") + ": it holds no audio frames, so " +
                     dir.Path("out.wav") + " holds none either\n");
  const apptest::Sound out = ReadSound(dir.Path("out.wav"));
  EXPECT_EQ(out.info.frames, 0);
  // With neither --format nor --bits given, the output takes over the container and sample format
  // of the input.
  EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST(CommandLine, SeveralInputsIntoAFolderWithOneBadFile)
{
  TempDir dir;
  // The folder is made first, since a render refuses an output folder that does not exist.
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  // The inputs differ in length or channels, so an output that got the sound of another input
  // would be noticed below.
  const std::string a = Input(dir, "a.wav", 2, 3000), b = Input(dir, "b.wav", 1, 2500), c = Input(dir, "c.wav", 2, 100);
  // Begins like a WAV file but has no usable header, so it fails when it is opened and not because
  // of its name.
  apptest::WriteBytes(dir.Path("bad.wav"), "RIFF but not really");
  const ProgramResult r =
    RunProgram({"render", a, dir.Path("bad.wav"), b, c, "-o", dir.Path("out"), "--jobs", "2", "--bypass", "0"});
  // One bad file makes the whole run exit with 1, yet the other three are still rendered; a script
  // has to read the status as "not everything worked".
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("corvalstrip render: " + dir.Path("bad.wav") + ": it is not a sound file"), std::string::npos)
    << r.err;
  EXPECT_NE(r.out.find("rendered 3 of 4 files into " + dir.Path("out") + "; 1 failed\n"), std::string::npos) << r.out;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.wav", "b.wav", "bad.wav", "c.wav", "out"}));
  EXPECT_EQ(ReadSound(dir.Path("out/a.wav")).info.frames, 3000);
  EXPECT_EQ(ReadSound(dir.Path("out/b.wav")).info.channels, 1);
  EXPECT_EQ(ReadSound(dir.Path("out/c.wav")).info.frames, 100);
  EXPECT_FALSE(apptest::Exists(dir.Path("out/bad.wav")));
}

// The folder given with a closing slash, as shells complete it, names the output without a
// doubled one.
TEST(CommandLine, AnotherContainerIntoAFolderTakesItsExtension)
{
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  const ProgramResult r = RunProgram({"render", Input(dir), "-o", dir.Path("out") + "/", "--format", "flac"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The name is the input's name with its ending exchanged, in.wav to in.flac, joined to the
  // folder with one slash.
  EXPECT_NE(r.out.find(" -> " + dir.Path("out/in.flac") + ": "), std::string::npos) << r.out;
  // The input holds floats, which FLAC cannot store, and no --bits is given; the expected result
  // is 24-bit PCM.
  EXPECT_EQ(ReadSound(dir.Path("out/in.flac")).info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
}

TEST(CommandLine, AnOutputFolderThatIsNoneIsRefusedBeforeAnythingRuns)
{
  TempDir dir;
  // The status is 1 here as well, because the same command line would be right if the folder were
  // there. The message names the folder alone and no input, as the refusal concerns the whole run.
  ProgramResult r = RunProgram({"render", Input(dir), "-o", dir.Path("none")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: the output folder " + dir.Path("none") + " does not exist\n");
  // An existing file after -o gets a message of its own: "does not exist" would be wrong, and the
  // likely slip is giving an output name where a folder is wanted.
  r = RunProgram({"render", Input(dir), "-o", dir.Path("in.wav")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: -o " + dir.Path("in.wav") + " is a file; -o names the folder the outputs go into\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

// --- State ---

TEST(CommandLine, StateSavedAfterTheSettingsAndLoadedBeforeThem)
{
  TempDir dir;
  const std::string in = Input(dir);
  ASSERT_EQ(RunProgram({"render", in, dir.Path("o1.wav"), "--preamp-gain", "6", "--mid-freq", "3.2kHz",
                        "--oversampling", "1", "--save-state", dir.Path("s1")})
              .exitCode,
            0);
  // Loaded and saved again unchanged, it is the same state.
  ASSERT_EQ(RunProgram({"render", in, dir.Path("o2.wav"), "--state", dir.Path("s1"), "--save-state", dir.Path("s2")})
              .exitCode,
            0);
  // Compared byte for byte, so the part of the file in front of the values has to survive the
  // round trip too.
  EXPECT_EQ(apptest::ReadBytes(dir.Path("s1")), apptest::ReadBytes(dir.Path("s2")));
  // Settings given with a state override it.
  ASSERT_EQ(RunProgram({"render", in, dir.Path("o3.wav"), "--state", dir.Path("s1"), "--set", "Preamp Gain=-3",
                        "--save-state", dir.Path("s3")})
              .exitCode,
            0);
  // Starts from the table's defaults and then changes what the first command set, so that
  // parameters not mentioned are checked as well.
  std::vector<double> expected(kNumParams);
  for (int i = 0; i < kNumParams; ++i)
    expected[static_cast<size_t>(i)] = kParamTable[static_cast<size_t>(i)].defaultValue;
  expected[kPreampGain] = 6.0;
  // "3.2kHz" was given, and the state holds its position in the list of frequencies, 4.
  expected[kMidFreq] = 4.0;
  expected[kOversampling] = 1.0;
  EXPECT_EQ(StateValues(dir.Path("s1")), expected);
  // Only this value differs in s3. Mid Freq and Oversampling must still be those of s1, which
  // shows that --set changes the loaded state and does not start again from the defaults.
  expected[kPreampGain] = -3.0;
  EXPECT_EQ(StateValues(dir.Path("s3")), expected);
}

TEST(CommandLine, AStateFileThatCannotBeRestoredIsRefused)
{
  TempDir dir;
  const std::string in = Input(dir);
  // Built from a count, because a literal of zero bytes would end at its first one and give an
  // empty string. Five bytes are fewer than the 12 that are needed at least.
  apptest::WriteBytes(dir.Path("short"), std::string(5, '\0'));
  ProgramResult r = RunProgram({"render", in, dir.Path("out.wav"), "--state", dir.Path("short")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: the state file " + dir.Path("short") +
                     " holds 5 bytes, which is not a saved state (a state holds 100 bytes, and at least 12 are "
                     "needed)\n");
  // An empty name within the folder is the folder itself, which exists but cannot be read as a
  // file.
  r = RunProgram({"render", in, dir.Path("out.wav"), "--state", dir.Path("")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip render: the state file " + dir.Path("") + " is not a regular file\n");
  EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
}

// --- One rule for the exit status ---

// A folder of the files the cases name: "@/" in a word stands for the folder.
class CaseFolder
{
public:
  // Sets up one file for each role a case may need. EXPECT is used since googletest's ASSERT
  // macros cannot be used in a constructor; a failed step is recorded and the rest goes on.
  CaseFolder()
  {
    Input(mDir, "in.wav");
    // Has to come before the next line, which writes into this folder. The second in.wav gives two
    // inputs with the same name in different places.
    EXPECT_EQ(mkdir(mDir.Path("sub").c_str(), 0777), 0);
    Input(mDir, "sub/in.wav");
    // Not a sound file, and it need not be one: it stands for an earlier output, and its three
    // letters show later whether anything wrote over it.
    apptest::WriteBytes(mDir.Path("old.wav"), "old");
    apptest::WriteBytes(mDir.Path("bad.state"), std::string(5, '\0'));
    apptest::WriteBytes(mDir.Path("notes.txt"), "just words\n");
    apptest::WriteBytes(mDir.Path("p.preset"), "Preamp Gain = 3\n");
    // The valid state is made by the program itself, so every test that uses this folder also
    // relies on "state save --binary" working.
    EXPECT_EQ(RunProgram({"state", "save", "--binary", mDir.Path("s.state")}).exitCode, 0);
    // Both links need in.wav to exist already. They lead to the same file under other names, which
    // a comparison of path strings would not notice.
    EXPECT_EQ(symlink(mDir.Path("in.wav").c_str(), mDir.Path("link.wav").c_str()), 0);
    EXPECT_EQ(link(mDir.Path("in.wav").c_str(), mDir.Path("hard.wav").c_str()), 0);
  }

  std::string Expand(const std::string& word) const
  {
    std::string out = word;
    // Continues the search behind the inserted path. Were it to start at the same place again, a
    // folder whose own name contained "@/" would be expanded without end.
    for (size_t at = out.find("@/"); at != std::string::npos; at = out.find("@/", at))
    {
      // Replaces the "@" alone and keeps the slash: with the folder /tmp/x, "@/in.wav" becomes
      // /tmp/x/in.wav. A message that names two files has both expanded.
      out.replace(at, 1, mDir.Path());
      at += mDir.Path().size();
    }
    return out;
  }
  std::vector<std::string> Expand(const std::vector<std::string>& words) const
  {
    std::vector<std::string> out;
    for (const std::string& w : words)
      out.push_back(Expand(w));
    return out;
  }
  // The reference is good for as long as the CaseFolder lives, which keeps the folder for itself.
  const TempDir& Dir() const { return mDir; }

private:
  TempDir mDir;
};

struct ExitCase
{
  const char* what;
  std::vector<std::string> args;
  int exitCode;
};

void PrintTo(const ExitCase& c, std::ostream* os)
{
  *os << c.what;
}

class ExitStatus : public testing::TestWithParam<ExitCase>
{
};

// 1 for a file that could not be read, written or rendered, whatever its role; 2 for a command
// line that is wrong whatever the files hold. A refusal is one line and leaves the folder as it
// was.
TEST_P(ExitStatus, FollowsOneRuleForEveryCommandAndFile)
{
  const ExitCase& c = GetParam();
  // Every case gets a folder of its own, so no case sees files that another one made.
  CaseFolder folder;
  const std::vector<std::string> before = folder.Dir().List();
  const ProgramResult r = RunProgram(folder.Expand(c.args));
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  // A run that succeeds may print several lines and adds its output to the folder, so the checks
  // below hold for refusals only.
  if (c.exitCode == 0)
    return;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
  EXPECT_EQ(folder.Dir().List(), before);
  // The listing compares names and would not show an overwritten file. The content matters for the
  // cases with -n, where old.wav is the very file that was asked for.
  EXPECT_EQ(apptest::ReadBytes(folder.Expand("@/old.wav")), "old");
}

// Where both kinds of trouble meet, the command line comes first: the FLAC batch with 32 bits also
// names a missing folder, and the expected status is 2. A preset name that matches nothing counts
// as a file that could not be read, hence 1.
INSTANTIATE_TEST_SUITE_P(
  Cases, ExitStatus,
  testing::Values(
    ExitCase{"a render that succeeds", {"render", "@/in.wav", "@/out.wav", "-q"}, 0},
    ExitCase{"a missing input", {"render", "@/missing.wav", "@/out.wav"}, 1},
    ExitCase{"an input that is no sound file", {"render", "@/notes.txt", "@/out.wav"}, 1},
    ExitCase{"a missing output folder", {"render", "@/in.wav", "@/nowhere/out.wav"}, 1},
    ExitCase{"a missing folder for the saved state",
             {"render", "@/in.wav", "@/out.wav", "--save-state", "@/nowhere/s"}, 1},
    ExitCase{"a missing state file", {"render", "@/in.wav", "@/out.wav", "--state", "@/missing.state"}, 1},
    ExitCase{"a damaged state file", {"render", "@/in.wav", "@/out.wav", "--state", "@/bad.state"}, 1},
    ExitCase{"a preset that names nothing", {"render", "@/in.wav", "@/out.wav", "--preset", "Drum Buss"}, 1},
    ExitCase{"a preset file that is no preset", {"render", "@/in.wav", "@/out.wav", "--preset", "@/notes.txt"}, 1},
    ExitCase{"an output folder that does not exist", {"render", "@/in.wav", "-o", "@/nowhere"}, 1},
    ExitCase{"an output folder that is a file", {"render", "@/in.wav", "-o", "@/notes.txt"}, 1},
    ExitCase{"an existing output under -n", {"render", "@/in.wav", "@/old.wav", "-n"}, 1},
    ExitCase{"an existing state file under -n", {"render", "@/in.wav", "@/out.wav", "-n", "--save-state", "@/old.wav"},
             1},
    ExitCase{"an unknown option", {"render", "@/in.wav", "@/out.wav", "--bogus"}, 2},
    ExitCase{"a parameter value not accepted", {"render", "@/in.wav", "@/out.wav", "--set", "Mid Freq=9kHz"}, 2},
    ExitCase{"16 bits for Ogg Vorbis", {"render", "@/in.wav", "@/out.ogg", "--bits", "16"}, 2},
    ExitCase{"16 bits for MP3", {"render", "@/in.wav", "@/out.mp3", "--bits", "16"}, 2},
    ExitCase{"32 bits for FLAC", {"render", "@/in.wav", "@/out.flac", "--bits", "32"}, 2},
    ExitCase{"32 bits for FLAC in a batch",
             {"render", "@/in.wav", "@/sub/in.wav", "-o", "@/nowhere", "--format", "flac", "--bits", "32"}, 2},
    ExitCase{"the output is the input", {"render", "@/in.wav", "@/hard.wav"}, 2},
    ExitCase{"the output is the saved state", {"render", "@/in.wav", "@/out.wav", "--save-state", "@/out.wav"}, 2},
    ExitCase{"a preset file saved into a missing folder", {"state", "save", "@/nowhere/p"}, 1},
    ExitCase{"a missing file shown", {"state", "show", "@/missing"}, 1},
    ExitCase{"a preset file saved with a value not accepted", {"state", "save", "@/p", "--bypass", "2"}, 2},
    ExitCase{"params with a missing state file", {"params", "--state", "@/missing.state"}, 1},
    ExitCase{"params with a parameter that does not exist", {"params", "--set", "Drive=3"}, 2},
    ExitCase{"snapshot with a missing state file", {"snapshot", "@/p.png", "--state", "@/missing.state"}, 1},
    ExitCase{"snapshot with a parameter that does not exist", {"snapshot", "@/p.png", "--set", "Drive=3"}, 2},
    ExitCase{"snapshot with a bubble of nothing", {"snapshot", "@/p.png", "--bubble", "Drive"}, 2}),
  [](const testing::TestParamInfo<ExitCase>& info) { return apptest::CaseName(info.param.what); });

// Every output against every file of the run, before anything is read or written: an output
// that is an input, another output, the state or preset read or the state saved is a usage
// conflict, -n or not.
struct ConflictCase
{
  const char* what;
  std::vector<std::string> args;
  // Expanded like the words of the command line, so "@/" may be written here wherever the program
  // prints a path.
  const char* message; // after "corvalstrip render: "
};

void PrintTo(const ConflictCase& c, std::ostream* os)
{
  *os << c.what;
}

class OutputConflict : public testing::TestWithParam<ConflictCase>
{
};

TEST_P(OutputConflict, IsAUsageErrorFoundBeforeAnythingIsWritten)
{
  const ConflictCase& c = GetParam();
  CaseFolder folder;
  const std::vector<std::string> before = folder.Dir().List();
  // Most of the cases put the input or one of its links at risk, and a listing would not show that
  // it was overwritten, so its bytes are kept for comparison.
  const std::string in = apptest::ReadBytes(folder.Expand("@/in.wav"));
  const ProgramResult r = RunProgram(folder.Expand(c.args));
  EXPECT_EQ(r.exitCode, 2);
  // The whole of stderr. In the case with -n this also shows that the conflict is reported and not
  // the existing output, which -n would refuse with another status.
  EXPECT_EQ(r.err, "corvalstrip render: " + folder.Expand(c.message) + "\n");
  EXPECT_EQ(folder.Dir().List(), before);
  EXPECT_EQ(apptest::ReadBytes(folder.Expand("@/in.wav")), in);
  EXPECT_EQ(apptest::ReadBytes(folder.Expand("@/old.wav")), "old");
}

// The folder @/new does not exist, and the two inputs of one name are still refused with 2, so
// conflicts come before the check of the folder. --format wav is given where the output ends in
// .state or .preset, so that its ending is not what gets refused.
INSTANTIATE_TEST_SUITE_P(
  Cases, OutputConflict,
  testing::Values(
    ConflictCase{"the output is the input", {"render", "@/in.wav", "@/in.wav"},
                 "the output @/in.wav is the input @/in.wav itself; choose another output name"},
    ConflictCase{"the output is a symbolic link to the input", {"render", "@/in.wav", "@/link.wav"},
                 "the output @/link.wav is the input @/in.wav itself; choose another output name"},
    ConflictCase{"the output is a hard link to the input", {"render", "@/in.wav", "@/hard.wav"},
                 "the output @/hard.wav is the input @/in.wav itself; choose another output name"},
    ConflictCase{"an output of a batch is another input", {"render", "@/in.wav", "@/sub/in.wav", "-o", "@/sub"},
                 "the output @/sub/in.wav of @/in.wav would overwrite the input @/sub/in.wav"},
    ConflictCase{"two inputs of one name into one folder", {"render", "@/in.wav", "@/sub/in.wav", "-o", "@/new"},
                 "@/in.wav and @/sub/in.wav would both be rendered into @/new/in.wav"},
    ConflictCase{"the output is the saved state", {"render", "@/in.wav", "@/out.wav", "--save-state", "@/out.wav"},
                 "the output @/out.wav is also the file of --save-state; give the state a name of its own"},
    ConflictCase{"an existing output is the saved state under -n",
                 {"render", "@/in.wav", "@/old.wav", "-n", "--save-state", "@/old.wav"},
                 "the output @/old.wav is also the file of --save-state; give the state a name of its own"},
    ConflictCase{"the output is the state read", {"render", "@/in.wav", "@/s.state", "--format", "wav", "--state", "@/s.state"},
                 "the output @/s.state is the state file @/s.state that --state reads"},
    ConflictCase{"the output is the preset read",
                 {"render", "@/in.wav", "@/p.preset", "--format", "wav", "--preset", "@/p.preset"},
                 "the output @/p.preset is the preset file @/p.preset that --preset reads"},
    ConflictCase{"the saved state is the input", {"render", "@/in.wav", "@/out.wav", "--save-state", "@/in.wav"},
                 "--save-state @/in.wav would overwrite the input @/in.wav"}),
  [](const testing::TestParamInfo<ConflictCase>& info) { return apptest::CaseName(info.param.what); });

// The state is saved only by a render that succeeded, in whole files that appear as the sound
// files do.
TEST(SavedState, IsWrittenOnlyWhenEveryFileWasRendered)
{
  CaseFolder folder;
  const std::string state = folder.Expand("@/s.out");
  ProgramResult r = RunProgram(folder.Expand({"render", "@/notes.txt", "@/out.wav", "--save-state", "@/s.out"}));
  EXPECT_EQ(r.exitCode, 1);
  // Two lines in a fixed order: first why the file failed, then that the state was left unwritten
  // as a consequence.
  EXPECT_EQ(r.err, folder.Expand("corvalstrip render: @/notes.txt: it is not a sound file that libsndfile can read "
                                 "(Format not recognised.)\ncorvalstrip render: --save-state @/s.out: not written, "
                                 "as the render did not succeed\n"));
  EXPECT_FALSE(apptest::Exists(state));

  ASSERT_EQ(mkdir(folder.Expand("@/mixed").c_str(), 0777), 0);
  // One good and one bad file. A single failure is enough to withhold the state, although in.wav
  // is rendered and stays.
  r = RunProgram(folder.Expand({"render", "@/in.wav", "@/notes.txt", "-o", "@/mixed", "-q", "--save-state", "@/s.out"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(apptest::Exists(folder.Expand("@/mixed/in.wav"))) << "the other file is rendered";
  EXPECT_FALSE(apptest::Exists(state)) << r.err;

  // The same state name once more, this time with a render that succeeds. It shows that the name
  // was usable all along and that the failures above were what kept the file away.
  r = RunProgram(folder.Expand({"render", "@/in.wav", "@/out.wav", "-q", "--save-state", "@/s.out", "--low-gain", "2"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(StateValues(state)[kLowGain], 2.0);
}

TEST(SavedState, ReplacesAnEarlierOneWholeKeepingItsMode)
{
  CaseFolder folder;
  const std::string state = folder.Expand("@/mine.state");
  apptest::WriteBytes(state, "earlier");
  // A mode a new file would not usually get: with the common umask of 022 it would be 0644. If the
  // replacement did not take over the mode of the old file, the last check would tell.
  ASSERT_EQ(chmod(state.c_str(), 0640), 0);
  const ProgramResult r =
    RunProgram(folder.Expand({"render", "@/in.wav", "@/out.wav", "-q", "--save-state", "@/mine.state"}));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The old content was seven bytes. A full 100 shows that the state replaced it whole.
  EXPECT_EQ(apptest::ReadBytes(state).size(), 100u);
  struct stat st{};
  ASSERT_EQ(stat(state.c_str(), &st), 0);
  // The mask drops the bits for the file type, which st_mode also carries, and keeps the
  // permissions.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SavedState, NoClobberKeepsAnExistingOneAndRendersNothing)
{
  CaseFolder folder;
  // Any existing file will do as the target; notes.txt is used because its content is known.
  // out.wav does not exist, so -n has nothing against the sound file.
  const ProgramResult r =
    RunProgram(folder.Expand({"render", "@/in.wav", "@/out.wav", "-n", "--save-state", "@/notes.txt"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, folder.Expand("corvalstrip render: --save-state @/notes.txt: the output @/notes.txt exists, and "
                                 "--no-clobber keeps it\n"));
  EXPECT_EQ(apptest::ReadBytes(folder.Expand("@/notes.txt")), "just words\n");
  // The output was free, yet nothing is rendered: the existing state file is noticed before the
  // work begins and not after it.
  EXPECT_FALSE(apptest::Exists(folder.Expand("@/out.wav")));
}

// --- Nothing half-written ---

// The disk is filled by a file-size limit, whose signal would end the program mid-file if the
// program did not ignore it.
TEST(CommandLine, ADiskFullWriteFailsCleanlyAndKeepsTheOldOutput)
{
  TempDir dir;
  // Long enough to run into the limit: 48000 frames of 2 channels at 4 bytes are 384000 bytes, and
  // the output in the same format is about as large.
  const std::string in = Input(dir, "in.wav", 2, 48000); // 384 kB of samples
  const std::string inBytes = apptest::ReadBytes(in);
  apptest::WriteBytes(dir.Path("out.wav"), "the previous render");
  apptest::RunOptions limited;
  // 65536 bytes, roughly a sixth of the output, so the write fails in the middle and not at the
  // start.
  limited.fileSizeLimit = 64 * 1024;
  const ProgramResult r = RunProgram({"render", in, dir.Path("out.wav")}, limited);
  EXPECT_EQ(r.exitCode, 1);
  // Checked as a prefix, since the reason that follows is the system's own text. The next check
  // looks for that text separately.
  EXPECT_EQ(r.err.rfind("corvalstrip render: " + in + ": cannot write " + dir.Path("out.wav") + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
  EXPECT_EQ(apptest::ReadBytes(dir.Path("out.wav")), "the previous render");
  EXPECT_EQ(apptest::ReadBytes(in), inBytes);
  // A partly written file under any other name would show up here.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"})) << "no temporary file";
}

TEST(CommandLine, AnInterruptMidFileLeavesNoOutputAndNoTemporaryFile)
{
  // SIGINT is what Ctrl-C sends and SIGTERM what kill sends by default; both must leave the folder
  // in the same condition.
  for (int sig : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
    // Holds the source sound and the caught streams, so that the listing of dir shows just the
    // pipe and whatever the program leaves.
    TempDir io;
    // The input arrives through a pipe, so the render is surely under way, and waiting for
    // more, when the signal comes: the half written is more than the pipe holds, so the write
    // returns only once the program has taken most of it.
    const std::string src = Input(io, "src.wav", 2, 96000);
    const std::string bytes = apptest::ReadBytes(src);
    ASSERT_EQ(mkfifo(dir.Path("in.wav").c_str(), 0666), 0);
    const apptest::Started child =
      apptest::StartProgram({"render", dir.Path("in.wav"), dir.Path("out.wav")}, io.Path("out"), io.Path("err"));
    int fd = -1;
    // Opening a pipe for writing without blocking fails as long as nobody reads it, so success
    // means that the program has opened its input. A blocking open would hang the test if the
    // program ended early.
    ASSERT_TRUE(apptest::WaitUntil([&] { return (fd = open(dir.Path("in.wav").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    // Back to blocking, or the write below would stop once the pipe is full and return fewer bytes
    // than asked.
    fcntl(fd, F_SETFL, 0);
    // The file is about 768 kB, so half is about 384 kB, against the 64 kB a pipe holds on Linux
    // by default.
    const size_t half = bytes.size() / 2;
    ASSERT_EQ(write(fd, bytes.data(), half), static_cast<ssize_t>(half));
    ASSERT_EQ(kill(child.pid, sig), 0);
    // Leaves the program time to act on the signal while its input is still open. Closing at once
    // would give it the end of the file, and it could finish the render as that of a short input.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(fd);
    const ProgramResult r = apptest::WaitProgram(child);
    // The program has to end by the signal itself and not with an exit status, so that a shell or
    // script that started it can see that it was interrupted.
    EXPECT_TRUE(r.signaled) << r.err;
    EXPECT_EQ(r.signal, sig);
    // in.wav is the pipe made above. Neither out.wav nor a temporary file may stand beside it.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
  }
}

// --- Demo ---

TEST(Demo, WritesADryAndAProcessedFileAndSaysWhatItDid)
{
  TempDir dir;
  // Not created here: the command is expected to make the folder itself.
  const std::string out = dir.Path("demo");
  const ProgramResult r = RunProgram({"demo", "--out", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(out + "/dry.wav"), std::string::npos);
  EXPECT_NE(r.out.find(out + "/processed.wav"), std::string::npos);
  // The settings are printed with their units or display texts, so the reader can repeat the
  // result with the render command.
  EXPECT_NE(r.out.find("Preamp Gain = 6.0 dB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("HighPass = 50Hz"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Oversampling = Oversampling On"), std::string::npos) << r.out;

  const apptest::Sound dry = ReadSound(out + "/dry.wav");
  const apptest::Sound wet = ReadSound(out + "/processed.wav");
  EXPECT_EQ(dry.info.channels, 2);
  EXPECT_EQ(dry.info.samplerate, 48000);
  // At least three seconds, 144000 frames. The exact length is left open.
  EXPECT_GE(dry.info.frames, 48000 * 3);
  // Processing must not change the length, so the two files can be compared from the first frame
  // to the last.
  EXPECT_EQ(wet.info.frames, dry.info.frames);
  EXPECT_EQ(wet.info.format, dry.info.format);

  // The same files again on a second run.
  const ProgramResult again = RunProgram({"demo", "--out", out});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // Sample for sample the same: the signal is made and processed without anything that varies from
  // run to run. The second run also has to cope with a folder and files that already exist.
  EXPECT_EQ(ReadSound(out + "/dry.wav").samples, dry.samples);
  EXPECT_EQ(ReadSound(out + "/processed.wav").samples, wet.samples);
}

TEST(Demo, AFolderThatCannotBeMadeIsReported)
{
  TempDir dir;
  // Neither a nor b exists. Just the last folder of a path is made, so a missing parent is an
  // error and not quietly created.
  const ProgramResult r = RunProgram({"demo", "--out", dir.Path("a/b")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip demo: cannot make the folder " + dir.Path("a/b") + ": No such file or directory\n");
}

} // namespace
