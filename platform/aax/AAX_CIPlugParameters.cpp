/*
 * Describes the plug-in's render component to the host and implements the host-facing side of an
 * instance. StaticDescribe gives each render-record field its index and registers
 * StaticRenderAudio. ResetFieldData writes the instance's address into the private-data block, and
 * StaticRenderAudio reads it back from there to reach the right RenderAudio. Parameter calls look
 * up the host's text ID in mParameters, which AddParameter fills, so parameters must be added
 * before the host can ask for them.
 */
#include "AAX_CIPlugParameters.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace iplug {

// The host fills the render record as an array of pointers by field index, while the render code
// reads it as a struct. The two agree only if each member lies at its index times 8 bytes, so a
// field with index 3 must start at byte 24. Moving a member or an index without the other stops
// the build here instead of giving the renderer a wrong pointer.
static_assert(sizeof(void*) == 8, "the render record's layout assumes 8-byte pointers");
static_assert(offsetof(AAX_SIPlugRenderInfo, mAudioInputs) == kAAXFieldAudioInputs * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mAudioOutputs) == kAAXFieldAudioOutputs * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mNumSamples) == kAAXFieldNumSamples * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mClock) == kAAXFieldClock * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mInputNode) == kAAXFieldInputNode * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mOutputNode) == kAAXFieldOutputNode * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mGlobalNode) == kAAXFieldGlobalNode * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mTransportNode) == kAAXFieldTransportNode * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mAdditionalInputMIDINodes) ==
              kAAXFieldAdditionalInputMIDINodes * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mPrivateData) == kAAXFieldPrivateData * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mMeters) == kAAXFieldMeters * sizeof(void*));
static_assert(offsetof(AAX_SIPlugRenderInfo, mDataInPort) == kAAXFieldDataInPort * sizeof(void*));
// Catches a member added at the end of the struct without a matching field index, which the offset
// checks above would not notice.
static_assert(sizeof(AAX_SIPlugRenderInfo) == kAAXNumFields * sizeof(void*));
// With 8-byte pointers this leaves room for mInstance and nothing else.
static_assert(sizeof(AAX_SIPlugPrivateData) == 8);

namespace {

// The first failure is the one reported.
void Combine(AAX_Result& err, AAX_Result result)
{
  // Later steps still run after a failure, but their results no longer count: 0, then -20052, then
  // -20050 leaves -20052.
  if (err == AAX_SUCCESS)
    err = result;
}

// A placeholder keeps a field's place in the render record when its node is not requested.
constexpr uint32_t kPlaceholderSize = 4;

AAX_Result AddNodeOrPlaceholder(AAX_IComponentDescriptor& comp, AAX_CFieldIndex field, bool needed,
                                AAX_EMIDINodeType type, const std::string& name, uint32_t mask)
{
  return needed ? comp.AddMIDINode(field, type, name.c_str(), mask) : comp.AddPlaceholder(field, kPlaceholderSize);
}

} // namespace

AAX_CIPlugParameters::AAX_CIPlugParameters() = default;
AAX_CIPlugParameters::~AAX_CIPlugParameters() = default;

uint32_t AAX_CIPlugParameters::StemFormatForChannels(int nChannels)
{
  // The channel count is the table index: 1 gives mono and 2 gives stereo. Zero, negative counts
  // and counts of 3 or more give AAX_eStemFormat_None.
  static constexpr uint32_t kByChannelCount[] = {AAX_eStemFormat_None, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo};
  if (nChannels < 0 || nChannels >= static_cast<int>(std::size(kByChannelCount)))
    return AAX_eStemFormat_None;
  return kByChannelCount[nChannels];
}

