// What both binaries of the LV2 bundle need of the plug-in they are built for: the bundle's
// description and the plug-in's configuration.

#include "CorvalstripLV2.h"

#include "CorvalstripConfig.h"

namespace iplug {

const LV2Description& BundleLV2Description()
{
  return corvalstrip::lv2::kDescription;
}

Config BundleConfig()
{
  return corvalstrip::MakeConfig();
}

} // namespace iplug
