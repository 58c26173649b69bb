/*
 * Maps URIs, finds plug-ins through lilv, and runs one as an instance beside a directly driven
 * strip, so that the two outputs can be compared bit for bit. The URID table and the lilv world
 * are function-local statics shared by the whole program. An instance gets its control buffers,
 * options and features in its constructor, and its audio ports are connected anew at each run.
 * Test audio is generated from a seed, so equal arguments give both sides the same input.
 */
#include "LV2TestHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace corvalstrip::lv2::test {

namespace {

struct Urids
{
  std::mutex mutex;
  std::vector<std::string> uris; // URID i + 1 is uris[i]
  LV2_URID_Map map{this, MapUri};
  LV2_URID_Unmap unmap{this, UnmapUri};

  static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri)
  {
    auto* self = static_cast<Urids*>(handle);
    std::lock_guard<std::mutex> lock(self->mutex);
    // A linear search keeps one URID per string: a URI seen before gets its old number back.
    for (size_t i = 0; i < self->uris.size(); ++i)
      if (self->uris[i] == uri)
        return static_cast<LV2_URID>(i + 1);
    self->uris.emplace_back(uri);
    // The size after the append is the new URID, so the first URI gets 1 and 0 is never handed
    // out; LV2 reserves 0 for "no URID".
    return static_cast<LV2_URID>(self->uris.size());
  }

  static const char* UnmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
  {
    auto* self = static_cast<Urids*>(handle);
    std::lock_guard<std::mutex> lock(self->mutex);
    return urid >= 1 && urid <= self->uris.size() ? self->uris[urid - 1].c_str() : nullptr;
  }
};

Urids& TheUrids()
{
  static Urids urids;
  return urids;
}

} // namespace

LV2_URID_Map* UridMap()
{
  return &TheUrids().map;
}

LV2_URID_Unmap* UridUnmap()
{
  return &TheUrids().unmap;
}

LV2_URID Urid(const char* uri)
{
  return UridMap()->map(UridMap()->handle, uri);
}

World& World::Get()
{
  static World world;
  return world;
}

World::World()
  : mWorld(lilv_world_new())
{
  lilv_world_load_all(mWorld);
}

World::~World()
{
  // The nodes belong to the world, so they go before it.
  for (LilvNode* node : mNodes)
    lilv_node_free(node);
  lilv_world_free(mWorld);
}

const LilvPlugin* World::Plugin(const char* uri) const
{
  LilvNode* node = lilv_new_uri(mWorld, uri);
  // The plug-in belongs to the world's list, not to the node, so the node can be freed right after
  // the lookup.
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(mWorld), node);
  lilv_node_free(node);
  return plugin;
}

const LilvNode* World::Uri(const char* uri)
{
  mNodes.push_back(lilv_new_uri(mWorld, uri));
  return mNodes.back();
}

Instance::Instance(const char* uri, const HostSetup& setup)
{
  World& world = World::Get();
  mPlugin = world.Plugin(uri);
  // An unknown URI leaves mInstance null and the channel count 0, which Valid() reports.
  if (!mPlugin)
    return;
  mNChans = std::strcmp(uri, kMonoURI) == 0 ? 1 : 2;

  const uint32_t nPorts = lilv_plugin_get_num_ports(mPlugin);
  mControls.assign(nPorts, 0.0f);
  std::vector<float> defaults(nPorts, 0.0f);
  lilv_plugin_get_port_ranges_float(mPlugin, nullptr, nullptr, defaults.data());
  // lilv gives NaN for a port without a default; such a port starts at 0.
  for (uint32_t p = 0; p < nPorts; ++p)
    mControls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];

  mMaxBlock = setup.maxBlockLength;
  mNominalBlock = setup.nominalBlockLength;
  const LV2_URID atomInt = Urid(LV2_ATOM__Int);
  // The option stores the address of the member, not its value, so the number stays readable as
  // long as this object lives. A length of 0 adds no option.
  if (mMaxBlock > 0)
    mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, Urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &mMaxBlock});
  if (mNominalBlock > 0)
    mOptions.push_back(
      {LV2_OPTIONS_INSTANCE, 0, Urid(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt, &mNominalBlock});
  // The all-zero entry ends the list. It must be the last push, since data() is taken below and a
  // later push could move the array.
  mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

  LV2_Feature mapFeature{LV2_URID__map, UridMap()};
  LV2_Feature unmapFeature{LV2_URID__unmap, UridUnmap()};
  LV2_Feature optionsFeature{LV2_OPTIONS__options, mOptions.data()};
  LV2_Feature queueFeature{iplug::kLV2InlineDisplayQueueDrawURI, const_cast<iplug::LV2InlineDisplayQueue*>(setup.queueDraw)};
  std::vector<const LV2_Feature*> features;
  // Without the map the options go too, as their keys are URIDs; the queue_draw feature is passed
  // independently.
  if (setup.map)
    features = {&mapFeature, &unmapFeature, &optionsFeature};
  if (setup.queueDraw)
    features.push_back(&queueFeature);
  features.push_back(nullptr);
  mInstance = lilv_plugin_instantiate(mPlugin, setup.rate, features.data());
  if (!mInstance)
    return;
  // The plug-in keeps these addresses, so mControls must not be resized from here on.
  for (uint32_t p = 0; p < kFirstAudioPort; ++p)
    lilv_instance_connect_port(mInstance, p, &mControls[p]);
}

