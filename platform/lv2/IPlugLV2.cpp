#include "IPlugLV2.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>

namespace iplug {

namespace {

bool SameBits(float a, float b)
{
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

IPlugLV2::IPlugLV2(int nChans, double sampleRate, int maxBlock, const LV2_URID_Map* map,
                   const LV2InlineDisplayQueue* queue)
  : mDescription(BundleLV2Description())
  , mPorts{mDescription.nParams}
  , mPlug(BundleMakePlug(InstanceInfo{}))
  , mNChans(nChans == 1 ? 1 : 2)
  , mSampleRate(static_cast<float>(sampleRate))
  , mMaxBlock(maxBlock > 0 ? std::min(maxBlock, kMaxAnnouncedBlock) : kDefaultMaxBlockSize)
  , mParamPorts(static_cast<size_t>(mDescription.nParams), nullptr)
  , mApplied(static_cast<size_t>(mDescription.nParams), 0.0f)
  , mHostBypass(mNChans, mMaxBlock, mDescription.maxLatency, static_cast<double>(mSampleRate))
{
  if (!mPlug)
    throw std::runtime_error("the plug-in could not be made");
  // A rate the plug-in's filters cannot be designed for gives no instance.
  if (!mPlug->SupportsSampleRate(sampleRate))
    throw std::invalid_argument("the plug-in does not run at this sample rate");
  if (map)
  {
    mAtomChunk = map->map(map->handle, LV2_ATOM__Chunk);
    mStateKey = map->map(map->handle, mDescription.stateChunkURI);
    mMessages = std::make_unique<LV2EditorMessages>(*const_cast<LV2_URID_Map*>(map), mDescription.editorWordsURI);
  }
  if (mDescription.curve)
    mDisplay = std::make_unique<LV2InlineDisplay>(*mDescription.curve, *mPlug, queue);
  mPlug->SetChannelCount(mNChans);
  // The processor's buffers are made here, for the longest block; the reset at the first run
  // asks for the same length and so keeps them.
  mPlug->InitialiseProcessingUpTo(mSampleRate, mMaxBlock);
}

IPlugLV2::~IPlugLV2() = default;

void IPlugLV2::ConnectPort(uint32_t port, void* data)
{
  if (port < mPorts.Enabled())
    mParamPorts[port] = static_cast<const float*>(data);
  else if (port == mPorts.Enabled())
    mEnabledPort = static_cast<const float*>(data);
  else if (port == mPorts.Latency())
    mLatencyPort = static_cast<float*>(data);
  else if (port >= mPorts.AudioIn(0) && port < mPorts.AudioOut(0, mNChans))
    mAudioIn[port - mPorts.AudioIn(0)] = static_cast<const float*>(data);
  else if (port >= mPorts.AudioOut(0, mNChans) && port < mPorts.Control(mNChans))
    mAudioOut[port - mPorts.AudioOut(0, mNChans)] = static_cast<float*>(data);
  else if (port == mPorts.Control(mNChans))
    mControlPort = static_cast<const LV2_Atom_Sequence*>(data);
  else if (port == mPorts.Notify(mNChans))
    mNotifyPort = static_cast<LV2_Atom_Sequence*>(data);
}

void IPlugLV2::Activate()
{
  mFirstRun = true;
  // The latency the first block will report, for a host that reads it before audio runs. The
  // first run applies the ports again (the values it finds unchanged stay as they are).
  ApplyPortValues(true);
  if (mLatencyPort)
    *mLatencyPort = static_cast<float>(mPlug->LatencyOfSettings());
}

bool IPlugLV2::ApplyPortValues(bool all)
{
  bool moved = all;
  for (int i = 0; i < mDescription.nParams; ++i)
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
    moved = true;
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
  return moved;
}

bool IPlugLV2::HostEnabled() const
{
  return !(mEnabledPort && *mEnabledPort <= 0.0f);
}

void IPlugLV2::Run(uint32_t nFrames)
{
  bool portsMoved = false;
  if (mFirstRun)
  {
    // What the host set before the first block takes effect at once: the values are stored,
    // then the reset puts the smoothers on them, so the first block plays without a glide,
    // and the host's switch is where it stands, without a fade.
    portsMoved = ApplyPortValues(true);
    mPlug->InitialiseProcessingUpTo(mSampleRate, mMaxBlock);
    mHostBypass.Reset(HostEnabled());
    mFirstRun = false;
  }
  else
  {
    portsMoved = ApplyPortValues(false);
  }
  const uint32_t restores = mRestores.load(std::memory_order_acquire);
  const bool restored = restores != mRestoresNoticed;
  mRestoresNoticed = restores;
  ExchangeEditorWords(restored);
  // The host's switch fades between the plug-in and its input delayed alike; the plug-in
  // runs either way.
  const bool enabled = HostEnabled();
  // A value moved by the ports or by a restore since the last run, or the host's switch
  // moved: the host draws it anew. With none of these, the values are those the display last
  // noticed, and are not read again.
  if (mDisplay)
    mDisplay->Notice(*mPlug, portsMoved || restored, enabled);

  bool connected = true;
  for (int c = 0; c < mNChans; ++c)
    connected = connected && mAudioIn[static_cast<size_t>(c)] && mAudioOut[static_cast<size_t>(c)];
  if (connected)
  {
    // The processor was reset for blocks up to mMaxBlock; a longer block runs in pieces of
    // that length rather than resetting it in the middle of the audio.
    uint32_t done = 0;
    do
    {
      const int n = static_cast<int>(std::min<uint32_t>(nFrames - done, static_cast<uint32_t>(mMaxBlock)));
      const float* in[2] = {mAudioIn[0] + done, mNChans == 2 ? mAudioIn[1] + done : nullptr};
      float* out[2] = {mAudioOut[0] + done, mNChans == 2 ? mAudioOut[1] + done : nullptr};
      mHostBypass.Capture(in, n);
      mPlug->ProcessBuffers(in, out, n);
      mHostBypass.Mix(out, n, enabled, mPlug->GetLatency());
      done += static_cast<uint32_t>(n);
    } while (done < nFrames);
  }

  if (mLatencyPort)
    *mLatencyPort = static_cast<float>(mPlug->GetLatency());
}

void IPlugLV2::ExchangeEditorWords(bool restored)
{
  if (!mMessages)
    return;
  bool asked = false;
  if (mControlPort && mControlPort->atom.type == mMessages->Sequence())
  {
    LV2_ATOM_SEQUENCE_FOREACH (mControlPort, event)
    {
      LV2EditorWords words;
      switch (mMessages->Read(event->body, words))
      {
        case LV2EditorMessages::Kind::Words:
          // Only words of a real size are an editor's; the words of a state that has never
          // seen an editor are zero, and a damaged message holds anything.
          if (IGEditorDelegate::EditorWordsUsable(words.width, words.height, words.scale))
            mPlug->RecordEditorSize(words.width, words.height, words.scale);
          break;
        case LV2EditorMessages::Kind::Request: asked = true; break;
        case LV2EditorMessages::Kind::None: break;
      }
    }
  }
  if (!mNotifyPort)
    return;
  // The host gives the port's capacity as its size (taken here as the whole buffer, which
  // every host's reading of it allows); what run leaves there is a sequence, empty unless the
  // editor is to hear the words, and never with a message that did not fit in whole.
  LV2_Atom_Forge forge = mMessages->Forge();
  lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(mNotifyPort), mNotifyPort->atom.size);
  LV2_Atom_Forge_Frame sequence;
  if (!lv2_atom_forge_sequence_head(&forge, &sequence, 0))
    return;
  if (asked || restored)
  {
    alignas(LV2_Atom) uint8_t message[LV2EditorMessages::kMaxMessageBytes];
    LV2_Atom_Forge scratch = mMessages->Forge();
    lv2_atom_forge_set_buffer(&scratch, message, sizeof message);
    const LV2EditorWords words{mPlug->GetEditorWidth(), mPlug->GetEditorHeight(), mPlug->GetEditorScale()};
    if (mMessages->WriteWords(scratch, words))
    {
      const uint32_t bytes = static_cast<uint32_t>(sizeof(LV2_Atom)) + reinterpret_cast<const LV2_Atom*>(message)->size;
      if (forge.size - forge.offset >= sizeof(LV2_Atom_Event) + lv2_atom_pad_size(bytes))
      {
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_write(&forge, message, bytes);
      }
    }
  }
  lv2_atom_forge_pop(&forge, &sequence);
}

LV2_State_Status IPlugLV2::Save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
  if (!mStateKey || !mAtomChunk)
    return LV2_STATE_ERR_NO_FEATURE;
  try
  {
    IByteChunk chunk;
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
  // Only a chunk of bytes is a saved state, and only one of a size a state can have; anything
  // else is refused and changes nothing. A chunk that ends within the values, or runs on after
  // them, is read as far as the state goes.
  if (type != mAtomChunk || size < static_cast<size_t>(mDescription.minStateBytes) ||
      size > static_cast<size_t>(mDescription.maxStateBytes))
    return LV2_STATE_ERR_BAD_TYPE;
  try
  {
    IByteChunk chunk;
    chunk.PutBytes(static_cast<const uint8_t*>(data), static_cast<int>(size));
    mPlug->UnserializeState(chunk, 0);
  }
  catch (const std::bad_alloc&)
  {
    // Some values may have been stored before the failure.
    mRestores.fetch_add(1, std::memory_order_release);
    return LV2_STATE_ERR_UNKNOWN;
  }
  // The values are stored: the next run that sees this count sees them.
  mRestores.fetch_add(1, std::memory_order_release);
  return LV2_STATE_SUCCESS;
}

const LV2InlineDisplayImage* IPlugLV2::RenderInlineDisplay(uint32_t maxWidth, uint32_t maxHeight)
{
  return mDisplay ? mDisplay->Render(*mPlug, static_cast<double>(mSampleRate), maxWidth, maxHeight) : nullptr;
}

} // namespace iplug
