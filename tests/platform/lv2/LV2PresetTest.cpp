// The bundle's presets as hosts use them, through lilv's preset functions: the factory presets
// listed by name for both plug-ins and loaded with their values, and a preset saved by a host
// from an instance and loaded into another that restores every value of the state exactly.

#include "FactoryPresets.h"
#include "LV2TestHost.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

constexpr uint32_t kBlock = 64;

// The state chunk that an instance saves through its state interface.
std::vector<uint8_t> SavedChunk(Instance& instance)
{
  struct Captured
  {
    std::vector<uint8_t> bytes;
  } captured;
  const auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t,
                        uint32_t) -> LV2_State_Status {
    if (key == Urid(kStateChunkURI))
    {
      const auto* bytes = static_cast<const uint8_t*>(value);
      static_cast<Captured*>(handle)->bytes.assign(bytes, bytes + size);
    }
    return LV2_STATE_SUCCESS;
  };
  instance.State()->save(lilv_instance_get_handle(instance.lilv()), store, &captured, 0, nullptr);
  return captured.bytes;
}

// The eleven values of a state chunk.
std::vector<double> ChunkValues(const std::vector<uint8_t>& chunk)
{
  std::vector<double> values(kNumParams, -1000.0);
  for (int i = 0; i < kNumParams && chunk.size() >= static_cast<size_t>(20 + 8 * i); ++i)
    std::memcpy(&values[static_cast<size_t>(i)], chunk.data() + 12 + 8 * i, 8);
  return values;
}

uint32_t PortIndex(const Instance& instance, const char* symbol)
{
  LilvNode* node = lilv_new_string(World::Get().lilv(), symbol);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(instance.Plugin(), node);
  lilv_node_free(node);
  return port ? lilv_port_get_index(instance.Plugin(), port) : UINT32_MAX;
}

// What a host does with the port values of a preset: it writes them into its control buffers.
void SetPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
  auto& instance = *static_cast<Instance*>(userData);
  const uint32_t port = PortIndex(instance, symbol);
  ASSERT_NE(port, UINT32_MAX) << symbol;
  float v = 0.0f;
  if (type == Urid(LV2_ATOM__Float) && size == sizeof(float))
    std::memcpy(&v, value, sizeof v);
  else if (type == Urid(LV2_ATOM__Double) && size == sizeof(double))
    v = static_cast<float>(*static_cast<const double*>(value));
  else if (type == Urid(LV2_ATOM__Int) && size == sizeof(int32_t))
    v = static_cast<float>(*static_cast<const int32_t*>(value));
  else
    FAIL() << symbol << ": a port value of an unexpected type";
  instance.Port(port) = v;
}

const void* GetPortValue(const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
  auto& instance = *static_cast<Instance*>(userData);
  const uint32_t port = PortIndex(instance, symbol);
  if (port == UINT32_MAX)
    return nullptr;
  *size = sizeof(float);
  *type = Urid(LV2_ATOM__Float);
  return &instance.Port(port);
}

void RunSilence(Instance& instance)
{
  Audio in(instance.NChans(), kBlock);
  Audio out(instance.NChans(), kBlock);
  instance.Run(in.In(), out.Out(), kBlock);
}

// The presets of the plug-in as a host finds them, by label.
std::vector<std::pair<std::string, const LilvNode*>> RelatedPresets(const LilvPlugin* plugin, LilvNodes*& owned)
{
  LilvWorld* world = World::Get().lilv();
  owned = lilv_plugin_get_related(plugin, World::Get().Uri(LV2_PRESETS__Preset));
  std::vector<std::pair<std::string, const LilvNode*>> found;
  LILV_FOREACH (nodes, i, owned)
  {
    const LilvNode* preset = lilv_nodes_get(owned, i);
    lilv_world_load_resource(world, preset);
    LilvNode* label = lilv_world_get(world, preset, World::Get().Uri(LILV_NS_RDFS "label"), nullptr);
    found.emplace_back(label ? lilv_node_as_string(label) : "", preset);
    lilv_node_free(label);
  }
  return found;
}

