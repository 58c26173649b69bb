// The description written in-process into the library's collection, and into one that fails
// on request, so that the failure handling can be seen.

#include "AAXCollection.h"
#include "AAXLibrary.h"
#include "AAX_CIPlugParameters.h"
#include "ChannelIO.h"
#include "Corvalstrip.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One log shared by two levels: the collection wrapper owns it and the effect wrapper writes to it
// by reference, so calls made on either appear in a single sequence.
struct Recorded
{
  std::vector<std::string> calls;
  std::vector<std::string> asserts;
};

// Passes everything to a component of the library's collection unless told to fail.
class FaultyComponent final : public AAX_IComponentDescriptor
{
public:
  // The flag is copied here and cannot change later, so it has to be decided before the effect
  // wrapper creates the component.
  FaultyComponent(AAX_IComponentDescriptor* inner, bool failFields)
    : mInner(inner)
    , mFailFields(failFields)
  {
  }
  // Gives back the library's own component, because the library's effect has to receive the object
  // it created and not this wrapper.
  AAX_IComponentDescriptor* Inner() { return mInner; }

  // The inner call is an argument of Fail and so runs first: a refused field is still added to the
  // library's component, and just the result is replaced. The other field calls work the same way.
  AAX_Result AddAudioIn(AAX_CFieldIndex f) override { return Fail(mInner->AddAudioIn(f)); }
  AAX_Result AddAudioOut(AAX_CFieldIndex f) override { return Fail(mInner->AddAudioOut(f)); }
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex f) override { return Fail(mInner->AddAudioBufferLength(f)); }
  AAX_Result AddClock(AAX_CFieldIndex f) override { return Fail(mInner->AddClock(f)); }
  AAX_Result AddMIDINode(AAX_CFieldIndex f, AAX_EMIDINodeType t, const char* n, uint32_t m) override
  {
    return Fail(mInner->AddMIDINode(f, t, n, m));
  }
  AAX_Result AddPlaceholder(AAX_CFieldIndex f, uint32_t s) override { return Fail(mInner->AddPlaceholder(f, s)); }
  AAX_Result AddPrivateData(AAX_CFieldIndex f, uint32_t s) override { return Fail(mInner->AddPrivateData(f, s)); }
  AAX_Result AddDataInPort(AAX_CFieldIndex f, uint32_t s, int32_t t) override
  {
    return Fail(mInner->AddDataInPort(f, s, t));
  }
  AAX_IPropertyMap* NewPropertyMap() override { return mInner->NewPropertyMap(); }
  AAX_Result AddProcessProc_Native(AAX_CProcessProc p, AAX_IPropertyMap* m) override
  {
    // Result and property map pass through untouched, so refusing fields leaves the process
    // procedure registered and the error comes from the field calls alone.
    return mInner->AddProcessProc_Native(p, m);
  }

private:
  // The forced codes -20099, -20098 and -20097 differ from each other, so the code that comes out
  // tells which step was refused.
  AAX_Result Fail(AAX_Result r) const { return mFailFields ? -20099 : r; }
  AAX_IComponentDescriptor* mInner;
  bool mFailFields;
};

class FaultyEffect final : public AAX_IEffectDescriptor
{
public:
  // The log is held by reference and must outlive this object. In FaultyCollection it does, since
  // rec is declared before mEffect and is therefore destroyed after it.
  FaultyEffect(AAX_IEffectDescriptor* inner, Recorded& rec)
    : mInner(inner)
    , mRec(rec)
  {
  }
  AAX_IEffectDescriptor* Inner() { return mInner; }

  // These switches are read when the matching call arrives, not at construction, which lets the
  // collection's prepare hook set them on a finished wrapper.
  bool noComponent = false;
  bool failComponentFields = false;
  bool failProcPtr = false;

