// The built bundle, loaded with dlopen and driven by the host simulator as the original host
// drives it. The plug-in linked into this test serves only as the reference a render through
// the bundle must equal.

#include "AAXHostSimulator.h"
#include "Corvalstrip.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using aaxhost::Bundle;
using aaxhost::Instance;

namespace {

// The four characters are packed with the first in the highest byte, giving 0x43767331. State
// records are saved and restored under this ID.
constexpr AAX_CTypeID kChunkID = AAX_FourCC("Cvs1");

// The checks are non-fatal because the framework's fatal ones cannot be used in a function that
// returns a value. A failed load is recorded with its message and null is returned.
std::shared_ptr<Bundle> LoadRegistered()
{
  std::string error;
  std::shared_ptr<Bundle> bundle = Bundle::Load(CORVALSTRIP_AAX_BUNDLE_DIR, error);
  EXPECT_TRUE(bundle) << error;
  if (bundle)
  {
    EXPECT_EQ(bundle->Register(), ACF_OK);
  }
  return bundle;
}

// Creates an instance of the bundle's first effect. Component 0 is the mono configuration and 1
// the stereo one.
std::unique_ptr<Instance> NewInstance(const std::shared_ptr<Bundle>& bundle, int component, float rate = 48000.0f,
                                      int maxBlock = 1024)
{
  std::string error;
  std::unique_ptr<Instance> instance = Instance::Create(bundle, 0, component, rate, maxBlock, error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

// The names a shared library defines in its dynamic symbol table, read from the ELF file.
std::set<std::string> ExportedNames(const std::string& path)
{
  // Reads the file itself and does not ask the loader, so that names nobody expected are found
  // too. A file that is missing or too short gives an empty set, which then fails the comparison.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr))
    return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  // Headers are copied out with memcpy because an offset into a char buffer need not be aligned
  // for the structure.
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, file.data() + eh.e_shoff + i * eh.e_shentsize, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i)
  {
    const Elf64_Shdr sh = section(i);
    // The dynamic symbol table is the one the loader uses; names in the ordinary symbol table are
    // not visible to a host.
    if (sh.sh_type != SHT_DYNSYM)
      continue;
    // For a symbol table, sh_link is the index of the section that holds its names.
    const Elf64_Shdr strtab = section(sh.sh_link);
    for (size_t s = 0; s < sh.sh_size / sizeof(Elf64_Sym); ++s)
    {
      Elf64_Sym sym;
      std::memcpy(&sym, file.data() + sh.sh_offset + s * sizeof(Elf64_Sym), sizeof sym);
      const int binding = ELF64_ST_BIND(sym.st_info);
      // Undefined symbols are imports from other libraries, and local ones cannot be found from
      // outside. Weak definitions count as exported, just as global ones do.
      if (sym.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
      // st_name is a byte offset into the string table, where the name ends with a zero byte.
      names.insert(file.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

TEST(AAXBundle, ExportsTheSevenEntryFunctionsAndNothingElse)
{
  const std::set<std::string> expected = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                          "ACFCanUnloadNow",   "ACFStartup",           "ACFShutdown",
                                          "ACFGetSDKVersion"};
  // Comparing whole sets fails for a missing entry function as well as for an additional exported
  // symbol.
  EXPECT_EQ(ExportedNames(CORVALSTRIP_AAX_LIBRARY), expected);
}

TEST(AAXBundle, IsLaidOutLikeAPluginBundle)
{
  const std::string dir = CORVALSTRIP_AAX_BUNDLE_DIR;
  EXPECT_EQ(std::string(CORVALSTRIP_AAX_LIBRARY), dir + "/Contents/x86_64-linux/Corvalstrip.aaxplugin");
  std::string error;
  // The bundle can be named by its folder, here with a trailing slash, or by the library inside
  // it; the folder must lead to that same library.
  std::shared_ptr<Bundle> byFolder = Bundle::Load(dir + "/", error);
  ASSERT_TRUE(byFolder) << error;
  EXPECT_EQ(byFolder->LibraryPath(), CORVALSTRIP_AAX_LIBRARY);
  EXPECT_EQ(byFolder->SDKVersion(), AAX_kInterfaceVersion);
  std::shared_ptr<Bundle> byLibrary = Bundle::Load(CORVALSTRIP_AAX_LIBRARY, error);
  EXPECT_TRUE(byLibrary) << error;
}

TEST(AAXBundle, ThatCannotBeLoadedGivesOneSentence)
{
  const std::string notALibrary = testing::TempDir() + "/not-a-bundle.aaxplugin";
  // The temporary stream is destroyed at the end of this statement, so the text is flushed and the
  // file closed before the load below.
  std::ofstream(notALibrary) << "just text";
  // One path does not exist and the other is a file that is no shared library, so both ways to
  // fail have to produce a message.
  for (const std::string& path : {std::string("/nonexistent/Corvalstrip.aaxplugin"), notALibrary})
  {
    std::string error;
    EXPECT_FALSE(Bundle::Load(path, error)) << path;
    EXPECT_FALSE(error.empty());
    // A single sentence means no line break, so a caller can print it on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::remove(notALibrary.c_str());
}

// ---- What the host lists -------------------------------------------------------------------

TEST(HostDescription, OneEqualiserEffectByHollowmereCraft)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  const aaxhost::Description& d = bundle->GetDescription();
  EXPECT_EQ(d.manufacturer, "Hollowmere Craft");
  EXPECT_EQ(d.packageNames, std::vector<std::string>{"Corvalstrip"});
  EXPECT_EQ(d.packageVersion, 0x00070000u);
  ASSERT_EQ(d.effects.size(), 1u);
  const aaxhost::Effect& e = d.effects[0];
  EXPECT_EQ(e.names, std::vector<std::string>{"Corvalstrip"});
  EXPECT_EQ(e.categories, std::vector<uint32_t>{1});
  // Taken from the linked plug-in's configuration, so the bundle and this test binary must be
  // built with the same one.
  EXPECT_EQ(e.id, corvalstrip::MakeConfig().bundleID);
  EXPECT_EQ(e.components.size(), 2u);
  EXPECT_NE(e.createParameters, nullptr);
  EXPECT_NE(e.createGUI, nullptr);
  EXPECT_TRUE(bundle->AssertFailures().empty());
  // A second registration describes the same.
  EXPECT_EQ(bundle->Register(), ACF_OK);
  // Still one effect: registering again must not append a second copy to the description.
  EXPECT_EQ(bundle->GetDescription().effects.size(), 1u);
}

struct ComponentCase
{
  // Index into the effect's components.
  int component;
  uint32_t stemFormat;
  // Exactly four characters, since the test packs the first four into a number.
  const char* nativeID;
  const char* audioSuiteID;
};

void PrintTo(const ComponentCase& c, std::ostream* os)
{
  *os << "component " << c.component << " (" << c.nativeID << ")";
}

class HostComponent : public testing::TestWithParam<ComponentCase>
{
};

TEST_P(HostComponent, HasTheFieldsAndPropertiesOfItsConfiguration)
{
  const ComponentCase& c = GetParam();
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  // A reference into the bundle's description, so bundle has to stay in scope. The at() calls make
  // a missing effect or component a test failure by exception, not a read outside the vector.
  const aaxhost::Component& comp = bundle->GetDescription().effects.at(0).components.at(static_cast<size_t>(c.component));

  std::map<int32_t, uint32_t> properties;
  // emplace gives false when the ID is already in the map, which is how a property set twice is
  // found.
  for (const AAX_SProperty& p : comp.properties)
    EXPECT_TRUE(properties.emplace(p.id, static_cast<uint32_t>(p.value)).second) << "property " << p.id << " twice";
  // Copies the text into a five-character array, the form that a four-letter literal passed to
  // AAX_FourCC has.
  auto code = [](const char* s) {
    const char text[5] = {s[0], s[1], s[2], s[3], '\0'};
    return AAX_FourCC(text);
  };
  const std::map<int32_t, uint32_t> expected = {
    {11, 0x48776D63u /* Hwmc */}, {12, 0x43767331u /* Cvs1 */}, {13, code(c.nativeID)}, {14, code(c.audioSuiteID)},
    {51, c.stemFormat}, {52, c.stemFormat}, {56, 0}, {60, 1}, {300, 1}, {306, 1}};
  // The whole map is compared, so an unexpected additional property fails as well.
  EXPECT_EQ(properties, expected);

  // Field numbers in the order described: MIDI slots 6, 4, 5, the transport 7, fifteen more
  // MIDI slots, the audio, buffer length and clock 0-3, meters 24, private data 23, port 25.
  std::vector<AAX_CFieldIndex> order;
  for (const aaxhost::Field& f : comp.fields)
    order.push_back(f.index);
  // Together the list names 26 fields, each index from 0 to 25 once. The order matters here, not
  // just the set.
  std::vector<AAX_CFieldIndex> expectedOrder = {6, 4, 5, 7};
  for (int i = 8; i <= 22; ++i)
    expectedOrder.push_back(i);
  for (int i : {0, 1, 2, 3, 24, 23, 25})
    expectedOrder.push_back(i);
  EXPECT_EQ(order, expectedOrder);
  for (const aaxhost::Field& f : comp.fields)
  {
    SCOPED_TRACE("field " + std::to_string(f.index));
    // The three special indices are tested first because they too would satisfy the last branch.
    // Fields 0 to 3 match no branch; for them the order above is the check.
    if (f.index == 7)
    {
      EXPECT_EQ(f.kind, AAX_eFieldKind_MIDINode);
      EXPECT_EQ(f.detail, AAX_eMIDINodeType_Transport);
      EXPECT_EQ(f.name, "Transport");
      EXPECT_EQ(f.mask, 0xFFFFu);
    }
    else if (f.index == 23)
    {
      EXPECT_EQ(f.kind, AAX_eFieldKind_PrivateData);
      EXPECT_EQ(f.size, 8u);
    }
    else if (f.index == 25)
    {
      EXPECT_EQ(f.kind, AAX_eFieldKind_DataInPort);
      EXPECT_EQ(f.size, 8u);
      EXPECT_EQ(f.detail, 1);
    }
    else if (f.index >= 4)
    {
      // No MIDI node, no meters: placeholders of 4 bytes.
      EXPECT_EQ(f.kind, AAX_eFieldKind_Placeholder);
      EXPECT_EQ(f.size, 4u);
    }
  }
  EXPECT_NE(comp.process, nullptr);
}

// The two rows differ in stem format and in both IDs; all other expected properties are common to
// them.
INSTANTIATE_TEST_SUITE_P(MonoAndStereo, HostComponent,
                         testing::Values(ComponentCase{0, 0x00000001u, "IEF1", "IEA1"},
                                         ComponentCase{1, 0x00010002u, "IEF2", "IEA2"}), corvalstrip::test::PrintedName{});

TEST(HostParameterList, MasterBypassThenTheElevenWithTheDisplayOfTheirDefaults)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  std::unique_ptr<Instance> instance = NewInstance(bundle, 1);
  const std::vector<aaxhost::Parameter> params = instance->ListParameters();
  ASSERT_EQ(params.size(), 12u);

  // The first entry's ID is compared with what the instance reports, so this does not rely on its
  // spelling.
  EXPECT_EQ(params[0].id, instance->MasterBypassID());
  EXPECT_EQ(params[0].name, "Master Bypass");
  EXPECT_EQ(params[0].kind, AAX_eParameterValueKind_Boolean);
  EXPECT_EQ(params[0].steps, 2);
  EXPECT_EQ(params[0].type, AAX_eParameterType_Discrete);
  EXPECT_EQ(params[0].defaultNormalized, 0.0);
  EXPECT_EQ(params[0].defaultDisplay, "bypass");
  EXPECT_EQ(instance->Display(params[0].id, 1.0), "on");

  // Starts with the strip's first parameter, so list entry i belongs to defaults[i - 1] and to
  // kParamTable[i - 1]; entry 0 is the master bypass.
  const char* defaults[] = {"0.00dB", "0.00dB", "0", "0", "0.00dB", "0", "0.00dB", "0.00dB", "1", "0", "0"};
  for (size_t i = 1; i < params.size(); ++i)
  {
    const aaxhost::Parameter& p = params[i];
    const corvalstrip::ParamSpec& param = corvalstrip::kParamTable[i - 1];
    SCOPED_TRACE(param.name);
    EXPECT_EQ(p.id, std::to_string(i));
    EXPECT_EQ(p.name, param.name);
    // Name and kind are expected from the strip's own table, so a change there has to reach the
    // built bundle.
    EXPECT_EQ(p.kind, param.isInt ? AAX_eParameterValueKind_Integer : AAX_eParameterValueKind_Double);
    EXPECT_EQ(p.steps, 128);
    EXPECT_EQ(p.type, AAX_eParameterType_Continuous);
    EXPECT_TRUE(p.automatable);
    EXPECT_EQ(p.defaultDisplay, defaults[i - 1]);
  }
  // The five "HighPass" positions lie at 0, 0.25, 0.5, 0.75 and 1. The divisor is a double because
  // whole-number division would give 0 for the first four.
  for (int pos = 0; pos <= 4; ++pos)
    EXPECT_EQ(instance->Display("3", pos / 4.0), std::to_string(pos));
  EXPECT_EQ(instance->Display("1", 1.0), "24.00dB");
}

// ---- Rendering -------------------------------------------------------------------------------

// Deterministic noise with some louder passages, one block per call.
std::vector<float> Signal(int n, uint32_t seed)
{
  std::vector<float> s(static_cast<size_t>(n));
  // Neighbouring seeds are spread far apart by the multiplication. Unsigned arithmetic wraps by
  // definition, so a seed gives the same signal on every run.
  uint32_t x = seed * 2654435761u + 1;
  for (int i = 0; i < n; ++i)
  {
    x = x * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2 to the 24th give 0 up to just below 1, which a float holds
    // exactly. Less a half and scaled, that is about -0.9 to 0.9 in the loud passages and -0.2 to
    // 0.2 in the others. Passages last 97 samples and every third is loud: samples 0 to 96, then
    // 291 to 387.
    s[static_cast<size_t>(i)] = (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) * ((i / 97) % 3 == 0 ? 1.8f : 0.4f);
  }
  return s;
}

struct Setting
{
  // A host ID, so "1" is the strip's parameter 0 and the empty text is the master bypass.
  const char* id;
  double normalized;
};

struct RenderCase
{
  const char* what;
  // 0 or 1; the instance then has one channel more than this number.
  int component;
  float sampleRate;
  std::vector<Setting> settings;
  // Block lengths, rendered one after the other without a reset in between.
  std::vector<int> blocks;
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
  *os << c.what;
}

class HostRender : public testing::TestWithParam<RenderCase>
{
};

TEST_P(HostRender, EqualsWhatThePluginGivesDirectlyBitForBit)
{
  const RenderCase& c = GetParam();
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  // The largest block announced is 4096 on both sides, above the longest one in kBlocks, 2000.
  std::unique_ptr<Instance> hosted = NewInstance(bundle, c.component, c.sampleRate, 4096);
  const int nChans = hosted->NumInputs();
  ASSERT_EQ(nChans, c.component + 1);

  // The reference is the linked plug-in, set up with the same channel count, rate and largest
  // block. Its channel count is set before the processing is initialised.
  std::unique_ptr<corvalstrip::Corvalstrip> direct(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  direct->SetChannelCount(nChans);
  direct->InitialiseProcessing(c.sampleRate, 4096);

  // Applied after both sides are initialised and in the same order, so that any smoothing or
  // switching starts from the same point.
  for (const Setting& s : c.settings)
  {
    ASSERT_EQ(hosted->SetParameter(s.id, s.normalized), AAX_SUCCESS) << s.id;
    // The master bypass has to be picked out first: its ID is empty, and std::stoi throws on a
    // text without digits.
    if (std::string(s.id) == hosted->MasterBypassID())
      direct->SetBypassed(s.normalized >= 0.5);
    else
      direct->SetParameterValue(std::stoi(s.id) - 1, s.normalized);
  }

  uint32_t seed = 1;
  // What one block leaves behind can affect the next, so both sides must get the same blocks in
  // the same order. A difference may therefore have its cause in an earlier block than the one
  // reported.
  for (int n : c.blocks)
  {
    SCOPED_TRACE("block of " + std::to_string(n));
    std::vector<std::vector<float>> in, outHosted, outDirect;
    for (int ch = 0; ch < nChans; ++ch)
    {
      // An empty block still gets buffers of one sample, because data() of an empty vector may be
      // null. The seed goes up per channel, so the channels carry different signals and swapped
      // ones are noticed.
      in.push_back(Signal(std::max(n, 1), seed++));
      // Filled with -7, far outside the input's range, so a sample that one side writes and the
      // other leaves alone shows up as a difference.
      outHosted.emplace_back(static_cast<size_t>(std::max(n, 1)), -7.0f);
      outDirect.emplace_back(static_cast<size_t>(std::max(n, 1)), -7.0f);
    }
    std::vector<const float*> ins;
    std::vector<float*> hostedPtrs, directPtrs;
    for (int ch = 0; ch < nChans; ++ch)
    {
      ins.push_back(in[static_cast<size_t>(ch)].data());
      hostedPtrs.push_back(outHosted[static_cast<size_t>(ch)].data());
      directPtrs.push_back(outDirect[static_cast<size_t>(ch)].data());
    }
    hosted->Render(ins.data(), hostedPtrs.data(), n);
    direct->ProcessBuffers(ins.data(), directPtrs.data(), n);
    // Compares bit patterns, which tell 0 from -0 and let identical NaNs pass. For the empty block
    // nothing is compared; there the two calls just have to work.
    for (int ch = 0; ch < nChans; ++ch)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(outHosted[static_cast<size_t>(ch)][static_cast<size_t>(i)]),
                  std::bit_cast<uint32_t>(outDirect[static_cast<size_t>(ch)][static_cast<size_t>(i)]))
          << "channel " << ch << " sample " << i;
  }
  EXPECT_EQ(hosted->ReportedLatency(), direct->GetLatency());
}

// Mixes single-sample, empty, odd and long blocks, so that state carried from one block to the
// next is exercised. 512 and 513 stand next to each other to catch an assumption about powers of
// two.
const std::vector<int> kBlocks = {64, 1, 512, 513, 100, 0, 2000, 37};

// In the last two cases the gain is at its top, 24 dB, so a side that went on processing would
// differ plainly from one that did not.
INSTANTIATE_TEST_SUITE_P(
  Table, HostRender,
  testing::Values(
    RenderCase{"mono at defaults", 0, 48000.0f, {}, kBlocks}, RenderCase{"stereo at defaults", 1, 44100.0f, {}, kBlocks},
    RenderCase{"stereo with every control moved",
               1,
               48000.0f,
               {{"1", 0.8}, {"2", 0.3}, {"3", 0.5}, {"4", 0.75}, {"5", 0.9}, {"6", 0.5}, {"7", 0.2}, {"8", 0.65},
                {"10", 1.0}},
               kBlocks},
    RenderCase{"mono oversampled", 0, 96000.0f, {{"11", 1.0}, {"1", 0.95}}, kBlocks},
    RenderCase{"stereo with the strip switched out", 1, 48000.0f, {{"9", 0.0}, {"1", 1.0}}, kBlocks},
    RenderCase{"stereo under the master bypass", 1, 48000.0f, {{"", 1.0}, {"1", 1.0}}, kBlocks}), corvalstrip::test::PrintedName{});

// Whether a block with a sample that is not a number comes out of the processor or straight
// from the input: the processor replaces such a sample by 0, the master bypass copies it.
bool PassesNaNThrough(Instance& instance)
{
  // For mono instances: the pointer arrays have one entry. The output starts at 0, so a NaN found
  // there was written by the render.
  std::vector<float> in = Signal(32, 9), out(32, 0.0f);
  in[5] = std::numeric_limits<float>::quiet_NaN();
  const float* ins[1] = {in.data()};
  float* outs[1] = {out.data()};
  instance.Render(ins, outs, 32);
  return std::isnan(out[5]);
}

TEST(HostMasterBypass, ReachesTheProcessorWhateverItsID)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  std::unique_ptr<Instance> instance = NewInstance(bundle, 0);
  const std::string id = instance->MasterBypassID();
  // Before, during and after: going back to 0 must put the processor back in the path, not just
  // clear the stored value.
  EXPECT_FALSE(PassesNaNThrough(*instance));
  ASSERT_EQ(instance->SetParameter(id, 1.0), AAX_SUCCESS);
  EXPECT_EQ(instance->GetParameter(id), 1.0);
  EXPECT_TRUE(PassesNaNThrough(*instance));
  ASSERT_EQ(instance->SetParameter(id, 0.0), AAX_SUCCESS);
  EXPECT_FALSE(PassesNaNThrough(*instance));
}

TEST(HostRender, SeveralInstancesInOneCallEachRenderTheirOwn)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  // a and b are rendered in one call; aAlone and bAlone get the same settings and input but are
  // rendered separately, as the references.
  std::unique_ptr<Instance> a = NewInstance(bundle, 1), b = NewInstance(bundle, 1);
  std::unique_ptr<Instance> aAlone = NewInstance(bundle, 1), bAlone = NewInstance(bundle, 1);
  // The two pairs are set differently, so an instance that rendered with the other's settings
  // would be noticed.
  for (Instance* i : {a.get(), aAlone.get()})
    i->SetParameter("1", 0.9);
  for (Instance* i : {b.get(), bAlone.get()})
    i->SetParameter("", 1.0);

  std::vector<float> inA0 = Signal(256, 1), inA1 = Signal(256, 2), inB0 = Signal(256, 3), inB1 = Signal(256, 4);
  // Marks the bypass: copying passes the NaN on, processing replaces it by 0.
  inB0[3] = std::numeric_limits<float>::quiet_NaN();
  // Channels 0 and 1 are a's, 2 and 3 are b's; 4 to 7 hold the references in the same order, which
  // is why the comparison pairs ch with ch + 4.
  std::vector<std::vector<float>> out(8, std::vector<float>(256, 0.0f));
  const float* insA[2] = {inA0.data(), inA1.data()};
  const float* insB[2] = {inB0.data(), inB1.data()};
  float* outA[2] = {out[0].data(), out[1].data()};
  float* outB[2] = {out[2].data(), out[3].data()};
  float* outA2[2] = {out[4].data(), out[5].data()};
  float* outB2[2] = {out[6].data(), out[7].data()};
  // The three lists are matched by position: a with insA and outA, b with insB and outB.
  Instance::RenderTogether({a.get(), b.get()}, {insA, insB}, {outA, outB}, 256);
  aAlone->Render(insA, outA2, 256);
  bAlone->Render(insB, outB2, 256);
  // Bit patterns are needed here because b's output contains a NaN, which does not compare equal
  // to itself as a float.
  for (size_t ch = 0; ch < 4; ++ch)
    for (size_t i = 0; i < 256; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(out[ch][i]), std::bit_cast<uint32_t>(out[ch + 4][i])) << ch << " " << i;
  EXPECT_TRUE(std::isnan(out[2][3])); // b was bypassed
}

// ---- State -----------------------------------------------------------------------------------

TEST(HostChunks, DefaultStateIsTwelveZeroBytesThenTheDefaults)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  std::unique_ptr<Instance> instance = NewInstance(bundle, 1);
  int32_t count = 0;
  EXPECT_EQ(instance->Parameters().GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
  AAX_CTypeID id = 0;
  EXPECT_EQ(instance->Parameters().GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, kChunkID);
  // There is one chunk, so index 1 is refused, and the ID from the call before is overwritten with
  // 0.
  EXPECT_EQ(instance->Parameters().GetChunkIDFromIndex(1, &id), -20006);
  EXPECT_EQ(id, 0u);

  std::vector<uint8_t> record;
  ASSERT_EQ(instance->SaveChunk(kChunkID, record), AAX_SUCCESS);
  const std::vector<uint8_t> data = Instance::RecordData(record);
  // Twelve bytes for the editor, then eleven doubles of eight bytes: 12 + 88 = 100. The checks
  // below index into the data, so a wrong size ends the test here.
  ASSERT_EQ(data.size(), 100u);
  // No editor has been opened on this instance, so its width, height and scale are still zero.
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 12), std::vector<uint8_t>(12, 0));
  // In the strip's order; the single 1 is "Bypass".
  const double defaults[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 11; ++i)
  {
    uint64_t bits = 0;
    // Puts the value together with the lowest byte first, which fixes the byte order of the saved
    // state whatever machine runs the test.
    for (int b = 0; b < 8; ++b)
      bits |= static_cast<uint64_t>(data[static_cast<size_t>(12 + 8 * i + b)]) << (8 * b);
    EXPECT_EQ(bits, std::bit_cast<uint64_t>(defaults[i])) << "value " << i;
  }
  // Saving under an ID the plug-in does not have is refused, as restoring under one is.
  EXPECT_EQ(instance->SaveChunk(AAX_FourCC("Cvs2"), record), -20007);
}

TEST(HostChunks, SaveRestoreCompareAndTheChangeCounter)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  // One instance is stereo and the other mono: the saved state does not depend on the channel
  // count.
  std::unique_ptr<Instance> a = NewInstance(bundle, 1), b = NewInstance(bundle, 0);
  const std::vector<Setting> settings = {{"1", 0.8}, {"3", 0.5}, {"5", 0.9}, {"9", 0.0}, {"11", 1.0}};
  for (const Setting& s : settings)
    ASSERT_EQ(a->SetParameter(s.id, s.normalized), AAX_SUCCESS);
  EXPECT_EQ(a->NumberOfChanges(), static_cast<int32_t>(settings.size()));