class PresetPlugin : public ::testing::TestWithParam<const char*>
{
};

TEST_P(PresetPlugin, ListsEveryFactoryPresetOnceByItsName)
{
  const LilvPlugin* plugin = World::Get().Plugin(GetParam());
  ASSERT_NE(plugin, nullptr);
  LilvNodes* owned = nullptr;
  std::multiset<std::string> labels;
  for (const auto& [label, node] : RelatedPresets(plugin, owned))
    labels.insert(label);
  lilv_nodes_free(owned);
  std::multiset<std::string> names;
  for (const FactoryPreset& preset : kFactoryPresets)
    names.insert(preset.name);
  EXPECT_EQ(labels, names);
}

TEST_P(PresetPlugin, EachFactoryPresetLoadsIntoAHostWithItsValues)
{
  const LilvPlugin* plugin = World::Get().Plugin(GetParam());
  ASSERT_NE(plugin, nullptr);
  LilvNodes* owned = nullptr;
  const auto related = RelatedPresets(plugin, owned);
  for (const FactoryPreset& preset : kFactoryPresets)
  {
    SCOPED_TRACE(preset.name);
    const LilvNode* node = nullptr;
    for (const auto& [label, n] : related)
      if (label == preset.name)
        node = n;
    ASSERT_NE(node, nullptr);

    // Loaded as jalv and Ardour load a preset: into a running instance, the port values through
    // the host's control buffers, which the next block applies.
    Instance instance(GetParam());
    ASSERT_TRUE(instance.Valid());
    instance.Activate();
    RunSilence(instance);
    LilvState* state = lilv_state_new_from_world(World::Get().lilv(), UridMap(), node);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(lilv_state_get_label(state), preset.name);
    lilv_state_restore(state, instance.lilv(), SetPortValue, &instance, 0, nullptr);
    lilv_state_free(state);
    RunSilence(instance);

    const std::vector<double> values = ChunkValues(SavedChunk(instance));
    for (int i = 0; i < kNumParams; ++i)
      EXPECT_EQ(std::bit_cast<uint64_t>(values[static_cast<size_t>(i)]), std::bit_cast<uint64_t>(preset.Value(i)))
        << kParamTable[static_cast<size_t>(i)].name << ": " << values[static_cast<size_t>(i)] << " against "
        << preset.Value(i);
  }
  lilv_nodes_free(owned);
}

TEST_P(PresetPlugin, LV2infoListsTheFactoryPresets)
{
  const ProgramResult r = RunProgram({"lv2info", GetParam()});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const size_t presets = r.output.find("Presets:");
  ASSERT_NE(presets, std::string::npos) << r.output;
  for (const FactoryPreset& preset : kFactoryPresets)
    EXPECT_NE(r.output.find(std::string(" ") + preset.name + "\n", presets), std::string::npos) << preset.name;
}

// A state whose values a float does not hold (as a session of another host or a state file of
// the command line leaves them), with the editor at 1.5 times its size.
std::vector<uint8_t> ExactState()
{
  const int32_t width = 248;
  const int32_t height = 662;
  const float scale = 1.5f;
  const double values[kNumParams] = {6.1, -2.3, 3, 2, 4.7, 5, -7.9, 1.3, 1, 1, 1};
  std::vector<uint8_t> chunk(12 + 8 * kNumParams);
  std::memcpy(chunk.data(), &width, 4);
  std::memcpy(chunk.data() + 4, &height, 4);
  std::memcpy(chunk.data() + 8, &scale, 4);
  std::memcpy(chunk.data() + 12, values, sizeof values);
  return chunk;
}