  AAX_IComponentDescriptor* NewComponentDescriptor() override
  {
    // Logged before the refusal is decided, so an attempt that yields no component still shows in
    // the sequence.
    mRec.calls.push_back("new component");
    if (noComponent)
      return nullptr;
    mComponents.push_back(std::make_unique<FaultyComponent>(mInner->NewComponentDescriptor(), failComponentFields));
    return mComponents.back().get();
  }
  AAX_Result AddComponent(AAX_IComponentDescriptor* c) override
  {
    mRec.calls.push_back("add component");
    // The cast holds only for a non-null descriptor that came from NewComponentDescriptor of this
    // class, where each one handed out is a FaultyComponent.
    return mInner->AddComponent(static_cast<FaultyComponent*>(c)->Inner());
  }
  AAX_Result AddName(const char* n) override
  {
    mRec.calls.push_back(std::string("name ") + n);
    return mInner->AddName(n);
  }
  AAX_Result AddCategory(uint32_t c) override
  {
    mRec.calls.push_back("category " + std::to_string(c));
    return mInner->AddCategory(c);
  }
  AAX_Result AddProcPtr(AAX_CProcPtr p, AAX_CProcPtrID id) override
  {
    mRec.calls.push_back("proc " + std::to_string(id));
    // Unlike a refused field, a refused procedure never reaches the library's effect.
    return failProcPtr ? -20098 : mInner->AddProcPtr(p, id);
  }

private:
  AAX_IEffectDescriptor* mInner;
  Recorded& mRec;
  // Keeps the wrappers alive as long as the effect. They are held by pointer so that the address
  // given out for the first component stays valid when a second one makes the vector grow.
  std::vector<std::unique_ptr<FaultyComponent>> mComponents;
};

class FaultyCollection final : public AAX_ICollection
{
public:
  FaultyCollection()
    : mInner(new AAXCollection(nullptr))
  {
  }
  // The library's collection goes first and the wrappers in mEffect afterwards. That order works
  // because the wrappers hold plain pointers to library objects and do not use them while being
  // destroyed.
  ~FaultyCollection() { mInner->Release(); }

  bool noDescriptor = false;
  bool failAddEffect = false;
  FaultyEffect* effect = nullptr;
  // Mutable because HandleAssertFailure is const in the interface and still has to add to the log.
  mutable Recorded rec;
  // Set before the description starts.
  std::function<void(FaultyEffect&)> prepare = [](FaultyEffect&) {};

  AAX_IEffectDescriptor* NewDescriptor() override
  {
    rec.calls.push_back("new effect");
    if (noDescriptor)
      return nullptr;
    // One effect at a time: a second call would destroy the earlier wrapper together with its
    // component wrappers.
    mEffect = std::make_unique<FaultyEffect>(mInner->NewDescriptor(), rec);
    // Runs before the wrapper is returned, so the switches are in place before the code under test
    // can make its first call on the effect.
    prepare(*mEffect);
    effect = mEffect.get();
    return effect;
  }
  AAX_Result AddEffect(const char* id, AAX_IEffectDescriptor* e) override
  {
    rec.calls.push_back(std::string("add effect ") + id);
    // A refused effect is not passed on, so the definition read back from the library still counts
    // no effects.
    return failAddEffect ? -20097 : mInner->AddEffect(id, static_cast<FaultyEffect*>(e)->Inner());
  }
  AAX_Result SetManufacturerName(const char* n) override
  {
    rec.calls.push_back(std::string("manufacturer ") + n);
    return mInner->SetManufacturerName(n);
  }
  AAX_Result AddPackageName(const char* n) override
  {
    rec.calls.push_back(std::string("package ") + n);
    return mInner->AddPackageName(n);
  }
  AAX_Result SetPackageVersion(uint32_t v) override
  {
    rec.calls.push_back("version " + std::to_string(v));
    return mInner->SetPackageVersion(v);
  }
  void HandleAssertFailure(const char* file, int32_t line, const char* note) const override
  {
    // Keeps the name after the last slash, so the expected text does not depend on the build
    // directory. Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps
    // the whole name.
    const std::string f = file;
    // The line number itself would change with each edit of the source, so just a line that is not
    // positive leaves a mark, and that mark makes the comparison in the failure test fail.
    rec.asserts.push_back(f.substr(f.find_last_of('/') + 1) + " " + note +
                                                 (line > 0 ? "" : " (no line)"));
  }

