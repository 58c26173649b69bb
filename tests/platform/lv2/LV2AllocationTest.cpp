// run() never allocates: every operator new of the process (and, outside the sanitizer builds,
// which own the allocator, every malloc) is counted while the bundle's plug-in runs blocks of
// many lengths, the first run after activation included, with the inline display asking the
// host to draw as settings move, and with the editor's messages heard and answered. The display's render may allocate, on the host's thread for
// it, but only when there is something new to draw.

#include "AllocationCounter.h"
#include "LV2TestHost.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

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

TEST(LV2AllocationFree, RunNeverAllocatesWhileItTellsAndHearsTheEditorsWords)
{
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  std::vector<uint64_t> control(64), notify(64);
  lilv_instance_connect_port(lv2.lilv(), ControlPort(2), control.data());
  lilv_instance_connect_port(lv2.lilv(), NotifyPort(2), notify.data());
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, UridMap());
  Audio in = Audio::Signal(2, 256), out(2, 256);
  lv2.Activate();
  long count = 0;
  for (int i = 0; i < 12; ++i)
  {
    // The editor's words, or its request for the plug-in's, in every block.
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control.data()), control.size() * 8);
    LV2_Atom_Forge_Frame sequence, object, tuple;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &object, 0, Urid(i % 2 ? LV2_PATCH__Set : LV2_PATCH__Get));
    lv2_atom_forge_key(&forge, Urid(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, Urid(kEditorWordsURI));
    if (i % 2)
    {
      lv2_atom_forge_key(&forge, Urid(LV2_PATCH__value));
      lv2_atom_forge_tuple(&forge, &tuple);
      lv2_atom_forge_int(&forge, 248);
      lv2_atom_forge_int(&forge, 662);
      lv2_atom_forge_float(&forge, 1.0f + 0.1f * static_cast<float>(i));
      lv2_atom_forge_pop(&forge, &tuple);
    }
    lv2_atom_forge_pop(&forge, &object);
    lv2_atom_forge_pop(&forge, &sequence);
    auto* port = reinterpret_cast<LV2_Atom*>(notify.data());
    port->type = Urid(LV2_ATOM__Chunk);
    port->size = static_cast<uint32_t>(notify.size() * 8);
    count += AllocationsIn([&] { lv2.Run(in.In(), out.Out(), 256); });
    EXPECT_EQ(port->type, Urid(LV2_ATOM__Sequence));
  }
  EXPECT_EQ(count, 0);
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
                                           AllocationCase{kStereoURI, 256}, AllocationCase{kStereoURI, 16384}));

} // namespace
} // namespace corvalstrip::lv2::test
