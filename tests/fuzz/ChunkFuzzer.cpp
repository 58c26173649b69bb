// The state restore on arbitrary bytes: the wrapper's SetChunk with a record of any size and
// content, and the state callback UnserializeState from any start position. Whatever the bytes,
// every parameter ends up inside its range, a save afterwards gives the 100 bytes of the state,
// and comparing against the bytes (or the save) answers without reading past either.

#include "AAXInterface.h"
#include "Corvalstrip.h"
#include "TestController.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr AAX_CTypeID kChunkID = AAX_FourCC("Cvs1");

[[noreturn]] void Fail(const char* what, int detail)
{
  std::fprintf(stderr, "chunk fuzzer: %s (%d)\n", what, detail);
  std::abort();
}

void CheckRanges(const corvalstrip::Corvalstrip& plug, const char* after)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const iplug::IParam& p = *plug.GetParam(i);
    const double v = p.Value();
    if (!(v >= p.GetMin() && v <= p.GetMax()) || (p.GetStepped() && v != std::round(v)))
      Fail(after, i);
  }
}

// A record as a host allocates one: the header, then exactly the data.
std::vector<uint8_t> Record(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> record(AAX_kChunkHeaderSize + size, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  chunk->fSize = static_cast<int32_t>(size);
  chunk->fChunkID = kChunkID;
  if (size > 0)
    std::memcpy(AAX_ChunkData(chunk), data, size);
  return record;
}

void CheckSave(const corvalstrip::Corvalstrip& plug)
{
  uint32_t size = 0;
  if (plug.GetChunkSize(kChunkID, &size) != AAX_SUCCESS || size != 100)
    Fail("a save after the restore is not 100 bytes", static_cast<int>(size));
  std::vector<uint8_t> saved(AAX_kChunkHeaderSize + size, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(saved.data());
  if (plug.GetChunk(kChunkID, chunk) != AAX_SUCCESS || chunk->fSize != 100)
    Fail("a save after the restore wrote other than 100 bytes", chunk->fSize);
  AAX_CBoolean equal = 0;
  if (plug.CompareActiveChunk(chunk, &equal) != AAX_SUCCESS || equal != 1)
    Fail("the save does not compare equal to the state it came from", equal);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20))
    return 0;

  // Through the wrapper, as a host restores a session.
  {
    aaxtest::TestController controller;
    std::unique_ptr<corvalstrip::Corvalstrip> plug(corvalstrip::MakePlug(iplug::InstanceInfo{}));
    if (plug->Initialize(&controller) != AAX_SUCCESS)
      Fail("initialisation failed", 0);
    const std::vector<uint8_t> record = Record(data, size);
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
    AAX_CBoolean equal = 7;
    if (plug->CompareActiveChunk(chunk, &equal) != AAX_SUCCESS || (equal != 0 && equal != 1))
      Fail("a compare before the restore failed", equal);
    if (plug->SetChunk(kChunkID, chunk) != AAX_SUCCESS)
      Fail("the restore was refused", 0);
    CheckRanges(*plug, "a parameter is outside its range after SetChunk");
    if (plug->CompareActiveChunk(chunk, &equal) != AAX_SUCCESS || (equal != 0 && equal != 1))
      Fail("a compare after the restore failed", equal);
    CheckSave(*plug);
  }

  // The state callback directly, from the start and from a position the bytes choose.
  {
    std::unique_ptr<corvalstrip::Corvalstrip> plug(corvalstrip::MakePlug(iplug::InstanceInfo{}));
    iplug::IByteChunk chunk;
    chunk.PutBytes(data, static_cast<int>(size));
    int32_t start = 0;
    if (size >= 4)
      std::memcpy(&start, data, 4);
    for (int from : {0, start, static_cast<int>(size % 16), -1})
    {
      const int pos = plug->UnserializeState(chunk, from);
      if (pos != -1 && (pos < 0 || pos > chunk.Size()))
        Fail("UnserializeState returned a position outside the chunk", pos);
      CheckRanges(*plug, "a parameter is outside its range after UnserializeState");
      iplug::IByteChunk saved;
      plug->SerializeState(saved);
      if (saved.Size() != 100)
        Fail("SerializeState after the restore gave other than 100 bytes", saved.Size());
    }
  }
  return 0;
}
