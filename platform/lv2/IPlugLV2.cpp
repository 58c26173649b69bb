#include "IPlugLV2.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace corvalstrip::lv2 {

namespace {

// Block lengths above this are not believed when a host announces them (it would only make
// the instance hold buffers it never fills); longer blocks still run, in pieces.
constexpr int kMaxAnnouncedBlock = 1 << 16;

bool SameBits(float a, float b)
{
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

IPlugLV2::IPlugLV2(int nChans, double sampleRate, int maxBlock, const LV2_URID_Map* map)
  : mPlug(MakePlug(iplug::InstanceInfo{}))
  , mNChans(nChans == 1 ? 1 : 2)
  , mSampleRate(static_cast<float>(sampleRate))
  , mMaxBlock(std::clamp(maxBlock, 0, kMaxAnnouncedBlock))
{
  if (map)
  {
    mAtomChunk = map->map(map->handle, LV2_ATOM__Chunk);
    mStateKey = map->map(map->handle, kStateChunkURI);
  }
  mPlug->SetChannelCount(mNChans);
  // The processor's buffers are made here, for the longest block announced; the reset at the
  // first run asks for the same length and so keeps them.
  mPlug->InitialiseProcessing(mSampleRate, mMaxBlock > 0 ? mMaxBlock : iplug::kDefaultMaxBlockSize);
}

IPlugLV2::~IPlugLV2() = default;

void IPlugLV2::ConnectPort(uint32_t port, void* data)
{
  if (port < static_cast<uint32_t>(kNumParams))
    mParamPorts[port] = static_cast<const float*>(data);
  else if (port == kEnabledPort)
    mEnabledPort = static_cast<const float*>(data);
  else if (port == kLatencyPort)
    mLatencyPort = static_cast<float*>(data);
  else if (port >= kFirstAudioPort && port < kFirstAudioPort + static_cast<uint32_t>(mNChans))
    mAudioIn[port - kFirstAudioPort] = static_cast<const float*>(data);
  else if (port >= AudioOutPort(0, mNChans) && port < NumPorts(mNChans))
    mAudioOut[port - AudioOutPort(0, mNChans)] = static_cast<float*>(data);
}

void IPlugLV2::Activate()
{
  mFirstRun = true;
}

void IPlugLV2::ApplyPortValues(bool all)
{
  for (int i = 0; i < kNumParams; ++i)
  {
    const float* port = mParamPorts[static_cast<size_t>(i)];
    if (!port)
      continue;
    const float v = *port;
    float& applied = mApplied[static_cast<size_t>(i)];
    // Compared bit for bit, so that a value that is not a number counts as changed once.
    if (!all && SameBits(v, applied))
      continue;
    applied = v;
    // A port holds a float, the parameter a double. A port value that is the parameter's own
    // value in single precision leaves that value as it is: so a restored state (which hosts
    // follow with the same preset's port values) keeps its values exactly.
    iplug::IParam* param = mPlug->GetParam(i);
    if (static_cast<float>(param->Value()) == v)
      continue;
    // Set rounds to the step and clamps; a value that is not a number becomes the default.
    param->Set(static_cast<double>(v));
    mPlug->OnParamChange(i);
  }
}

void IPlugLV2::Run(uint32_t nFrames)
{
  if (mFirstRun)
  {
    // What the host set before the first block takes effect at once: the values are stored,
    // then the reset puts the smoothers on them, so the first block plays without a glide.
    ApplyPortValues(true);
    mPlug->InitialiseProcessing(mSampleRate, mMaxBlock > 0 ? mMaxBlock : iplug::kDefaultMaxBlockSize);
    mFirstRun = false;
  }
  else
  {
    ApplyPortValues(false);
  }

  // Off (zero or below) bypasses; a value that is not a number leaves the strip processing.
  mPlug->SetBypassed(mEnabledPort && *mEnabledPort <= 0.0f);

  bool connected = true;
  for (int c = 0; c < mNChans; ++c)
    connected = connected && mAudioIn[static_cast<size_t>(c)] && mAudioOut[static_cast<size_t>(c)];
  if (connected)
  {
    // The processor entry takes an int; a block longer than that runs in pieces.
    uint32_t done = 0;
    do
    {
      const int n = static_cast<int>(std::min<uint32_t>(nFrames - done, INT_MAX));
      const float* in[2] = {mAudioIn[0] + done, mNChans == 2 ? mAudioIn[1] + done : nullptr};
      float* out[2] = {mAudioOut[0] + done, mNChans == 2 ? mAudioOut[1] + done : nullptr};
      mPlug->ProcessBuffers(in, out, n);
      done += static_cast<uint32_t>(n);
    } while (done < nFrames);
  }

  if (mLatencyPort)
    *mLatencyPort = static_cast<float>(mPlug->GetLatency());
}

LV2_State_Status IPlugLV2::Save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
  if (!mStateKey || !mAtomChunk)
    return LV2_STATE_ERR_NO_FEATURE;
  try
  {
    iplug::IByteChunk chunk;
    mPlug->SerializeState(chunk);
    return store(handle, mStateKey, chunk.GetData(), static_cast<size_t>(chunk.Size()), mAtomChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  }
  catch (const std::bad_alloc&)
  {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

LV2_State_Status IPlugLV2::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
  if (!mStateKey || !mAtomChunk)
    return LV2_STATE_ERR_NO_FEATURE;
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* data = retrieve(handle, mStateKey, &size, &type, &flags);
  if (!data)
    return LV2_STATE_ERR_NO_PROPERTY;
  // Only a chunk of bytes is a saved state, and only one that holds at least the editor words
  // and one value; anything else is refused and changes nothing. A chunk that ends within the
  // values, or runs on after them, is read as the host's chunk restore reads it.
  if (type != mAtomChunk || size < static_cast<size_t>(kMinStateBytes) || size > static_cast<size_t>(kMaxStateBytes))
    return LV2_STATE_ERR_BAD_TYPE;
  try
  {
    mPlug->RestoreStateChunk(static_cast<const uint8_t*>(data), static_cast<int>(size));
  }
  catch (const std::bad_alloc&)
  {
    return LV2_STATE_ERR_UNKNOWN;
  }
  return LV2_STATE_SUCCESS;
}

} // namespace corvalstrip::lv2
