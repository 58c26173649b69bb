// Built instead of AAX_CEffectGUI_IPLUG.cpp when there is no graphics layer: the creation
// procedure stays registered but makes no editor, so a host shows the plug-in without one.

#include "AAX_CEffectGUI_IPLUG.h"

namespace iplug {

AAX_IEffectGUI* AAX_CEffectGUI_IPLUG::Create()
{
  return nullptr;
}

} // namespace iplug
