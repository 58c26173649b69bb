#pragma once
// A host for the tests and the describe command. It loads a built bundle with dlopen and
// drives it through its entry functions and the objects they hand back, as the original host
// does: start-up, registration and the description, instances made by the registered creation
// procedure and initialised with a sample rate, automation by host ID with normalised values,
// blocks rendered through the registered processing procedure, the master bypass, state chunks
// saved, restored and compared, the change counter, and the editor in a view container with the
// host's periodic call (EditorWindow, in AAXHostWindow.h, gives it a window and a UI thread).
// It knows the bundle only through AAXInterface.h.

#include "AAXInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace aaxhost {

struct Field
{
  AAX_CFieldIndex index;
  int32_t kind; // AAX_EFieldKind
  uint32_t size;
  int32_t detail;
  uint32_t mask;
  std::string name;
};

struct Component
{
  std::vector<Field> fields;                 // as described
  std::vector<AAX_SProperty> properties;     // as set
  AAX_CProcessProc process = nullptr;

  // False when the property is not set.
  bool Property(int32_t id, AAX_CPropertyValue& value) const;
};

struct Effect
{
  std::string id;
  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  std::vector<Component> components;
  AAX_CreateEffectParametersProc createParameters = nullptr;
  AAX_CreateEffectGUIProc createGUI = nullptr;
};

struct Description
{
  std::string manufacturer;
  std::vector<std::string> packageNames;
  uint32_t packageVersion = 0;
  std::vector<Effect> effects;
};

struct AssertFailure
{
  std::string file;
  int32_t line;
  std::string note;
};

// A parameter as the host lists it.
struct Parameter
{
  std::string id;
  std::string name;
  int32_t kind;  // AAX_EParameterValueKind
  int32_t steps;
  int32_t type;  // AAX_EParameterType
  bool automatable;
  double defaultNormalized;
  std::string defaultDisplay;
};

// "Hwmc" for a four-character code of printable characters, else "".
std::string FourCCText(uint32_t code);

class Bundle
{
public:
  struct Entries
  {
    ACFRegisterPluginProc registerPlugin;
    ACFRegisterComponentProc registerComponent;
    ACFGetClassFactoryProc getClassFactory;
    ACFCanUnloadNowProc canUnloadNow;
    ACFStartupProc startup;
    ACFShutdownProc shutdown;
    ACFGetSDKVersionProc getSDKVersion;
  };

  // Loads a bundle folder (Name.aaxplugin, whose library is Contents/x86_64-linux/Name.aaxplugin)
  // or the library itself, checks that it was built against this interface and starts it up.
  // nullptr, with one sentence in error, when any of that fails.
  static std::shared_ptr<Bundle> Load(const std::string& path, std::string& error);
  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const std::string& LibraryPath() const { return mLibraryPath; }
  uint64_t SDKVersion() const { return mSDKVersion; }
  const Entries& GetEntries() const { return mEntries; }
  AAX_IHost* Host();

  // Registration: the plug-in describes itself; the definition is read into the description
  // and released. Returns the entry function's result.
  ACFRESULT Register();
  const Description& GetDescription() const { return mDescription; }
  const std::vector<AssertFailure>& AssertFailures() const;

private:
  class HostServices;
  Bundle() = default;

  void* mHandle = nullptr;
  std::string mLibraryPath;
  Entries mEntries{};
  uint64_t mSDKVersion = 0;
  std::unique_ptr<HostServices> mHost;
  Description mDescription;
};

class Instance
{
public:
  // An instance of one component of one effect, made through the effect's registered
  // creation procedure and initialised at the sample rate. nullptr with error set on failure.
  static std::unique_ptr<Instance> Create(std::shared_ptr<Bundle> bundle, int effect, int component,
                                          float sampleRate, int maxBlockSize, std::string& error);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  AAX_IEffectParameters& Parameters() { return *mParams; }
  const AAX_IEffectParameters& Parameters() const { return *mParams; }
  int NumInputs() const { return mNumInputs; }
  int NumOutputs() const { return mNumOutputs; }

  // Automation.
  std::vector<Parameter> ListParameters() const;
  std::string MasterBypassID() const;
  AAX_Result SetParameter(const std::string& id, double normalized);
  double GetParameter(const std::string& id) const;
  std::string Display(const std::string& id, double normalized) const;

