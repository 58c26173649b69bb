#pragma once
// The editor object the host makes for an instance through the registered creation procedure.
// Creating the view container opens the plug-in's editor inside the host's native view, with
// the host's container handed to it; deleting it closes the editor. The host's periodic call
// runs the editor's frame: its window's events, values the plug-in side changed, a resize a
// state restore asked for, the bubble's fades and the redraw. The size the host is told is the
// last one the editor reported; highlight requests go to the controls of the parameter.

#include "AAXInterface.h"
#include "AAXLibrary.h"

namespace iplug {

class IPlugAAX;

class AAX_CEffectGUI_IPLUG final : public AAX_IEffectGUI
{
public:
  // The editor creation procedure registered with the effect (nullptr if out of memory).
  static AAX_IEffectGUI* Create();

  AAX_Result Initialize(AAX_IEffectParameters* effectParameters) override;
  AAX_Result Uninitialize() override;
  void Release() override { delete this; }
  AAX_Result CreateViewContainer(void* nativeView, AAX_IViewContainer* container) override;
  AAX_Result DeleteViewContainer() override;
  AAX_Result GetViewSize(AAX_CViewSize* size) const override;
  AAX_Result TimerWakeup() override;
  AAX_Result SetControlHighlightInfo(const char* paramID, AAX_CBoolean isHighlighted, int32_t colour) override;

private:
  AAX_CEffectGUI_IPLUG() = default;
  ~AAX_CEffectGUI_IPLUG() override;

  IPlugAAX* mPlug = nullptr;
  bool mOpen = false;
  AAXLiveObject mLive; // the bundle stays loaded while an editor object lives
};

} // namespace iplug
