/*
 * Checks how a plug-in's state is written to a file and read back, and how the file writer beneath
 * it replaces, keeps or cleans up files. The state tests save from one instance, read into a chunk
 * and apply it to a second; a table of cases then feeds the reader whole, cut and spoilt files and
 * compares its exact refusals. The remaining tests drive AtomicFile through Create, a write to its
 * descriptor and Commit, with named and unnamed temporaries. Each test works in its own TempDir,
 * so listing that folder shows whether anything was left behind.
 */
#include "StateFile.h"

#include "AppTestSupport.h"
#include "AtomicFile.h"
#include "Corvalstrip.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvalstrip;
using namespace corvalstrip::app;
using apptest::TempDir;

namespace {

std::unique_ptr<Corvalstrip> NewPlug()
{
  return std::unique_ptr<Corvalstrip>(MakePlug(iplug::InstanceInfo{}));
}

TEST(StateFile, SavedAndRestoredIntoANewInstanceGivesBackEveryParameter)
{
  TempDir dir;
  auto saved = NewPlug();
  // Each number is an exact binary fraction or a whole one, so the comparison with EXPECT_EQ below
  // needs no tolerance. Selectors hold a position: HighPass 2 is 80Hz, counting OFF as 0.
  const double values[kNumParams] = {6.5, -3.0, 2, 3, 4.5, 5, -7.5, 12.0, 0, 1, 1};
  for (int i = 0; i < kNumParams; ++i)
    saved->GetParam(i)->Set(values[i]);
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir.Path("s.state"), *saved, error)) << error;

  // The file must be the serialized chunk byte for byte, with no header or trailer of its own.
  iplug::IByteChunk expected;
  saved->SerializeState(expected);
  const std::string bytes = apptest::ReadBytes(dir.Path("s.state"));
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected.GetData()), static_cast<size_t>(expected.Size())));

  StripSetup setup;
  // ReadStateFile fills the chunk it is handed, so an empty one is put into the setup first.
  setup.state = iplug::IByteChunk{};
  ASSERT_TRUE(ReadStateFile(dir.Path("s.state"), *setup.state, error)) << error;
  auto restored = NewPlug();
  EXPECT_GE(ApplySetup(*restored, setup), 0);
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(restored->GetParam(i)->Value(), values[i]) << kParamTable[static_cast<size_t>(i)].name;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"s.state"})) << "no temporary file left";
}

TEST(StateFile, WritingReplacesAnOldStateWhole)
{
  TempDir dir;
  // 300 bytes is longer than a state, so writing over the old file without cutting it would leave
  // a tail and the size check would fail.
  apptest::WriteBytes(dir.Path("s.state"), std::string(300, 'x'));
  auto plug = NewPlug();
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir.Path("s.state"), *plug, error)) << error;
  iplug::IByteChunk expected;
  plug->SerializeState(expected);
  EXPECT_EQ(apptest::ReadBytes(dir.Path("s.state")).size(), static_cast<size_t>(expected.Size()));
}

TEST(StateFile, WritingIntoAMissingFolderFailsAndLeavesNothing)
{
  TempDir dir;
  auto plug = NewPlug();
  std::string error;
  // The folder "no" is not made on the way: the list must still be empty afterwards.
  EXPECT_FALSE(WriteStateFile(dir.Path("no/s.state"), *plug, error));
  EXPECT_EQ(error, "the output folder " + dir.Path("no") + " does not exist");
  EXPECT_TRUE(dir.List().empty());
}

// What a file holds: zero bytes, or a state as the plug-in writes it (editor 248 x 662 at scale
// 1, default values), unspoilt or with one field spoilt.
constexpr int kZeros = -1;
// Both markers are below zero so that they can share spoilAt with real offsets, which start at 0.
constexpr int kAsSaved = -2;

// One row of the table for StateFileRead. A row that gives only the first three fields stands for
// a file of zero bytes of that size, or for no regular file when size is negative.
struct ReadCase
{
  const char* what;
  int size;          // bytes of the file; -1: no file, -2: a folder, -3: a pipe
  const char* message; // "" when it is accepted; "%s" stands for the path
  int spoilAt = kZeros; // kZeros, kAsSaved, or where the spoilt field lies
  double value = 0.0;   // written there (an int32 at 0 and 4, a float32 at 8, a float64 from 12)
};

