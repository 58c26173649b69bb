#pragma once
// What a host and a plug-in bundle share across the library boundary: the shapes of the seven
// entry functions, the plug-in definition the host reads after registration, the objects the
// host calls on an instance (effect parameters, editor) and the ones it hands to them
// (controller, view container, strings, transport), the chunk record and the render record.
// Only plain values, pure interfaces and fixed layouts cross the boundary, so a host built
// apart from the bundle reads it with nothing but this header.

#include <cstddef>
#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CBoolean = uint8_t;
using AAX_CFieldIndex = int32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CTimestamp = int64_t;
using ACFRESULT = int32_t;

// Result codes of the effect and its objects. -20004, -20006 and -20007 are the codes hosts
// know; the others are this layer's own.
inline constexpr AAX_Result AAX_SUCCESS = 0;
inline constexpr AAX_Result AAX_ERROR_INVALID_PARAMETER_ID = -20001;
inline constexpr AAX_Result AAX_ERROR_NULL_OBJECT = -20004;
inline constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_INDEX = -20006;
inline constexpr AAX_Result AAX_ERROR_INVALID_CHUNK_ID = -20007;
inline constexpr AAX_Result AAX_ERROR_INVALID_ARGUMENT = -20050;
inline constexpr AAX_Result AAX_ERROR_WRONG_STATE = -20051;
inline constexpr AAX_Result AAX_ERROR_DUPLICATE_ID = -20052;

// Result codes of the entry functions.
inline constexpr ACFRESULT ACF_OK = 0;
inline constexpr ACFRESULT ACF_FALSE = 1;
inline constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);
inline constexpr ACFRESULT ACF_E_POINTER = static_cast<ACFRESULT>(0x80004003u);
inline constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);

// The version of this header. ACFGetSDKVersion reports the one a bundle was built with; a host
// refuses a bundle whose version differs, since the layouts below would not agree.
inline constexpr uint64_t AAX_kInterfaceVersion = 0x0001000100000000ull;

// Four-character code: the first character in the most significant byte.
constexpr AAX_CTypeID AAX_FourCC(const char (&c)[5])
{
  return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(c[3]));
}

// The type ID that means "no ID".
inline constexpr AAX_CTypeID AAX_kTypeIDNone = AAX_FourCC("none");

// Stem formats: the channel count in the low 16 bits.
inline constexpr uint32_t AAX_eStemFormat_Mono = 0x00000001u;
inline constexpr uint32_t AAX_eStemFormat_Stereo = 0x00010002u;
inline constexpr uint32_t AAX_eStemFormat_None = 0xFFFF0000u;
constexpr int AAX_StemChannelCount(uint32_t stemFormat) { return static_cast<int>(stemFormat & 0xFFFFu); }

// The equaliser category of effects.
inline constexpr uint32_t AAX_ePlugInCategory_EQ = 1;

// Component property numbers. The host gives each its meaning; the names say what the numbers
// carry for this plug-in.
enum AAX_EProperty : int32_t
{
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_56 = 56,
  AAX_eProperty_60 = 60,
  AAX_eProperty_HybridInputStemFormat = 90,
  AAX_eProperty_HybridOutputStemFormat = 91,
  AAX_eProperty_SideChainStemFormat = 116,
  AAX_eProperty_151 = 151,
  AAX_eProperty_300 = 300,
  AAX_eProperty_304 = 304,
  AAX_eProperty_UsesTransport = 306,
};

// What a field of a component's render record holds.
enum AAX_EFieldKind : int32_t
{
  AAX_eFieldKind_AudioIn = 1,           // float** : one pointer per input channel
  AAX_eFieldKind_AudioOut = 2,          // float** : one pointer per output channel
  AAX_eFieldKind_AudioBufferLength = 3, // int32_t* : frames in this block
  AAX_eFieldKind_Clock = 4,             // AAX_CTimestamp* : sample position of the block
  AAX_eFieldKind_MIDINode = 5,          // a node of the MIDI node type in detail (transport: AAX_ITransport**)
  AAX_eFieldKind_Placeholder = 6,       // size bytes the plug-in does not use, zeroed by the host
  AAX_eFieldKind_PrivateData = 7,       // size bytes the host keeps per instance; ResetFieldData fills them
  AAX_eFieldKind_DataInPort = 8,        // size bytes of the latest packet; port type in detail
};

