// The DSP binary's plug-in: the strip, made by its own factory.

#include "Corvalstrip.h"
#include "LV2Binding.h"

namespace iplug {

IPlugAAX* BundleMakePlug(const InstanceInfo& info)
{
  return corvalstrip::MakePlug(info);
}

} // namespace iplug
