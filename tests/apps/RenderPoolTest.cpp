// Several files rendered at once: how many at a time by default, files that wait for their
// writer, and what a stop leaves said about each file.

#include "AppTestSupport.h"

#include "RenderPool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace corvalstrip;
using namespace corvalstrip::app;

namespace {

// sched_setaffinity(0) sets the calling thread's cores, as taskset sets a process's; the test
// narrows a thread of its own, which UsableCores then asks about.
TEST(UsableCores, AreTheCoresTheThreadMayRunOnNotThoseOfTheMachine)
{
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(UsableCores(), CPU_COUNT(&allowed));
  int first = 0;
  while (!CPU_ISSET(first, &allowed))
    ++first;
  int seen = 0;
  std::thread narrowed([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0)
      seen = UsableCores();
  });
  narrowed.join();
  EXPECT_EQ(seen, 1);
}

// The files a stop finds waiting for their turn are reported interrupted, and their progress
// says they never began, so that they can be counted apart from those the stop cut off.
TEST(RenderAll, FilesWhoseTurnComesAfterAStopAreNotStarted)
{
  apptest::TempDir dir;
  apptest::WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, apptest::TestSignal(2, 1000, 48000));
  const std::vector<RenderTask> tasks = {{dir.Path("in.wav"), dir.Path("a.wav")},
                                         {dir.Path("in.wav"), dir.Path("b.wav")}};
  std::vector<RenderProgress> progress(tasks.size());
  StopRequest stop;
  stop.Raise(SIGINT);
  const std::vector<RenderResult> results = RenderAll(
    tasks, StripSetup{}, RenderOptions{}, 1, [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); }, &stop,
    progress);
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    EXPECT_TRUE(results[i].interrupted);
    EXPECT_FALSE(progress[i].started.load());
    EXPECT_TRUE(progress[i].finished.load());
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

// With one job, a FIFO first in the batch whose writer comes late: the other files are rendered
// meanwhile, and the FIFO's once its writer has written.
TEST(WaitingInput, AFifoWithoutAWriterHoldsUpNoOtherFileOfABatch)
{
  apptest::TempDir dir;
  apptest::TempDir io;
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(dir.Path("live.wav").c_str(), 0666), 0);
  for (const char* name : {"a.wav", "b.wav"})
    apptest::WriteSound(dir.Path(name), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, apptest::TestSignal(2, 2000, 48000));
  const apptest::Started child = apptest::StartProgram(
    {"render", dir.Path("live.wav"), dir.Path("a.wav"), dir.Path("b.wav"), "-o", dir.Path("out"), "--jobs", "1", "-q"},
    io.Path("out"), io.Path("err"));
  const bool othersDone =
    apptest::WaitUntil([&] { return apptest::Exists(dir.Path("out/a.wav")) && apptest::Exists(dir.Path("out/b.wav")); });
  EXPECT_TRUE(othersDone) << "the FIFO held up the other files";

  apptest::WriteSound(io.Path("source.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                      apptest::TestSignal(2, 1500, 48000));
  const std::string bytes = apptest::ReadBytes(io.Path("source.wav"));
  const int writer = open(dir.Path("live.wav").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(writer);
  const apptest::ProgramResult r = apptest::WaitProgram(child, std::chrono::seconds(20));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(apptest::ReadSound(dir.Path("out/live.wav")).info.frames, 1500);
}

// A writer that never comes: Ctrl-C ends the wait; the files rendered meanwhile stay, and the
// FIFO's file is counted among those not started.
TEST(WaitingInput, AStopEndsTheWaitOfAFifoWhoseWriterNeverComes)
{
  apptest::TempDir dir;
  apptest::TempDir io;
  ASSERT_EQ(mkdir(dir.Path("out").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo(dir.Path("never.wav").c_str(), 0666), 0);
  apptest::WriteSound(dir.Path("a.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, apptest::TestSignal(2, 2000, 48000));
  const apptest::Started child = apptest::StartProgram(
    {"render", dir.Path("never.wav"), dir.Path("a.wav"), "-o", dir.Path("out"), "--jobs", "1", "-q"}, io.Path("out"),
    io.Path("err"));
  ASSERT_TRUE(apptest::WaitUntil([&] { return apptest::Exists(dir.Path("out/a.wav")); }));
  ASSERT_EQ(kill(child.pid, SIGINT), 0);
  const apptest::ProgramResult r = apptest::WaitProgram(child, std::chrono::seconds(20));
  EXPECT_TRUE(r.signaled);
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.err, "corvalstrip render: interrupted; 1 of the 2 files was not started, and nothing was written for it\n");
  EXPECT_EQ(apptest::ReadSound(dir.Path("out/a.wav")).info.frames, 2000);
  EXPECT_FALSE(apptest::Exists(dir.Path("out/never.wav")));
}

} // namespace