enum AAX_EMIDINodeType : int32_t
{
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

// How a parameter's value is kept (the host's parameter kind) and how the host moves it.
enum AAX_EParameterValueKind : int32_t
{
  AAX_eParameterValueKind_Boolean = 0,
  AAX_eParameterValueKind_Integer = 1,
  AAX_eParameterValueKind_Double = 2,
};

enum AAX_EParameterType : int32_t
{
  AAX_eParameterType_Discrete = 0,
  AAX_eParameterType_Continuous = 1,
};

// Procedures registered with an effect, by ID.
enum AAX_CProcPtrID : int32_t
{
  AAX_eProcPtrID_Create_EffectParameters = 0,
  AAX_eProcPtrID_Create_EffectGUI = 1,
};

class AAX_IEffectParameters;
class AAX_IEffectGUI;

using AAX_CProcPtr = void (*)();
using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();
// The native processing procedure: renders every instance whose render record is listed in
// [instancesBegin, instancesEnd). A render record is an array of pointers, one per field, at the
// field's index.
using AAX_CProcessProc = void (*)(void* const instancesBegin[], const void* instancesEnd);

// The chunk record the host stores a plug-in's state in: the size word at offset 0 and the data
// area from offset 56. The plug-in writes only these two; the fields between belong to the host.
struct AAX_SPlugInChunk
{
  int32_t fSize;            // bytes in the data area
  int32_t fVersion;         // host
  AAX_CTypeID fManufacturerID; // host
  AAX_CTypeID fProductID;   // host
  AAX_CTypeID fPlugInID;    // host
  AAX_CTypeID fChunkID;     // host: which of the plug-in's chunks this is
  char fName[32];           // host
  // The data area follows at AAX_kChunkHeaderSize.
};
inline constexpr size_t AAX_kChunkHeaderSize = 56;
static_assert(sizeof(AAX_SPlugInChunk) == AAX_kChunkHeaderSize);
static_assert(offsetof(AAX_SPlugInChunk, fSize) == 0);

// The data area of a chunk record the host allocated with room for its size word's bytes.
inline uint8_t* AAX_ChunkData(AAX_SPlugInChunk* chunk)
{
  return reinterpret_cast<uint8_t*>(chunk) + AAX_kChunkHeaderSize;
}
inline const uint8_t* AAX_ChunkData(const AAX_SPlugInChunk* chunk)
{
  return reinterpret_cast<const uint8_t*>(chunk) + AAX_kChunkHeaderSize;
}

struct AAX_CViewSize
{
  int32_t width;
  int32_t height;
};

// A class or interface identifier for the class-factory entry.
struct AAX_UID
{
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// ---- What the host implements ------------------------------------------------------------

// The host as the entry functions see it.
class AAX_IHost
{
public:
  // A check inside the bundle failed (the library's assertion handler).
  virtual void HandleAssertFailure(const char* file, int32_t line, const char* note) = 0;

protected:
  ~AAX_IHost() = default;
};

// A text the host owns and the plug-in fills.
class AAX_IString
{
public:
  virtual void Set(const char* text) = 0;
  virtual const char* Get() const = 0;

protected:
  ~AAX_IString() = default;
};

// The host's side of one instance.
class AAX_IController
{
public:
  virtual AAX_Result GetSampleRate(float* sampleRate) const = 0;
  virtual AAX_Result GetInputStemFormat(uint32_t* stemFormat) const = 0;
  virtual AAX_Result GetOutputStemFormat(uint32_t* stemFormat) const = 0;
  // The longest block the host will render.
  virtual AAX_Result GetMaxBlockSize(int32_t* frames) const = 0;
  // The plug-in's processing latency changed. May be called from the render procedure, so the
  // host must neither block nor allocate in it.
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;

protected:
  ~AAX_IController() = default;
};

// The host window an editor is opened in.
class AAX_IViewContainer
{
public:
  virtual AAX_Result SetViewSize(const AAX_CViewSize& size) = 0;
  // A press on a control bound to the parameter; 1 when the host handled it.
  virtual AAX_CBoolean HandleParameterMouseDown(const char* paramID, uint32_t modifiers) = 0;

protected:
  ~AAX_IViewContainer() = default;
};

// The transport node of a render record points at one of these.
class AAX_ITransport
{
public:
  virtual AAX_CBoolean IsPlaying() const = 0;
  virtual int64_t GetSamplePosition() const = 0;

protected:
  ~AAX_ITransport() = default;
};

// ---- What the bundle implements -----------------------------------------------------------

struct AAX_SFieldDefinition
{
  AAX_CFieldIndex index; // position in the render record
  int32_t kind;          // AAX_EFieldKind
  uint32_t size;         // bytes, for placeholders, private data and ports
  int32_t detail;        // MIDI node type or data-in port type
  uint32_t mask;         // MIDI node mask
  const char* name;      // MIDI node name, else ""
};

struct AAX_SProperty
{
  int32_t id;
  AAX_CPropertyValue value;
};

class AAX_IComponentDefinition
{
public:
  virtual int32_t GetNumFields() const = 0;
  // Fields in the order they were described; out of range: kind 0.
  virtual AAX_SFieldDefinition GetField(int32_t i) const = 0;
  // The properties given with the processing procedure, in the order they were set.
  virtual int32_t GetNumProperties() const = 0;
  virtual AAX_SProperty GetProperty(int32_t i) const = 0;
  virtual AAX_CProcessProc GetProcessProc() const = 0;

protected:
  ~AAX_IComponentDefinition() = default;
};

class AAX_IEffectDefinition
{
public:
  virtual const char* GetEffectID() const = 0;
  virtual int32_t GetNumNames() const = 0;
  virtual const char* GetName(int32_t i) const = 0;
  virtual int32_t GetNumCategories() const = 0;
  virtual uint32_t GetCategory(int32_t i) const = 0;
  virtual int32_t GetNumComponents() const = 0;
  virtual const AAX_IComponentDefinition* GetComponent(int32_t i) const = 0;
  // The procedure registered under that ID, or nullptr.
  virtual AAX_CProcPtr GetProcPtr(AAX_CProcPtrID id) const = 0;

protected:
  ~AAX_IEffectDefinition() = default;
};

// What ACFRegisterPlugin hands back; the host releases it when done reading.
class AAX_IPluginDefinition
{
public:
  virtual const char* GetManufacturerName() const = 0;
  virtual int32_t GetNumPackageNames() const = 0;
  virtual const char* GetPackageName(int32_t i) const = 0;
  virtual uint32_t GetPackageVersion() const = 0;
  virtual int32_t GetNumEffects() const = 0;
  virtual const AAX_IEffectDefinition* GetEffect(int32_t i) const = 0;
  virtual void Release() = 0;

protected:
  virtual ~AAX_IPluginDefinition() = default;
};

// One instance of an effect, made by its registered creation procedure. Parameters are known by
// their host IDs; values crossing here are normalised (0-1).
class AAX_IEffectParameters
{
public:
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual void Release() = 0;
  // The host made a private-data block of a render record; the instance fills it.
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) = 0;