AAX_Result AAX_CIPlugParameters::StaticDescribe(AAX_IEffectDescriptor* effect, const AAX_SIPlugSetupInfo& setup)
{
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;
  AAX_IComponentDescriptor* comp = effect->NewComponentDescriptor();
  if (!comp)
    return AAX_ERROR_NULL_OBJECT;

  // Each call names its field index, so the order of these calls need not follow the record's
  // layout. An error does not stop the description; the first one is kept in err and returned at
  // the end.
  AAX_Result err = AAX_SUCCESS;
  Combine(err, AddNodeOrPlaceholder(*comp, kAAXFieldGlobalNode, setup.mNeedsGlobalMIDI, AAX_eMIDINodeType_Global,
                                    setup.mGlobalMIDINodeName, setup.mGlobalMIDIEventMask));
  Combine(err, AddNodeOrPlaceholder(*comp, kAAXFieldInputNode, setup.mNeedsInputMIDI, AAX_eMIDINodeType_LocalInput,
                                    setup.mInputMIDINodeName, setup.mInputMIDIChannelMask));
  Combine(err, AddNodeOrPlaceholder(*comp, kAAXFieldOutputNode, setup.mNeedsOutputMIDI,
                                    AAX_eMIDINodeType_LocalOutput, setup.mOutputMIDINodeName,
                                    setup.mOutputMIDIChannelMask));
  Combine(err, AddNodeOrPlaceholder(*comp, kAAXFieldTransportNode, setup.mNeedsTransport, AAX_eMIDINodeType_Transport,
                                    setup.mTransportNodeName, setup.mTransportMask));
  // These nodes take consecutive indices after the first, so the record keeps its size however
  // many are requested. With one requested, i = 0 becomes a MIDI node and the remaining indices
  // become placeholders. They share the name and channel mask of the main input node.
  for (int i = 0; i < kAAXNumAdditionalInputMIDINodes; ++i)
    Combine(err, AddNodeOrPlaceholder(*comp, kAAXFieldAdditionalInputMIDINodes + i,
                                      i < setup.mNumAdditionalInputMIDINodes, AAX_eMIDINodeType_LocalInput,
                                      setup.mInputMIDINodeName, setup.mInputMIDIChannelMask));
  Combine(err, comp->AddAudioIn(kAAXFieldAudioInputs));
  Combine(err, comp->AddAudioOut(kAAXFieldAudioOutputs));
  Combine(err, comp->AddAudioBufferLength(kAAXFieldNumSamples));
  Combine(err, comp->AddClock(kAAXFieldClock));
  // This layer renders no meters; the field keeps its place.
  Combine(err, comp->AddPlaceholder(kAAXFieldMeters, kPlaceholderSize));
  // The size asked for here is the least that ResetFieldData accepts when the host later passes it
  // the block.
  Combine(err, comp->AddPrivateData(kAAXFieldPrivateData, sizeof(AAX_SIPlugPrivateData)));
  Combine(err, comp->AddDataInPort(kAAXFieldDataInPort, sizeof(uint64_t), kAAXDataInPortType));

  AAX_IPropertyMap* props = comp->NewPropertyMap();
  if (!props)
    return AAX_ERROR_NULL_OBJECT;
  // Property values are signed while the IDs and stem formats are unsigned 32-bit codes. The cast
  // keeps the bits: 0xFFFF0000 is stored as -65536 and converts back to the same code.
  auto set = [&](int32_t id, uint32_t value) { Combine(err, props->AddProperty(id, static_cast<AAX_CPropertyValue>(value))); };
  set(AAX_eProperty_ManufacturerID, setup.mManufacturerID);
  set(AAX_eProperty_ProductID, setup.mProductID);
  set(AAX_eProperty_PlugInID_Native, setup.mPluginID);
  // Without an AudioSuite ID the property is left out altogether, so the host does not see "none"
  // as if it were a real ID.
  if (setup.mAudioSuiteID != AAX_kTypeIDNone)
    set(AAX_eProperty_PlugInID_AudioSuite, setup.mAudioSuiteID);
  set(AAX_eProperty_InputStemFormat, setup.mInputStemFormat);
  set(AAX_eProperty_OutputStemFormat, setup.mOutputStemFormat);
  set(AAX_eProperty_56, 0);
  set(AAX_eProperty_60, 1);
  set(AAX_eProperty_300, 1);
  // The hybrid and side-chain formats are optional and are left out when they are None, unlike the
  // main input and output formats above, which are set in any case.
  if (setup.mHybridInputStemFormat != AAX_eStemFormat_None)
    set(AAX_eProperty_HybridInputStemFormat, setup.mHybridInputStemFormat);
  if (setup.mHybridOutputStemFormat != AAX_eStemFormat_None)
    set(AAX_eProperty_HybridOutputStemFormat, setup.mHybridOutputStemFormat);
  if (setup.mSideChainStemFormat != AAX_eStemFormat_None)
    set(AAX_eProperty_SideChainStemFormat, setup.mSideChainStemFormat);
  if (setup.mNeedsTransport)
    set(AAX_eProperty_UsesTransport, 1);

  Combine(err, comp->AddProcessProc_Native(&AAX_CIPlugParameters::StaticRenderAudio, props));
  Combine(err, effect->AddComponent(comp));
  return err;
}

