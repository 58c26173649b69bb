#include "IPlugAAX.h"

#include "HostParamID.h"
#include "StateLayout.h"

#include <cmath>
#include <cstring>

namespace iplug {

namespace {

void Combine(AAX_Result& err, AAX_Result result)
{
  if (err == AAX_SUCCESS)
    err = result;
}

// The host's view of one of the plug-in's parameters. Doubles are shown with two decimals and
// their label, integers as whole numbers; both are continuous to the host with 128 steps.
std::unique_ptr<AAX_CParameter> HostParameter(const std::string& id, const IParam& p)
{
  AAX_CParameter::Definition d;
  d.id = id;
  d.name = p.GetName();
  d.kind = p.Type() == IParam::kTypeDouble ? AAX_eParameterValueKind_Double : AAX_eParameterValueKind_Integer;
  d.min = p.GetMin();
  d.max = p.GetMax();
  d.defaultNormalized = p.GetDefault(true);
  d.steps = 128;
  d.type = AAX_eParameterType_Continuous;
  d.automatable = p.GetCanAutomate();
  d.precision = 2;
  d.label = p.GetLabel();
  auto param = std::make_unique<AAX_CParameter>(std::move(d));
  param->SetNormalized(p.GetNormalized());
  return param;
}

// The host's master bypass: a boolean, off by default, shown as "bypass" when off.
std::unique_ptr<AAX_CParameter> MasterBypassParameter(const std::string& id)
{
  AAX_CParameter::Definition d;
  d.id = id;
  d.name = "Master Bypass";
  d.kind = AAX_eParameterValueKind_Boolean;
  d.min = 0.0;
  d.max = 1.0;
  d.defaultNormalized = 0.0;
  d.steps = 2;
  d.type = AAX_eParameterType_Discrete;
  d.automatable = true;
  d.offText = "bypass";
  d.onText = "on";
  return std::make_unique<AAX_CParameter>(std::move(d));
}

} // namespace

IPlugAAX::IPlugAAX(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config)
  , IPlugProcessor(config)
  , mHostView(config.plugWidth, config.plugHeight)
{
  (void)info;
}

IPlugAAX::~IPlugAAX() = default;

std::string IPlugAAX::HostParamID(int paramIdx)
{
  return iplug::HostParamID(paramIdx);
}

int IPlugAAX::ParamIndexFromHostID(const char* id) const
{
  return id ? iplug::ParamIndexFromHostID(id, NParams()) : -1;
}

// ---- Initialisation and host automation ------------------------------------------------------

AAX_Result IPlugAAX::EffectInit()
{
  if (mHostName.empty())
    mHostName = "ProTools";

  AAX_Result err = AAX_SUCCESS;
  // The master bypass takes whatever ID the query gives; the bypass path below knows it by the
  // parameter object, not by its ID.
  Combine(err, AddParameter(MasterBypassParameter(MasterBypassID())));
  mMasterBypass = FindParameter(MasterBypassID().c_str());
  for (int i = 0; i < NParams(); ++i)
    Combine(err, AddParameter(HostParameter(HostParamID(i), *GetParam(i))));

  AAX_IController* controller = Controller();
  float sampleRate = 0.0f;
  Combine(err, controller->GetSampleRate(&sampleRate));
  // A rate the filters cannot be designed for is refused rather than rendered as noise.
  if (err == AAX_SUCCESS && !SupportsSampleRate(sampleRate))
    err = AAX_ERROR_INVALID_ARGUMENT;
  uint32_t inputFormat = AAX_eStemFormat_Stereo;
  if (controller->GetInputStemFormat(&inputFormat) == AAX_SUCCESS)
    SetChannelCount(AAX_StemChannelCount(inputFormat));
  int32_t maxBlock = kDefaultMaxBlockSize;
  if (controller->GetMaxBlockSize(&maxBlock) != AAX_SUCCESS || maxBlock <= 0)
    maxBlock = kDefaultMaxBlockSize;
  if (err == AAX_SUCCESS)
    InitialiseProcessing(sampleRate, maxBlock);
  return err;
}

void IPlugAAX::UpdateParameterNormalizedValue(AAX_CParameter& param, double normalizedValue)
{
  if (&param == mMasterBypass)
  {
    SetBypassed(param.ValueFromNormalized(normalizedValue) != 0.0);
    return;
  }
  const int paramIdx = ParamIndexFromHostID(param.GetID().c_str());
  if (paramIdx >= 0)
    SetParameterValue(paramIdx, normalizedValue);
}

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  // The host applies a change the editor made as it applies its own automation.
  if (paramIdx >= 0 && paramIdx < NParams())
    SetParameterNormalizedValue(HostParamID(paramIdx).c_str(), normalizedValue);
}