  // What really arrived in the library, as opposed to rec.calls, which also holds refused
  // attempts.
  const AAX_IPluginDefinition& Definition() const { return *mInner; }

private:
  AAXCollection* mInner;
  std::unique_ptr<FaultyEffect> mEffect;
};

// Field and property calls on a component are not logged, so each of the two components shows as a
// new/add pair only.
const std::vector<std::string> kCallsInOrder = {
  "new effect",   "name Corvalstrip", "package Corvalstrip", "category 1",
  "new component", "add component",   "new component",       "add component",
  "proc 0",       "proc 1",           "add effect com.hollowmerecraft.corvalstrip",
  "manufacturer Hollowmere Craft",    "version 458752"};

TEST(EffectDescription, IsWrittenInTheOrderOfItsSteps)
{
  FaultyCollection collection;
  EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
  // Comparing the whole list also catches a call that is repeated, added or missing, not just one
  // out of place.
  EXPECT_EQ(collection.rec.calls, kCallsInOrder);
  EXPECT_TRUE(collection.rec.asserts.empty());
  EXPECT_EQ(collection.Definition().GetNumEffects(), 1);
  // Ties the ID written out in kCallsInOrder to the one in the plug-in's configuration.
  EXPECT_STREQ(collection.Definition().GetEffect(0)->GetEffectID(), corvalstrip::MakeConfig().bundleID);
}

// The failure that stops the description: not even the manufacturer and version follow, whereas
// the failures in the table below let both through.
TEST(EffectDescription, WithoutAnEffectDescriptorEndsAtOnce)
{
  FaultyCollection collection;
  collection.noDescriptor = true;
  EXPECT_EQ(GetEffectDescriptions(&collection), -20004);
  EXPECT_EQ(collection.rec.calls, std::vector<std::string>{"new effect"});
  EXPECT_TRUE(collection.rec.asserts.empty());
  EXPECT_EQ(GetEffectDescriptions(nullptr), -20004);
}

// A failing step: the code it leaves, and the assertions on the way.
struct FailureCase
{
  const char* what;
  bool noComponent;
  bool failFields;
  bool failProcPtr;
  bool failAddEffect;
  AAX_Result result;
  int asserts; // one after each component, after the procedures, after adding the effect
  // Whether the effect ends up in the library's collection. A refused effect was tried but is
  // false here.
  bool effectAdded;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os)
{
  *os << c.what;
}

class EffectDescriptionFailure : public testing::TestWithParam<FailureCase>
{
};

TEST_P(EffectDescriptionFailure, GoesOnReportsAndAddsNoEffect)
{
  const FailureCase& c = GetParam();
  FaultyCollection collection;
  collection.failAddEffect = c.failAddEffect;
  // Capturing the case by reference is enough, since the hook runs inside GetEffectDescriptions
  // below while the parameter is alive.
  collection.prepare = [&](FaultyEffect& e) {
    e.noComponent = c.noComponent;
    e.failComponentFields = c.failFields;
    e.failProcPtr = c.failProcPtr;
  };
  EXPECT_EQ(GetEffectDescriptions(&collection), c.result);
  // Both the number of assertions and the text of each must match.
  EXPECT_EQ(collection.rec.asserts,
            std::vector<std::string>(static_cast<size_t>(c.asserts), "AAXEffectDescriptions.cpp err == AAX_SUCCESS"));
  const auto& calls = collection.rec.calls;
  const bool tried = std::find(calls.begin(), calls.end(), "add effect com.hollowmerecraft.corvalstrip") != calls.end();
  // An earlier failure must keep the effect from being offered at all; it is offered only when all
  // went well or when the offer itself is what gets refused.
  EXPECT_EQ(tried, c.effectAdded || c.failAddEffect);
  EXPECT_EQ(collection.Definition().GetNumEffects(), c.effectAdded ? 1 : 0);
  // The manufacturer and the version are set whatever happened.
  ASSERT_GE(calls.size(), 2u);
  // The size check above comes first because size() - 2 is unsigned and would wrap on a shorter
  // list.
  EXPECT_EQ(calls[calls.size() - 2], "manufacturer Hollowmere Craft");
  EXPECT_EQ(calls.back(), "version 458752");
}

