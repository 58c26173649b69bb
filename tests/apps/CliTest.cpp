// The corvalstrip program itself, run as a user runs it.

#include "AppTestSupport.h"

#include "ParamTable.h"

#include <gtest/gtest.h>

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
using apptest::ReadSound;
using apptest::RunProgram;
using apptest::TempDir;
using apptest::WriteSound;

namespace {

constexpr int kFloatWav = SF_FORMAT_WAV | SF_FORMAT_FLOAT;

// The parameter values of a saved state: the last eleven 8-byte doubles of the file.
std::vector<double> StateValues(const std::string& path)
{
  const std::string bytes = apptest::ReadBytes(path);
  std::vector<double> values(kNumParams, -999.0);
  if (bytes.size() < 8 * kNumParams)
    return values;
  const size_t start = bytes.size() - 8 * kNumParams;
  for (int i = 0; i < kNumParams; ++i)
    std::memcpy(&values[static_cast<size_t>(i)], bytes.data() + start + 8 * static_cast<size_t>(i), 8);
  return values;
}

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
  int index;
  double value;
};

void PrintTo(const SettingCase& c, std::ostream* os)
{
  *os << c.what;
}

class CommandLineSetting : public testing::TestWithParam<SettingCase>
{
};

TEST_P(CommandLineSetting, ReachesTheInstanceAsTheValueInItsUnits)
{
  const SettingCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"render", Input(dir), dir.Path("out.wav"), "--save-state", dir.Path("s")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult r = RunProgram(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<double> values = StateValues(dir.Path("s"));
  EXPECT_EQ(values[static_cast<size_t>(c.index)], c.value);
  for (int i = 0; i < kNumParams; ++i)
  {
    if (i == c.index)
      continue;
    EXPECT_EQ(values[static_cast<size_t>(i)], kParamTable[static_cast<size_t>(i)].defaultValue) << i;
  }
}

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
                  SettingCase{"a frequency as a bare number", {"--highpass", "80"}, kHighPass, 2.0},
                  SettingCase{"a frequency with a space before its unit", {"--highpass", "80 Hz"}, kHighPass, 2.0},
                  SettingCase{"kilohertz as k", {"--mid-freq", ".7k"}, kMidFreq, 2.0},
                  SettingCase{"kilohertz written out", {"--set", "Mid Freq=0.7kHz"}, kMidFreq, 2.0},
                  SettingCase{"a frequency in hertz", {"--mid-freq=700Hz"}, kMidFreq, 2.0},
                  SettingCase{"a signed gain with its unit", {"--mid-gain", "+3dB"}, kMidGain, 3.0},
                  SettingCase{"a later setting wins", {"--mid-gain", "3", "--set", "7=-2"}, kMidGain, -2.0}));

struct RefusedCase
{
  const char* what;
  std::vector<std::string> args;
  const char* message; // the whole of stderr
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
  *os << c.what;
}

class CommandLineRefusal : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(CommandLineRefusal, SaysWhatIsAcceptedAndWritesNothing)
{
  const RefusedCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args = {"render", Input(dir), dir.Path("out.wav")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, std::string("corvalstrip render: ") + c.message + "\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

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
                "\"Bypass\" cannot be \"2\": it takes 0 or 1 (1 puts the strip in circuit, 0 takes it out)"},
    RefusedCase{"no equals sign", {"--set", "Preamp Gain"},
                "\"Preamp Gain\" is not a setting: write NAME=VALUE, e.g. \"Preamp Gain=6\""}));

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
  for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
         {"--block", "0"}, {"--block", "65537"}, {"--bits", "20"}, {"--format", "mod"}, {"--jobs", "0"}, {"--nope"}})
  {
    std::vector<std::string> args = {"render", Input(dir), dir.Path("out.wav")};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.exitCode, 2) << extra[0];
    EXPECT_NE(r.err.find(extra[0]), std::string::npos) << r.err;
    EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
  }
}