  virtual AAX_Result GetNumberOfParameters(int32_t* count) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const = 0;
  virtual AAX_Result GetMasterBypassParameter(AAX_IString* id) const = 0;
  virtual AAX_Result GetParameterName(const char* id, AAX_IString* name) const = 0;
  virtual AAX_Result GetParameterValueKind(const char* id, int32_t* kind) const = 0;
  virtual AAX_Result GetParameterNumberOfSteps(const char* id, int32_t* steps) const = 0;
  virtual AAX_Result GetParameterType(const char* id, int32_t* type) const = 0;
  virtual AAX_Result GetParameterIsAutomatable(const char* id, AAX_CBoolean* automatable) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(const char* id, double* value) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(const char* id, double* value) const = 0;
  virtual AAX_Result SetParameterNormalizedValue(const char* id, double value) = 0;
  virtual AAX_Result GetParameterValueString(const char* id, double normalizedValue, AAX_IString* text) const = 0;

  virtual AAX_Result GetNumberOfChunks(int32_t* count) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const = 0;
  // The record has room for the size GetChunkSize reported.
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const = 0;
  // The record holds as many data bytes as its size word says.
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const = 0;
  virtual AAX_Result GetNumberOfChanges(int32_t* changes) const = 0;

protected:
  virtual ~AAX_IEffectParameters() = default;
};

// The editor of an instance, made by its registered creation procedure.
class AAX_IEffectGUI
{
public:
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
  virtual AAX_Result Uninitialize() = 0;
  virtual void Release() = 0;
  // Opens the editor inside the host's native view (nullptr: without a window).
  virtual AAX_Result CreateViewContainer(void* nativeView, AAX_IViewContainer* container) = 0;
  virtual AAX_Result DeleteViewContainer() = 0;
  virtual AAX_Result GetViewSize(AAX_CViewSize* size) const = 0;
  // The host's periodic call, on its user-interface thread, while the view container exists
  // (a host makes it some tens of times a second): the editor does its frame's work in it.
  virtual AAX_Result TimerWakeup() = 0;
  // colour: 0 red, 1 blue, 2 green, 3 yellow.
  virtual AAX_Result SetControlHighlightInfo(const char* paramID, AAX_CBoolean isHighlighted, int32_t colour) = 0;

protected:
  virtual ~AAX_IEffectGUI() = default;
};

// ---- The entry functions a bundle exports (C linkage) ----------------------------------------

using ACFRegisterPluginProc = ACFRESULT (*)(AAX_IHost* host, AAX_IPluginDefinition** definition);
using ACFRegisterComponentProc = ACFRESULT (*)(AAX_IHost* host, uint32_t index, void** component);
using ACFGetClassFactoryProc = ACFRESULT (*)(AAX_IHost* host, const AAX_UID* classID, const AAX_UID* interfaceID,
                                             void** factory);
using ACFCanUnloadNowProc = ACFRESULT (*)(AAX_IHost* host);
using ACFStartupProc = ACFRESULT (*)(AAX_IHost* host);
using ACFShutdownProc = ACFRESULT (*)(AAX_IHost* host);
using ACFGetSDKVersionProc = ACFRESULT (*)(uint64_t* version);
