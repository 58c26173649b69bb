#include "StateFile.h"

#include "AppTestSupport.h"
#include "AtomicFile.h"
#include "Corvalstrip.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sys/stat.h>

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
  const double values[kNumParams] = {6.5, -3.0, 2, 3, 4.5, 5, -7.5, 12.0, 0, 1, 1};
  for (int i = 0; i < kNumParams; ++i)
    saved->GetParam(i)->Set(values[i]);
  std::string error;
  ASSERT_TRUE(WriteStateFile(dir.Path("s.state"), *saved, error)) << error;

  iplug::IByteChunk expected;
  saved->SerializeState(expected);
  const std::string bytes = apptest::ReadBytes(dir.Path("s.state"));
  EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected.GetData()), static_cast<size_t>(expected.Size())));

  StripSetup setup;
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
  EXPECT_FALSE(WriteStateFile(dir.Path("no/s.state"), *plug, error));
  EXPECT_EQ(error, "the output folder " + dir.Path("no") + " does not exist");
  EXPECT_TRUE(dir.List().empty());
}

struct ReadCase
{
  const char* what;
  int size;          // bytes of the file; -1: no file, -2: a folder, -3: a pipe
  const char* message; // "" when it is accepted; "%s" stands for the path
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
  *os << c.what;
}

class StateFileRead : public testing::TestWithParam<ReadCase>
{
};

TEST_P(StateFileRead, AcceptsWhatThePlugInCanRestoreAndRefusesTheRest)
{
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.Path("s.state");
  if (c.size >= 0)
    apptest::WriteBytes(path, std::string(static_cast<size_t>(c.size), '\0'));
  else if (c.size == -2)
    mkdir(path.c_str(), 0777);
  else if (c.size == -3)
    mkfifo(path.c_str(), 0666);

  iplug::IByteChunk chunk;
  std::string error;
  const bool ok = ReadStateFile(path, chunk, error);
  if (!*c.message)
  {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(chunk.Size(), c.size);
    return;
  }
  EXPECT_FALSE(ok);
  char expected[512];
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
    ReadCase{"a pipe", -3, "the state file %s is not a regular file"}));

// Both kinds of temporary file: the unnamed one, and the named one of file systems without.
class AtomicFileKinds : public testing::TestWithParam<bool>
{
};

TEST_P(AtomicFileKinds, AnAbandonedFileLeavesNothingAndTheOldContentsStay)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("f"), "old");
  {
    AtomicFile file;
    std::string error;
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
  for (const char* name : {"new", "old"})
  {
    SCOPED_TRACE(name);
    if (std::string(name) == "old")
    {
      apptest::WriteBytes(dir.Path(name), "before");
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
  TempDir dir;
  AtomicFile file;
  std::string error;
  ASSERT_TRUE(file.Create(dir.Path("f"), error, true, GetParam())) << error;
  ASSERT_EQ(write(file.Fd(), "mine", 4), 4);
  apptest::WriteBytes(dir.Path("f"), "theirs");
  EXPECT_FALSE(file.Commit(error));
  EXPECT_EQ(error, "the output " + dir.Path("f") + " appeared while it was rendered, and --no-clobber keeps it");
  EXPECT_EQ(apptest::ReadBytes(dir.Path("f")), "theirs");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"f"}));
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
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

} // namespace
