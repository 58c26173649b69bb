/*
 * Carries normalised changes from the host or the editor into the parameter, then to
 * OnParamChange; an index for which GetParam returns null is ignored.
 */
#include "IPlugAPIBase.h"

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config)
  : IPluginBase(config.nParams, config.nPresets)
  , mConfig(config)
{
}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
  if (IParam* param = GetParam(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kHost);
  }
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  if (IParam* param = GetParam(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kUI);
    // Read back, so the host gets the rounded, clamped value.
    InformHostOfParamChange(paramIdx, param->GetNormalized());
  }
}

} // namespace iplug