  // One block through the component's processing procedure: NumInputs() input and
  // NumOutputs() output channels of nFrames samples.
  void Render(const float* const* inputs, float* const* outputs, int nFrames);
  // One block of several instances of the same component in one call of the procedure.
  static void RenderTogether(const std::vector<Instance*>& instances, const std::vector<const float* const*>& inputs,
                             const std::vector<float* const*>& outputs, int nFrames);

  // The latency the instance last reported, and how many reports there were.
  int32_t ReportedLatency() const { return mController.latency.load(); }
  int32_t LatencyReports() const { return mController.latencyReports.load(); }

  // State chunks. A record is the host's whole chunk record: header, then the data area.
  AAX_Result SaveChunk(AAX_CTypeID chunkID, std::vector<uint8_t>& record) const;
  AAX_Result RestoreChunk(AAX_CTypeID chunkID, const std::vector<uint8_t>& record);
  AAX_Result CompareChunk(const std::vector<uint8_t>& record, bool& equal) const;
  int32_t NumberOfChanges() const;
  // A record of exactly the header and size data bytes (zeros if data is nullptr), made as
  // the host makes one.
  static std::vector<uint8_t> MakeRecord(AAX_CTypeID chunkID, const uint8_t* data, size_t size);
  // The data area of a record (as many bytes as its size word says).
  static std::vector<uint8_t> RecordData(const std::vector<uint8_t>& record);

  // The editor, made by the effect's registered creation procedure and opened in a view
  // container (nativeView nullptr: no window; else the X11 id of the window to open it in).
  // AAX_ERROR_NULL_OBJECT if the bundle makes none. The editor's calls, the periodic one
  // included, belong on one thread: the host's user-interface thread.
  AAX_Result OpenEditor(void* nativeView);
  AAX_Result CloseEditor();
  bool EditorOpen() const { return mGUI != nullptr; }
  // The host's periodic call to the open editor.
  AAX_Result EditorTimerWakeup();
  AAX_Result EditorViewSize(AAX_CViewSize& size) const;
  AAX_Result HighlightControl(const std::string& id, bool highlighted, int colour);
  // The sizes the editor asked the host's window for, in order (read from any thread).
  std::vector<AAX_CViewSize> ViewSizeRequests() const;

private:
  struct Controller final : AAX_IController
  {
    float sampleRate = 0.0f;
    uint32_t inputFormat = AAX_eStemFormat_None;
    uint32_t outputFormat = AAX_eStemFormat_None;
    int32_t maxBlockSize = 0;
    std::atomic<int32_t> latency{0};
    std::atomic<int32_t> latencyReports{0};

    AAX_Result GetSampleRate(float* rate) const override;
    AAX_Result GetInputStemFormat(uint32_t* format) const override;
    AAX_Result GetOutputStemFormat(uint32_t* format) const override;
    AAX_Result GetMaxBlockSize(int32_t* frames) const override;
    AAX_Result SetSignalLatency(int32_t samples) override;
  };
  struct Transport final : AAX_ITransport
  {
    const AAX_CTimestamp* clock = nullptr;
    AAX_CBoolean IsPlaying() const override { return 1; }
    int64_t GetSamplePosition() const override { return clock ? *clock : 0; }
  };
  class ViewContainer;

  Instance() = default;
  bool BuildRenderRecord(std::string& error);
  void PrepareBlock(const float* const* inputs, float* const* outputs, int nFrames);

  std::shared_ptr<Bundle> mBundle;
  const Effect* mEffect = nullptr;
  const Component* mComponent = nullptr;
  AAX_IEffectParameters* mParams = nullptr;
  bool mInitialized = false;
  Controller mController;
  Transport mTransport;
  AAX_ITransport* mTransportPtr = &mTransport;
  int mNumInputs = 0;
  int mNumOutputs = 0;

  // The render record and what its fields point at.
  std::vector<void*> mRecord;
  std::vector<float*> mInputPtrs;
  std::vector<float*> mOutputPtrs;
  int32_t mNumSamples = 0;
  AAX_CTimestamp mClock = 0;
  std::vector<std::unique_ptr<uint64_t[]>> mBlocks;

  AAX_IEffectGUI* mGUI = nullptr;
  std::unique_ptr<ViewContainer> mView;
};

} // namespace aaxhost
