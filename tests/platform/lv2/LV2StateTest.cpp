// The saved state of the bundle's plug-ins: one property holding the plug-in's state chunk,
// written and read by the plug-in's own state calls, and refused when it is no chunk.

#include "LV2TestHost.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

// The rate given to the hosts set up explicitly below and to the reference strip; both sides of a
// sample-by-sample comparison have to run at one rate.
constexpr double kRate = 48000.0;

// Filled by Store during a save. A second property would overwrite the first, so calls is what
// shows that exactly one was written.
struct Stored
{
  int calls = 0;
  uint32_t key = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> bytes;
};

// Passed to the plug-in's save as its store callback, with a Stored as the handle. It accepts
// whatever it is given and leaves the judging to the tests.
LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                       uint32_t flags)
{
  auto* stored = static_cast<Stored*>(handle);
  ++stored->calls;
  stored->key = key;
  stored->type = type;
  stored->flags = flags;
  const auto* bytes = static_cast<const uint8_t*>(value);
  // Copied, because the plug-in's buffer need not outlive this call.
  stored->bytes.assign(bytes, bytes + size);
  return LV2_STATE_SUCCESS;
}

// What a host hands back on restore.
struct Offered
{
  uint32_t key;
  uint32_t type;
  std::vector<uint8_t> bytes;
  // When false, Retrieve returns null for any key, as a host does whose session lacks the
  // property. It comes last with a default so that three initialisers are enough for an ordinary
  // offer.
  bool present = true;
};

// The retrieve callback for Restore. The pointer it returns leads into the Offered's own vector,
// so that object must outlive the restore call. When it returns null, the size, type and flags are
// left unwritten.
const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
  const auto* offered = static_cast<const Offered*>(handle);
  if (!offered->present || key != offered->key)
    return nullptr;
  *size = offered->bytes.size();
  *type = offered->type;
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  // An empty vector may give a null data pointer, which the plug-in would take for a missing
  // property. Pointing at this byte with a size of 0 keeps "present but empty" apart from
  // "absent", and the refusal cases expect a different status for each.
  static const uint8_t kNothing = 0;
  return offered->bytes.empty() ? &kNothing : offered->bytes.data();
}

// Runs the plug-in's save with Store collecting the result. Without a state interface it records a
// failure and returns an empty Stored, since a fatal gtest assertion cannot be used in a function
// that returns a value.
Stored Save(Instance& instance)
{
  Stored stored;
  const LV2_State_Interface* state = instance.State();
  EXPECT_NE(state, nullptr);
  if (state)
  {
    EXPECT_EQ(state->save(lilv_instance_get_handle(instance.lilv()), Store, &stored, 0, nullptr), LV2_STATE_SUCCESS);
  }
  return stored;
}

// Offers one property to the plug-in and hands back its status for the test to judge. The cast
// only satisfies the untyped handle: Retrieve turns it back into a const pointer and just reads. A
// temporary Offered is fine as an argument, as it lives until the call has finished.
LV2_State_Status Restore(Instance& instance, const Offered& offered)
{
  return instance.State()->restore(lilv_instance_get_handle(instance.lilv()), Retrieve, const_cast<Offered*>(&offered),
                                   0, nullptr);
}

// An instance that has applied these port values (it ran one block).
void Prepare(Instance& instance, const std::vector<std::pair<int, float>>& values)
{
  // The ports are set before the first block because that block is what applies them; parameters
  // not listed keep the instance's initial port values.
  for (const auto& [param, value] : values)
    instance.Param(param) = value;
  instance.Activate();
  Audio in = Audio::Signal(instance.NChans(), 64);
  Audio out(instance.NChans(), 64);
  instance.Run(in.In(), out.Out(), 64);
}

