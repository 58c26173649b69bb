// The editor binary's entry: the X11 UI descriptor. The host gives its window (ui:parent), its
// resize and touch functions, its URID map and its scale factor; it drives the editor through
// the idle interface and may ask it for another size through the resize interface. No
// exception leaves these functions: an editor that cannot open gives no UI.

#include "IPlugLV2UI.h"
#include "LV2Binding.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <exception>
#include <memory>

namespace iplug {

namespace {

// Reports through present whether the feature is listed at all, because the returned data is
// nullptr both for an absent feature and for one listed without data.
const void* FindFeature(const LV2_Feature* const* features, const char* uri, bool& present)
{
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0)
    {
      present = true;
      return (*f)->data;
    }
  present = false;
  return nullptr;
}

const void* FindFeature(const LV2_Feature* const* features, const char* uri)
{
  bool present = false;
  return FindFeature(features, uri, present);
}

// The host's ui:scaleFactor option, or 0 when it gives none.
float HostScale(const LV2_Feature* const* features)
{
  // Without both the map and the options the scale cannot be looked up, and the 0 returned leaves
  // the editor at the display's own scale.
  const auto* map = static_cast<const LV2_URID_Map*>(FindFeature(features, LV2_URID__map));
  const auto* options = static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
  if (!map || !options)
    return 0.0f;
  const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
  // The first float option under the key wins. Its value goes out unchecked, since Open ignores a
  // scale that is not finite or not above zero.
  for (const LV2_Options_Option* o = options; o->key || o->value; ++o)
    if (o->key == key && o->type == atomFloat && o->size == sizeof(float) && o->value)
      return *static_cast<const float*>(o->value);
  return 0.0f;
}

// The plug-in of that URI in the bundle, or nullptr.
const LV2Plugin* OurPlugin(const char* uri)
{
  if (!uri)
    return nullptr;
  for (const LV2Plugin& plugin : BundleLV2Description().plugins)
    if (std::strcmp(uri, plugin.uri) == 0)
      return &plugin;
  return nullptr;
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginURI, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
  bool hasParent = false;
  void* parent = const_cast<void*>(FindFeature(features, LV2_UI__parent, hasParent));
  const LV2Plugin* plugin = OurPlugin(pluginURI);
  if (!plugin || !write || !widget || !hasParent || !parent)
    return nullptr;
  try
  {
    IPlugLV2UI::HostCalls host;
    host.write = write;
    host.controller = controller;
    host.resize = static_cast<const LV2UI_Resize*>(FindFeature(features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*>(FindFeature(features, LV2_UI__touch));
    host.map = static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map)));
    auto ui = std::make_unique<IPlugLV2UI>(host, plugin->nChans);
    void* window = ui->Open(parent, HostScale(features));
    if (!window)
      return nullptr;
    *widget = window;
    return ui.release();
  }
  catch (const std::exception&)
  {
    return nullptr;
  }
}

IPlugLV2UI* Self(LV2UI_Handle handle)
{
  return static_cast<IPlugLV2UI*>(handle);
}

void Cleanup(LV2UI_Handle handle)
{
  delete Self(handle);
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  Self(handle)->PortEvent(port, size, format, buffer);
}

// A non-zero result tells the host that the editor is closed, so an exception during a frame ends
// the idle calls just as a vanished window does.
int Idle(LV2UI_Handle handle)
{
  try
  {
    return Self(handle)->Idle();
  }
  catch (const std::exception&)
  {
    return 1;
  }
}

const LV2UI_Idle_Interface kIdleInterface = {Idle};

// The host's request for another size; the handle is the UI's own.
int HostResize(LV2UI_Feature_Handle handle, int width, int height)
{
  try
  {
    return Self(handle)->HostResize(width, height);
  }
  catch (const std::exception&)
  {
    return 1;
  }
}

const LV2UI_Resize kResizeInterface = {nullptr, HostResize};

const void* ExtensionData(const char* uri)
{
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
    return &kIdleInterface;
  if (std::strcmp(uri, LV2_UI__resize) == 0)
    return &kResizeInterface;
  return nullptr;
}

const LV2UI_Descriptor* Descriptor(uint32_t index)
{
  static const LV2UI_Descriptor descriptor = {BundleLV2Description().uiURI, Instantiate, Cleanup, PortEvent,
                                              ExtensionData};
  return index == 0 ? &descriptor : nullptr;
}

} // namespace

} // namespace iplug

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
  return iplug::Descriptor(index);
}
