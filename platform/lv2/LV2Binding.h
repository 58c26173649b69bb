#pragma once
// What a bundle's binding (platform/lv2/bundle/) supplies to the LV2 wrappers about the
// plug-in the bundle is built for. The wrappers know the plug-in only through these: the
// plug-in base's factory and configuration, as the AAX bundle's binding supplies them, the
// editor side for the UI binary, and the bundle's own figures.

#include "IPlugStructs.h"

namespace iplug {

class IPlugAAX;
class IPlugAPIBase;

// One plug-in of the bundle.
struct LV2Plugin
{
  const char* uri;
  int nChans; // 1 (mono) or 2 (stereo)
  const char* name;
};

struct LV2Description
{
  LV2Plugin plugins[2];      // the mono and the stereo plug-in
  const char* uiURI;         // the X11 editor of both
  const char* stateChunkURI; // the one state property: the plug-in's state chunk, as an atom:Chunk
  int nParams;
  int maxLatency;            // the largest latency the plug-in reports, in frames
  // Saved state chunks outside this size range are refused on restore.
  int minStateBytes;
  int maxStateBytes;
};

const LV2Description& BundleLV2Description();

// The plug-in's configuration record (both binaries).
Config BundleConfig();
// A new instance of the plug-in, constructed as its factory constructs one (the DSP binary).
IPlugAAX* BundleMakePlug(const InstanceInfo& info);
// The editor side of the plug-in on a plug-in base that holds no signal path: its parameters,
// with their names, ranges and display texts, and its editor factory and layout (the UI
// binary).
void BundleDeclareEditor(IPlugAPIBase& ui);

} // namespace iplug