  std::vector<uint8_t> saved;
  ASSERT_EQ(a->SaveChunk(kChunkID, saved), AAX_SUCCESS);
  // Starts as the opposite of the expected answer, so a comparison that does not write its result
  // is noticed. The later checks alternate for the same reason.
  bool equal = true;
  EXPECT_EQ(b->CompareChunk(saved, equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);

  EXPECT_EQ(b->NumberOfChanges(), 0);
  EXPECT_EQ(b->RestoreChunk(kChunkID, saved), AAX_SUCCESS);
  // A restore counts as one change, however many values it alters.
  EXPECT_EQ(b->NumberOfChanges(), 1);
  EXPECT_EQ(b->CompareChunk(saved, equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
  // The host gets the restored values normalised again: n -> min + n (max - min) -> n keeps all
  // but the last bits of n.
  for (int i = 1; i <= 11; ++i)
    EXPECT_DOUBLE_EQ(b->GetParameter(std::to_string(i)), a->GetParameter(std::to_string(i))) << "host parameter " << i;
  std::vector<uint8_t> again;
  ASSERT_EQ(b->SaveChunk(kChunkID, again), AAX_SUCCESS);
  // The saved bytes are equal exactly, although the normalised values above are allowed to differ
  // in their last bits.
  EXPECT_EQ(Instance::RecordData(again), Instance::RecordData(saved));

  // A change the host applies after the save makes the saved chunk differ.
  ASSERT_EQ(b->SetParameter("7", 0.75), AAX_SUCCESS);
  // One for the restore and one for this parameter.
  EXPECT_EQ(b->NumberOfChanges(), 2);
  EXPECT_EQ(b->CompareChunk(saved, equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);

  // A chunk of another ID is refused and changes nothing.
  EXPECT_EQ(b->RestoreChunk(AAX_FourCC("Cvs2"), saved), -20007);
  EXPECT_EQ(b->NumberOfChanges(), 2);
}

TEST(HostChunks, ShortAndOverLongRecords)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  std::unique_ptr<Instance> instance = NewInstance(bundle, 1);
  // Both gains are moved to the top first, so that a value reset by the short record can be told
  // from one left alone.
  ASSERT_EQ(instance->SetParameter("1", 1.0), AAX_SUCCESS);
  ASSERT_EQ(instance->SetParameter("2", 1.0), AAX_SUCCESS);
  // Twelve bytes: "Preamp Gain" becomes 0, the rest stay.
  const std::vector<uint8_t> twelve(12, 0);
  EXPECT_EQ(instance->RestoreChunk(kChunkID, Instance::MakeRecord(kChunkID, twelve.data(), twelve.size())), AAX_SUCCESS);
  // 0 dB lies in the middle of the range from -24 to 24, hence 0.5.
  EXPECT_EQ(instance->GetParameter("1"), 0.5);
  EXPECT_EQ(instance->GetParameter("2"), 1.0);
  bool equal = true;
  // Although the short record was accepted and has just been restored, comparing with it reports a
  // difference.
  EXPECT_EQ(instance->CompareChunk(Instance::MakeRecord(kChunkID, twelve.data(), twelve.size()), equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);

  std::vector<uint8_t> saved;
  ASSERT_EQ(instance->SaveChunk(kChunkID, saved), AAX_SUCCESS);
  std::vector<uint8_t> longer = Instance::RecordData(saved);
  // Adds 200 bytes of 0x7F after the real 100, so a restore that read past the end of its own data
  // would take in values unlike the saved ones.
  longer.resize(300, 0x7F);
  std::unique_ptr<Instance> other = NewInstance(bundle, 1);
  EXPECT_EQ(other->RestoreChunk(kChunkID, Instance::MakeRecord(kChunkID, longer.data(), longer.size())), AAX_SUCCESS);
  EXPECT_EQ(other->CompareChunk(saved, equal), AAX_SUCCESS);
  // The instance matches the normal-length record, so the surplus bytes had no effect.
  EXPECT_TRUE(equal);
}

// ---- Lifetime and the editor ---------------------------------------------------------------

TEST(HostLifetime, TheBundleMayBeUnloadedOnlyWhenNothingOfItLives)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  // Registering has finished and released what it held, so at this point nothing keeps the bundle
  // loaded.
  EXPECT_EQ(bundle->GetEntries().canUnloadNow(bundle->Host()), ACF_OK);
  {
    // The inner scope destroys the instance before the next question is asked.
    std::unique_ptr<Instance> instance = NewInstance(bundle, 0);
    EXPECT_EQ(bundle->GetEntries().canUnloadNow(bundle->Host()), ACF_FALSE);
  }
  EXPECT_EQ(bundle->GetEntries().canUnloadNow(bundle->Host()), ACF_OK);
  AAX_IPluginDefinition* definition = nullptr;
  // Calls the entry function directly, so the definition it hands out belongs to this test, which
  // has to release it. Until then it counts as a living object.
  ASSERT_EQ(bundle->GetEntries().registerPlugin(bundle->Host(), &definition), ACF_OK);
  EXPECT_EQ(bundle->GetEntries().canUnloadNow(bundle->Host()), ACF_FALSE);
  definition->Release();
  EXPECT_EQ(bundle->GetEntries().canUnloadNow(bundle->Host()), ACF_OK);
}

TEST(HostEntries, TheOtherEntryFunctionsAnswerWithoutObjects)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  const Bundle::Entries& e = bundle->GetEntries();
  // Not null on purpose, so the checks can see that the function clears the output when it
  // refuses.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(e.registerComponent(bundle->Host(), 0, &out), ACF_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<void*>(0x1);
  AAX_UID id{};
  EXPECT_EQ(e.getClassFactory(bundle->Host(), &id, &id, &out), ACF_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // A null output pointer is answered with its own error code and must not be written through.
  EXPECT_EQ(e.registerPlugin(bundle->Host(), nullptr), ACF_E_POINTER);
  EXPECT_EQ(e.getSDKVersion(nullptr), ACF_E_POINTER);
}

TEST(HostEditor, OpensAtNominalSizeAndItsWordsAreSaved)
{
  std::shared_ptr<Bundle> bundle = LoadRegistered();
  std::unique_ptr<Instance> instance = NewInstance(bundle, 1);
  // Opened without a host window; the size can still be asked and the state saved.
  ASSERT_EQ(instance->OpenEditor(nullptr), AAX_SUCCESS);
  AAX_CViewSize size{};
  EXPECT_EQ(instance->EditorViewSize(size), AAX_SUCCESS);
  EXPECT_EQ(size.width, 248);
  EXPECT_EQ(size.height, 662);
  std::vector<uint8_t> record;
  ASSERT_EQ(instance->SaveChunk(kChunkID, record), AAX_SUCCESS);
  const std::vector<uint8_t> data = Instance::RecordData(record);
  // Three four-byte values, lowest byte first: 248, then 0x0296, which is 662, then 0x3F800000,
  // the float 1.0 for the scale. Without an editor these twelve bytes are zero.
  EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 12),
            (std::vector<uint8_t>{248, 0, 0, 0, 0x96, 0x02, 0, 0, 0, 0, 0x80, 0x3F}));
  EXPECT_EQ(instance->HighlightControl("3", true, 2), AAX_SUCCESS);
  // "11" is the last strip parameter, so "12" is refused here just as it is when a value is set.
  EXPECT_EQ(instance->HighlightControl("12", true, 2), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(instance->CloseEditor(), AAX_SUCCESS);
}

} // namespace
