#pragma once
// The AAX-shaped plug-in base that a plug-in class derives from: the API base (parameters,
// state, editor delegate), the processor and the host library's parameters base together.

#include "AAX_CIPlugParameters.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

#include <cstdint>

namespace iplug {

class IPlugAAX : public IPlugAPIBase
               , public IPlugProcessor
               , public AAX_CIPlugParameters
{
public:
  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;

  // Restores a saved state from size bytes, as the host's chunk restore does: the bytes are
  // copied into a chunk, UnserializeState reads it from the start (a short chunk as far as it
  // goes, bytes after the state ignored; every change handler runs), every parameter's value
  // is handed to the host (InformHostOfParamChange, normalised) and the editor's controls are
  // refreshed. Returns the position UnserializeState reported (-1: the chunk ended early).
  // Runs on a host thread; parameter values and settings are atomics, so audio may run beside.
  int RestoreStateChunk(const uint8_t* data, int size);
};

} // namespace iplug