Instance::~Instance()
{
  if (mInstance)
  {
    // An active instance must be deactivated before it is freed; the mActive flag makes this a
    // no-op otherwise.
    Deactivate();
    lilv_instance_free(mInstance);
  }
}

void Instance::Activate()
{
  if (!mActive)
    lilv_instance_activate(mInstance);
  mActive = true;
}

void Instance::Deactivate()
{
  if (mActive)
    lilv_instance_deactivate(mInstance);
  mActive = false;
}

void Instance::Run(const float* const* in, float* const* out, uint32_t nFrames)
{
  for (int c = 0; c < mNChans; ++c)
  {
    lilv_instance_connect_port(mInstance, AudioInPort(c), const_cast<float*>(in[c]));
    lilv_instance_connect_port(mInstance, AudioOutPort(c, mNChans), out[c]);
  }
  lilv_instance_run(mInstance, nFrames);
}

const LV2_State_Interface* Instance::State() const
{
  return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(mInstance, LV2_STATE__interface));
}

const iplug::LV2InlineDisplayInterface* Instance::InlineDisplay() const
{
  return static_cast<const iplug::LV2InlineDisplayInterface*>(
    lilv_instance_get_extension_data(mInstance, iplug::kLV2InlineDisplayInterfaceURI));
}

const iplug::LV2InlineDisplayImage* Instance::Render(uint32_t maxWidth, uint32_t maxHeight) const
{
  // Call only when InlineDisplay() is not null.
  return InlineDisplay()->render(lilv_instance_get_handle(mInstance), maxWidth, maxHeight);
}

Reference::Reference(int nChans)
  : mPlug(MakePlug(iplug::InstanceInfo{}))
  , mNChans(nChans)
{
  mPlug->SetChannelCount(nChans);
}

void Reference::Set(int paramIdx, double value)
{
  mPlug->GetParam(paramIdx)->Set(value);
  mPlug->OnParamChange(paramIdx);
}

void Reference::Initialise(double rate, int maxBlock)
{
  mMaxBlock = maxBlock > 0 ? maxBlock : iplug::kDefaultMaxBlockSize;
  mPlug->InitialiseProcessingUpTo(static_cast<float>(rate), mMaxBlock);
}

void Reference::Process(const float* const* in, float* const* out, int nFrames)
{
  int done = 0;
  // With a longest block of 400, 1000 frames run as 400, 400 and 200. The test at the end lets a
  // call with 0 frames still reach the processor once, as an empty block.
  do
  {
    const int n = std::min(nFrames - done, mMaxBlock);
    const float* pieceIn[2] = {in[0] + done, mNChans == 2 ? in[1] + done : nullptr};
    float* pieceOut[2] = {out[0] + done, mNChans == 2 ? out[1] + done : nullptr};
    mPlug->ProcessBuffers(pieceIn, pieceOut, n);
    done += n;
  } while (done < nFrames);
}

Audio::Audio(int nChans_, size_t frames_)
  : nChans(nChans_)
  , frames(frames_)
  , data(static_cast<size_t>(nChans_), std::vector<float>(frames_ + 1, 0.0f))
{
}

Audio Audio::Signal(int nChans, size_t frames, uint32_t seed)
{
  Audio a(nChans, frames);
  // Unsigned arithmetic wraps, so the sequence is repeatable. The state runs on from one channel
  // into the next, which gives each its own noise.
  uint32_t state = seed * 2654435761u + 1u;
  for (int c = 0; c < nChans; ++c)
    for (size_t i = 0; i < frames; ++i)
    {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits divided by 2^24 lie in [0, 1), so the noise lies in [-0.1, 0.1).
      const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.2;
      const double t = static_cast<double>(i);
      const double s = 0.4 * std::sin(t * (0.013 + 0.004 * c)) + 0.2 * std::sin(t * 0.31 + c);
      a.data[static_cast<size_t>(c)][i] = static_cast<float>(s + noise);
    }
  return a;
}

const float* const* Audio::In(size_t offset)
{
  // The returned array is a member: a second call to In overwrites the pointers of the first. Out
  // has its own array, so one In and one Out can be used together.
  for (int c = 0; c < nChans; ++c)
    mIn[c] = data[static_cast<size_t>(c)].data() + offset;
  return mIn;
}

float* const* Audio::Out(size_t offset)
{
  for (int c = 0; c < nChans; ++c)
    mOut[c] = data[static_cast<size_t>(c)].data() + offset;
  return mOut;
}

bool SameBits(const Audio& a, const Audio& b, std::string& difference)
{
  if (a.nChans != b.nChans || a.frames != b.frames)
  {
    difference = "the shapes differ";
    return false;
  }
  for (int c = 0; c < a.nChans; ++c)
    for (size_t i = 0; i < a.frames; ++i)
    {
      const float x = a.data[static_cast<size_t>(c)][i];
      const float y = b.data[static_cast<size_t>(c)][i];
      // Comparing bits is stricter than ==: 0.0 and -0.0 differ here, while two NaNs with the same
      // bits match.
      if (std::bit_cast<uint32_t>(x) != std::bit_cast<uint32_t>(y))
      {
        char buf[160];
        // Nine significant digits are enough to tell any two different finite floats apart.
        std::snprintf(buf, sizeof buf, "channel %d, frame %zu: %.9g against %.9g", c, i, static_cast<double>(x),
                      static_cast<double>(y));
        difference = buf;
        return false;
      }
    }
  return true;
}

} // namespace corvalstrip::lv2::test
