#pragma once
// The inline-display extension of LV2 that Ardour offers: a small picture of the plug-in that
// the host shows in its mixer strip. The plug-in answers the interface's URI in extension_data
// with a render function, which the host calls on a thread of its own (in Ardour the GUI
// thread, never the audio thread) with the width available and the highest height it can
// show; it returns an image of at most that size (or nullptr for none), whose pixels the
// plug-in owns and keeps until the next render or its cleanup. The host gives a feature with
// which run asks it, real-time safely, to call render again later. The image is 32 bits a
// pixel, alpha in the top byte and then red, green and blue, stored in the machine's byte order
// with the colours premultiplied by alpha (Cairo's ARGB32).
//
// These declarations are the extension's binary interface as its documentation describes it.

#include <lv2/core/lv2.h>

#include <cstdint>

namespace iplug {

inline constexpr const char* kLV2InlineDisplayURI = "http://harrisonconsoles.com/lv2/inlinedisplay";
// The interface, asked for through extension_data (lv2:extensionData in the Turtle).
inline constexpr const char* kLV2InlineDisplayInterfaceURI = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
// The host's feature that asks for a render (lv2:optionalFeature in the Turtle).
inline constexpr const char* kLV2InlineDisplayQueueDrawURI = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

extern "C" {

struct LV2InlineDisplayImage
{
  unsigned char* data;
  int width;
  int height;
  int stride; // bytes from one row to the next
};

struct LV2InlineDisplayInterface
{
  LV2InlineDisplayImage* (*render)(LV2_Handle instance, uint32_t width, uint32_t maxHeight);
};

// The data of the queue_draw feature.
struct LV2InlineDisplayQueue
{
  void* handle;
  void (*queueDraw)(void* handle);
};

} // extern "C"

} // namespace iplug
