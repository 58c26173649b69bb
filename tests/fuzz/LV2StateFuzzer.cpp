// The LV2 plug-in's state restore, reached as a host reaches it: the built binary loaded, an
// instance made with a URID map, and the state interface's restore handed a property of any
// type, size and content (or none at all). Whatever it is handed, the instance afterwards saves
// one 100-byte chunk whose every value lies inside its parameter's range, and runs.
//
// Input: byte 0 chooses the property's type (0 a chunk, 1 an integer, 2 a string, 3 none,
// others that number as a URID), byte 1 whether the property is there at all (bit 0) and
// whether it answers every key or only the state's (bit 1); the rest is the value.

#include "CorvalstripLV2.h"

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using corvalstrip::kNumParams;
using corvalstrip::kParamTable;
namespace lv2 = corvalstrip::lv2;

[[noreturn]] void Fail(const char* what, long detail)
{
  std::fprintf(stderr, "lv2 state fuzzer: %s (%ld)\n", what, detail);
  std::abort();
}

std::map<std::string, LV2_URID> gIds;

LV2_URID Map(LV2_URID_Map_Handle, const char* uri)
{
  return gIds.emplace(uri, static_cast<LV2_URID>(gIds.size() + 1)).first->second;
}

LV2_URID_Map gMap{nullptr, Map};
const LV2_Descriptor* gDescriptor = nullptr;

struct Offer
{
  const uint8_t* value;
  size_t size;
  LV2_URID type;
  bool present;
  bool anyKey;
  LV2_URID key;
};

const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
  const Offer& o = *static_cast<const Offer*>(handle);
  if (!o.present || (!o.anyKey && key != o.key))
    return nullptr;
  *size = o.size;
  *type = o.type;
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  return o.value;
}

struct Saved
{
  int stores = 0;
  LV2_URID key = 0;
  LV2_URID type = 0;
  std::vector<uint8_t> bytes;
};

LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
{
  Saved& s = *static_cast<Saved*>(handle);
  ++s.stores;
  s.key = key;
  s.type = type;
  s.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
  return LV2_STATE_SUCCESS;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  void* library = dlopen(CORVALSTRIP_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  if (!library)
    Fail(dlerror(), 0);
  const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
  if (!entry || !entry(1) || std::strcmp(entry(1)->URI, lv2::kStereoURI) != 0)
    Fail("the binary has no stereo plug-in at index 1", 0);
  gDescriptor = entry(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 2 || size > (1u << 21))
    return 0;
  const LV2_Feature mapFeature{LV2_URID__map, &gMap};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LV2_Handle instance = gDescriptor->instantiate(gDescriptor, 48000.0, CORVALSTRIP_LV2_BUNDLE_DIR, features);
  if (!instance)
    Fail("no instance", 0);
  const auto* state = static_cast<const LV2_State_Interface*>(gDescriptor->extension_data(LV2_STATE__interface));
  if (!state)
    Fail("no state interface", 0);

  const LV2_URID chunkType = Map(nullptr, LV2_ATOM__Chunk);
  const LV2_URID types[] = {chunkType, Map(nullptr, LV2_ATOM__Int), Map(nullptr, LV2_ATOM__String), 0};
  const LV2_URID stateKey = Map(nullptr, lv2::kStateChunkURI);
  const Offer offer{data + 2, size - 2, data[0] < 4 ? types[data[0]] : data[0], (data[1] & 1) != 0,
                    (data[1] & 2) != 0, stateKey};
  state->restore(instance, Retrieve, const_cast<Offer*>(&offer), 0, nullptr);

  // Whatever the restore made of it, a save gives the whole state, every value in its range.
  Saved saved;
  if (state->save(instance, Store, &saved, 0, nullptr) != LV2_STATE_SUCCESS)
    Fail("the save failed", 0);
  if (saved.stores != 1 || saved.key != stateKey || saved.type != chunkType || saved.bytes.size() != 100)
    Fail("the save is not one 100-byte chunk", static_cast<long>(saved.bytes.size()));
  for (int i = 0; i < kNumParams; ++i)
  {
    double v = 0.0;
    std::memcpy(&v, saved.bytes.data() + 12 + 8 * i, 8);
    const corvalstrip::ParamSpec& param = kParamTable[static_cast<size_t>(i)];
    if (!(v >= param.min && v <= param.max) || (param.isInt && v != std::round(v)))
      Fail("a saved value is outside its parameter's range", i);
  }

  // And it runs: a block with every port connected.
  float controls[lv2::kLatencyPort + 1];
  for (int i = 0; i < kNumParams; ++i)
    controls[i] = static_cast<float>(kParamTable[static_cast<size_t>(i)].defaultValue);
  controls[lv2::kEnabledPort] = 1.0f;
  controls[lv2::kLatencyPort] = -1.0f;
  float in[2][64] = {};
  float out[2][64];
  for (uint32_t port = 0; port <= lv2::kLatencyPort; ++port)
    gDescriptor->connect_port(instance, port, &controls[port]);
  for (int c = 0; c < 2; ++c)
  {
    gDescriptor->connect_port(instance, lv2::AudioInPort(c), in[c]);
    gDescriptor->connect_port(instance, lv2::AudioOutPort(c, 2), out[c]);
  }
  gDescriptor->activate(instance);
  gDescriptor->run(instance, 64);
  const float latency = controls[lv2::kLatencyPort];
  if (latency != 0.0f && latency != 16.0f && latency != 80.0f)
    Fail("the latency port holds no latency of the strip", static_cast<long>(latency));
  gDescriptor->deactivate(instance);
  gDescriptor->cleanup(instance);
  return 0;
}
