/*
 * Plays the host's side towards a plug-in library. Calls go in the order Load, Register, Create:
 * Register copies the plug-in's definition into plain structs, and Create picks an effect and a
 * component from them by index. Each instance then builds one render record, an array of pointers
 * indexed by field, which stays in place while every block only rewrites what it points at.
 * Instances hold the bundle by shared pointer and point into its description, so the library and
 * the description outlive them. Most results come back as AAX codes; Load and Create return
 * nullptr with a sentence in error instead.
 */
#include "AAXHostSimulator.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace aaxhost {

namespace {

// The string the plug-in writes its answers into. It keeps its own copy, so the text outlives the
// buffer the plug-in passed, and a null text becomes empty.
class HostString final : public AAX_IString
{
public:
  void Set(const char* text) override { mText = text ? text : ""; }
  const char* Get() const override { return mText.c_str(); }
  const std::string& Text() const { return mText; }

private:
  std::string mText;
};

bool IsDirectory(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Name.aaxplugin (a folder) -> Name.aaxplugin/Contents/x86_64-linux/Name.aaxplugin
std::string LibraryInBundle(std::string folder)
{
  // With a trailing slash left on, the name after the last slash would be empty:
  // "/x/Gain.aaxplugin/" must still give the name "Gain.aaxplugin". A lone "/" is kept.
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  const size_t slash = folder.find_last_of('/');
  const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return folder + "/Contents/x86_64-linux/" + name;
}

// Looks up one exported function and casts it to the type of proc. The message is written only
// while error is empty, so after several failed lookups it names the first one that failed.
template <class Proc>
bool Find(void* handle, const char* name, Proc& proc, std::string& error)
{
  proc = reinterpret_cast<Proc>(dlsym(handle, name));
  if (!proc && error.empty())
    error = std::string("the bundle does not export ") + name + ".";
  return proc != nullptr;
}

} // namespace

std::string FourCCText(uint32_t code)
{
  std::string text;
  // The most significant byte comes first: 0x48776D63 gives 0x48, 0x77, 0x6D, 0x63, which reads
  // "Hwmc". A single byte outside 0x20 to 0x7E discards the whole text.
  for (int shift = 24; shift >= 0; shift -= 8)
  {
    const char c = static_cast<char>((code >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E)
      return "";
    text += c;
  }
  return text;
}

// The first property with the ID wins if it was set twice. When there is none, value is left
// untouched, so a caller can preset a default, as Create does with the stem formats.
bool Component::Property(int32_t id, AAX_CPropertyValue& value) const
{
  for (const AAX_SProperty& p : properties)
  {
    if (p.id == id)
    {
      value = p.value;
      return true;
    }
  }
  return false;
}

// ---- Bundle ----------------------------------------------------------------------------------

class Bundle::HostServices final : public AAX_IHost
{
public:
  // Collects the assertion instead of stopping the process, so that a caller can read it
  // afterwards through AssertFailures.
  void HandleAssertFailure(const char* file, int32_t line, const char* note) override
  {
    failures.push_back({file ? file : "", line, note ? note : ""});
  }
  std::vector<AssertFailure> failures;
};

// On any early return the half-built bundle is destroyed here, and its destructor closes the
// library if it was opened. Only a bundle that passed every step reaches the caller.
std::shared_ptr<Bundle> Bundle::Load(const std::string& path, std::string& error)
{
  error.clear();
  std::shared_ptr<Bundle> bundle(new Bundle());
  struct stat st{};
  if (stat(path.c_str(), &st) != 0)
  {
    error = "there is no bundle at " + path + ".";
    return nullptr;
  }
  bundle->mLibraryPath = IsDirectory(path) ? LibraryInBundle(path) : path;
  // RTLD_NOW makes unresolved functions fail here rather than at their first call. RTLD_LOCAL
  // keeps the library's symbols from resolving references in libraries loaded later, which matters
  // as bundles export the same entry names.
  bundle->mHandle = dlopen(bundle->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!bundle->mHandle)
  {
    const char* why = dlerror();
    error = "cannot load the bundle library " + bundle->mLibraryPath + ": " + (why ? why : "unknown error") + ".";
    return nullptr;
  }

  Entries& e = bundle->mEntries;
  void* h = bundle->mHandle;
  // The single & is deliberate in effect: unlike &&, it runs every lookup even after one has
  // failed, so each member of e is assigned.
  const bool all = Find(h, "ACFRegisterPlugin", e.registerPlugin, error) &
                   Find(h, "ACFRegisterComponent", e.registerComponent, error) &
                   Find(h, "ACFGetClassFactory", e.getClassFactory, error) &
                   Find(h, "ACFCanUnloadNow", e.canUnloadNow, error) & Find(h, "ACFStartup", e.startup, error) &
                   Find(h, "ACFShutdown", e.shutdown, error) & Find(h, "ACFGetSDKVersion", e.getSDKVersion, error);
  if (!all)
    return nullptr;

  // The versions must match exactly, and this is checked before startup hands the library a host
  // object.
  if (e.getSDKVersion(&bundle->mSDKVersion) != ACF_OK || bundle->mSDKVersion != AAX_kInterfaceVersion)
  {
    error = "the bundle was built against another version of the host interface.";
    return nullptr;
  }
  bundle->mHost = std::make_unique<HostServices>();
  if (e.startup(bundle->mHost.get()) != ACF_OK)
  {
    error = "the bundle refused to start up.";
    bundle->mEntries.shutdown = nullptr; // nothing to shut down
    return nullptr;
  }
  return bundle;
}

// Shutdown comes before the unload question, and both calls still get a live host object, because
// mHost is destroyed only after this body has run.
Bundle::~Bundle()
{
  if (mHandle)
  {
    if (mEntries.shutdown)
      mEntries.shutdown(mHost.get());
    // A bundle with objects still alive stays loaded, as a host leaves it.
    if (!mEntries.canUnloadNow || mEntries.canUnloadNow(mHost.get()) == ACF_OK)
      dlclose(mHandle);
  }
}

AAX_IHost* Bundle::Host()
{
  return mHost.get();
}

// Needs the host object, which every bundle returned by Load has. The reference is valid only
// while the bundle lives.
const std::vector<AssertFailure>& Bundle::AssertFailures() const
{
  return mHost->failures;
}

// Replaces the whole description. Instances keep pointers to its effects and components, so
// register before creating instances and not again while one is alive. A definition is read
// whenever one was handed back, even if the result is a failure, so check the result as well.
ACFRESULT Bundle::Register()
{
  mDescription = Description{};
  AAX_IPluginDefinition* definition = nullptr;
  const ACFRESULT result = mEntries.registerPlugin(mHost.get(), &definition);
  if (!definition)
    return result;

  Description& d = mDescription;
  d.manufacturer = definition->GetManufacturerName();
  for (int32_t i = 0; i < definition->GetNumPackageNames(); ++i)
    d.packageNames.emplace_back(definition->GetPackageName(i));
  d.packageVersion = definition->GetPackageVersion();
  for (int32_t i = 0; i < definition->GetNumEffects(); ++i)
  {
    const AAX_IEffectDefinition* effect = definition->GetEffect(i);
    Effect e;
    e.id = effect->GetEffectID();
    for (int32_t n = 0; n < effect->GetNumNames(); ++n)
      e.names.emplace_back(effect->GetName(n));
    for (int32_t c = 0; c < effect->GetNumCategories(); ++c)
      e.categories.push_back(effect->GetCategory(c));
    for (int32_t c = 0; c < effect->GetNumComponents(); ++c)
    {
      const AAX_IComponentDefinition* comp = effect->GetComponent(c);
      Component component;
      for (int32_t f = 0; f < comp->GetNumFields(); ++f)
      {
        const AAX_SFieldDefinition fd = comp->GetField(f);
        // The name is copied into a std::string, since the definition it comes from is released at
        // the end of Register.
        component.fields.push_back({fd.index, fd.kind, fd.size, fd.detail, fd.mask, fd.name ? fd.name : ""});
      }
      for (int32_t p = 0; p < comp->GetNumProperties(); ++p)
        component.properties.push_back(comp->GetProperty(p));
      component.process = comp->GetProcessProc();
      e.components.push_back(std::move(component));
    }
    e.createParameters =
      reinterpret_cast<AAX_CreateEffectParametersProc>(effect->GetProcPtr(AAX_eProcPtrID_Create_EffectParameters));
    e.createGUI = reinterpret_cast<AAX_CreateEffectGUIProc>(effect->GetProcPtr(AAX_eProcPtrID_Create_EffectGUI));
    d.effects.push_back(std::move(e));
  }
  definition->Release();
  return result;
}

// ---- Instance --------------------------------------------------------------------------------

AAX_Result Instance::Controller::GetSampleRate(float* rate) const
{
  if (!rate)
    return AAX_ERROR_NULL_OBJECT;
  *rate = sampleRate;
  return AAX_SUCCESS;
}

AAX_Result Instance::Controller::GetInputStemFormat(uint32_t* format) const
{
  if (!format)
    return AAX_ERROR_NULL_OBJECT;
  *format = inputFormat;
  return AAX_SUCCESS;
}

AAX_Result Instance::Controller::GetOutputStemFormat(uint32_t* format) const
{
  if (!format)
    return AAX_ERROR_NULL_OBJECT;
  *format = outputFormat;
  return AAX_SUCCESS;
}

AAX_Result Instance::Controller::GetMaxBlockSize(int32_t* frames) const
{
  if (!frames)
    return AAX_ERROR_NULL_OBJECT;
  *frames = maxBlockSize;
  return AAX_SUCCESS;
}

// Latency is stored before the count goes up, so a reader on another thread that sees a new count
// also sees that report's value or a later one.
AAX_Result Instance::Controller::SetSignalLatency(int32_t samples)
{
  latency.store(samples);
  latencyReports.fetch_add(1);
  return AAX_SUCCESS;
}

// Stands in for the host's window: a size request is only recorded and succeeds, and nothing is
// resized here. The mutex lets ViewSizeRequests read the list while the editor's thread adds to
// it.
class Instance::ViewContainer final : public AAX_IViewContainer
{
public:
  AAX_Result SetViewSize(const AAX_CViewSize& size) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(size);
    return AAX_SUCCESS;
  }
  AAX_CBoolean HandleParameterMouseDown(const char*, uint32_t) override { return 0; }

  mutable std::mutex mutex;
  std::vector<AAX_CViewSize> requests;
};

// Every failure after the instance object exists is cleaned up by its destructor, which checks how
// far creation got.
std::unique_ptr<Instance> Instance::Create(std::shared_ptr<Bundle> bundle, int effect, int component,
                                           float sampleRate, int maxBlockSize, std::string& error)
{
  error.clear();
  const Description& d = bundle->GetDescription();
  if (effect < 0 || effect >= static_cast<int>(d.effects.size()))
  {
    error = "the bundle has no effect " + std::to_string(effect) + " (register it first).";
    return nullptr;
  }
  const Effect& e = d.effects[static_cast<size_t>(effect)];
  if (component < 0 || component >= static_cast<int>(e.components.size()) || !e.createParameters)
  {
    error = "the effect has no component " + std::to_string(component) + " or no creation procedure.";
    return nullptr;
  }

  std::unique_ptr<Instance> instance(new Instance());
  // The reference d stays valid after the move, because the instance now owns a share of the
  // bundle that holds the description.
  instance->mBundle = std::move(bundle);
  instance->mEffect = &e;
  instance->mComponent = &e.components[static_cast<size_t>(component)];
  instance->mView = std::make_unique<ViewContainer>();

  // A missing stem format property leaves 0 here, and that is the format the controller then
  // reports and the channel count is taken from.
  AAX_CPropertyValue in = 0, out = 0;
  instance->mComponent->Property(AAX_eProperty_InputStemFormat, in);
  instance->mComponent->Property(AAX_eProperty_OutputStemFormat, out);
  Controller& c = instance->mController;
  c.sampleRate = sampleRate;
  c.inputFormat = static_cast<uint32_t>(in);
  c.outputFormat = static_cast<uint32_t>(out);
  c.maxBlockSize = maxBlockSize;
  instance->mNumInputs = AAX_StemChannelCount(c.inputFormat);
  instance->mNumOutputs = AAX_StemChannelCount(c.outputFormat);

  instance->mParams = e.createParameters();
  if (!instance->mParams)
  {
    error = "the effect's creation procedure made no instance.";
    return nullptr;
  }
  // The controller is filled in beforehand because the plug-in may query it during this call.
  const AAX_Result init = instance->mParams->Initialize(&instance->mController);
  // Set before the result is looked at, so that the destructor calls Uninitialize after a refused
  // initialisation too.
  instance->mInitialized = true;
  if (init != AAX_SUCCESS)
  {
    error = "the instance refused initialisation (" + std::to_string(init) + ").";
    return nullptr;
  }
  // Comes after Initialize because private data fields are filled by the instance itself, through
  // ResetFieldData.
  if (!instance->BuildRenderRecord(error))
    return nullptr;
  return instance;
}

// The editor goes first, since it was initialised with mParams and must not outlive it. The bundle
// is the first member declared and so is destroyed last, after the plug-in's objects have been
// released.
Instance::~Instance()
{
  CloseEditor();
  if (mParams)
  {
    if (mInitialized)
      mParams->Uninitialize();
    mParams->Release();
  }
}

// Gives each described field a slot holding a pointer to this instance's storage. The slots are
// set once, so the members and vectors they point at must not move or be resized afterwards.
bool Instance::BuildRenderRecord(std::string& error)
{
  AAX_CFieldIndex last = -1;
  for (const Field& f : mComponent->fields)
    last = std::max(last, f.index);
  // Sized by the highest index, not by the number of fields: indices 0, 1 and 5 give six slots,
  // and 2 to 4 stay null. With no fields, last is -1 and the record is empty.
  mRecord.assign(static_cast<size_t>(last + 1), nullptr);
  // At least one entry, so that a component without inputs still has a real array, holding a null
  // pointer, behind its slot.
  mInputPtrs.assign(static_cast<size_t>(std::max(mNumInputs, 1)), nullptr);
  mOutputPtrs.assign(static_cast<size_t>(std::max(mNumOutputs, 1)), nullptr);
  mTransport.clock = &mClock;

  for (const Field& f : mComponent->fields)
  {
    void*& slot = mRecord[static_cast<size_t>(f.index)];
    switch (f.kind)
    {
      case AAX_eFieldKind_AudioIn: slot = mInputPtrs.data(); break;
      case AAX_eFieldKind_AudioOut: slot = mOutputPtrs.data(); break;
      case AAX_eFieldKind_AudioBufferLength: slot = &mNumSamples; break;
      case AAX_eFieldKind_Clock: slot = &mClock; break;
      case AAX_eFieldKind_MIDINode:
        if (f.detail != AAX_eMIDINodeType_Transport)
        {
          error = "this host offers no MIDI nodes.";
          return false;
        }
        // The slot points at a pointer to the transport, not at the transport itself, so the
        // plug-in reads it with one more indirection.
        slot = &mTransportPtr;
        break;
      case AAX_eFieldKind_Placeholder:
      case AAX_eFieldKind_PrivateData:
      case AAX_eFieldKind_DataInPort:
      {
        // Rounds up to 8-byte words, which also aligns the block for 64-bit data: 20 bytes give 27
        // / 8 = 3 words. Size 0 gives 0 words, raised to 1 below. The blocks start zeroed, and
        // stay where they are when mBlocks grows.
        const size_t words = (f.size + 7) / 8;
        mBlocks.push_back(std::make_unique<uint64_t[]>(std::max<size_t>(words, 1)));
        slot = mBlocks.back().get();
        if (f.kind == AAX_eFieldKind_PrivateData)
        {
          const AAX_Result r = mParams->ResetFieldData(f.index, slot, f.size);
          if (r != AAX_SUCCESS)
          {
            error = "the instance could not fill its private data (" + std::to_string(r) + ").";
            return false;
          }
        }
        break;
      }
      default: error = "the component describes a field of unknown kind."; return false;
    }
  }
  return true;
}

// Only the ID is fetched by index; everything else is asked for by that ID. If the plug-in gives
// no count, the list is empty.
std::vector<Parameter> Instance::ListParameters() const
{
  std::vector<Parameter> list;
  int32_t count = 0;
  mParams->GetNumberOfParameters(&count);
  for (int32_t i = 0; i < count; ++i)
  {
    HostString id, name, display;
    mParams->GetParameterIDFromIndex(i, &id);
    Parameter p{id.Text(), "", 0, 0, 0, false, 0.0, ""};
    mParams->GetParameterName(id.Get(), &name);
    p.name = name.Text();
    mParams->GetParameterValueKind(id.Get(), &p.kind);
    mParams->GetParameterNumberOfSteps(id.Get(), &p.steps);
    mParams->GetParameterType(id.Get(), &p.type);
    AAX_CBoolean automatable = 0;
    mParams->GetParameterIsAutomatable(id.Get(), &automatable);
    p.automatable = automatable != 0;
    mParams->GetParameterDefaultNormalizedValue(id.Get(), &p.defaultNormalized);
    // Must follow the query for the default value, which is the value being formatted.
    mParams->GetParameterValueString(id.Get(), p.defaultNormalized, &display);
    p.defaultDisplay = display.Text();
    list.push_back(std::move(p));
  }
  return list;
}

std::string Instance::MasterBypassID() const
{
  HostString id;
  mParams->GetMasterBypassParameter(&id);
  return id.Text();
}

AAX_Result Instance::SetParameter(const std::string& id, double normalized)
{
  return mParams->SetParameterNormalizedValue(id.c_str(), normalized);
}

double Instance::GetParameter(const std::string& id) const
{
  // Lies outside the normalised range, so a caller can tell an ID for which no value was written.
  double value = -1.0;
  mParams->GetParameterNormalizedValue(id.c_str(), &value);
  return value;
}

std::string Instance::Display(const std::string& id, double normalized) const
{
  HostString text;
  mParams->GetParameterValueString(id.c_str(), normalized, &text);
  return text.Text();
}

// Stores only the channel pointers, so the caller's buffers must stay valid until the processing
// call returns.
void Instance::PrepareBlock(const float* const* inputs, float* const* outputs, int nFrames)
{
  // The render record carries the host's buffers; the plug-in only reads the inputs.
  for (int c = 0; c < mNumInputs; ++c)
    mInputPtrs[static_cast<size_t>(c)] = const_cast<float*>(inputs[c]);
  for (int c = 0; c < mNumOutputs; ++c)
    mOutputPtrs[static_cast<size_t>(c)] = outputs[c];
  mNumSamples = nFrames;
}

void Instance::Render(const float* const* inputs, float* const* outputs, int nFrames)
{
  RenderTogether({this}, {inputs}, {outputs}, nFrames);
}

// inputs and outputs need one entry per instance, in the same order. All instances must be of the
// same component, because the first one's procedure processes every record.
void Instance::RenderTogether(const std::vector<Instance*>& instances, const std::vector<const float* const*>& inputs,
                              const std::vector<float* const*>& outputs, int nFrames)
{
  if (instances.empty())
    return;
  std::vector<void*> records;
  for (size_t i = 0; i < instances.size(); ++i)
  {
    instances[i]->PrepareBlock(inputs[i], outputs[i], nFrames);
    records.push_back(instances[i]->mRecord.data());
  }
  // The procedure takes the records as a begin and end pointer, so the vector must be complete
  // before its data is taken.
  instances.front()->mComponent->process(records.data(), records.data() + records.size());
  // The clock moves only after the call, so during a block it holds the position of the block's
  // first sample: with 512 frames, the first block sees 0 and the second 512.
  for (Instance* instance : instances)
    instance->mClock += nFrames;
}

std::vector<uint8_t> Instance::MakeRecord(AAX_CTypeID chunkID, const uint8_t* data, size_t size)
{
  std::vector<uint8_t> record(AAX_kChunkHeaderSize + size, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  chunk->fSize = static_cast<int32_t>(size);
  chunk->fVersion = 1;
  chunk->fChunkID = chunkID;
  // Copying at most one byte less than the array leaves its last byte zero from the initial fill,
  // so the name is terminated.
  std::strncpy(chunk->fName, "state", sizeof chunk->fName - 1);
  if (data && size > 0)
    std::memcpy(AAX_ChunkData(chunk), data, size);
  return record;
}

std::vector<uint8_t> Instance::RecordData(const std::vector<uint8_t>& record)
{
  if (record.size() < AAX_kChunkHeaderSize)
    return {};
  const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
  // The size word is limited to what the record really holds: a size of 100 over 40 data bytes
  // yields 40, and a negative size yields none.
  const size_t size = std::min(static_cast<size_t>(std::max(chunk->fSize, 0)), record.size() - AAX_kChunkHeaderSize);
  return std::vector<uint8_t>(AAX_ChunkData(chunk), AAX_ChunkData(chunk) + size);
}

// Asks for the size, makes a record with that much room, stamps the IDs the component describes,
// and lets the plug-in fill it. The record is replaced before GetChunk runs, so its contents mean
// something only on success.
AAX_Result Instance::SaveChunk(AAX_CTypeID chunkID, std::vector<uint8_t>& record) const
{
  uint32_t size = 0;
  const AAX_Result sized = mParams->GetChunkSize(chunkID, &size);
  if (sized != AAX_SUCCESS)
    return sized;
  record = MakeRecord(chunkID, nullptr, size);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  AAX_CPropertyValue id = 0;
  if (mComponent->Property(AAX_eProperty_ManufacturerID, id))
    chunk->fManufacturerID = static_cast<AAX_CTypeID>(id);
  if (mComponent->Property(AAX_eProperty_ProductID, id))
    chunk->fProductID = static_cast<AAX_CTypeID>(id);
  if (mComponent->Property(AAX_eProperty_PlugInID_Native, id))
    chunk->fPlugInID = static_cast<AAX_CTypeID>(id);
  const AAX_Result got = mParams->GetChunk(chunkID, chunk);
  if (got == AAX_SUCCESS && (chunk->fSize < 0 || static_cast<uint32_t>(chunk->fSize) > size))
    return AAX_ERROR_INVALID_ARGUMENT; // wrote more than it said it would
  // The plug-in may use less than it announced: with 64 bytes announced and a size word of 48, the
  // record shrinks to the header plus 48.
  if (got == AAX_SUCCESS)
    record.resize(AAX_kChunkHeaderSize + static_cast<size_t>(chunk->fSize));
  return got;
}

// The plug-in gets the record as it stands; only one too short to hold a header is refused here.
AAX_Result Instance::RestoreChunk(AAX_CTypeID chunkID, const std::vector<uint8_t>& record)
{
  if (record.size() < AAX_kChunkHeaderSize)
    return AAX_ERROR_INVALID_ARGUMENT;
  return mParams->SetChunk(chunkID, reinterpret_cast<const AAX_SPlugInChunk*>(record.data()));
}

// A record without a full header leaves equal untouched. Otherwise equal is written even if the
// call fails, so look at the result first.
AAX_Result Instance::CompareChunk(const std::vector<uint8_t>& record, bool& equal) const
{
  if (record.size() < AAX_kChunkHeaderSize)
    return AAX_ERROR_INVALID_ARGUMENT;
  AAX_CBoolean flag = 0;
  const AAX_Result r = mParams->CompareActiveChunk(reinterpret_cast<const AAX_SPlugInChunk*>(record.data()), &flag);
  equal = flag != 0;
  return r;
}

int32_t Instance::NumberOfChanges() const
{
  // Stays -1 if the plug-in writes no count.
  int32_t changes = -1;
  mParams->GetNumberOfChanges(&changes);
  return changes;
}

AAX_Result Instance::OpenEditor(void* nativeView)
{
  if (mGUI)
    return AAX_ERROR_WRONG_STATE;
  if (!mEffect->createGUI)
    return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectGUI* gui = mEffect->createGUI();
  if (!gui)
    return AAX_ERROR_NULL_OBJECT;
  // The view is created only if initialisation succeeded. If either step fails, the object is
  // released and mGUI stays null, so opening can be tried again.
  AAX_Result r = gui->Initialize(mParams);
  if (r == AAX_SUCCESS)
    r = gui->CreateViewContainer(nativeView, mView.get());
  if (r != AAX_SUCCESS)
  {
    gui->Uninitialize();
    gui->Release();
    return r;
  }
  mGUI = gui;
  return AAX_SUCCESS;
}

// Closing with no editor open succeeds, which lets the destructor call this unconditionally. The
// result is that of removing the view, but the editor is released whatever it says.
AAX_Result Instance::CloseEditor()
{
  if (!mGUI)
    return AAX_SUCCESS;
  const AAX_Result r = mGUI->DeleteViewContainer();
  mGUI->Uninitialize();
  mGUI->Release();
  mGUI = nullptr;
  return r;
}

AAX_Result Instance::EditorTimerWakeup()
{
  return mGUI ? mGUI->TimerWakeup() : AAX_ERROR_WRONG_STATE;
}

AAX_Result Instance::EditorViewSize(AAX_CViewSize& size) const
{
  return mGUI ? mGUI->GetViewSize(&size) : AAX_ERROR_WRONG_STATE;
}

AAX_Result Instance::HighlightControl(const std::string& id, bool highlighted, int colour)
{
  return mGUI ? mGUI->SetControlHighlightInfo(id.c_str(), highlighted ? 1 : 0, colour) : AAX_ERROR_WRONG_STATE;
}

// Returns a copy made under the lock, so the caller can go through it while the editor adds
// further requests.
std::vector<AAX_CViewSize> Instance::ViewSizeRequests() const
{
  std::lock_guard<std::mutex> lock(mView->mutex);
  return mView->requests;
}

} // namespace aaxhost
