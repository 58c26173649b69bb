#pragma once
// What the LV2 bundle says about itself and what its binaries rely on: the URIs of the two
// plug-ins (mono and stereo), of their editor and of the saved state, and the port layout.
// The Turtle generator, the plug-in wrapper, the editor wrapper and the tests all read it here,
// so the description and the binaries cannot disagree.
//
// Ports, the same in both plug-ins up to the audio ports:
//   0 .. kNumParams - 1   the parameters, in parameter-index order, as control inputs
//   kEnabledPort          the host's bypass switch (designation lv2:enabled), 1 = processing
//   kLatencyPort          control output: the latency the strip reports, in frames
//   kFirstAudioPort ...   audio in (1 or 2), then audio out (1 or 2)

#include "ParamTable.h"

#include <cstdint>

namespace corvalstrip::lv2 {

inline constexpr const char* kMonoURI = "urn:com.hollowmerecraft:corvalstrip:mono";
inline constexpr const char* kStereoURI = "urn:com.hollowmerecraft:corvalstrip:stereo";
inline constexpr const char* kUIURI = "urn:com.hollowmerecraft:corvalstrip:ui";
inline constexpr const char* kProjectURI = "urn:com.hollowmerecraft:corvalstrip";
// The one state property: the 100-byte state chunk, as an atom:Chunk.
inline constexpr const char* kStateChunkURI = "urn:com.hollowmerecraft:corvalstrip:chunk";

inline constexpr const char* kBundleName = "corvalstrip.lv2";
inline constexpr const char* kDspBinary = "corvalstrip_dsp.so";
inline constexpr const char* kUIBinary = "corvalstrip_ui.so";

inline constexpr uint32_t kEnabledPort = kNumParams;
inline constexpr uint32_t kLatencyPort = kNumParams + 1;
inline constexpr uint32_t kFirstAudioPort = kNumParams + 2;

// The port of a parameter is its index.
constexpr uint32_t ParamPort(int paramIdx)
{
  return static_cast<uint32_t>(paramIdx);
}

constexpr uint32_t AudioInPort(int channel)
{
  return kFirstAudioPort + static_cast<uint32_t>(channel);
}

constexpr uint32_t AudioOutPort(int channel, int nChans)
{
  return kFirstAudioPort + static_cast<uint32_t>(nChans + channel);
}

constexpr uint32_t NumPorts(int nChans)
{
  return kFirstAudioPort + static_cast<uint32_t>(2 * nChans);
}

// The largest latency the strip reports (oversampling on), the latency port's maximum.
inline constexpr int kMaxLatency = 80;

// Saved state chunks outside this size range are refused on restore: a chunk of fewer bytes
// holds no parameter value, and none of ours comes near the upper bound.
inline constexpr int kMinStateBytes = 12;
inline constexpr int kMaxStateBytes = 1 << 20;

// The two plug-ins of the bundle, by channel count.
struct Variant
{
  const char* uri;
  int nChans;
  const char* name;
};

inline constexpr Variant kVariants[2] = {
  {kMonoURI, 1, "Corvalstrip Mono"},
  {kStereoURI, 2, "Corvalstrip Stereo"},
};

} // namespace corvalstrip::lv2
