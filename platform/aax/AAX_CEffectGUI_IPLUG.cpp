/*
 * Forwards the host's editor calls to the plug-in instance bound by Initialize, keeping only that
 * borrowed pointer and an open flag. Opening a view needs a bound instance and no view already
 * open; closing is harmless when nothing is open.
 */
#include "AAX_CEffectGUI_IPLUG.h"

#include "IGraphics.h"
#include "IPlugAAX.h"

namespace iplug {

AAX_IEffectGUI* AAX_CEffectGUI_IPLUG::Create()
{
  try
  {
    return new AAX_CEffectGUI_IPLUG();
  }
  catch (...)
  {
    // An exception must not cross into the host, so a failed construction becomes nullptr.
    return nullptr;
  }
}

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
  // Covers a Release without a prior Uninitialize; after one, this does nothing more.
  Uninitialize();
}

AAX_Result AAX_CEffectGUI_IPLUG::Initialize(AAX_IEffectParameters* effectParameters)
{
  if (!effectParameters)
    return AAX_ERROR_NULL_OBJECT;
  if (mPlug)
    return AAX_ERROR_WRONG_STATE;
  // A failed cast leaves mPlug null, so Initialize may be tried again.
  mPlug = dynamic_cast<IPlugAAX*>(effectParameters);
  return mPlug ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result AAX_CEffectGUI_IPLUG::Uninitialize()
{
  // Must precede clearing mPlug, through which the window is closed.
  DeleteViewContainer();
  mPlug = nullptr;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::CreateViewContainer(void* nativeView, AAX_IViewContainer* container)
{
  if (!mPlug || mOpen)
    return AAX_ERROR_WRONG_STATE;
  // Attached first because OpenWindow already receives this host view.
  mPlug->HostView().Attach(container);
  mPlug->OpenWindow(nativeView, &mPlug->HostView());
  if (!mPlug->GetUI())
  {
    // No window could be made in the host's view (no display, say): the host learns so.
    mPlug->HostView().Detach();
    return AAX_ERROR_INVALID_ARGUMENT;
  }
  mOpen = true;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mPlug || !mOpen)
    return AAX_SUCCESS;
  // Reverse of opening: the window goes while the container is still attached.
  mPlug->CloseWindow();
  mPlug->HostView().Detach();
  mOpen = false;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_CViewSize* size) const
{
  if (!size)
    return AAX_ERROR_NULL_OBJECT;
  if (!mPlug)
    return AAX_ERROR_WRONG_STATE;
  *size = mPlug->HostView().GetSize();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup()
{
  if (mPlug && mOpen)
    if (igraphics::IGraphics* ui = mPlug->GetUI())
      ui->OnFrame();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::SetControlHighlightInfo(const char* paramID, AAX_CBoolean isHighlighted,
                                                         int32_t colour)
{
  if (!mPlug)
    return AAX_ERROR_WRONG_STATE;
  if (!mPlug->FindParameter(paramID))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // The master bypass has no control in the editor.
  const int paramIdx = mPlug->ParamIndexFromHostID(paramID);
  // A negative index skips the highlight but still reports success.
  if (paramIdx >= 0)
    mPlug->SetControlHighlight(paramIdx, isHighlighted != 0, colour);
  return AAX_SUCCESS;
}

} // namespace iplug
