#pragma once
// What the in-process wrapper tests play the host with: the test controller, a text, a chunk
// record of exactly the size the host would allocate, and a plug-in instance initialised by it.

#include "AAXInterface.h"
#include "Corvalstrip.h"
#include "TestController.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace aaxtest {

class TestString final : public AAX_IString
{
public:
  void Set(const char* text) override { value = text ? text : ""; }
  const char* Get() const override { return value.c_str(); }
  std::string value;
};

// A chunk record of the header and exactly size data bytes; the host's header fields are
// filled with a pattern so that writes to them show.
inline std::vector<uint8_t> Record(AAX_CTypeID chunkID, const std::vector<uint8_t>& data)
{
  std::vector<uint8_t> record(AAX_kChunkHeaderSize + data.size(), 0xCD);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  chunk->fSize = static_cast<int32_t>(data.size());
  chunk->fChunkID = chunkID;
  if (!data.empty())
    std::memcpy(AAX_ChunkData(chunk), data.data(), data.size());
  return record;
}

inline AAX_SPlugInChunk* AsChunk(std::vector<uint8_t>& record)
{
  return reinterpret_cast<AAX_SPlugInChunk*>(record.data());
}

inline const AAX_SPlugInChunk* AsChunk(const std::vector<uint8_t>& record)
{
  return reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
}

inline constexpr AAX_CTypeID kChunkID = AAX_FourCC("Cvs1");

// The plug-in, with a record of the calls a restore makes.
class SpyPlug : public corvalstrip::Corvalstrip
{
public:
  SpyPlug()
    : Corvalstrip(iplug::InstanceInfo{})
  {
  }
  void OnParamChange(int paramIdx) override
  {
    calls.push_back("change " + std::to_string(paramIdx));
    Corvalstrip::OnParamChange(paramIdx);
  }
  void OnParamChangeUI(int paramIdx, iplug::EParamSource source) override
  {
    calls.push_back("ui " + std::to_string(paramIdx) + (source == iplug::kPresetRecall ? " recall" : " other"));
  }
  void OnRestoreState() override
  {
    // The editor refresh comes after the host has been handed every value.
    double n = -1.0;
    GetParameterNormalizedValue("1", &n);
    calls.push_back("refresh, host has " + std::to_string(n));
  }

  std::vector<std::string> calls;
};

// A plug-in initialised by the test controller, as a host initialises a new instance.
struct Initialised
{
  TestController controller;
  std::unique_ptr<SpyPlug> plug = std::make_unique<SpyPlug>();

  explicit Initialised(uint32_t inputFormat = AAX_eStemFormat_Stereo)
  {
    controller.inputFormat = inputFormat;
    result = plug->Initialize(&controller);
    plug->calls.clear();
  }
  AAX_Result result;
};

} // namespace aaxtest
