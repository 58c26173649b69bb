// The DSP binary's entry: the two descriptors (mono, stereo), the state interface and the
// inline display's interface. No
// exception leaves these functions: instantiation that fails gives the host no instance.

#include "IPlugLV2.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cmath>
#include <cstring>
#include <exception>

namespace iplug {

namespace {

// Gives the data pointer of the first feature with that URI. A missing feature and one whose data
// is null both come back as nullptr, so callers can't tell them apart.
const void* FindFeature(const LV2_Feature* const* features, const char* uri)
{
  // The list ends at a null pointer; a null list is passed over like an empty one.
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0)
      return (*f)->data;
  return nullptr;
}

// The longest block the host announces through its options: the maximum if it gives one,
// else the nominal length, else 0 (none).
int AnnouncedBlockLength(const LV2_Options_Option* options, const LV2_URID_Map* map)
{
  // Option keys and types are URIDs, which can't be recognised without the host's map.
  if (!options || !map)
    return 0;
  const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominalKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  int maxBlock = 0;
  int nominal = 0;
  // The list ends at the option whose key and value are both zero.
  for (const LV2_Options_Option* o = options; o->key || o->value; ++o)
  {
    // Type and size are checked before the value is read as a 32-bit integer; an option about
    // another subject than the instance says nothing here.
    if (o->context != LV2_OPTIONS_INSTANCE || o->type != atomInt || o->size != sizeof(int32_t) || !o->value)
      continue;
    const int32_t v = *static_cast<const int32_t*>(o->value);
    if (o->key == maxKey)
      maxBlock = v;
    else if (o->key == nominalKey)
      nominal = v;
  }
  // Zero or negative lengths count as not given: a maximum of 0 with a nominal 512 yields 512,
  // while 4096 with 512 yields 4096.
  return maxBlock > 0 ? maxBlock : (nominal > 0 ? nominal : 0);
}

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char*, const LV2_Feature* const* features)
{
  // The finite test has to be there: a NaN rate compares false with both limits and would get
  // through.
  if (!std::isfinite(rate) || rate <= 0.0 || rate > IPlugProcessor::kHighestSampleRate)
    return nullptr;
  try
  {
    // A URI other than the first plug-in's is taken as the second's, which suffices because only
    // the two descriptors below lead here.
    const int nChans = std::strcmp(descriptor->URI, BundleLV2Description().plugins[0].uri) == 0
                         ? BundleLV2Description().plugins[0].nChans
                         : BundleLV2Description().plugins[1].nChans;
    const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
    const auto* queue = static_cast<const LV2InlineDisplayQueue*>(FindFeature(features, kLV2InlineDisplayQueueDrawURI));
    // The host holds the instance as its handle until Cleanup deletes it. A missing map or queue
    // goes in as nullptr, which the constructor accepts.
    return new IPlugLV2(nChans, rate, AnnouncedBlockLength(options, map), map, queue);
  }
  catch (const std::exception&)
  {
    return nullptr;
  }
}

IPlugLV2* Self(LV2_Handle handle)
{
  // Valid because Instantiate turned exactly an IPlugLV2* into the handle.
  return static_cast<IPlugLV2*>(handle);
}

void ConnectPort(LV2_Handle handle, uint32_t port, void* data)
{
  Self(handle)->ConnectPort(port, data);
}

void Activate(LV2_Handle handle)
{
  Self(handle)->Activate();
}

void Run(LV2_Handle handle, uint32_t nFrames)
{
  Self(handle)->Run(nFrames);
}

// Nothing is released here, since the host may activate the same instance again before Cleanup.
void Deactivate(LV2_Handle) {}

void Cleanup(LV2_Handle handle)
{
  delete Self(handle);
}

LV2_State_Status SaveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*)
{
  return Self(handle)->Save(store, state);
}

LV2_State_Status RestoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t, const LV2_Feature* const*)
{
  return Self(handle)->Restore(retrieve, state);
}

const LV2_State_Interface kStateInterface = {SaveState, RestoreState};

// The host's thread for it, never the audio thread; an image that cannot be made is none.
LV2InlineDisplayImage* RenderInlineDisplay(LV2_Handle handle, uint32_t maxWidth, uint32_t maxHeight)
{
  try
  {
    // The cast only bridges the signatures: the instance returns a pointer to const, the
    // interface's function does not.
    return const_cast<LV2InlineDisplayImage*>(Self(handle)->RenderInlineDisplay(maxWidth, maxHeight));
  }
  catch (const std::exception&)
  {
    return nullptr;
  }
}

const LV2InlineDisplayInterface kInlineDisplayInterface = {RenderInlineDisplay};

// The extensions the plug-in answers for, by URI.
const void* ExtensionData(const char* uri)
{
  if (std::strcmp(uri, LV2_STATE__interface) == 0)
    return &kStateInterface;
  // Offered only with a curve look, so that a host finds no display interface on a plug-in that
  // has no picture.
  if (BundleLV2Description().curve && std::strcmp(uri, kLV2InlineDisplayInterfaceURI) == 0)
    return &kInlineDisplayInterface;
  return nullptr;
}

const LV2_Descriptor* Descriptor(uint32_t index)
{
  // Static, because the host keeps using the returned pointers after the call. Both entries share
  // their functions; Instantiate tells them apart by URI.
  static const LV2_Descriptor descriptors[2] = {
    {BundleLV2Description().plugins[0].uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
    {BundleLV2Description().plugins[1].uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup, ExtensionData},
  };
  // Hosts count up from 0 until they get nullptr, which ends the list after index 1.
  return index < 2 ? &descriptors[index] : nullptr;
}

} // namespace

} // namespace iplug

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
  return iplug::Descriptor(index);
}
