// The plug-in's description for the host, written at registration: one effect with its names,
// category, one processing component per channel configuration, the creation procedures, its
// identifier, the manufacturer and the package version.

#include "AAXLibrary.h"
#include "AAX_CEffectGUI_IPLUG.h"
#include "ChannelIO.h"
#include "IPlugAAX.h"

#include <source_location>
#include <string>
#include <vector>

using iplug::AAX_CIPlugParameters;
using iplug::AAX_SIPlugSetupInfo;

namespace {

// Keeps the first failure and ignores later ones. The call passed as result has already run by
// then, so steps written this way are still attempted after an error.
void Combine(AAX_Result& err, AAX_Result result)
{
  if (err == AAX_SUCCESS)
    err = result;
}

// A non-zero code so far goes to the library's assertion handler; the description goes on.
void Check(const AAX_ICollection& collection, AAX_Result err,
           std::source_location where = std::source_location::current())
{
  // err accumulates in the caller, so one early failure is reported again at each later check. The
  // default argument is evaluated at the call site, which makes the reported line that of the
  // Check call.
  if (err != AAX_SUCCESS)
    collection.HandleAssertFailure(where.file_name(), static_cast<int32_t>(where.line()), "err == AAX_SUCCESS");
}

// The pieces of a name before the first empty one, split at line breaks.
std::vector<std::string> NamePieces(const char* name)
{
  std::vector<std::string> pieces;
  std::string text = name ? name : "";
  size_t start = 0;
  while (true)
  {
    // For two names A and B split by one break, the first pass takes A and moves start to 2; the
    // second finds no break, takes B and stops. A trailing break leaves an empty last piece, which
    // also ends the loop.
    const size_t end = text.find('\n', start);
    std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (piece.empty())
      break;
    pieces.push_back(std::move(piece));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return pieces;
}

// "IEF1, IEF2" -> the two four-character codes; a piece that is not four characters is none.
std::vector<AAX_CTypeID> TypeIDs(const char* list)
{
  std::vector<AAX_CTypeID> ids;
  std::string text = list ? list : "";
  size_t start = 0;
  while (start <= text.size())
  {
    // Tracing "IEF1, IEF2": the comma is at 4, so start becomes 5; the next piece runs to the end
    // at 10 and loses its leading space; start becomes 11 and the loop ends.
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    std::string piece = text.substr(start, end - start);
    const size_t first = piece.find_first_not_of(' ');
    const size_t last = piece.find_last_not_of(' ');
    piece = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
    // An empty piece before a comma still gets an entry, so that later codes keep their position;
    // an empty last piece adds nothing. "IEF1,,IEF2" gives three entries with none in the middle,
    // while "IEF1," gives one.
    if (!piece.empty() || end < text.size())
    {
      AAX_CTypeID id = AAX_kTypeIDNone;
      if (piece.size() == 4)
      {
        const char code[5] = {piece[0], piece[1], piece[2], piece[3], '\0'};
        id = AAX_FourCC(code);
      }
      ids.push_back(id);
    }
    start = end + 1;
  }
  return ids;
}

// Lets a list be shorter than the channel configurations: those past its end get the none
// identifier.
AAX_CTypeID NthOrNone(const std::vector<AAX_CTypeID>& ids, size_t n)
{
  return n < ids.size() ? ids[n] : AAX_kTypeIDNone;
}

// A fresh setup record with the plug-in's defaults: no MIDI, the transport, no meters, no
// side-chain, no auxiliary or hybrid stems.
AAX_SIPlugSetupInfo DefaultSetup(const iplug::Config& config)
{
  AAX_SIPlugSetupInfo setup;
  const std::string midiNodeName = std::string(config.pluginName ? config.pluginName : "") + " Midi";
  setup.mNeedsGlobalMIDI = false;
  setup.mGlobalMIDINodeName = "GlobalMIDI";
  setup.mGlobalMIDIEventMask = 0xFFFF;
  // Input and output MIDI follow the configuration; their node names and masks are filled in
  // either way.
  setup.mNeedsInputMIDI = config.plugDoesMidiIn;
  setup.mInputMIDINodeName = midiNodeName;
  setup.mInputMIDIChannelMask = 1;
  setup.mNeedsOutputMIDI = config.plugDoesMidiOut;
  setup.mOutputMIDINodeName = midiNodeName;
  setup.mOutputMIDIChannelMask = 1;
  setup.mNumAdditionalInputMIDINodes = 0;
  setup.mNeedsTransport = true;
  setup.mTransportNodeName = "Transport";
  setup.mTransportMask = 0xFFFF;
  setup.mNumMeters = 0;
  setup.mSideChainStemFormat = AAX_eStemFormat_None;
  setup.mNumAuxOutputStems = 0;
  setup.mHybridInputStemFormat = AAX_eStemFormat_None;
  setup.mHybridOutputStemFormat = AAX_eStemFormat_None;
  setup.mManufacturerID = static_cast<AAX_CTypeID>(config.mfrID);
  setup.mProductID = static_cast<AAX_CTypeID>(config.uniqueID);
  return setup;
}

} // namespace

// Fills one effect and adds it to the collection only once it is described. Apart from the two
// early null returns, errors do not stop the work: they gather in err, whose first failure becomes
// the return value.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
  if (!collection)
    return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* effect = collection->NewDescriptor();
  if (!effect)
    return AAX_ERROR_NULL_OBJECT;

