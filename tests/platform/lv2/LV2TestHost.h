#pragma once
// A small LV2 host for the tests: the bundle found through LV2_PATH by lilv (as a real host
// finds it, without linking the wrapper), instances with their port buffers, a URID map and
// the options a host passes; and the strip itself driven through the processor entry, as the
// reference that the instances must match bit for bit.

#include "Corvalstrip.h"
#include "CorvalstripLV2.h"
#include "LV2InlineDisplayExtension.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvalstrip::lv2::test {

// One URID map for the whole test program.
LV2_URID_Map* UridMap();
LV2_URID_Unmap* UridUnmap();
LV2_URID Urid(const char* uri);

// The lilv world, loaded once from LV2_PATH, which CTest points at the build's bundle folder.
class World
{
public:
  static World& Get();
  LilvWorld* lilv() const { return mWorld; }
  // The plug-in of that URI, or nullptr.
  const LilvPlugin* Plugin(const char* uri) const;
  // A node that lives as long as the world.
  const LilvNode* Uri(const char* uri);

private:
  World();
  ~World();
  LilvWorld* mWorld;
  std::vector<LilvNode*> mNodes;
};

// What the host passes at instantiation.
struct HostSetup
{
  double rate = 48000.0;
  int maxBlockLength = 0;     // 0: not given
  int nominalBlockLength = 0; // 0: not given
  bool map = true;            // pass the URID map (and with it the options)
  // The inline display's queue_draw feature, or nullptr: not given.
  const iplug::LV2InlineDisplayQueue* queueDraw = nullptr;
};

// A host's queue_draw for the inline display: counts the requests, from any thread.
struct DrawRequests
{
  std::atomic<int> count{0};
  iplug::LV2InlineDisplayQueue feature{this, [](void* handle) { ++static_cast<DrawRequests*>(handle)->count; }};

  // What a host that gives the feature passes at instantiation.
  HostSetup Setup() const
  {
    HostSetup setup;
    setup.queueDraw = &feature;
    return setup;
  }
};

// One instance of a plug-in of the bundle, its control ports connected to buffers of its own.
class Instance
{
public:
  Instance(const char* uri, const HostSetup& setup = {});
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool Valid() const { return mInstance != nullptr; }
  int NChans() const { return mNChans; }
  LilvInstance* lilv() const { return mInstance; }
  const LilvPlugin* Plugin() const { return mPlugin; }

  // The value buffer of a control port (parameters, enabled, latency); starts at the default.
  float& Port(uint32_t port) { return mControls[port]; }
  float& Param(int paramIdx) { return mControls[ParamPort(paramIdx)]; }
  float Latency() const { return mControls[kLatencyPort]; }

  void Activate();
  void Deactivate();
  // Connects the audio ports to these buffers (NChans() each) and runs one block.
  void Run(const float* const* in, float* const* out, uint32_t nFrames);

  const LV2_State_Interface* State() const;
  // The inline display's interface, or nullptr when the plug-in answers none.
  const iplug::LV2InlineDisplayInterface* InlineDisplay() const;
  // Its render call.
  const iplug::LV2InlineDisplayImage* Render(uint32_t maxWidth, uint32_t maxHeight) const;

private:
  const LilvPlugin* mPlugin = nullptr;
  LilvInstance* mInstance = nullptr;
  int mNChans = 0;
  bool mActive = false;
  std::vector<float> mControls;
  std::vector<LV2_Options_Option> mOptions;
  int32_t mMaxBlock = 0;
  int32_t mNominalBlock = 0;
};

// The strip driven directly through the processor entry, as the LV2 plug-in must drive it: set
// up and reset once for the longest block the host announced (the processor's default length
// when it announced none), then given blocks of at most that length.
class Reference
{
public:
  explicit Reference(int nChans);
  // Stores a value and runs its change handler.
  void Set(int paramIdx, double value);
  // Sample rate and the longest block (0: the default), then the reset.
  void Initialise(double rate, int maxBlock = 0);
  // A block of any length, in pieces of at most the longest block.
  void Process(const float* const* in, float* const* out, int nFrames);
  Corvalstrip& Strip() { return *mPlug; }

private:
  std::unique_ptr<Corvalstrip> mPlug;
  int mNChans;
  int mMaxBlock = iplug::kDefaultMaxBlockSize;
};

// Planar audio of nChans channels: a test signal (two sines and noise, different per channel,
// peaking near 0.8) or silence.
struct Audio
{
  Audio(int nChans, size_t frames);
  static Audio Signal(int nChans, size_t frames, uint32_t seed = 1);

  const float* const* In(size_t offset = 0);
  float* const* Out(size_t offset = 0);

  int nChans;
  size_t frames;
  std::vector<std::vector<float>> data;

private:
  const float* mIn[2] = {};
  float* mOut[2] = {};
};

// Whether the two hold the same samples, bit for bit; else a description of the first
// difference.
bool SameBits(const Audio& a, const Audio& b, std::string& difference);

} // namespace corvalstrip::lv2::test