void IPlugAAX::InformHostOfLatency(int samples)
{
  if (AAX_IController* controller = Controller())
    controller->SetSignalLatency(samples);
}

void IPlugAAX::RenderAudio(const AAX_SIPlugRenderInfo& info)
{
  if (!info.mAudioInputs || !info.mAudioOutputs || !info.mNumSamples)
    return;
  ProcessBuffers(info.mAudioInputs, info.mAudioOutputs, *info.mNumSamples);
}

// ---- State chunk -----------------------------------------------------------------------------

AAX_Result IPlugAAX::GetNumberOfChunks(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 1;
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  if (!chunkID)
    return AAX_ERROR_NULL_OBJECT;
  if (index != 0)
  {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = static_cast<AAX_CTypeID>(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const
{
  if (!size)
    return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  IByteChunk chunk;
  SerializeState(chunk);
  *size = static_cast<uint32_t>(chunk.Size());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* record) const
{
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!record)
    return AAX_ERROR_NULL_OBJECT;
  IByteChunk chunk;
  SerializeState(chunk);
  record->fSize = chunk.Size();
  if (chunk.Size() > 0)
    std::memcpy(AAX_ChunkData(record), chunk.GetData(), static_cast<size_t>(chunk.Size()));
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* record)
{
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!record)
    return AAX_ERROR_NULL_OBJECT;
  RestoreStateChunk(AAX_ChunkData(record), record->fSize);
  return AAX_SUCCESS;
}

int IPlugAAX::RestoreStateChunk(const uint8_t* data, int size)
{
  IByteChunk chunk;
  if (data && size > 0)
    chunk.PutBytes(data, size);
  return RestoreState(chunk);
}

int IPlugAAX::RestoreState(const IByteChunk& chunk)
{
  const int pos = UnserializeState(chunk, 0);
  for (int i = 0; i < NParams(); ++i)
    if (AAX_CParameter* hostParam = FindParameter(HostParamID(i).c_str()))
      hostParam->SetNormalized(GetParam(i)->GetNormalized());
  OnRestoreState();
  IncrementChangeCounter();
  return pos;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* record, AAX_CBoolean* isEqual) const
{
  if (!record || !isEqual)
    return AAX_ERROR_NULL_OBJECT;
  if (record->fChunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    *isEqual = 1;
    return AAX_SUCCESS;
  }
  // The values start after the three editor words, which take no part. A record too short
  // to hold every value cannot equal the current state; its data area is not read at all.
  const int needed = state::Bytes(NParams());
  if (record->fSize < needed)
  {
    *isEqual = 0;
    return AAX_SUCCESS;
  }
  IByteChunk chunk;
  chunk.PutBytes(AAX_ChunkData(record), needed);
  bool equal = true;
  for (int i = 0; i < NParams() && equal; ++i)
  {
    state::Value stored = 0.0;
    chunk.Get(&stored, state::ValueAt(i));
    const float difference = static_cast<float>(GetParam(i)->Value()) - static_cast<float>(stored);
    equal = static_cast<double>(std::fabs(difference)) < 1e-5;
  }
  *isEqual = equal ? 1 : 0;
  return AAX_SUCCESS;
}

} // namespace iplug
