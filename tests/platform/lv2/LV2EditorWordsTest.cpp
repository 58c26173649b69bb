// The editor words (the editor's size and scale in the saved state) between an instance and its
// editor, which is an instance of its own: the editor's patch:Set on the control port reaches
// the state, its patch:Get is answered on the notify port, and a restored state's words are
// sent there by the next run. The messages are forged and read here with LV2's own atom
// functions, as an editor in another process would.

#include "EditorWords.h"
#include "LV2TestHost.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

// An instance with its atom ports connected, as a host that shows the editor connects them.
class Linked
{
public:
  explicit Linked(const char* uri, uint32_t notifyCapacity = 4096)
    : lv2(uri)
    , mControl(512)
    , mNotify(notifyCapacity / 8 + 1)
    , mNotifyCapacity(notifyCapacity)
  {
    lv2_atom_forge_init(&mForge, UridMap());
    if (!lv2.Valid())
      return;
    lilv_instance_connect_port(lv2.lilv(), ControlPort(lv2.NChans()), mControl.data());
    lilv_instance_connect_port(lv2.lilv(), NotifyPort(lv2.NChans()), mNotify.data());
    StartSequence();
  }

  // The editor's messages for the next run.
  void SendWords(int32_t width, int32_t height, float scale, uint32_t scaleType = 0)
  {
    lv2_atom_forge_frame_time(&mForge, 0);
    ForgeWords(mForge, {width, height, scale}, scaleType != 0);
  }
  void SendRequest(const char* property = kEditorWordsURI)
  {
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&mForge, 0);
    lv2_atom_forge_object(&mForge, &object, 0, Urid(LV2_PATCH__Get));
    if (property)
    {
      lv2_atom_forge_key(&mForge, Urid(LV2_PATCH__property));
      lv2_atom_forge_urid(&mForge, Urid(property));
    }
    lv2_atom_forge_pop(&mForge, &object);
  }

  // One block; the control sequence is emptied for the next, the notify port set to its
  // capacity as hosts set it.
  void Run()
  {
    lv2_atom_forge_pop(&mForge, &mSequence);
    auto* notify = reinterpret_cast<LV2_Atom*>(mNotify.data());
    notify->type = Urid(LV2_ATOM__Chunk);
    notify->size = mNotifyCapacity;
    Audio in(lv2.NChans(), 32), out(lv2.NChans(), 32);
    lv2.Run(in.In(), out.Out(), 32);
    StartSequence();
  }

  // What the last run left on the notify port: the words of each patch:Set of the editor words,
  // in order (a message of any other shape makes the test fail).
  std::vector<Words> Notified()
  {
    std::vector<Words> found;
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(mNotify.data());
    EXPECT_EQ(seq->atom.type, Urid(LV2_ATOM__Sequence));
    if (seq->atom.type != Urid(LV2_ATOM__Sequence))
      return found;
    LV2_ATOM_SEQUENCE_FOREACH (seq, event)
    {
      const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
      EXPECT_EQ(event->body.type, Urid(LV2_ATOM__Object));
      EXPECT_EQ(object->body.otype, Urid(LV2_PATCH__Set));
      const LV2_Atom* property = nullptr;
      const LV2_Atom* value = nullptr;
      lv2_atom_object_get(object, Urid(LV2_PATCH__property), &property, Urid(LV2_PATCH__value), &value, 0);
      EXPECT_TRUE(IsWordsProperty(property));
      Words words{};
      if (!ReadWords(value, words))
      {
        ADD_FAILURE() << "the value is no tuple of Int, Int, Float";
        continue;
      }
      found.push_back(words);
    }
    return found;
  }

  // The editor words of the state the instance saves.
  Words Saved()
  {
    struct Captured
    {
      std::vector<uint8_t> bytes;
    } captured;
    const auto store = [](LV2_State_Handle handle, uint32_t, const void* value, size_t size, uint32_t,
                          uint32_t) -> LV2_State_Status {
      const auto* bytes = static_cast<const uint8_t*>(value);
      static_cast<Captured*>(handle)->bytes.assign(bytes, bytes + size);
      return LV2_STATE_SUCCESS;
    };
    lv2.State()->save(lilv_instance_get_handle(lv2.lilv()), store, &captured, 0, nullptr);
    Words w{};
    if (captured.bytes.size() >= 12)
    {
      std::memcpy(&w.width, captured.bytes.data(), 4);
      std::memcpy(&w.height, captured.bytes.data() + 4, 4);
      std::memcpy(&w.scale, captured.bytes.data() + 8, 4);
    }
    return w;
  }

  // Restores a state of default values with these editor words.
  void Restore(const Words& w)
  {
    std::vector<uint8_t> chunk(12 + 8 * kNumParams, 0);
    std::memcpy(chunk.data(), &w.width, 4);
    std::memcpy(chunk.data() + 4, &w.height, 4);
    std::memcpy(chunk.data() + 8, &w.scale, 4);
    for (int i = 0; i < kNumParams; ++i)
      std::memcpy(chunk.data() + 12 + 8 * i, &kParamTable[static_cast<size_t>(i)].defaultValue, 8);
    const auto retrieve = [](LV2_State_Handle handle, uint32_t, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void* {
      const auto* bytes = static_cast<const std::vector<uint8_t>*>(handle);
      *size = bytes->size();
      *type = Urid(LV2_ATOM__Chunk);
      *flags = 0;
      return bytes->data();
    };
    ASSERT_EQ(lv2.State()->restore(lilv_instance_get_handle(lv2.lilv()), retrieve, &chunk, 0, nullptr),
              LV2_STATE_SUCCESS);
  }

  Instance lv2;

private:
  void StartSequence()
  {
    lv2_atom_forge_set_buffer(&mForge, reinterpret_cast<uint8_t*>(mControl.data()), mControl.size() * 8);
    lv2_atom_forge_sequence_head(&mForge, &mSequence, 0);
  }

  std::vector<uint64_t> mControl;
  std::vector<uint64_t> mNotify;
  uint32_t mNotifyCapacity;
  LV2_Atom_Forge mForge{};
  LV2_Atom_Forge_Frame mSequence{};
};

