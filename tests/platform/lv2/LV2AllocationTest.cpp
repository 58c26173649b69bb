// run() never allocates: every operator new of the process (and, outside the sanitizer builds,
// which own the allocator, every malloc) is counted while the bundle's plug-in runs blocks of
// many lengths, the first run after activation included, with the inline display asking the
// host to draw as settings move. The display's render may allocate, on the host's thread for
// it, but only when there is something new to draw.

#include "AllocationCounter.h"
#include "LV2TestHost.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

// Counts what the calls made inside it allocate.
template <class F>
long AllocationsIn(F&& f)
{
  StartCounting();
  f();
  return StopCounting();
}

TEST(LV2Allocation, CountingSeesAnAllocation)
{
  // The hooks themselves work (the sinks keep the compiler from removing the pairs).
  static std::vector<int>* volatile vectorSink;
  EXPECT_GE(AllocationsIn([] {
              vectorSink = new std::vector<int>(100);
              delete vectorSink;
            }),
            2);
  if (kCountsMalloc)
  {
    static void* volatile mallocSink;
    EXPECT_GE(AllocationsIn([] {
                mallocSink = std::malloc(16);
                std::free(mallocSink);
              }),
              1);
  }
}

struct AllocationCase
{
  const char* uri;
  int announced; // maxBlockLength given to the instance, 0: none
};

void PrintTo(const AllocationCase& c, std::ostream* os)
{
  *os << c.uri << " announcing " << c.announced;
}

class LV2AllocationFree : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P(LV2AllocationFree, RunNeverAllocates)
{
  const AllocationCase& c = GetParam();
  Instance lv2(c.uri, HostSetup{48000.0, c.announced, 0, true});
  ASSERT_TRUE(lv2.Valid());
  const int nChans = lv2.NChans();
  // Every length of the test, with room for the longest.
  const std::vector<uint32_t> lengths = {0, 1, 2, 3, 5, 7, 11, 13, 127, 509, 512, 0, 1021, 8192, 4093, 1};
  Audio in = Audio::Signal(nChans, 8192);
  Audio out(nChans, 8192);

  for (int activation = 0; activation < 2; ++activation)
  {
    lv2.Param(kOversampling) = 0.0f;
    lv2.Activate();
    long count = 0;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
      // Values change between blocks (and the host bypass goes off for a few blocks, fading
      // each way) as automation does.
      lv2.Param(kPreampGain) = static_cast<float>(i % 7) * 3.0f - 9.0f;
      lv2.Param(kMidFreq) = static_cast<float>(i % 7);
      lv2.Param(kOversampling) = static_cast<float>(i % 2);
      lv2.Port(kEnabledPort) = i >= 5 && i < 10 ? 0.0f : 1.0f;
      count += AllocationsIn([&] { lv2.Run(in.In(), out.Out(), lengths[i]); });
    }
    EXPECT_EQ(count, 0) << "activation " << activation;
    lv2.Deactivate();
  }
}

TEST(LV2AllocationFree, RunNeverAllocatesWhileTheInlineDisplayFollowsTheSettings)
{
  DrawRequests requests;
  Instance lv2(kStereoURI, requests.Setup());
  ASSERT_TRUE(lv2.Valid());
  Audio in = Audio::Signal(2, 512), out(2, 512);
  lv2.Activate();
  long count = 0;
  for (int i = 0; i < 24; ++i)
  {
    lv2.Param(kMidFreq) = static_cast<float>(i % 7);
    lv2.Param(kMidGain) = static_cast<float>(i % 5) * 3.0f - 6.0f;
    lv2.Param(kHighGain) = static_cast<float>(i % 3);
    count += AllocationsIn([&] { lv2.Run(in.In(), out.Out(), 512); });
    // The host renders between blocks, as its GUI thread does when asked.
    if (i % 6 == 0)
    {
      ASSERT_NE(lv2.Render(80, 40), nullptr);
    }
  }
  EXPECT_EQ(count, 0);
  EXPECT_GE(requests.count, 20);
}

TEST(LV2InlineDisplayRender, AllocatesOnlyWhenThereIsSomethingNewToDraw)
{
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  Audio in(2, 64), out(2, 64);
  lv2.Activate();
  lv2.Run(in.In(), out.Out(), 64);
  ASSERT_NE(lv2.Render(120, 60), nullptr);
  // Nothing changed: the image kept, nothing measured or drawn.
  EXPECT_EQ(AllocationsIn([&] { lv2.Render(120, 60); }), 0);
  // A setting moved: measured and drawn anew.
  lv2.Param(kLowFreq) = 2.0f;
  lv2.Param(kLowGain) = 6.0f;
  lv2.Run(in.In(), out.Out(), 64);
  EXPECT_GT(AllocationsIn([&] { lv2.Render(120, 60); }), 0);
  EXPECT_EQ(AllocationsIn([&] { lv2.Render(120, 60); }), 0);
}

INSTANTIATE_TEST_SUITE_P(Instances, LV2AllocationFree,
                         ::testing::Values(AllocationCase{kMonoURI, 0}, AllocationCase{kStereoURI, 0},
                                           AllocationCase{kStereoURI, 256}, AllocationCase{kStereoURI, 16384}), corvalstrip::test::PrintedName{});

} // namespace
} // namespace corvalstrip::lv2::test
