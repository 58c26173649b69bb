#pragma once
// The LV2 plug-in wrapper: one instance of the strip behind the LV2 instance functions, with
// its ports, the latency report, the host's bypass switch and the saved state.
//
// Threads, as LV2 classes them: instantiate, activate, deactivate, state save and restore
// (instantiation class, never beside run on the same instance) and run (audio class). Restore
// is made safe beside run anyway: it stores parameter values with atomic exchanges and the
// change handler writes atomic settings, and nothing that run reads is a structure that
// restore writes part by part; the port bookkeeping of run is touched by run alone. (The
// bundle does not declare state:threadSafeRestore, which asks for the worker feature too.)
//
// The state is one property, the strip's state chunk as an atom:Chunk (POD, portable). On
// restore a property of another type, or of fewer than 12 or more than 1 MiB bytes, is refused
// with LV2_STATE_ERR_BAD_TYPE and changes nothing; any other chunk is read as the host chunk
// restore reads it (a short one as far as it goes, bytes after the state ignored).

#include "Corvalstrip.h"
#include "LV2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <memory>

namespace corvalstrip::lv2 {

class IPlugLV2
{
public:
  // nChans: 1 (mono) or 2 (stereo). maxBlock: the longest block the host announced, or 0.
  // map: the host's URID map, or nullptr (then the state cannot be saved or restored).
  IPlugLV2(int nChans, double sampleRate, int maxBlock, const LV2_URID_Map* map);
  ~IPlugLV2();
  IPlugLV2(const IPlugLV2&) = delete;
  IPlugLV2& operator=(const IPlugLV2&) = delete;

  void ConnectPort(uint32_t port, void* data);
  void Activate();
  void Run(uint32_t nFrames);

  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle);
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  Corvalstrip& Strip() { return *mPlug; }

private:
  // Stores the port values that changed since they were last applied (all of them when all
  // is set) and runs the change handler for each.
  void ApplyPortValues(bool all);

  std::unique_ptr<Corvalstrip> mPlug;
  int mNChans;
  float mSampleRate;
  int mMaxBlock;

  std::array<const float*, kNumParams> mParamPorts{};
  std::array<float, kNumParams> mApplied{}; // the port values last applied, as the host gave them
  const float* mEnabledPort = nullptr;
  float* mLatencyPort = nullptr;
  std::array<const float*, 2> mAudioIn{};
  std::array<float*, 2> mAudioOut{};
  bool mFirstRun = true; // the next run is the first since activation

  LV2_URID mAtomChunk = 0;
  LV2_URID mStateKey = 0;
};

} // namespace corvalstrip::lv2