// The assertion counts show that an error stays set to the end. A failure in the components is
// reported after both components, after the procedures and after the effect step, which makes 4;
// one in the procedures is reported at the last two points, and a refused effect once.
INSTANTIATE_TEST_SUITE_P(
  Table, EffectDescriptionFailure,
  testing::Values(FailureCase{"no component descriptor", true, false, false, false, -20004, 4, false},
                  FailureCase{"component fields refused", false, true, false, false, -20099, 4, false},
                  FailureCase{"creation procedures refused", false, false, true, false, -20098, 2, false},
                  FailureCase{"effect refused", false, false, false, true, -20097, 1, false},
                  FailureCase{"nothing fails", false, false, false, false, AAX_SUCCESS, 0, true}), corvalstrip::test::PrintedName{});

// ---- The component description -------------------------------------------------------------

struct ExpectedField
{
  // The field's number in the context, not its position in the description: field 6 comes first.
  AAX_CFieldIndex index;
  int32_t kind;
  // Zero for the kinds whose Add call takes no size.
  uint32_t size;
};

// The context fields by field number, in the order they are described.
std::vector<ExpectedField> ExpectedFields()
{
  std::vector<ExpectedField> f = {{6, AAX_eFieldKind_Placeholder, 4},
                                  {4, AAX_eFieldKind_Placeholder, 4},
                                  {5, AAX_eFieldKind_Placeholder, 4},
                                  {7, AAX_eFieldKind_MIDINode, 0}};
  // Fifteen fields, 8 to 22. With the four above and the seven below that makes 26, covering the
  // numbers 0 to 25 once each.
  for (int i = 8; i <= 22; ++i)
    f.push_back({i, AAX_eFieldKind_Placeholder, 4});
  f.push_back({0, AAX_eFieldKind_AudioIn, 0});
  f.push_back({1, AAX_eFieldKind_AudioOut, 0});
  f.push_back({2, AAX_eFieldKind_AudioBufferLength, 0});
  f.push_back({3, AAX_eFieldKind_Clock, 0});
  f.push_back({24, AAX_eFieldKind_Placeholder, 4});
  // Number 23 really does follow 24 here; the test compares position by position, so sorting this
  // list would break it.
  f.push_back({23, AAX_eFieldKind_PrivateData, 8});
  f.push_back({25, AAX_eFieldKind_DataInPort, 8});
  return f;
}

TEST(ComponentDescription, FieldsByFieldNumberInTheirOrder)
{
  AAXEffectDescriptor effect;
  iplug::AAX_SIPlugSetupInfo setup;
  setup.mInputStemFormat = setup.mOutputStemFormat = AAX_eStemFormat_Mono;
  ASSERT_EQ(iplug::AAX_CIPlugParameters::StaticDescribe(&effect, setup), AAX_SUCCESS);
  ASSERT_EQ(effect.GetNumComponents(), 1);
  const AAX_IComponentDefinition& comp = *effect.GetComponent(0);
  const std::vector<ExpectedField> expected = ExpectedFields();
  // Has to stop the test on a mismatch, because the loop indexes the expected list with the
  // component's own count.
  ASSERT_EQ(comp.GetNumFields(), static_cast<int32_t>(expected.size()));
  for (int32_t i = 0; i < comp.GetNumFields(); ++i)
  {
    const AAX_SFieldDefinition f = comp.GetField(i);
    SCOPED_TRACE("field " + std::to_string(f.index));
    EXPECT_EQ(f.index, expected[static_cast<size_t>(i)].index);
    EXPECT_EQ(f.kind, expected[static_cast<size_t>(i)].kind);
    EXPECT_EQ(f.size, expected[static_cast<size_t>(i)].size);
  }
  // The argument is a position: the fourth field described is number 7, the MIDI node.
  const AAX_SFieldDefinition transport = comp.GetField(3);
  EXPECT_EQ(transport.detail, AAX_eMIDINodeType_Transport);
  EXPECT_STREQ(transport.name, "Transport");
  EXPECT_EQ(transport.mask, 0xFFFFu);
  EXPECT_EQ(comp.GetField(static_cast<int32_t>(expected.size()) - 1).detail, 1); // the port type
  EXPECT_EQ(comp.GetProcessProc(), &iplug::AAX_CIPlugParameters::StaticRenderAudio);
}

