#pragma once
// The host library's functions behind the bundle's entry functions, and the one description
// function the plug-in wrapper supplies to it.

#include "AAXInterface.h"

class AAX_ICollection;

// Asks the plug-in to describe its effects into a fresh collection and hands that to the host
// as the plug-in definition (*definition is nullptr when the result is not AAX_SUCCESS).
ACFRESULT AAXRegisterPlugin(AAX_IHost* host, AAX_IPluginDefinition** definition);
// Everything is registered through the plug-in definition; there are no separate components.
ACFRESULT AAXRegisterComponent(AAX_IHost* host, uint32_t index, void** component);
// There are no class factories; instances come from the registered creation procedures.
ACFRESULT AAXGetClassFactory(AAX_IHost* host, const AAX_UID* classID, const AAX_UID* interfaceID, void** factory);
// ACF_OK when no object the library handed out is alive any more, else ACF_FALSE.
ACFRESULT AAXCanUnloadNow(AAX_IHost* host);
// The library keeps nothing between calls, so start-up and shut-down only answer.
ACFRESULT AAXStartup(AAX_IHost* host);
ACFRESULT AAXShutdown(AAX_IHost* host);
ACFRESULT AAXGetSDKVersion(uint64_t* version);

// Supplied by the plug-in wrapper: writes the plug-in's description into the collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

// Counts the objects the library has handed to a host (plug-in definitions, instances, editors)
// while they live: a member of each. The bundle's code must stay loaded while any is alive.
class AAXLiveObject
{
public:
  AAXLiveObject();
  AAXLiveObject(const AAXLiveObject&);
  AAXLiveObject& operator=(const AAXLiveObject&) = default;
  ~AAXLiveObject();

  static int Count();
};
