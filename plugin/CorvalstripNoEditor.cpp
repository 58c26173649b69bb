// The strip built without its editor, for a binary that hosts load where there may be no
// display (a format's DSP binary, whose editor lives in a UI binary of its own): nothing is
// installed, the editor never opens, and no graphics library is linked.

#include "CorvalstripConfig.h"

namespace corvalstrip {

void InstallEditor(iplug::IPlugAPIBase& plug)
{
  (void)plug;
}

} // namespace corvalstrip