struct Variant
{
  const char* uri;
  const char* name;
};

void PrintTo(const Variant& v, std::ostream* os)
{
  *os << v.name;
}

class EditorWords : public ::testing::TestWithParam<Variant>
{
};

TEST_P(EditorWords, FromTheEditorReachTheSavedState)
{
  Linked link(GetParam().uri);
  ASSERT_TRUE(link.lv2.Valid());
  link.lv2.Activate();
  link.Run();
  EXPECT_EQ(link.Saved(), (Words{0, 0, 0.0f})) << "no editor has been open";
  link.SendWords(248, 662, 1.0f);
  link.Run();
  EXPECT_EQ(link.Saved(), (Words{248, 662, 1.0f}));
  link.SendWords(248, 662, 1.25f);
  link.SendWords(248, 662, 1.5f);
  link.Run();
  EXPECT_EQ(link.Saved(), (Words{248, 662, 1.5f})) << "the last of a block";
  EXPECT_TRUE(link.Notified().empty()) << "the editor's own words are not sent back";
}

TEST_P(EditorWords, OfNoSizeOrOtherTypesAreIgnored)
{
  Linked link(GetParam().uri);
  ASSERT_TRUE(link.lv2.Valid());
  link.lv2.Activate();
  link.SendWords(248, 662, 0.75f);
  link.Run();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Words& w : {Words{0, 0, 0.0f}, Words{-248, 662, 1.0f}, Words{248, 0, 1.0f}, Words{248, 662, nan},
                         Words{248, 662, -1.0f}})
  {
    link.SendWords(w.width, w.height, w.scale);
    link.Run();
  }
  link.SendWords(300, 800, 1.0f, /*as a double*/ 1);
  link.SendRequest("urn:example:something-else");
  link.Run();
  EXPECT_EQ(link.Saved(), (Words{248, 662, 0.75f}));
  EXPECT_TRUE(link.Notified().empty()) << "a request for another property is not answered";
}

TEST_P(EditorWords, AreSentToTheEditorThatAsksAndAfterARestore)
{
  Linked link(GetParam().uri);
  ASSERT_TRUE(link.lv2.Valid());
  link.lv2.Activate();
  link.SendRequest();
  link.Run();
  EXPECT_EQ(link.Notified(), (std::vector<Words>{{0, 0, 0.0f}})) << "the words of a state no editor has seen";
  link.Run();
  EXPECT_TRUE(link.Notified().empty()) << "each run leaves a sequence of its own";

  link.Restore({248, 662, 1.75f});
  link.Run();
  EXPECT_EQ(link.Notified(), (std::vector<Words>{{248, 662, 1.75f}}));
  link.Run();
  EXPECT_TRUE(link.Notified().empty());
  link.SendRequest(nullptr); // a patch:Get of everything
  link.Run();
  EXPECT_EQ(link.Notified(), (std::vector<Words>{{248, 662, 1.75f}}));
  EXPECT_EQ(link.Saved(), (Words{248, 662, 1.75f}));
}

TEST_P(EditorWords, NeverOverrunANotifyPortTooSmallForThem)
{
  // 24 bytes hold an empty sequence but no message.
  Linked link(GetParam().uri, 24);
  ASSERT_TRUE(link.lv2.Valid());
  link.lv2.Activate();
  link.SendRequest();
  link.Run();
  EXPECT_TRUE(link.Notified().empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, EditorWords, ::testing::Values(Variant{kMonoURI, "mono"}, Variant{kStereoURI, "stereo"}), corvalstrip::test::PrintedName{});

} // namespace
} // namespace corvalstrip::lv2::test
