// The UI binary's side of the strip: its parameters and its editor, without the plug-in class
// and its signal path.

#include "CorvalstripConfig.h"
#include "IPlugAPIBase.h"
#include "LV2Binding.h"

namespace iplug {

void BundleDeclareEditor(IPlugAPIBase& ui)
{
  corvalstrip::DeclareParams(ui);
  corvalstrip::InstallEditor(ui);
}

} // namespace iplug
