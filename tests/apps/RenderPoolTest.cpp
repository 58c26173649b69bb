// Several files rendered at once: how many at a time by default, files that wait for their
// writer, and what a stop leaves said about each file.

#include "AppTestSupport.h"

#include "RenderPool.h"

#include <gtest/gtest.h>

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

} // namespace