// One entry for each parameter, in index order: tests below use the parameter index as the
// position in this list, so entries must not be reordered or dropped. Every value is exact as a
// float, so widening it to the double in the chunk loses nothing and comparisons can be exact.
const std::vector<std::pair<int, float>> kValues = {{kPreampGain, 7.5f}, {kOutputTrim, -2.25f}, {kHighPass, 3.0f},
                                                    {kLowFreq, 2.0f},    {kLowGain, -11.0f},    {kMidFreq, 5.0f},
                                                    {kMidGain, 4.5f},    {kHighGain, 13.0f},    {kBypass, 1.0f},
                                                    {kMicPre, 1.0f},     {kOversampling, 1.0f}};

// The chunk the strip itself writes with these values.
std::vector<uint8_t> ReferenceChunk(const std::vector<std::pair<int, float>>& values)
{
  // Parameters not listed keep the reference strip's own defaults.
  Reference ref(2);
  for (const auto& [param, value] : values)
    ref.Set(param, value);
  iplug::IByteChunk chunk;
  ref.Strip().SerializeState(chunk);
  return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

// The plug-in base's restore of a state handed over as bytes (the AAX-shaped wrapper's, which
// the LV2 wrapper does not take): its position, and the editor refresh it ends with.
class RecordingStrip : public Corvalstrip
{
public:
  RecordingStrip()
    : Corvalstrip(iplug::InstanceInfo{})
  {
  }
  // Counts only and does not call the base version, so no editor is needed.
  void OnRestoreState() override { ++refreshes; }
  int refreshes = 0;
};

TEST(RestoreStateChunk, ReportsHowFarItReadAndRefreshesTheEditorOnce)
{
  // The sizes are the whole chunk (12 + 11 * 8 = 100), a cut between values (60 = 12 + 6 * 8, six
  // whole values), the editor words alone, and nothing at all with a null pointer. Anything short
  // of the whole must report -1 and still refresh once.
  const std::vector<uint8_t> bytes = ReferenceChunk(kValues);
  for (size_t size : {bytes.size(), size_t{60}, size_t{12}, size_t{0}})
  {
    SCOPED_TRACE(size);
    RecordingStrip strip;
    const int pos = strip.RestoreStateChunk(size ? bytes.data() : nullptr, static_cast<int>(size));
    EXPECT_EQ(pos, size == bytes.size() ? static_cast<int>(size) : -1);
    EXPECT_EQ(strip.refreshes, 1);
    // Whole values up to the cut are restored, the first one cut becomes 0.
    for (int i = 0; i < kNumParams && 12 + 8 * static_cast<size_t>(i) + 8 <= size; ++i)
      EXPECT_EQ(strip.GetParam(i)->Value(), static_cast<double>(kValues[static_cast<size_t>(i)].second));
  }
}

TEST(LV2State, SavesTheStateChunkAsOnePortableChunk)
{
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  Prepare(lv2, kValues);
  const Stored stored = Save(lv2);
  EXPECT_EQ(stored.calls, 1);
  EXPECT_EQ(stored.key, Urid(kStateChunkURI));
  EXPECT_EQ(stored.type, Urid(LV2_ATOM__Chunk));
  EXPECT_EQ(stored.flags, static_cast<uint32_t>(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE));
  EXPECT_EQ(stored.bytes, ReferenceChunk(kValues));

  // 100 bytes: the editor words (all zero, no editor was ever open), then the values in index
  // order as little-endian doubles.
  ASSERT_EQ(stored.bytes.size(), 100u);
  EXPECT_EQ(std::vector<uint8_t>(stored.bytes.begin(), stored.bytes.begin() + 12), std::vector<uint8_t>(12, 0));
  for (const auto& [param, value] : kValues)
  {
    uint64_t bits = 0;
    // Built from the highest byte down, so the check reads little-endian whatever the byte order
    // of the test machine. For index 0, byte 19 is shifted in first and byte 12 last.
    for (int b = 7; b >= 0; --b)
      bits = bits << 8 | stored.bytes[12 + 8 * static_cast<size_t>(param) + static_cast<size_t>(b)];
    EXPECT_EQ(std::bit_cast<double>(bits), static_cast<double>(value)) << kParamTable[static_cast<size_t>(param)].name;
  }
}

TEST(LV2State, RoundTripsThroughLilvIntoAFreshInstance)
{
  for (const char* uri : {kMonoURI, kStereoURI})
  {
    SCOPED_TRACE(uri);
    Instance source(uri);
    ASSERT_TRUE(source.Valid());
    Prepare(source, kValues);

    struct Ports
    {
      Instance* instance;
    } from{&source};
    auto getValue = [](const char* symbol, void* data, uint32_t* size, uint32_t* type) -> const void* {
      auto* ports = static_cast<Ports*>(data);
      for (int i = 0; i < kNumParams; ++i)
        if (ParamSymbol(kParamTable[static_cast<size_t>(i)]) == symbol)
        {
          // Static because the returned pointer is read after the lambda has ended; each call on
          // the thread overwrites it.
          static thread_local float value;
          value = ports->instance->Param(i);
          *size = sizeof(float);
          *type = Urid(LV2_ATOM__Float);
          return &value;
        }
      // A symbol that belongs to no parameter has no value to save.
      return nullptr;
    };
    LilvState* state = lilv_state_new_from_instance(source.Plugin(), source.lilv(), UridMap(), nullptr, nullptr,
                                                    nullptr, nullptr, getValue, &from, 0, nullptr);
    ASSERT_NE(state, nullptr);

    // A fresh instance: restored, port values included, before it is activated, as a host
    // opens a session.
    Instance target(uri);
    ASSERT_TRUE(target.Valid());
    Ports to{&target};
    auto setValue = [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
      auto* ports = static_cast<Ports*>(data);
      // Size and type are checked before the value is read as a float; a failed assertion leaves
      // the lambda without touching the port.
      ASSERT_EQ(size, sizeof(float));
      ASSERT_EQ(type, Urid(LV2_ATOM__Float));
      for (int i = 0; i < kNumParams; ++i)
        if (ParamSymbol(kParamTable[static_cast<size_t>(i)]) == symbol)
          ports->instance->Param(i) = *static_cast<const float*>(value);
    };
    lilv_state_restore(state, target.lilv(), setValue, &to, 0, nullptr);
    lilv_state_free(state);
    // Compared before the target has run a block, so the match cannot depend on a block applying
    // the port values.
    EXPECT_EQ(Save(target).bytes, Save(source).bytes);

    // Once running, the restored instance plays as the source does.
    target.Activate();
    Audio in = Audio::Signal(source.NChans(), 500, 2);
    Audio a(source.NChans(), 500);
    Audio b(source.NChans(), 500);
    // The comparison is against a newly initialised reference, not the source: the source has
    // already processed 64 frames, so its audio history differs from the target's.
    Reference ref(source.NChans());
    for (const auto& [param, value] : kValues)
      ref.Set(param, value);
    ref.Initialise(kRate);
    target.Run(in.In(), a.Out(), 500);
    ref.Process(in.In(), b.Out(), 500);
    std::string difference;
    EXPECT_TRUE(SameBits(a, b, difference)) << difference;
  }
}

TEST(LV2State, ARestoredChunkHoldsUntilAPortChanges)
{
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  // The first block lets the plug-in see its initial port values, so in the block after the
  // restore those ports count as unchanged although they differ from the restored values.
  Prepare(lv2, {});
  const std::vector<uint8_t> chunk = ReferenceChunk(kValues);
  ASSERT_EQ(Restore(lv2, {Urid(kStateChunkURI), Urid(LV2_ATOM__Chunk), chunk}), LV2_STATE_SUCCESS);
  Audio in = Audio::Signal(2, 64);
  Audio out(2, 64);
  lv2.Run(in.In(), out.Out(), 64);
  EXPECT_EQ(Save(lv2).bytes, chunk) << "ports that did not change must not undo the restore";
  EXPECT_EQ(lv2.Latency(), 80.0f);

  // Only this port moves, so low gain goes from the restored -11 to 3 while the other ten
  // parameters keep their restored values, not those still standing in their ports.
  lv2.Param(kLowGain) = 3.0f;
  lv2.Run(in.In(), out.Out(), 64);
  std::vector<std::pair<int, float>> changed = kValues;
  changed[kLowGain].second = 3.0f;
  EXPECT_EQ(Save(lv2).bytes, ReferenceChunk(changed));
}

// Chunks that are read as the plug-in's state call reads them, against that call itself.
struct ChunkCase
{
  const char* name;
  size_t size; // the saved chunk cut short, or padded with bytes
};

void PrintTo(const ChunkCase& c, std::ostream* os)
{
  *os << c.name;
}

class LV2StateChunks : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P(LV2StateChunks, RestoreAsThePluginsStateCallDoes)
{
  std::vector<uint8_t> bytes = ReferenceChunk(kValues);
  // Cuts the chunk, or pads it with 0x7F bytes: size 150 adds 50 bytes after the last value, which
  // must not alter the result.
  bytes.resize(GetParam().size, 0x7F);

  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  // Starts away from the defaults, and the reference below starts from the same two settings, so
  // values that a short chunk does not reach are compared as well.
  Prepare(lv2, {{kMidGain, -6.0f}, {kHighPass, 1.0f}});
  ASSERT_EQ(Restore(lv2, {Urid(kStateChunkURI), Urid(LV2_ATOM__Chunk), bytes}), LV2_STATE_SUCCESS);

  Reference ref(2);
  ref.Set(kMidGain, -6.0);
  ref.Set(kHighPass, 1.0);
  iplug::IByteChunk offered;
  offered.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  ref.Strip().UnserializeState(offered, 0);
  iplug::IByteChunk expected;
  ref.Strip().SerializeState(expected);
  EXPECT_EQ(Save(lv2).bytes, std::vector<uint8_t>(expected.GetData(), expected.GetData() + expected.Size()));
}

// With 12 bytes of editor words and 8 per value, 16 stops halfway through the first value, 52 ends
// exactly after the fifth, and 99 lacks one byte of the last.
INSTANTIATE_TEST_SUITE_P(Sizes, LV2StateChunks,
                         ::testing::Values(ChunkCase{"whole", 100}, ChunkCase{"editor_words_only", 12},
                                           ChunkCase{"first_value_cut", 16}, ChunkCase{"five_values", 52},
                                           ChunkCase{"last_value_cut", 99}, ChunkCase{"bytes_after", 150}),
                         [](const auto& info) { return std::string(info.param.name); });

// Properties that are not a state of ours change nothing.
struct RefusalCase
{
  const char* name;
  const char* type;
  size_t size;
  bool present;
  // What restore must return; the parameters have to stay unchanged in every case.
  LV2_State_Status status;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
  *os << c.name;
}

class LV2StateRefusals : public ::testing::TestWithParam<RefusalCase>
{
};

TEST_P(LV2StateRefusals, LeaveEveryParameterAsItWas)
{
  const RefusalCase& c = GetParam();
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  // These settings differ from kValues, so a refused chunk that was applied even in part would
  // show in the second save.
  Prepare(lv2, {{kPreampGain, 3.0f}, {kMidFreq, 2.0f}});
  const std::vector<uint8_t> before = Save(lv2).bytes;

  std::vector<uint8_t> bytes = ReferenceChunk(kValues);
  // At size 100 the bytes stay a valid chunk, so the missing and string cases are refused for
  // their absence or type alone, not for their content.
  bytes.resize(c.size, 0);
  Offered offered{Urid(kStateChunkURI), Urid(c.type), bytes, c.present};
  EXPECT_EQ(Restore(lv2, offered), c.status);
  EXPECT_EQ(Save(lv2).bytes, before);
}

// The size limits are tested just outside: 11 is one byte short of the editor words, while 12 is
// accepted in the chunk tests above, and the oversized case is one byte over 1 MiB.
INSTANTIATE_TEST_SUITE_P(
  Properties, LV2StateRefusals,
  ::testing::Values(RefusalCase{"missing", LV2_ATOM__Chunk, 100, false, LV2_STATE_ERR_NO_PROPERTY},
                    RefusalCase{"string_type", LV2_ATOM__String, 100, true, LV2_STATE_ERR_BAD_TYPE},
                    RefusalCase{"int_type", LV2_ATOM__Int, 4, true, LV2_STATE_ERR_BAD_TYPE},
                    RefusalCase{"empty", LV2_ATOM__Chunk, 0, true, LV2_STATE_ERR_BAD_TYPE},
                    RefusalCase{"no_value", LV2_ATOM__Chunk, 11, true, LV2_STATE_ERR_BAD_TYPE},
                    RefusalCase{"oversized", LV2_ATOM__Chunk, (1u << 20) + 1, true, LV2_STATE_ERR_BAD_TYPE}),
  [](const auto& info) { return std::string(info.param.name); });

TEST(LV2State, WithoutAUridMapThereIsNothingToSaveOrRestore)
{
  // The last field leaves out the URID map. The plug-in still instantiates and offers its state
  // interface, but both calls must report the missing feature.
  Instance lv2(kStereoURI, HostSetup{kRate, 0, 0, false});
  ASSERT_TRUE(lv2.Valid());
  Stored stored;
  EXPECT_EQ(lv2.State()->save(lilv_instance_get_handle(lv2.lilv()), Store, &stored, 0, nullptr),
            LV2_STATE_ERR_NO_FEATURE);
  EXPECT_EQ(stored.calls, 0);
  // A full-sized chunk, with arbitrary ids for key and type, as the refusal must come from the
  // missing map.
  Offered offered{1, 1, std::vector<uint8_t>(100, 0)};
  EXPECT_EQ(Restore(lv2, offered), LV2_STATE_ERR_NO_FEATURE);
}

TEST(LV2State, RestoreBesideRunIsSafe)
{
  // Hosts are not meant to restore while the audio runs, but one that does must get sound
  // audio and a consistent state (the sanitizer builds check the memory and the races).
  Instance lv2(kStereoURI, HostSetup{kRate, 128, 0, true});
  ASSERT_TRUE(lv2.Valid());
  Prepare(lv2, {});
  const std::vector<uint8_t> a = ReferenceChunk(kValues);
  const std::vector<uint8_t> b = ReferenceChunk({{kOutputTrim, 12.0f}, {kMidFreq, 1.0f}});

  std::atomic<bool> done{false};
  std::atomic<bool> finite{true};
  // The audio buffers belong to this thread alone, so the instance is what the two threads share.
  // A bad sample is noted in an atomic flag and judged after the join.
  std::thread audio([&] {
    Audio in = Audio::Signal(2, 128, 6);
    Audio out(2, 128);
    while (!done.load())
    {
      lv2.Run(in.In(), out.Out(), 128);
      for (const auto& channel : out.data)
        for (size_t i = 0; i < out.frames; ++i)
          if (!std::isfinite(channel[i]))
            finite = false;
    }
  });
  // Alternates two different states so that a mixture of them could be noticed. The last pass has
  // i = 199, which is odd, so the final state must be a.
  for (int i = 0; i < 200; ++i)
    Restore(lv2, {Urid(kStateChunkURI), Urid(LV2_ATOM__Chunk), i % 2 ? a : b});
  done = true;
  // Joined before the flag is read and the state saved, so no block is running beside the final
  // checks.
  audio.join();
  EXPECT_TRUE(finite.load());
  EXPECT_EQ(Save(lv2).bytes, a);
}

} // namespace
} // namespace corvalstrip::lv2::test