void AAX_CIPlugParameters::StaticRenderAudio(void* const instancesBegin[], const void* instancesEnd)
{
  // One call can cover several instances. Each entry points to one instance's record, and
  // instancesEnd is the address just past the last entry, so an empty list renders nothing.
  for (void* const* it = instancesBegin; it != instancesEnd; ++it)
  {
    const auto* info = static_cast<const AAX_SIPlugRenderInfo*>(*it);
    // ResetFieldData zeroes the block before it writes the pointer, so a null mInstance means the
    // block has not been given an instance. Such a record is skipped, its output buffers stay as
    // they were, and the remaining records are still rendered.
    if (!info || !info->mPrivateData || !info->mPrivateData->mInstance)
      continue;
    info->mPrivateData->mInstance->RenderAudio(*info);
  }
}

AAX_Result AAX_CIPlugParameters::Initialize(AAX_IController* controller)
{
  if (!controller)
    return AAX_ERROR_NULL_OBJECT;
  // Uninitialize does not clear mInitialized, so an instance can be initialised only once, even
  // after it was uninitialised.
  if (mInitialized)
    return AAX_ERROR_WRONG_STATE;
  // Set before EffectInit runs, so that the controller is already available to it.
  mController.store(controller, std::memory_order_release);
  mInitialized = true;
  return EffectInit();
}

