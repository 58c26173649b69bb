#pragma once
// The strip as an LV2 bundle: the URIs of its two plug-ins (mono and stereo), of their editor
// and of the saved state, the names hosts show, the files of the bundle, and the port layout
// and latency figures taken from the plug-in. The binaries (through the binding), the Turtle
// generator and the tests all read them here, so that the description and the binaries cannot
// disagree.

#include "LV2Binding.h"
#include "LV2Ports.h"
#include "Latency.h"
#include "PanelColours.h"
#include "ParamTable.h"
#include "StripResponse.h"

#include <array>
#include <cstdint>

namespace corvalstrip::lv2 {

inline constexpr const char* kMonoURI = "urn:com.hollowmerecraft:corvalstrip:mono";
inline constexpr const char* kStereoURI = "urn:com.hollowmerecraft:corvalstrip:stereo";
inline constexpr const char* kUIURI = "urn:com.hollowmerecraft:corvalstrip:ui";
inline constexpr const char* kProjectURI = "urn:com.hollowmerecraft:corvalstrip";
// The one state property: the 100-byte state chunk, as an atom:Chunk.
inline constexpr const char* kStateChunkURI = "urn:com.hollowmerecraft:corvalstrip:chunk";
// The property of the messages between the plug-in and its editor about the editor's size.
inline constexpr const char* kEditorWordsURI = "urn:com.hollowmerecraft:corvalstrip:editor";

// The plug-ins' own version (lv2:minorVersion, lv2:microVersion), apart from the project's: an
// LV2 host takes a minor version of 0, or an odd minor or micro version, for a development
// release, and by default does not show it. Released versions therefore step by two, and every
// release that changes the bundle gets a new one, which both plug-ins share:
//  - a fix or a change of the description that leaves every port as it is: the micro version
//    goes up by 2;
//  - an addition that keeps every port's index, symbol and type (a port appended at the end
//    that hosts may leave unconnected, a preset, a feature): the minor version goes up by 2 and
//    the micro version back to 0;
//  - a port removed, or one whose index, symbol or type changes: hosts' saved sessions and
//    presets would no longer fit, so this is a new major version, which LV2 gives as new plug-in
//    URIs (kMonoURI, kStereoURI), the version starting again at 2.0.
inline constexpr int kMinorVersion = 2;
inline constexpr int kMicroVersion = 0;

inline constexpr const char* kProjectName = "Corvalstrip";
inline constexpr const char* kMaintainer = "Hollowmere Craft";
inline constexpr const char* kLicenseURI = "http://opensource.org/licenses/isc";
// What hosts show as the plug-ins' description.
inline constexpr const char* kPluginComment =
  "A channel strip modelled on an analogue mixing console: a saturating microphone preamp with "
  "two characters and optional oversampling, a four-position high-pass filter, a low shelf, a "
  "mid bell and a high shelf, and an output trim.";

// The labels of the scale points that the LV2 description gives a parameter without display
// texts of its own, making it a list to choose from: the strip's in/out switch reads as the
// editor's lamp does, "In" while the strip works, where a generic tick box would read
// backwards.
struct PortLabels
{
  int param;
  std::array<const char*, 2> labels; // of values 0 and 1
};
inline constexpr PortLabels kPortLabels[] = {{kBypass, {"Out", "In"}}};

inline constexpr const char* kBundleName = "corvalstrip.lv2";
inline constexpr const char* kDspBinary = "corvalstrip_dsp.so";
inline constexpr const char* kUIBinary = "corvalstrip_ui.so";

inline constexpr iplug::LV2Ports kPorts{kNumParams};
inline constexpr uint32_t kEnabledPort = kPorts.Enabled();
inline constexpr uint32_t kLatencyPort = kPorts.Latency();
inline constexpr uint32_t kFirstAudioPort = kPorts.FirstAudio();

constexpr uint32_t ControlPort(int nChans)
{
  return kPorts.Control(nChans);
}

constexpr uint32_t NotifyPort(int nChans)
{
  return kPorts.Notify(nChans);
}

constexpr uint32_t ParamPort(int paramIdx)
{
  return kPorts.Param(paramIdx);
}

constexpr uint32_t AudioInPort(int channel)
{
  return kPorts.AudioIn(channel);
}

constexpr uint32_t AudioOutPort(int channel, int nChans)
{
  return kPorts.AudioOut(channel, nChans);
}

constexpr uint32_t NumPorts(int nChans)
{
  return kPorts.Count(nChans);
}

// The largest latency the strip reports (oversampling on), the latency port's maximum.
inline constexpr int kMaxLatency = kOversampledLatency;

// A chunk of fewer bytes than the editor words and one value holds no parameter value, and
// none of ours comes near the upper bound.
inline constexpr int kMinStateBytes = 12;
inline constexpr int kMaxStateBytes = 1 << 20;

// The inline display: the response from 20 Hz to 20 kHz within +-18 dB (every section's full
// boost or cut fits), in the panel's colours, the curve in the name plate's gold, or in the
// knobs' grey shade while the host bypasses the strip.
inline constexpr double kCurveGridHz[] = {100.0, 1000.0, 10000.0};
inline constexpr double kCurveGridDb[] = {-12.0, -6.0, 6.0, 12.0};
inline constexpr iplug::LV2CurveLook kCurveLook{
  analysis::kLowestFrequency, analysis::kHighestFrequency, 18.0, kCurveGridHz, kCurveGridDb,
  kPanelPaintTop, kPanelPaintBottom, kPanelInk, kPanelGold, kPanelKnobShade,
};

using Variant = iplug::LV2Plugin;

inline constexpr iplug::LV2Description kDescription{
  {{kMonoURI, 1, "Corvalstrip Mono"}, {kStereoURI, 2, "Corvalstrip Stereo"}},
  kUIURI,
  kStateChunkURI,
  kEditorWordsURI,
  kNumParams,
  kMaxLatency,
  kMinStateBytes,
  kMaxStateBytes,
  &kCurveLook,
  // Beside the panel in a host's larger window, its paint goes on.
  kPanelPaintTop,
  kPanelPaintBottom,
};

// The two plug-ins of the bundle, by channel count.
inline constexpr const Variant (&kVariants)[2] = kDescription.plugins;

} // namespace corvalstrip::lv2