// The bytes of a file of the case.
std::string Contents(const ReadCase& c)
{
  // Needs a size of zero or more; the caller makes the negative kinds itself. Eleven zero values
  // are a state the reader accepts, since 0 lies in the range of every parameter.
  if (c.spoilAt == kZeros)
    return std::string(static_cast<size_t>(c.size), '\0');
  iplug::IByteChunk chunk;
  const int32_t width = 248, height = 662;
  const float scale = 1.0f;
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  // The rows are put in table order, which fixes where a value lies: 12 bytes of editor words,
  // then 8 for each value. Mid Gain, at index 6, starts at 12 + 8 * 6 = 60, and the whole comes to
  // 12 + 8 * 11 = 100 bytes.
  for (const ParamSpec& row : kParamTable)
    chunk.Put(&row.defaultValue);
  std::string bytes(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  // The field's width follows from its offset, so the value is converted before its bytes are
  // copied; the bytes of a double would run over the next field.
  if (c.spoilAt == 0 || c.spoilAt == 4)
  {
    const auto v = static_cast<int32_t>(c.value);
    std::memcpy(bytes.data() + c.spoilAt, &v, 4);
  }
  else if (c.spoilAt == 8)
  {
    const auto v = static_cast<float>(c.value);
    std::memcpy(bytes.data() + c.spoilAt, &v, 4);
  }
  else if (c.spoilAt >= 12)
    std::memcpy(bytes.data() + c.spoilAt, &c.value, 8);
  // Cut only after spoiling, while the offset still lies inside the full 100 bytes. Size 53 keeps
  // five values and one byte of the sixth; size 44 ends right after Low Freq, the spoilt fourth
  // value.
  bytes.resize(static_cast<size_t>(c.size));
  return bytes;
}

// GoogleTest finds this by argument lookup and names the case with it instead of dumping the bytes
// of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
  *os << c.what;
}

class StateFileRead : public testing::TestWithParam<ReadCase>
{
};

// Makes the file, folder or pipe of the case, reads it once, and expects either a chunk or the
// exact message.
TEST_P(StateFileRead, AcceptsWhatThePlugInCanRestoreAndRefusesTheRest)
{
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Path("s.state");
  if (c.size >= 0)
    apptest::WriteBytes(path, Contents(c));
  else if (c.size == -2)
    mkdir(path.c_str(), 0777);
  else if (c.size == -3)
    mkfifo(path.c_str(), 0666);

  // Opening a pipe for reading normally waits for a writer, and this one has none, so a reader
  // that did not look at the kind of file first could hang here.
  iplug::IByteChunk chunk;
  std::string error;
  const bool ok = ReadStateFile(path, chunk, error);
  if (!*c.message)
  {
    ASSERT_TRUE(ok) << error;
    // The chunk holds the whole file, even the 160 bytes of the long case, of which only the first
    // 100 are a state.
    EXPECT_EQ(chunk.Size(), c.size);
    return;
  }
  EXPECT_FALSE(ok);
  char expected[512];
  // The message is the format and the path its one argument, so a percent sign meant as text in a
  // row has to be doubled.
  std::snprintf(expected, sizeof expected, c.message, path.c_str());
  EXPECT_EQ(error, expected);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, StateFileRead,
  testing::Values(
    ReadCase{"a full state", 100, ""}, ReadCase{"the shortest that holds a value", 12, ""},
    ReadCase{"longer than a state (the rest is ignored)", 160, ""},
    ReadCase{"eleven bytes", 11,
             "the state file %s holds 11 bytes, which is not a saved state (a state holds 100 bytes, and at least "
             "12 are needed)"},
    ReadCase{"empty", 0,
             "the state file %s holds 0 bytes, which is not a saved state (a state holds 100 bytes, and at least 12 "
             "are needed)"},
    ReadCase{"far too large", (1 << 20) + 1,
             "the state file %s holds 1048577 bytes, which is not a saved state (a state holds 100 bytes, and at "
             "least 12 are needed)"},
    ReadCase{"missing", -1, "cannot open the state file %s: No such file or directory"},
    ReadCase{"a folder", -2, "the state file %s is not a regular file"},
    ReadCase{"a pipe", -3, "the state file %s is not a regular file"},
    ReadCase{"a state as saved", 100, "", kAsSaved},
    ReadCase{"a state that ends within its values", 53, "", kAsSaved},
    ReadCase{"a value that is not a number", 100,
             "the state file %s is damaged: it gives \"Mid Gain\" the value not a number, and \"Mid Gain\" takes a "
             "number from -15 to 15 (dB)",
             12 + 8 * kMidGain, std::nan("")},
    ReadCase{"a value above the range", 100,
             "the state file %s is damaged: it gives \"Output Trim\" the value 40, and \"Output Trim\" takes a "
             "number from -24 to 24 (dB)",
             12 + 8 * kOutputTrim, 40.0},
    ReadCase{"a fraction of a selector", 100,
             "the state file %s is damaged: it gives \"HighPass\" the value 2.5, and \"HighPass\" takes a whole "
             "number from 0 to 4, or one of OFF, 50Hz, 80Hz, 160Hz, 300Hz",
             12 + 8 * kHighPass, 2.5},
    ReadCase{"a damaged value in a state that then ends", 44,
             "the state file %s is damaged: it gives \"Low Freq\" the value -1, and \"Low Freq\" takes a whole "
             "number from 0 to 4, or one of OFF, 35Hz, 60Hz, 110Hz, 220Hz",
             12 + 8 * kLowFreq, -1.0},
    ReadCase{"a size below zero", 100,
             "the state file %s is damaged: its editor size is 248 x -662, and a size is never below zero", 4, -662},
    ReadCase{"a scale that is not a number", 100,
             "the state file %s is damaged: its editor scale is not a number, and a scale is a number from zero up",
             8, std::nan("")}));

