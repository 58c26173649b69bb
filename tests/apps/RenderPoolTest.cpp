// Several files rendered at once: how many at a time by default, files that wait for their
// writer, and what a stop leaves said about each file.

#include "AppTestSupport.h"

#include "RenderPool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sched.h>
#include <thread>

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

} // namespace
