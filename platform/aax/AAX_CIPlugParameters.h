#pragma once
// The effect-parameters base that the AAX wrapper builds on: the host's parameter objects by
// host ID, the master-bypass query, the change counter, the per-block render record and the
// description of one processing component from a setup record.

#include "AAXDescriptors.h"
#include "AAXLibrary.h"
#include "AAX_CParameter.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace iplug {

class AAX_CIPlugParameters;

// What one processing component is described from: one channel configuration of the plug-in.
struct AAX_SIPlugSetupInfo
{
  bool mNeedsGlobalMIDI = false;
  std::string mGlobalMIDINodeName = "GlobalMIDI";
  uint32_t mGlobalMIDIEventMask = 0xFFFF;
  bool mNeedsInputMIDI = false;
  std::string mInputMIDINodeName;
  uint32_t mInputMIDIChannelMask = 1;
  bool mNeedsOutputMIDI = false;
  std::string mOutputMIDINodeName;
  uint32_t mOutputMIDIChannelMask = 1;
  int32_t mNumAdditionalInputMIDINodes = 0; // at most 15
  bool mNeedsTransport = true;
  std::string mTransportNodeName = "Transport";
  uint32_t mTransportMask = 0xFFFF;
  int32_t mNumMeters = 0;
  uint32_t mSideChainStemFormat = AAX_eStemFormat_None;
  int32_t mNumAuxOutputStems = 0;
  uint32_t mInputStemFormat = AAX_eStemFormat_None;
  uint32_t mOutputStemFormat = AAX_eStemFormat_None;
  uint32_t mHybridInputStemFormat = AAX_eStemFormat_None;
  uint32_t mHybridOutputStemFormat = AAX_eStemFormat_None;
  AAX_CTypeID mManufacturerID = 0;
  AAX_CTypeID mProductID = 0;
  AAX_CTypeID mPluginID = AAX_kTypeIDNone;     // native processing
  AAX_CTypeID mAudioSuiteID = AAX_kTypeIDNone; // offline processing; none: not described
};

// The private-data block of an instance's render record: which instance renders.
struct AAX_SIPlugPrivateData
{
  AAX_CIPlugParameters* mInstance;
};

// The render record the processing procedure reads for every block, one pointer per field at
// its field number.
struct AAX_SIPlugRenderInfo
{
  float** mAudioInputs;                   // 0
  float** mAudioOutputs;                  // 1
  int32_t* mNumSamples;                   // 2
  AAX_CTimestamp* mClock;                 // 3
  void* mInputNode;                       // 4: MIDI input (placeholder here)
  void* mOutputNode;                      // 5: MIDI output (placeholder here)
  void* mGlobalNode;                      // 6: global MIDI (placeholder here)
  AAX_ITransport** mTransportNode;        // 7
  void* mAdditionalInputMIDINodes[15];    // 8-22 (placeholders here)
  AAX_SIPlugPrivateData* mPrivateData;    // 23
  float** mMeters;                        // 24 (placeholder here)
  uint64_t* mDataInPort;                  // 25: an 8-byte port the render does not need
};

// Field numbers: the positions of the render record's fields.
enum EAAXField : AAX_CFieldIndex
{
  kAAXFieldAudioInputs = 0,
  kAAXFieldAudioOutputs = 1,
  kAAXFieldNumSamples = 2,
  kAAXFieldClock = 3,
  kAAXFieldInputNode = 4,
  kAAXFieldOutputNode = 5,
  kAAXFieldGlobalNode = 6,
  kAAXFieldTransportNode = 7,
  kAAXFieldAdditionalInputMIDINodes = 8,
  kAAXNumAdditionalInputMIDINodes = 15,
  kAAXFieldPrivateData = 23,
  kAAXFieldMeters = 24,
  kAAXFieldDataInPort = 25,
  kAAXNumFields = 26,
};

// The port type of the data-in port.
inline constexpr int32_t kAAXDataInPortType = 1;

class AAX_CIPlugParameters : public AAX_IEffectParameters
{
public:
  AAX_CIPlugParameters();
  ~AAX_CIPlugParameters() override;
  AAX_CIPlugParameters(const AAX_CIPlugParameters&) = delete;
  AAX_CIPlugParameters& operator=(const AAX_CIPlugParameters&) = delete;

  // Adds one processing component, built from the setup record, to the effect.
  static AAX_Result StaticDescribe(AAX_IEffectDescriptor* effect, const AAX_SIPlugSetupInfo& setup);
  // The native processing procedure of every component: renders each listed instance.
  static void StaticRenderAudio(void* const instancesBegin[], const void* instancesEnd);
  // The stem format of a bus with this many channels (1 mono, 2 stereo, else none).
  static uint32_t StemFormatForChannels(int nChannels);

  // Stores the controller and runs EffectInit, once.
  AAX_Result Initialize(AAX_IController* controller) override;
  AAX_Result Uninitialize() override;
  void Release() override { delete this; }
  // The private-data block gets this instance; every other block is zeroed.
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) override;

  AAX_Result GetNumberOfParameters(int32_t* count) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const override;
  // The master-bypass query: "MasterBypassID" if a parameter of that ID exists, else "".
  AAX_Result GetMasterBypassParameter(AAX_IString* id) const override;
  AAX_Result GetParameterName(const char* id, AAX_IString* name) const override;
  AAX_Result GetParameterValueKind(const char* id, int32_t* kind) const override;
  AAX_Result GetParameterNumberOfSteps(const char* id, int32_t* steps) const override;
  AAX_Result GetParameterType(const char* id, int32_t* type) const override;
  AAX_Result GetParameterIsAutomatable(const char* id, AAX_CBoolean* automatable) const override;
  AAX_Result GetParameterDefaultNormalizedValue(const char* id, double* value) const override;
  AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override;
  // A change the host applies: stored (clamped into 0-1) on the host's parameter object, passed
  // to UpdateParameterNormalizedValue, and counted. A value that is not finite is refused.
  AAX_Result SetParameterNormalizedValue(const char* id, double value) override;
  AAX_Result GetParameterValueString(const char* id, double normalizedValue, AAX_IString* text) const override;

  // Without a wrapper there is no chunk: none to count, every index and ID refused.
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
  AAX_Result GetNumberOfChanges(int32_t* changes) const override;

  // The host's parameter object of that ID, or nullptr.
  AAX_CParameter* FindParameter(const char* id) const;
  std::string MasterBypassID() const;
  int32_t NumberOfChanges() const { return mNumChanges.load(std::memory_order_relaxed); }

protected:
  // Once, when the host initialises the instance.
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
  // After the host applied a normalised value to the parameter.
  virtual void UpdateParameterNormalizedValue(AAX_CParameter& param, double normalizedValue)
  {
    (void)param;
    (void)normalizedValue;
  }
  // One block of the render record (audio thread).
  virtual void RenderAudio(const AAX_SIPlugRenderInfo& info) { (void)info; }

  // Refuses an ID already in use.
  AAX_Result AddParameter(std::unique_ptr<AAX_CParameter> param);
  AAX_IController* Controller() const { return mController.load(std::memory_order_acquire); }
  void IncrementChangeCounter() { mNumChanges.fetch_add(1, std::memory_order_relaxed); }

private:
  std::atomic<AAX_IController*> mController{nullptr};
  bool mInitialized = false;
  std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
  std::atomic<int32_t> mNumChanges{0};
  AAXLiveObject mLive;
};

} // namespace iplug