  const iplug::Config config = iplug::BundleConfig();
  AAX_Result err = AAX_SUCCESS;

  for (const std::string& name : NamePieces(config.aaxPluginNameStr))
  {
    Combine(err, effect->AddName(name.c_str()));
    Combine(err, collection->AddPackageName(name.c_str()));
  }
  Combine(err, effect->AddCategory(static_cast<uint32_t>(config.aaxCategory)));

  std::vector<iplug::IOConfig> ioConfigs;
  if (!iplug::ParseChannelIOStr(config.channelIOStr, ioConfigs))
    Combine(err, AAX_ERROR_INVALID_ARGUMENT);
  const std::vector<AAX_CTypeID> nativeIDs = TypeIDs(config.aaxTypeIDs);
  const std::vector<AAX_CTypeID> audioSuiteIDs = TypeIDs(config.aaxTypeIDsAudioSuite);
  // The position i ties three lists together: a channel configuration takes the entry at its own
  // position in both identifier lists, so reordering one means reordering all.
  for (size_t i = 0; i < ioConfigs.size(); ++i)
  {
    AAX_SIPlugSetupInfo setup = DefaultSetup(config);
    setup.mInputStemFormat = AAX_CIPlugParameters::StemFormatForChannels(ioConfigs[i].NChansOnBus(true, 0));
    setup.mOutputStemFormat = AAX_CIPlugParameters::StemFormatForChannels(ioConfigs[i].NChansOnBus(false, 0));
    setup.mPluginID = NthOrNone(nativeIDs, i);
    setup.mAudioSuiteID = NthOrNone(audioSuiteIDs, i);
    Combine(err, AAX_CIPlugParameters::StaticDescribe(effect, setup));
    Check(*collection, err);
  }

  // The factories are stored as a generic procedure pointer, so whoever fetches one must cast it
  // back to its real signature before calling it; the id tells which one it is.
  Combine(err, effect->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&iplug::IPlugAAX::Create),
                                  AAX_eProcPtrID_Create_EffectParameters));
  Combine(err, effect->AddProcPtr(reinterpret_cast<AAX_CProcPtr>(&iplug::AAX_CEffectGUI_IPLUG::Create),
                                  AAX_eProcPtrID_Create_EffectGUI));
  Check(*collection, err);

  // An effect with a recorded error is not added, so the collection does not list a half-described
  // one.
  if (err == AAX_SUCCESS)
    Combine(err, collection->AddEffect(config.bundleID, effect));
  Check(*collection, err);

  // These two are set even after a failure, and their own results do not enter err.
  collection->SetManufacturerName(config.aaxMfrStr);
  collection->SetPackageVersion(static_cast<uint32_t>(config.vendorVersion));
  return err;
}
