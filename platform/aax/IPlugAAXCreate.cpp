// The effect-parameters creation procedure, apart from the rest of the wrapper: only a bundle
// (which supplies its plug-in's factory) registers it.

#include "IPlugAAX.h"

namespace iplug {

AAX_IEffectParameters* IPlugAAX::Create()
{
  // An exception must not reach the host that called the procedure.
  try
  {
    return BundleMakePlug(InstanceInfo{});
  }
  catch (...)
  {
    return nullptr;
  }
}

} // namespace iplug
