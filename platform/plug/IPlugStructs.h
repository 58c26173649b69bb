#pragma once
// The configuration record a plug-in hands to its base, and the host's instance information.

#include <cstdint>

namespace iplug {

// Four-character code: the first character in the most significant byte.
constexpr int32_t FourCC(const char (&c)[5])
{
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(c[3])));
}

struct Config
{
  int nParams = 0;
  int nPresets = 1;
  const char* channelIOStr = "2-2";
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0;
  int uniqueID = 0;
  int mfrID = 0;
  int latency = 0;
  bool plugDoesChunks = false;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugHasUI = false;
  bool plugHostResize = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  const char* bundleID = "";
  // Host-description values (the effect as the AAX-style host lists it).
  const char* aaxPluginNameStr = "";
  const char* aaxMfrStr = "";
  int aaxCategory = 0;
  const char* aaxTypeIDs = "";
  const char* aaxTypeIDsAudioSuite = "";
};

// What the host tells an instance when it creates it. Our hosts need nothing here yet.
struct InstanceInfo
{
};

} // namespace iplug
