/*
 * Answers the host's entry calls. Registration creates a collection, has the wrapper describe its
 * effects into it and passes ownership to the host; the other functions answer from constants or
 * from the count of live objects.
 */
#include "AAXLibrary.h"

#include "AAXCollection.h"

#include <memory>

namespace {

struct ReleaseCollection
{
  void operator()(AAXCollection* collection) const { collection->Release(); }
};

} // namespace

ACFRESULT AAXRegisterPlugin(AAX_IHost* host, AAX_IPluginDefinition** definition)
{
  if (!definition)
    return ACF_E_POINTER;
  *definition = nullptr;
  // Until release() below gives up ownership, leaving this function by an error or an exception
  // calls Release on the collection, so the host is not handed a half-described one.
  std::unique_ptr<AAXCollection, ReleaseCollection> collection(new AAXCollection(host));
  const AAX_Result result = GetEffectDescriptions(collection.get());
  if (result != AAX_SUCCESS)
    return result;
  *definition = collection.release();
  return ACF_OK;
}

ACFRESULT AAXRegisterComponent(AAX_IHost*, uint32_t, void** component)
{
  if (!component)
    return ACF_E_POINTER;
  *component = nullptr;
  return ACF_E_NOINTERFACE;
}

ACFRESULT AAXGetClassFactory(AAX_IHost*, const AAX_UID*, const AAX_UID*, void** factory)
{
  if (!factory)
    return ACF_E_POINTER;
  *factory = nullptr;
  return ACF_E_NOINTERFACE;
}

ACFRESULT AAXCanUnloadNow(AAX_IHost*)
{
  return AAXLiveObject::Count() == 0 ? ACF_OK : ACF_FALSE;
}

ACFRESULT AAXStartup(AAX_IHost*)
{
  return ACF_OK;
}

ACFRESULT AAXShutdown(AAX_IHost*)
{
  return ACF_OK;
}

ACFRESULT AAXGetSDKVersion(uint64_t* version)
{
  if (!version)
    return ACF_E_POINTER;
  *version = AAX_kInterfaceVersion;
  return ACF_OK;
}
