// What the bundle's wrapper needs of the plug-in it is built for.

#include "Corvalstrip.h"

namespace iplug {

Config BundleConfig()
{
  return corvalstrip::MakeConfig();
}

IPlugAAX* BundleMakePlug(const InstanceInfo& info)
{
  return corvalstrip::MakePlug(info);
}

} // namespace iplug
