// The seven functions a bundle exports to the host. Each passes its arguments to the library
// function of the same role and returns its result; no exception gets past them to the host.

#include "AAXLibrary.h"

#define AAX_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

template <class Call>
ACFRESULT Guarded(Call call)
{
  try
  {
    return call();
  }
  catch (...)
  {
    return ACF_E_UNEXPECTED;
  }
}

} // namespace

AAX_ENTRY ACFRESULT ACFRegisterPlugin(AAX_IHost* host, AAX_IPluginDefinition** definition)
{
  return Guarded([&] { return AAXRegisterPlugin(host, definition); });
}

AAX_ENTRY ACFRESULT ACFRegisterComponent(AAX_IHost* host, uint32_t index, void** component)
{
  return Guarded([&] { return AAXRegisterComponent(host, index, component); });
}

AAX_ENTRY ACFRESULT ACFGetClassFactory(AAX_IHost* host, const AAX_UID* classID, const AAX_UID* interfaceID,
                                       void** factory)
{
  return Guarded([&] { return AAXGetClassFactory(host, classID, interfaceID, factory); });
}

AAX_ENTRY ACFRESULT ACFCanUnloadNow(AAX_IHost* host)
{
  return Guarded([&] { return AAXCanUnloadNow(host); });
}

AAX_ENTRY ACFRESULT ACFStartup(AAX_IHost* host)
{
  return Guarded([&] { return AAXStartup(host); });
}

AAX_ENTRY ACFRESULT ACFShutdown(AAX_IHost* host)
{
  return Guarded([&] { return AAXShutdown(host); });
}

AAX_ENTRY ACFRESULT ACFGetSDKVersion(uint64_t* version)
{
  return Guarded([&] { return AAXGetSDKVersion(version); });
}