// A setup record and the properties it gives.
struct PropertyCase
{
  const char* what;
  iplug::AAX_SIPlugSetupInfo setup;
  std::map<int32_t, uint32_t> properties;
};

void PrintTo(const PropertyCase& c, std::ostream* os)
{
  *os << c.what;
}

// Taking the native ID as an array of five characters makes a literal of any other length than
// four fail to compile. The AudioSuite ID comes as a number instead, so that AAX_kTypeIDNone can
// be passed.
iplug::AAX_SIPlugSetupInfo Setup(uint32_t in, uint32_t out, const char (&native)[5], AAX_CTypeID suite)
{
  iplug::AAX_SIPlugSetupInfo s;
  s.mManufacturerID = AAX_FourCC("Hwmc");
  s.mProductID = AAX_FourCC("Cvs1");
  s.mInputStemFormat = in;
  s.mOutputStemFormat = out;
  s.mPluginID = AAX_FourCC(native);
  s.mAudioSuiteID = suite;
  return s;
}

// A null suite means that property 14 must be absent, not present with a zero value.
std::map<int32_t, uint32_t> Properties(uint32_t in, uint32_t out, const char (&native)[5], const char* suite)
{
  std::map<int32_t, uint32_t> p = {{11, AAX_FourCC("Hwmc")}, {12, AAX_FourCC("Cvs1")}, {13, AAX_FourCC(native)},
                                   {51, in}, {52, out}, {56, 0}, {60, 1}, {300, 1}, {306, 1}};
  if (suite)
  {
    // AAX_FourCC is given an array of five here, as the pointer no longer carries a length. The
    // text must have at least four characters.
    const char code[5] = {suite[0], suite[1], suite[2], suite[3], 0};
    p[14] = AAX_FourCC(code);
  }
  return p;
}

class ComponentProperties : public testing::TestWithParam<PropertyCase>
{
};

TEST_P(ComponentProperties, AreExactlyTheseEachSetOnce)
{
  const PropertyCase& c = GetParam();
  AAXEffectDescriptor effect;
  ASSERT_EQ(iplug::AAX_CIPlugParameters::StaticDescribe(&effect, c.setup), AAX_SUCCESS);
  const AAX_IComponentDefinition& comp = *effect.GetComponent(0);
  std::map<int32_t, uint32_t> got;
  for (int32_t i = 0; i < comp.GetNumProperties(); ++i)
  {
    const AAX_SProperty p = comp.GetProperty(i);
    // emplace returns false for a key already present. Without this check the map would quietly
    // swallow a property set twice, and the comparison below would still pass.
    EXPECT_TRUE(got.emplace(p.id, static_cast<uint32_t>(p.value)).second) << "property " << p.id << " set twice";
  }
  EXPECT_EQ(got, c.properties);
}

INSTANTIATE_TEST_SUITE_P(
  Table, ComponentProperties,
  testing::Values(
    PropertyCase{"mono", Setup(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, "IEF1", AAX_FourCC("IEA1")),
                 Properties(AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, "IEF1", "IEA1")},
    PropertyCase{"stereo", Setup(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "IEF2", AAX_FourCC("IEA2")),
                 Properties(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "IEF2", "IEA2")},
    PropertyCase{"no AudioSuite ID", Setup(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "IEF2", AAX_kTypeIDNone),
                 Properties(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, "IEF2", nullptr)}), corvalstrip::test::PrintedName{});

TEST(ComponentDescription, WithoutAComponentDescriptorGivesNullObject)
{
  // Everything else succeeds, so the error can only come from the missing component descriptor.
  class NoComponents final : public AAX_IEffectDescriptor
  {
  public:
    AAX_IComponentDescriptor* NewComponentDescriptor() override { return nullptr; }
    AAX_Result AddComponent(AAX_IComponentDescriptor*) override { return AAX_SUCCESS; }
    AAX_Result AddName(const char*) override { return AAX_SUCCESS; }
    AAX_Result AddCategory(uint32_t) override { return AAX_SUCCESS; }
    AAX_Result AddProcPtr(AAX_CProcPtr, AAX_CProcPtrID) override { return AAX_SUCCESS; }
  } effect;
  EXPECT_EQ(iplug::AAX_CIPlugParameters::StaticDescribe(&effect, iplug::AAX_SIPlugSetupInfo{}), -20004);
  EXPECT_EQ(iplug::AAX_CIPlugParameters::StaticDescribe(nullptr, iplug::AAX_SIPlugSetupInfo{}), -20004);
}