// The text is 35 bytes long, enough for a state by length alone, so it has to be told apart by
// what it holds.
TEST(StateFile, APresetFileIsNoState)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("mine.preset"), "Preamp Gain = 6 dB\nHighPass = 80Hz\n");
  iplug::IByteChunk chunk;
  std::string error;
  EXPECT_FALSE(ReadStateFile(dir.Path("mine.preset"), chunk, error));
  EXPECT_EQ(error, "the state file " + dir.Path("mine.preset") +
                     " is text, not a saved state (a preset file is loaded with --preset)");
}

// Both kinds of temporary file: the unnamed one, and the named one of file systems without.
class AtomicFileKinds : public testing::TestWithParam<bool>
{
};

TEST_P(AtomicFileKinds, AnAbandonedFileLeavesNothingAndTheOldContentsStay)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("f"), "old");
  {
    // The inner block ends the life of the file without a Commit; the checks after it see what the
    // destructor leaves.
    AtomicFile file;
    std::string error;
    // The third argument is no-clobber, the fourth asks for a named temporary file.
    ASSERT_TRUE(file.Create(dir.Path("f"), error, false, GetParam())) << error;
    ASSERT_EQ(write(file.Fd(), "new", 3), 3);
    EXPECT_EQ(dir.List().size(), GetParam() ? 2u : 1u) << "only a named temporary file shows";
  }
  EXPECT_EQ(apptest::ReadBytes(dir.Path("f")), "old");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"f"}));
}

TEST_P(AtomicFileKinds, ACommitPlacesTheFileAndReplacesAnOldOneKeepingItsMode)
{
  TempDir dir;
  // "new" has no file to replace, "old" has one with its own mode; both go through the same steps.
  for (const char* name : {"new", "old"})
  {
    SCOPED_TRACE(name);
    if (std::string(name) == "old")
    {
      apptest::WriteBytes(dir.Path(name), "before");
      // A mode that a new file would not get under a common umask (022 gives 0644), so finding it
      // later shows that it was taken from the old file.
      ASSERT_EQ(chmod(dir.Path(name).c_str(), 0604), 0);
    }
    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Create(dir.Path(name), error, false, GetParam())) << error;
    ASSERT_EQ(write(file.Fd(), "after", 5), 5);
    ASSERT_TRUE(file.Commit(error)) << error;
    EXPECT_EQ(apptest::ReadBytes(dir.Path(name)), "after");
  }
  struct stat st{};
  ASSERT_EQ(stat(dir.Path("old").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"new", "old"}));
}

// With no-clobber the file is linked, never renamed, into place: a file that took the name
// while the new one was written is kept.
TEST_P(AtomicFileKinds, NoClobberKeepsAFileThatAppearedMeanwhile)
{
  // The name is free at Create and taken before Commit, so the first check passes and only the
  // placing can notice the other file.
  TempDir dir;
  AtomicFile file;
  std::string error;
  ASSERT_TRUE(file.Create(dir.Path("f"), error, true, GetParam())) << error;
  ASSERT_EQ(write(file.Fd(), "mine", 4), 4);
  apptest::WriteBytes(dir.Path("f"), "theirs");
  EXPECT_FALSE(file.Commit(error));
  EXPECT_EQ(error, "the output " + dir.Path("f") + " appeared while it was rendered, and --no-clobber keeps it");
  EXPECT_EQ(apptest::ReadBytes(dir.Path("f")), "theirs");
  // The AtomicFile is still alive here, so a refused Commit must itself have removed a named
  // temporary file.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"f"}));
  // Now the name is taken from the start, and Create refuses at once, with a different sentence.
  EXPECT_FALSE(file.Create(dir.Path("f"), error, true, GetParam()));
  EXPECT_EQ(error, "the output " + dir.Path("f") + " exists, and --no-clobber keeps it");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileKinds, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "named" : "unnamed");
                         });