// Restores chunk into the instance through its state interface, and sets its control buffers to
// the values as a host then shows them.
void RestoreChunk(Instance& instance, const std::vector<uint8_t>& chunk)
{
  const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                           uint32_t* flags) -> const void* {
    const auto* bytes = static_cast<const std::vector<uint8_t>*>(handle);
    if (key != Urid(kStateChunkURI))
      return nullptr;
    *size = bytes->size();
    *type = Urid(LV2_ATOM__Chunk);
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return bytes->data();
  };
  ASSERT_EQ(instance.State()->restore(lilv_instance_get_handle(instance.lilv()), retrieve,
                                      const_cast<std::vector<uint8_t>*>(&chunk), 0, nullptr),
            LV2_STATE_SUCCESS);
  const std::vector<double> values = ChunkValues(chunk);
  for (int i = 0; i < kNumParams; ++i)
    instance.Param(i) = static_cast<float>(values[static_cast<size_t>(i)]);
}

struct UserPresetCase
{
  const char* what;
  const char* uri;
  bool running; // the preset is loaded into an instance that has played already
};

void PrintTo(const UserPresetCase& c, std::ostream* os)
{
  *os << c.what;
}

class UserPreset : public ::testing::TestWithParam<UserPresetCase>
{
};

TEST_P(UserPreset, SavedThroughLilvRestoresEveryValueOfTheStateExactly)
{
  const UserPresetCase& c = GetParam();
  TempFolder folder;
  LilvWorld* world = World::Get().lilv();

  Instance original(c.uri);
  ASSERT_TRUE(original.Valid());
  original.Activate();
  RestoreChunk(original, ExactState());
  RunSilence(original);
  const std::vector<uint8_t> saved = SavedChunk(original);
  ASSERT_EQ(saved, ExactState()) << "the instance holds the state before it is saved as a preset";

  // Saved as a host saves a user preset.
  LilvState* state = lilv_state_new_from_instance(original.Plugin(), original.lilv(), UridMap(), nullptr, nullptr,
                                                  nullptr, folder.Path().c_str(), GetPortValue, &original,
                                                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  ASSERT_NE(state, nullptr);
  lilv_state_set_label(state, "Mine");
  ASSERT_EQ(lilv_state_save(world, UridMap(), UridUnmap(), state, nullptr, folder.Path().c_str(), "mine.ttl"), 0);
  lilv_state_free(state);

  // Loaded from its file into another instance.
  Instance restored(c.uri);
  ASSERT_TRUE(restored.Valid());
  if (c.running)
  {
    restored.Activate();
    RunSilence(restored);
  }
  LilvState* loaded = lilv_state_new_from_file(world, UridMap(), nullptr, folder.File("mine.ttl").c_str());
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(lilv_state_get_label(loaded), "Mine");
  lilv_state_restore(loaded, restored.lilv(), SetPortValue, &restored, 0, nullptr);
  lilv_state_free(loaded);
  restored.Activate();
  RunSilence(restored);

  const std::vector<uint8_t> after = SavedChunk(restored);
  EXPECT_EQ(after, saved) << "editor words and every value, bit for bit";
  const std::vector<double> want = ChunkValues(saved);
  const std::vector<double> got = ChunkValues(after);
  for (int i = 0; i < kNumParams; ++i)
  {
    EXPECT_EQ(std::bit_cast<uint64_t>(got[static_cast<size_t>(i)]), std::bit_cast<uint64_t>(want[static_cast<size_t>(i)]))
      << kParamTable[static_cast<size_t>(i)].name << ": " << got[static_cast<size_t>(i)];
    EXPECT_EQ(restored.Param(i), original.Param(i)) << "the host's control of " << kParamTable[static_cast<size_t>(i)].name;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, PresetPlugin, ::testing::Values(kMonoURI, kStereoURI),
                         [](const auto& info) { return std::string(info.param == kMonoURI ? "Mono" : "Stereo"); });

INSTANTIATE_TEST_SUITE_P(
  Loads, UserPreset,
  ::testing::Values(UserPresetCase{"into a new mono instance", kMonoURI, false},
                    UserPresetCase{"into a new stereo instance", kStereoURI, false},
                    UserPresetCase{"into a stereo instance that has played", kStereoURI, true}),
  [](const auto& info) {
    return std::string(info.param.running ? "RunningStereo" : (info.param.uri == kMonoURI ? "NewMono" : "NewStereo"));
  });

} // namespace
} // namespace corvalstrip::lv2::test