// ---- Stem formats and the channel I/O text ---------------------------------------------------

TEST(StemFormats, AreLookedUpByChannelCount)
{
  using iplug::AAX_CIPlugParameters;
  EXPECT_EQ(AAX_CIPlugParameters::StemFormatForChannels(1), 0x00000001u);
  EXPECT_EQ(AAX_CIPlugParameters::StemFormatForChannels(2), 0x00010002u);
  // Counts without a format of their own give none, not the nearest format, and zero and negative
  // counts are accepted as input.
  for (int n : {-1, 0, 3, 8})
    EXPECT_EQ(AAX_CIPlugParameters::StemFormatForChannels(n), AAX_eStemFormat_None) << n << " channels";
}

// Entry i of inputs and of outputs belongs to configuration i and lists the channels of each bus,
// so both lists must have the same length. "2.1-2" is one configuration with input buses of 2 and
// 1 channels and one output bus of 2.
struct IOCase
{
  const char* text;
  bool valid;
  std::vector<std::vector<int>> inputs;
  std::vector<std::vector<int>> outputs;
};

void PrintTo(const IOCase& c, std::ostream* os)
{
  *os << "\"" << c.text << "\"";
}

class ChannelIOText : public testing::TestWithParam<IOCase>
{
};

TEST_P(ChannelIOText, ParsesIntoConfigurationsAndBuses)
{
  const IOCase& c = GetParam();
  // Starts with three stale entries, so the size check below proves that the parser discards old
  // contents, also when it rejects the text.
  std::vector<iplug::IOConfig> configs(3);
  EXPECT_EQ(iplug::ParseChannelIOStr(c.text, configs), c.valid);
  ASSERT_EQ(configs.size(), c.inputs.size());
  for (size_t i = 0; i < configs.size(); ++i)
  {
    EXPECT_EQ(configs[i].inputs, c.inputs[i]);
    EXPECT_EQ(configs[i].outputs, c.outputs[i]);
  }
}

// Spaces separate configurations, a dash separates inputs from outputs and a dot separates buses.
// One bad part rejects the whole text: "1-1 x" leaves no configuration, although its first one is
// valid. Zero channels are allowed, 65 are too many.
INSTANTIATE_TEST_SUITE_P(
  Table, ChannelIOText,
  testing::Values(IOCase{"1-1 2-2", true, {{1}, {2}}, {{1}, {2}}}, IOCase{"  2-2  ", true, {{2}}, {{2}}},
                  IOCase{"2.1-2", true, {{2, 1}}, {{2}}}, IOCase{"0-2", true, {{0}}, {{2}}},
                  IOCase{"", false, {}, {}}, IOCase{"1-", false, {}, {}}, IOCase{"-1", false, {}, {}},
                  IOCase{"1-1-1", false, {}, {}}, IOCase{"a-1", false, {}, {}}, IOCase{"1-1 x", false, {}, {}},
                  IOCase{"1..2-2", false, {}, {}}, IOCase{"65-2", false, {}, {}}), corvalstrip::test::PrintedName{});

TEST(ChannelIOText, TheStripsConfigurationsAreMonoAndStereo)
{
  std::vector<iplug::IOConfig> configs;
  ASSERT_TRUE(iplug::ParseChannelIOStr(corvalstrip::MakeConfig().channelIOStr, configs));
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[0].NChansOnBus(true, 0), 1);
  EXPECT_EQ(configs[1].NChansOnBus(false, 0), 2);
  // Asking for a bus the configuration does not have gives 0 channels. The first argument selects
  // inputs when true.
  EXPECT_EQ(configs[1].NChansOnBus(true, 1), 0);
}

} // namespace