TEST(AtomicFile, ACommittedFileTakesTheFinalNameWithTheUsualPermissions)
{
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(dir.Path("f"), "abc", 3, error)) << error;
  EXPECT_EQ(apptest::ReadBytes(dir.Path("f")), "abc");
  struct stat st{};
  ASSERT_EQ(stat(dir.Path("f").c_str(), &st), 0);
  // The umask can only be read by setting it, so it is set to 0 and put back at once. With 022 the
  // expected mode is 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A process that makes a named temporary file for path and ends (as a kill ends it) before it
// can remove it; unless keepRunning, it has ended when this returns. Its number, or -1.
pid_t LeaveATemporaryFile(const std::string& path, int keepRunning[2] = nullptr)
{
  // The child leaves only through _exit, so it never returns into the test runner and runs the
  // other tests a second time.
  const pid_t pid = fork();
  if (pid == 0)
  {
    AtomicFile file;
    std::string error;
    if (!file.Create(path, error, false, true) || write(file.Fd(), "half a render", 13) != 13)
      _exit(1);
    if (keepRunning)
    {
      char byte = 0;
      // The child drops its own copy of the writing end; while it held one, the read below would
      // never see the end of the pipe and the child would never finish.
      close(keepRunning[1]);
      (void)!read(keepRunning[0], &byte, 1);
    }
    _exit(0); // no destructor runs: the file stays, as after SIGKILL
  }
  // Waiting also reaps the child, so its number does not linger as that of a zombie. A failed fork
  // gives -1 and skips this.
  if (pid > 0 && !keepRunning)
    waitpid(pid, nullptr, 0);
  return pid;
}

// Where a folder has no unnamed files, a killed render leaves its hidden temporary file; the
// next file made there removes those of ended processes and says so, and keeps those of
// running ones.
TEST(AtomicFile, ANamedTemporaryFileOfAnEndedProcessIsRemovedByTheNextOneInItsFolder)
{
  TempDir dir;
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t running = LeaveATemporaryFile(dir.Path("running.wav"), pipe);
  ASSERT_GT(running, 0);
  close(pipe[0]);
  std::vector<std::string> names;
  // The running child is not waited for, so its file is polled for, up to 500 times 10 ms, or five
  // seconds.
  for (int i = 0; i < 500 && (names = dir.List()).empty(); ++i)
    usleep(10000);
  // This child inherits the pipe's writing end too, but it has ended by the time the call returns,
  // so the test alone holds that end afterwards.
  const pid_t ended = LeaveATemporaryFile(dir.Path("ended.wav"));
  ASSERT_GT(ended, 0);
  names = dir.List();
  // Two names also show that the second child, making its file in the same folder, kept the file
  // of the running one.
  ASSERT_EQ(names.size(), 2u);
  std::string endedName;
  std::string runningName;
  // The conditional picks which string to assign to: the name with the ended process's number goes
  // to endedName, any other to runningName, whose form is checked below.
  for (const std::string& name : names)
    (name.rfind(".ended.wav." + std::to_string(ended) + "-", 0) == 0 ? endedName : runningName) = name;
  ASSERT_FALSE(endedName.empty()) << names[0] << " " << names[1];
  ASSERT_EQ(runningName.rfind(".running.wav." + std::to_string(running) + "-", 0), 0u) << runningName;
  // A file of the same form from another machine, whose process numbers mean nothing here.
  apptest::WriteBytes(dir.Path(".other.wav.999999999-00000000-0-0-0.part"), "another machine's");

  {
    // Create does the clearing and Notes reports it, one line for the one file removed. The block
    // then drops this file's own temporary, so it is not in the list below.
    AtomicFile next;
    std::string error;
    ASSERT_TRUE(next.Create(dir.Path("next.wav"), error, false, true)) << error;
    EXPECT_EQ(next.Notes(), (std::vector<std::string>{"removed " + dir.Path(endedName) + ", which a render that was "
                                                      "ended (process " + std::to_string(ended) + ") left unfinished"}));
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{".other.wav.999999999-00000000-0-0-0.part", runningName}));
  // Closing the last writing end lets the child's read return, and it exits. This must follow the
  // list check, which needs that process still running.
  close(pipe[1]);
  waitpid(running, nullptr, 0);
}

} // namespace