TEST(CommandLine, HelpListsEveryParameterFromTheTableAndWhatBypassMeans)
{
  const ProgramResult r = RunProgram({"render", "--help"});
  ASSERT_EQ(r.exitCode, 0);
  for (const ParamSpec& param : kParamTable)
  {
    EXPECT_NE(r.out.find("--" + ParamSymbol(param, '-')), std::string::npos) << param.name;
    EXPECT_NE(r.out.find(std::string("\"") + param.name + "\""), std::string::npos) << param.name;
    for (int t = 0; t < param.nTexts; ++t)
      EXPECT_NE(r.out.find(param.texts[static_cast<size_t>(t)]), std::string::npos) << param.texts[t];
  }
  EXPECT_NE(r.out.find("\"Bypass\" 1 (the default) puts the strip in circuit; 0 takes it out"), std::string::npos);
  EXPECT_NE(r.out.find("so results depend on it"), std::string::npos) << "the block size";
  EXPECT_NE(r.out.find("rounded, not dithered"), std::string::npos);
}

// --- A command line that behaves like one ---

struct UsageCase
{
  const char* what;
  std::vector<std::string> args; // "IN" stands for an input file
  const char* word;              // the word the message names
};

void PrintTo(const UsageCase& c, std::ostream* os)
{
  *os << c.what;
}

class UsageError : public testing::TestWithParam<UsageCase>
{
};

TEST_P(UsageError, ExitsWithTwoAndNamesTheOffendingWord)
{
  const UsageCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> args;
  for (const std::string& a : c.args)
    args.push_back(a == "IN" ? Input(dir) : a == "OUT" ? dir.Path("out.wav") : a);
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_NE(r.err.find(c.word), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
}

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
                  UsageCase{"help for no such command", {"help", "rendr"}, "rendr"}));

