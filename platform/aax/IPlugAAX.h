#pragma once
// The AAX-shaped plug-in base that a plug-in class derives from: the API base (parameters,
// state, editor delegate), the processor and the host library's parameters base together, and
// the wrapper between them: the instance's initialisation, host automation, the master bypass,
// the state chunk operations, rendering, the latency report and the editor's host view.

#include "AAXHostView.h"
#include "AAX_CIPlugParameters.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

#include <cstdint>
#include <string>

namespace iplug {

class IPlugAAX;

// Supplied once per bundle by the plug-in the bundle is built for: its configuration record
// and its factory (which constructs the plug-in class, as MakePlug does).
Config BundleConfig();
IPlugAAX* BundleMakePlug(const InstanceInfo& info);

class IPlugAAX : public IPlugAPIBase
               , public IPlugProcessor
               , public AAX_CIPlugParameters
{
public:
  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  // The effect-parameters creation procedure registered with the effect: a new instance of
  // the bundle's plug-in, or nullptr if its construction failed.
  static AAX_IEffectParameters* Create();

  // The host ID of parameter paramIdx ("1" for index 0), and the index of a host ID (-1 if
  // the ID names none of the plug-in's parameters).
  static std::string HostParamID(int paramIdx);
  int ParamIndexFromHostID(const char* id) const;

  // "ProTools" once initialised, unless a host identified itself before.
  const std::string& GetHostName() const { return mHostName; }

  // The state chunk: exactly one, whose ID is the plug-in's unique ID.
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;

  // The restore of SetChunk, for every host that hands over a saved state as bytes: the bytes
  // into a chunk, then the restore below. Returns the position UnserializeState reported
  // (-1: the chunk ended early). Runs on a host thread; parameter values and settings are
  // atomics, so audio may run beside it.
  int RestoreStateChunk(const uint8_t* data, int size);

  // Towards the host.
  void InformHostOfLatency(int samples) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;

  // The host's view container while the editor is open in it.
  AAXHostView& HostView() { return mHostView; }

protected:
  AAX_Result EffectInit() override;
  void UpdateParameterNormalizedValue(AAX_CParameter& param, double normalizedValue) override;
  void RenderAudio(const AAX_SIPlugRenderInfo& info) override;

private:
  // Restore: the state callback, then every value to the host, the editor refresh and the
  // change counter. Returns the state callback's position.
  int RestoreState(const IByteChunk& chunk);

  std::string mHostName;
  const AAX_CParameter* mMasterBypass = nullptr;
  AAXHostView mHostView;
};

} // namespace iplug
