#pragma once
// What a bundle's binding (bundles/lv2/) supplies to the LV2 wrappers about the
// plug-in the bundle is built for. The wrappers know the plug-in only through these: the
// plug-in base's factory and configuration, as the AAX bundle's binding supplies them, the
// editor side for the UI binary, the bundle's own figures, and the plug-in's response curve
// for the DSP binary's inline display.

#include "IPlugStructs.h"

#include <cstdint>
#include <span>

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

// How the DSP binary's inline display (the small picture of the plug-in that a host such as
// Ardour shows in its mixer strip) draws the plug-in's magnitude response: frequency from left
// to right on a logarithmic scale, level from +dbSpan at the top edge to -dbSpan at the bottom
// (a curve beyond runs along the edge), over faint grid lines, a stronger one at 0 dB.
// Colours are 0xRRGGBB.
struct LV2CurveLook
{
  double lowestHz;
  double highestHz;
  double dbSpan;
  std::span<const double> gridHz; // vertical grid lines
  std::span<const double> gridDb; // horizontal grid lines besides 0 dB
  uint32_t paintTop;              // the background, shaded from the top to the bottom
  uint32_t paintBottom;
  uint32_t grid;                  // the grid and the 0 dB line, drawn faint
  uint32_t curve;
  uint32_t curveBypassed;         // the curve while the host bypasses the plug-in
};

struct LV2Description
{
  LV2Plugin plugins[2];      // the mono and the stereo plug-in
  const char* uiURI;         // the X11 editor of both
  const char* stateChunkURI; // the one state property: the plug-in's state chunk, as an atom:Chunk
  const char* editorWordsURI; // the property of the messages about the editor's size (LV2EditorWords.h)
  int nParams;
  int maxLatency;            // the largest latency the plug-in reports, in frames
  // Saved state chunks outside this size range are refused on restore.
  int minStateBytes;
  int maxStateBytes;
  const LV2CurveLook* curve; // the inline display's look; nullptr: the plug-in offers none
  // What the editor's window shows beside and below the panel where a host makes it larger
  // than the panel: a shade from the first colour at the panel's top to the second at its
  // bottom (0xRRGGBB).
  uint32_t backdropTop;
  uint32_t backdropBottom;
};

const LV2Description& BundleLV2Description();

// The plug-in's configuration record (both binaries).
Config BundleConfig();
// A new instance of the plug-in, constructed as its factory constructs one (the DSP binary).
IPlugAAX* BundleMakePlug(const InstanceInfo& info);
// The plug-in's magnitude response in dB at each of frequencies (into db, as many), measured as
// an instance with its parameters at values (each in its own units, in parameter order) plays
// at sampleRate; false when it cannot be measured there. The DSP binary's inline display calls
// it when it renders, on the host's thread for that, never from run.
bool BundleMeasureResponse(std::span<const double> values, double sampleRate, std::span<const double> frequencies,
                           std::span<double> db);
// The editor side of the plug-in on a plug-in base that holds no signal path: its parameters,
// with their names, ranges and display texts, and its editor factory and layout (the UI
// binary).
void BundleDeclareEditor(IPlugAPIBase& ui);

} // namespace iplug