TEST(CommandLine, HelpCommandPrintsTheHelpOfTheProgramOrOfACommand)
{
  const ProgramResult top = RunProgram({"help"});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  EXPECT_EQ(top.out, RunProgram({"--help"}).out);
  const ProgramResult render = RunProgram({"help", "render"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  EXPECT_EQ(render.out, RunProgram({"render", "--help"}).out);
  EXPECT_NE(render.out.find("--no-clobber"), std::string::npos);
}

TEST(CommandLine, VersionWorksOnEveryCommand)
{
  const std::string version = RunProgram({"--version"}).out;
  ASSERT_EQ(version.rfind("corvalstrip ", 0), 0u) << version;
  const std::vector<std::string> commands = apptest::ProgramCommands();
  ASSERT_GE(commands.size(), 3u) << "the help lists the commands";
  for (const std::string& command : commands)
  {
    const ProgramResult r = RunProgram({command, "--version"});
    EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
    EXPECT_EQ(r.out, version) << command;
  }
}

TEST(CommandLine, TheClosingLineListsTheSettingsThatDifferFromTheDefaults)
{
  TempDir dir;
  const ProgramResult plain = RunProgram({"render", Input(dir), dir.Path("a.wav")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find("; settings: all at their defaults\n"), std::string::npos) << plain.out;
  const ProgramResult set =
    RunProgram({"render", Input(dir), dir.Path("b.wav"), "--highpass", "80", "--mid-freq", ".7k", "--bypass", "1"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("; settings: HighPass = 80Hz, Mid Freq = .7kHz\n"), std::string::npos) << set.out;
}

TEST(CommandLine, AGainOfASectionThatIsOffGetsANote)
{
  TempDir dir;
  ProgramResult r = RunProgram({"render", Input(dir), dir.Path("a.wav"), "-q", "--low-gain", "3", "--mid-gain=-2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "corvalstrip render: note: \"Low Gain\" 3.0 dB has no effect while \"Low Freq\" is OFF\n"
                   "corvalstrip render: note: \"Mid Gain\" -2.0 dB has no effect while \"Mid Freq\" is OFF\n");
  r = RunProgram({"render", Input(dir), dir.Path("b.wav"), "-q", "--low-gain", "3", "--low-freq", "60", "--mid-gain",
                  "0", "--high-gain", "4"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(CommandLine, WarningsShowEvenWhenQuiet)
{
  TempDir dir;
  WriteSound(dir.Path("loud.wav"), kFloatWav, 1, 48000, apptest::TestSignal(1, 4800, 48000));
  std::string bytes = apptest::ReadBytes(dir.Path("loud.wav"));
  apptest::WriteBytes(dir.Path("cut.wav"), bytes.substr(0, bytes.size() - 400));
  const ProgramResult r =
    RunProgram({"render", dir.Path("cut.wav"), dir.Path("out.wav"), "-q", "--bits", "16", "--output-trim", "12"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string prefix = "corvalstrip render: warning: " + dir.Path("cut.wav") + ": ";
  EXPECT_NE(r.err.find(prefix + "it is shorter than its header says: 4800 frames expected, 4700 read"),
            std::string::npos)
    << r.err;
  EXPECT_NE(r.err.find(" samples clipped at full scale in the 16-bit output (peak +"), std::string::npos) << r.err;
}

// --- Files ---

TEST(CommandLine, ARenderPrintsItsClosingLine)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"render", Input(dir), dir.Path("out.wav"), "--format", "flac", "--bits", "16"});
  EXPECT_EQ(r.exitCode, 2) << "a .wav name for FLAC output is refused";
  EXPECT_EQ(r.err, "corvalstrip render: the output name " + dir.Path("out.wav") +
                     " ends in .wav but --format asks for FLAC; choose a name ending in .flac, or leave --format out\n");

  const ProgramResult ok = RunProgram({"render", Input(dir), dir.Path("out.flac"), "--format", "flac", "--bits", "16"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out.rfind(dir.Path("in.wav") + " -> " + dir.Path("out.flac") +
                           ": 2000 frames at 48000 Hz, stereo, FLAC, 16-bit PCM; latency ",
                         0),
            0u)
    << ok.out;
  EXPECT_NE(ok.out.find("dBFS"), std::string::npos);
  const apptest::Sound out = ReadSound(dir.Path("out.flac"));
  EXPECT_EQ(out.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(out.info.frames, 2000);

  const ProgramResult quiet = RunProgram({"render", Input(dir), dir.Path("q.wav"), "--quiet"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

struct FileRefusalCase
{
  const char* what;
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
    WriteSound(in, kFloatWav, 1, 8000, apptest::TestSignal(1, 800, 8000));
  }
  else if (what == "a header claiming the largest rate it can hold")
  {
    // The WAV header's rate (bytes 24 to 27) and byte rate (28 to 31) say 2^31 - 1 Hz.
    in = dir.Path("damaged.wav");
    WriteSound(in, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, apptest::TestSignal(1, 800, 48000));
    std::string bytes = apptest::ReadBytes(in);
    bytes.replace(24, 8, std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8));
    apptest::WriteBytes(in, bytes);
  }
  else if (what == "missing output folder")
    out = dir.Path("nowhere/out.wav");
  else if (what == "output is the input")
    out = in;
  else if (what == "output is a symbolic link to the input")
  {
    out = dir.Path("link.wav");
    ASSERT_EQ(symlink(in.c_str(), out.c_str()), 0);
  }
  else if (what == "output is a hard link to the input")
  {
    out = dir.Path("hard.wav");
    ASSERT_EQ(link(in.c_str(), out.c_str()), 0);
  }
  const std::vector<std::string> before = dir.List();
  const std::string inBytes = apptest::ReadBytes(in);

  const ProgramResult r = RunProgram({"render", in, out});
  EXPECT_EQ(r.exitCode, 1);
  char message[512];
  std::snprintf(message, sizeof message, c.message, dir.Path().c_str());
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
    FileRefusalCase{"missing output folder", "the output folder %s/nowhere does not exist"},
    FileRefusalCase{"output is the input",
                    "the output %s/in.wav is this input file itself; choose another output name"},
    FileRefusalCase{"output is a symbolic link to the input",
                    "the output %s/link.wav is this input file itself; choose another output name"},
    FileRefusalCase{"output is a hard link to the input",
                    "the output %s/hard.wav is this input file itself; choose another output name"}));

TEST(CommandLine, AnEmptyInputGivesAnEmptyOutputAndAWarning)
{
  TempDir dir;
  WriteSound(dir.Path("empty.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 44100, {});
  const ProgramResult r = RunProgram({"render", dir.Path("empty.wav"), dir.Path("out.wav")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "corvalstrip render: warning: " + dir.Path("empty.wav") + ": it holds no audio frames, so " +
                     dir.Path("out.wav") + " holds none either\n");
  const apptest::Sound out = ReadSound(dir.Path("out.wav"));
  EXPECT_EQ(out.info.frames, 0);
  EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
}

TEST(CommandLine, SeveralInputsIntoAFolderWithOneBadFile)
{
  TempDir dir;
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  const std::string a = Input(dir, "a.wav", 2, 3000), b = Input(dir, "b.wav", 1, 2500), c = Input(dir, "c.wav", 2, 100);
  apptest::WriteBytes(dir.Path("bad.wav"), "RIFF but not really");
  const ProgramResult r =
    RunProgram({"render", a, dir.Path("bad.wav"), b, c, "-o", dir.Path("out"), "--jobs", "2", "--bypass", "0"});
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
  EXPECT_NE(r.out.find(" -> " + dir.Path("out/in.flac") + ": "), std::string::npos) << r.out;
  EXPECT_EQ(ReadSound(dir.Path("out/in.flac")).info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
}

TEST(CommandLine, AMissingOutputFolderIsRefusedBeforeAnythingRuns)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"render", Input(dir), "-o", dir.Path("none")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: the output folder " + dir.Path("none") + " does not exist\n");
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
  EXPECT_EQ(apptest::ReadBytes(dir.Path("s1")), apptest::ReadBytes(dir.Path("s2")));
  // Settings given with a state override it.
  ASSERT_EQ(RunProgram({"render", in, dir.Path("o3.wav"), "--state", dir.Path("s1"), "--set", "Preamp Gain=-3",
                        "--save-state", dir.Path("s3")})
              .exitCode,
            0);
  std::vector<double> expected(kNumParams);
  for (int i = 0; i < kNumParams; ++i)
    expected[static_cast<size_t>(i)] = kParamTable[static_cast<size_t>(i)].defaultValue;
  expected[kPreampGain] = 6.0;
  expected[kMidFreq] = 4.0;
  expected[kOversampling] = 1.0;
  EXPECT_EQ(StateValues(dir.Path("s1")), expected);
  expected[kPreampGain] = -3.0;
  EXPECT_EQ(StateValues(dir.Path("s3")), expected);
}

TEST(CommandLine, AStateFileThatCannotBeRestoredIsRefused)
{
  TempDir dir;
  const std::string in = Input(dir);
  apptest::WriteBytes(dir.Path("short"), std::string(5, '\0'));
  ProgramResult r = RunProgram({"render", in, dir.Path("out.wav"), "--state", dir.Path("short")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: the state file " + dir.Path("short") +
                     " holds 5 bytes, which is not a saved state (a state holds 100 bytes, and at least 12 are "
                     "needed)\n");
  r = RunProgram({"render", in, dir.Path("out.wav"), "--state", dir.Path("")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: the state file " + dir.Path("") + " is not a regular file\n");
  EXPECT_FALSE(apptest::Exists(dir.Path("out.wav")));
}

TEST(CommandLine, SavingTheStateOverTheInputIsRefused)
{
  TempDir dir;
  const std::string in = Input(dir);
  const std::string bytes = apptest::ReadBytes(in);
  const ProgramResult r = RunProgram({"render", in, dir.Path("out.wav"), "--save-state", in});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "corvalstrip render: --save-state " + in + " would overwrite the input " + in + "\n");
  EXPECT_EQ(apptest::ReadBytes(in), bytes);
}

// --- Nothing half-written ---

// The disk is filled by a file-size limit, whose signal would end the program mid-file if the
// program did not ignore it.
TEST(CommandLine, ADiskFullWriteFailsCleanlyAndKeepsTheOldOutput)
{
  TempDir dir;
  const std::string in = Input(dir, "in.wav", 2, 48000); // 384 kB of samples
  const std::string inBytes = apptest::ReadBytes(in);
  apptest::WriteBytes(dir.Path("out.wav"), "the previous render");
  apptest::RunOptions limited;
  limited.fileSizeLimit = 64 * 1024;
  const ProgramResult r = RunProgram({"render", in, dir.Path("out.wav")}, limited);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.rfind("corvalstrip render: " + in + ": cannot write " + dir.Path("out.wav") + ": ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
  EXPECT_EQ(apptest::ReadBytes(dir.Path("out.wav")), "the previous render");
  EXPECT_EQ(apptest::ReadBytes(in), inBytes);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"})) << "no temporary file";
}

// Waits up to ten seconds for cond.
template <class Cond>
bool WaitFor(Cond cond)
{
  for (int i = 0; i < 1000; ++i)
  {
    if (cond())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(CommandLine, AnInterruptMidFileLeavesNoOutputAndNoTemporaryFile)
{
  for (int sig : {SIGINT, SIGTERM})
  {
    SCOPED_TRACE(strsignal(sig));
    TempDir dir;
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
    ASSERT_TRUE(WaitFor([&] { return (fd = open(dir.Path("in.wav").c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    fcntl(fd, F_SETFL, 0);
    const size_t half = bytes.size() / 2;
    ASSERT_EQ(write(fd, bytes.data(), half), static_cast<ssize_t>(half));
    ASSERT_EQ(kill(child.pid, sig), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(fd);
    const ProgramResult r = apptest::WaitProgram(child);
    EXPECT_TRUE(r.signaled) << r.err;
    EXPECT_EQ(r.signal, sig);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
  }
}

// --- Demo ---

TEST(Demo, WritesADryAndAProcessedFileAndSaysWhatItDid)
{
  TempDir dir;
  const std::string out = dir.Path("demo");
  const ProgramResult r = RunProgram({"demo", "--out", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(out + "/dry.wav"), std::string::npos);
  EXPECT_NE(r.out.find(out + "/processed.wav"), std::string::npos);
  EXPECT_NE(r.out.find("Preamp Gain = 6.0 dB"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("HighPass = 50Hz"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Oversampling = Oversampling On"), std::string::npos) << r.out;

  const apptest::Sound dry = ReadSound(out + "/dry.wav");
  const apptest::Sound wet = ReadSound(out + "/processed.wav");
  EXPECT_EQ(dry.info.channels, 2);
  EXPECT_EQ(dry.info.samplerate, 48000);
  EXPECT_GE(dry.info.frames, 48000 * 3);
  EXPECT_EQ(wet.info.frames, dry.info.frames);
  EXPECT_EQ(wet.info.format, dry.info.format);

  // The same files again on a second run.
  const ProgramResult again = RunProgram({"demo", "--out", out});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(ReadSound(out + "/dry.wav").samples, dry.samples);
  EXPECT_EQ(ReadSound(out + "/processed.wav").samples, wet.samples);
}

TEST(Demo, AFolderThatCannotBeMadeIsReported)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"demo", "--out", dir.Path("a/b")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "corvalstrip demo: cannot make the folder " + dir.Path("a/b") + ": No such file or directory\n");
}

} // namespace
