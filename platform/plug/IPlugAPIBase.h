#pragma once
// The plug-in base as a host API wrapper sees it: values set by the host, and the calls
// that tell the host about changes the plug-in or its editor made.

#include "IPluginBase.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase
{
public:
  explicit IPlugAPIBase(const Config& config);
  ~IPlugAPIBase() override;

  const Config& GetConfig() const { return mConfig; }
  const char* GetPluginName() const { return mConfig.pluginName; }
  const char* GetProductName() const { return mConfig.productName; }
  int GetUniqueID() const { return mConfig.uniqueID; }

  // A value the host applies, normalised: stored (rounded, clamped), then the change handler.
  void SetParameterValue(int paramIdx, double normalizedValue);

  // The editor moved a control: store the value, run the change handler, tell the host.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }

  // What a host wrapper forwards to its host; a plug-in without a host ignores them.
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue)
  {
    (void)paramIdx;
    (void)normalizedValue;
  }
  virtual void BeginInformHostOfParamChange(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChange(int paramIdx) { (void)paramIdx; }
  // EditorResize (the editor's window changed size) is declared by IGEditorDelegate, which
  // passes it to the host's view container; a wrapper may override it.

private:
  Config mConfig;
};

} // namespace iplug
