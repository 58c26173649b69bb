#pragma once
// The AAX-shaped plug-in base that a plug-in class derives from: the API base (parameters,
// state, editor delegate), the processor and the host library's parameters base together.

#include "AAX_CIPlugParameters.h"
#include "IPlugAPIBase.h"
#include "IPlugProcessor.h"

namespace iplug {

class IPlugAAX : public IPlugAPIBase
               , public IPlugProcessor
               , public AAX_CIPlugParameters
{
public:
  IPlugAAX(const InstanceInfo& info, const Config& config);
  ~IPlugAAX() override;
};

} // namespace iplug