AAX_Result AAX_CIPlugParameters::Uninitialize()
{
  // From here on mController is null, so code that loads it must be ready for that.
  mController.store(nullptr, std::memory_order_release);
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size)
{
  if (!data)
    return AAX_ERROR_NULL_OBJECT;
  // Clears the block whichever field it belongs to, so a field without special handling below
  // starts as zeroes.
  std::memset(data, 0, size);
  if (field == kAAXFieldPrivateData)
  {
    // Tested before the pointer is written, since storing 8 bytes in a block of 4, say, would
    // overrun it.
    if (size < sizeof(AAX_SIPlugPrivateData))
      return AAX_ERROR_INVALID_ARGUMENT;
    // The block holds a plain pointer and does not keep the instance alive, so the instance must
    // outlive any rendering that uses this block.
    static_cast<AAX_SIPlugPrivateData*>(data)->mInstance = this;
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::AddParameter(std::unique_ptr<AAX_CParameter> param)
{
  if (!param)
    return AAX_ERROR_NULL_OBJECT;
  // FindParameter returns the first match, so a second parameter with the same ID could never be
  // reached by it. A refused parameter is destroyed with the unique_ptr on return.
  if (FindParameter(param->GetID().c_str()))
    return AAX_ERROR_DUPLICATE_ID;
  // The order of adding sets the index by which GetParameterIDFromIndex lists the parameters.
  mParameters.push_back(std::move(param));
  return AAX_SUCCESS;
}

AAX_CParameter* AAX_CIPlugParameters::FindParameter(const char* id) const
{
  if (!id)
    return nullptr;
  // Compares the text of the ID, not its address. The returned pointer remains owned by
  // mParameters; it stays valid when more parameters are added, because growth moves the
  // unique_ptrs and not the objects they own.
  for (const auto& param : mParameters)
    if (param->GetID() == id)
      return param.get();
  return nullptr;
}

std::string AAX_CIPlugParameters::MasterBypassID() const
{
  static constexpr const char* kMasterBypassID = "MasterBypassID";
  return FindParameter(kMasterBypassID) ? kMasterBypassID : "";
}

AAX_Result AAX_CIPlugParameters::GetNumberOfParameters(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = static_cast<int32_t>(mParameters.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetParameterIDFromIndex(int32_t index, AAX_IString* id) const
{
  if (!id)
    return AAX_ERROR_NULL_OBJECT;
  if (index < 0 || index >= static_cast<int32_t>(mParameters.size()))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  id->Set(mParameters[static_cast<size_t>(index)]->GetID().c_str());
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetMasterBypassParameter(AAX_IString* id) const
{
  if (!id)
    return AAX_ERROR_NULL_OBJECT;
  // If no master bypass parameter was added, the host gets an empty ID together with AAX_SUCCESS.
  id->Set(MasterBypassID().c_str());
  return AAX_SUCCESS;
}

namespace {

// A parameter query: the answer from the host's parameter object of that ID.
template <class Out, class Answer>
AAX_Result Query(const AAX_CParameter* param, Out* out, Answer answer)
{
  // The output pointer is tested first, so a call with both a null output and an unknown ID
  // reports the null object. On either error nothing is written to the output.
  if (!out)
    return AAX_ERROR_NULL_OBJECT;
  if (!param)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  answer(*param, *out);
  return AAX_SUCCESS;
}

} // namespace

AAX_Result AAX_CIPlugParameters::GetParameterName(const char* id, AAX_IString* name) const
{
  return Query(FindParameter(id), name, [](const AAX_CParameter& p, AAX_IString& s) { s.Set(p.GetName().c_str()); });
}

AAX_Result AAX_CIPlugParameters::GetParameterValueKind(const char* id, int32_t* kind) const
{
  return Query(FindParameter(id), kind, [](const AAX_CParameter& p, int32_t& k) { k = p.GetKind(); });
}

AAX_Result AAX_CIPlugParameters::GetParameterNumberOfSteps(const char* id, int32_t* steps) const
{
  return Query(FindParameter(id), steps, [](const AAX_CParameter& p, int32_t& n) { n = p.GetNumberOfSteps(); });
}

AAX_Result AAX_CIPlugParameters::GetParameterType(const char* id, int32_t* type) const
{
  return Query(FindParameter(id), type, [](const AAX_CParameter& p, int32_t& t) { t = p.GetType(); });
}

AAX_Result AAX_CIPlugParameters::GetParameterIsAutomatable(const char* id, AAX_CBoolean* automatable) const
{
  return Query(FindParameter(id), automatable,
               [](const AAX_CParameter& p, AAX_CBoolean& a) { a = p.Automatable() ? 1 : 0; });
}

AAX_Result AAX_CIPlugParameters::GetParameterDefaultNormalizedValue(const char* id, double* value) const
{
  return Query(FindParameter(id), value, [](const AAX_CParameter& p, double& v) { v = p.GetDefaultNormalized(); });
}

AAX_Result AAX_CIPlugParameters::GetParameterNormalizedValue(const char* id, double* value) const
{
  return Query(FindParameter(id), value, [](const AAX_CParameter& p, double& v) { v = p.GetNormalized(); });
}

AAX_Result AAX_CIPlugParameters::GetParameterValueString(const char* id, double normalizedValue,
                                                         AAX_IString* text) const
{
  // Formats the value the caller passes in, not the parameter's current one, so the host can ask
  // for the text of a value without setting it.
  return Query(FindParameter(id), text, [normalizedValue](const AAX_CParameter& p, AAX_IString& s) {
    s.Set(p.ValueString(normalizedValue).c_str());
  });
}

AAX_Result AAX_CIPlugParameters::SetParameterNormalizedValue(const char* id, double value)
{
  AAX_CParameter* param = FindParameter(id);
  if (!param)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // NaN and infinities are refused before the parameter is touched, so it keeps its previous
  // value.
  if (!std::isfinite(value))
    return AAX_ERROR_INVALID_ARGUMENT;
  param->SetNormalized(value);
  // Passes on the value read back from the parameter instead of the host's raw number, so the
  // update sees what the parameter object now holds.
  UpdateParameterNormalizedValue(*param, param->GetNormalized());
  // Runs for every accepted call, even if the new value equals the old one.
  IncrementChangeCounter();
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetNumberOfChunks(int32_t* count) const
{
  if (!count)
    return AAX_ERROR_NULL_OBJECT;
  *count = 0;
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* chunkID) const
{
  // The output is cleared although the call fails, so a caller that ignores the result reads 0 and
  // not an uninitialised ID.
  if (chunkID)
    *chunkID = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CIPlugParameters::GetChunkSize(AAX_CTypeID, uint32_t* size) const
{
  if (size)
    *size = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CIPlugParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CIPlugParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
  return AAX_ERROR_INVALID_CHUNK_ID;
}

// With no chunks there is no state that could differ, so the answer is equal without looking at
// the record, which may even be null.
AAX_Result AAX_CIPlugParameters::CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean* isEqual) const
{
  if (!isEqual)
    return AAX_ERROR_NULL_OBJECT;
  *isEqual = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetNumberOfChanges(int32_t* changes) const
{
  if (!changes)
    return AAX_ERROR_NULL_OBJECT;
  *changes = NumberOfChanges();
  return AAX_SUCCESS;
}

} // namespace iplug
