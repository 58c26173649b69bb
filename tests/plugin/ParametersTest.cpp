/*
 * Checks the parameters as a host sees them, and the path from a parameter to the strip: a value
 * is stored in an IParam, OnParamChange converts it, and the result is read back from the atomics
 * of Corvalstrip. Every test makes its own instances through NewPlug, so no setting carries over
 * from one to the next. One table pins names, ranges, defaults and texts by parameter index, a
 * second one pins the converted values. The last test covers the lock that construction waits for.
 */
#include "Corvalstrip.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using corvalstrip::Corvalstrip;
using corvalstrip::MakePlug;
using iplug::IParam;

namespace {

// Takes ownership of the instance MakePlug returns. Construction waits for ConstructionMutex, so a
// thread that already holds that lock must not call this.
std::unique_ptr<Corvalstrip> NewPlug()
{
  return std::unique_ptr<Corvalstrip>(MakePlug(iplug::InstanceInfo{}));
}

struct Row
{
  const char* name;
  IParam::EType type;
  double min, max, def, step;
  const char* label;
  // The position in the list is the parameter value the text stands for: "160Hz" at position 3 is
  // what "HighPass" shows at 3. Empty means that no display texts are registered.
  std::vector<const char*> texts;
};

// The parameter set as a host must see it, in host order.
const std::vector<Row> kExpected = {
  {"Preamp Gain", IParam::kTypeDouble, -24, 24, 0, 0.1, "dB", {}},
  {"Output Trim", IParam::kTypeDouble, -24, 24, 0, 0.1, "dB", {}},
  {"HighPass", IParam::kTypeInt, 0, 4, 0, 1, "", {"OFF", "50Hz", "80Hz", "160Hz", "300Hz"}},
  {"Low Freq", IParam::kTypeInt, 0, 4, 0, 1, "", {"OFF", "35Hz", "60Hz", "110Hz", "220Hz"}},
  {"Low Gain", IParam::kTypeDouble, -15, 15, 0, 0.1, "dB", {}},
  {"Mid Freq", IParam::kTypeInt, 0, 6, 0, 1, "", {"OFF", ".36kHz", ".7kHz", "1.6kHz", "3.2kHz", "4.8kHz", "7.2kHz"}},
  {"Mid Gain", IParam::kTypeDouble, -15, 15, 0, 0.1, "dB", {}},
  {"High Gain", IParam::kTypeDouble, -15, 15, 0, 0.1, "dB", {}},
  {"Bypass", IParam::kTypeInt, 0, 1, 1, 1, "", {}},
  {"Mic Pre", IParam::kTypeInt, 0, 1, 0, 1, "", {}},
  {"Oversampling", IParam::kTypeInt, 0, 1, 0, 1, "", {"Oversampling Off", "Oversampling On"}},
};

TEST(ParameterSet, EveryRowMatchesTheTableInHostOrder)
{
  auto plug = NewPlug();
  // Fatal, because the loop below uses the same index for the parameters and for the rows of
  // kExpected.
  ASSERT_EQ(plug->NParams(), 11);
  for (int i = 0; i < 11; ++i)
  {
    SCOPED_TRACE(i);
    const Row& r = kExpected[static_cast<size_t>(i)];
    const IParam& p = *plug->GetParam(i);
    EXPECT_STREQ(p.GetName(), r.name);
    EXPECT_EQ(p.Type(), r.type);
    EXPECT_EQ(p.GetMin(), r.min);
    EXPECT_EQ(p.GetMax(), r.max);
    EXPECT_EQ(p.GetDefault(), r.def);
    EXPECT_EQ(p.Value(), r.def);
    EXPECT_EQ(p.GetStep(), r.step);
    EXPECT_STREQ(p.GetLabel(), r.label);
    EXPECT_STREQ(p.GetGroup(), "");
    EXPECT_EQ(p.Unit(), IParam::kUnitCustom);
    EXPECT_TRUE(p.GetCanAutomate());
    // Integers are stepped and nothing else; doubles carry no flags.
    EXPECT_EQ(p.GetFlags(), r.type == IParam::kTypeInt ? IParam::kFlagStepped : IParam::kFlagsNone);
    // Fatal as well: the loop below reads the parameter's texts by the row's count.
    ASSERT_EQ(p.NDisplayTexts(), static_cast<int>(r.texts.size()));
    for (size_t t = 0; t < r.texts.size(); ++t)
      EXPECT_STREQ(p.GetDisplayText(static_cast<double>(t)), r.texts[t]);
  }
}

TEST(ParameterSet, NewInstanceIsInCircuitWithCurveAAndNoOversampling)
{
  auto plug = NewPlug();
  std::string s;
  plug->GetParam(corvalstrip::kOversampling)->GetDisplay(s);
  EXPECT_EQ(s, "Oversampling Off");
  for (int idx : {corvalstrip::kHighPass, corvalstrip::kLowFreq, corvalstrip::kMidFreq})
  {
    plug->GetParam(idx)->GetDisplay(s);
    EXPECT_EQ(s, "OFF");
  }
  // OnParamChange is not called in this test, so these are the values a new instance holds before
  // any change is sent to it.
  EXPECT_EQ(plug->active.load(), 1);
  EXPECT_EQ(plug->micPre.load(), 0);
  EXPECT_EQ(plug->oversample.load(), 0);
  EXPECT_EQ(plug->oversampleLatency.load(), 16);
}

TEST(ParameterSet, ConfigurationRecord)
{
  auto plug = NewPlug();
  const iplug::Config& c = plug->GetConfig();
  EXPECT_EQ(c.nParams, 11);
  EXPECT_EQ(c.nPresets, 1);
  EXPECT_STREQ(c.channelIOStr, "1-1 2-2");
  EXPECT_STREQ(c.pluginName, "Corvalstrip");
  EXPECT_STREQ(c.productName, "Corvalstrip");
  EXPECT_STREQ(c.mfrName, "Hollowmerecraft");
  EXPECT_EQ(c.vendorVersion, 0x00070000);
  EXPECT_EQ(c.uniqueID, 0x43767331); // 'Cvs1'
  EXPECT_EQ(c.mfrID, 0x48776D63);    // 'Hwmc'
  EXPECT_EQ(c.latency, 0);
  EXPECT_TRUE(c.plugDoesChunks);
  EXPECT_TRUE(c.plugHasUI);
  EXPECT_FALSE(c.plugHostResize);
  // The smallest size is half of this one and the largest is twice it, on both axes: 248 gives 124
  // and 496, 662 gives 331 and 1324.
  EXPECT_EQ(c.plugWidth, 248);
  EXPECT_EQ(c.plugHeight, 662);
  EXPECT_EQ(c.plugMinWidth, 124);
  EXPECT_EQ(c.plugMinHeight, 331);
  EXPECT_EQ(c.plugMaxWidth, 496);
  EXPECT_EQ(c.plugMaxHeight, 1324);
  // Still 0 although oversampleLatency starts at 16, as no block has run. The plain block
  // processor, for one, reports active * oversampleLatency at the end of a block, here 1 * 16.
  EXPECT_EQ(plug->GetLatency(), 0);
}

// One parameter set to a value, one setting read back.
struct ChangeCase
{
  // Position in host order, 0 to 10, as in kExpected.
  int index;
  double value;
  const char* setting;
  // In the setting's own unit after conversion, not in the parameter's decibels.
  double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChangeCase.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
  *os << c.setting << " from parameter " << c.index << " at " << c.value;
}

// Widens integer settings to double so that one comparison serves them all. A name missing here
// fails the test twice: through ADD_FAILURE, and because NAN is near nothing.
double Setting(const Corvalstrip& p, const std::string& name)
{
  if (name == "drive") return p.drive.load();
  if (name == "trim") return p.trim.load();
  if (name == "lowGain") return p.lowGain.load();
  if (name == "midGain") return p.midGain.load();
  if (name == "highGain") return p.highGain.load();
  if (name == "highPass") return p.highPass.load();
  if (name == "lowFreq") return p.lowFreq.load();
  if (name == "midFreq") return p.midFreq.load();
  if (name == "active") return p.active.load();
  if (name == "micPre") return p.micPre.load();
  if (name == "oversample") return p.oversample.load();
  if (name == "oversampleLatency") return p.oversampleLatency.load();
  ADD_FAILURE() << "no setting " << name;
  return NAN;
}

class ParameterChange : public testing::TestWithParam<ChangeCase>
{
};

// Set only stores the value; the handler has to be called for it to reach the setting. The
// tolerance is absolute up to 1 and relative above: 4e-16 for 0.05, about 6.3e-15 for 15.85.
TEST_P(ParameterChange, WritesTheSettingTheStripReads)
{
  const ChangeCase& c = GetParam();
  auto plug = NewPlug();
  plug->GetParam(c.index)->Set(c.value);
  plug->OnParamChange(c.index);
  // Decibel conversions are allowed the last bits of the library's power function.
  EXPECT_NEAR(Setting(*plug, c.setting), c.expected, 4e-16 * std::max(1.0, std::fabs(c.expected)))
    << c.setting << " for parameter " << c.index << " = " << c.value;
}

// The expected values fit these laws: drive is 10^(dB/16 - 0.5), so 24 dB gives 10^1; trim is
// 10^(dB/20). Low gain is 0.5 + 0.03 * dB and mid gain the reverse, 0.5 - 0.03 * dB, so +15 gives
// 0.95 and 0.05; high gain is 0.5 + dB/30. Oversampling at 1 becomes 2 sub-steps, not 1.
INSTANTIATE_TEST_SUITE_P(
  Table, ParameterChange,
  testing::Values(
    ChangeCase{0, -24, "drive", 0.01}, ChangeCase{0, 0, "drive", 0.31622776601683794},
    ChangeCase{0, 24, "drive", 10.0}, ChangeCase{1, -24, "trim", 0.063095734448019331},
    ChangeCase{1, 0, "trim", 1.0}, ChangeCase{1, 24, "trim", 15.848931924611135},
    ChangeCase{4, -15, "lowGain", 0.05}, ChangeCase{4, 0, "lowGain", 0.5}, ChangeCase{4, 15, "lowGain", 0.95},
    ChangeCase{6, -15, "midGain", 0.95}, ChangeCase{6, 0, "midGain", 0.5}, ChangeCase{6, 15, "midGain", 0.05},
    ChangeCase{7, -15, "highGain", 0.0}, ChangeCase{7, 0, "highGain", 0.5}, ChangeCase{7, 15, "highGain", 1.0},
    ChangeCase{2, 3, "highPass", 3}, ChangeCase{3, 4, "lowFreq", 4}, ChangeCase{5, 6, "midFreq", 6},
    ChangeCase{8, 0, "active", 0}, ChangeCase{9, 1, "micPre", 1}, ChangeCase{10, 1, "oversample", 2},
    ChangeCase{10, 1, "oversampleLatency", 80}, ChangeCase{10, 0, "oversample", 0},
    ChangeCase{10, 0, "oversampleLatency", 16}), corvalstrip::test::PrintedName{});

TEST(ParameterChange, BypassAndOversamplingIgnoreValuesOtherThanZeroAndOne)
{
  auto plug = NewPlug();
  // Values outside the parameter's range reach the handler only by a direct exchange.
  plug->GetParam(corvalstrip::kBypass)->Exchange(2.0);
  plug->OnParamChange(corvalstrip::kBypass);
  // Still the value a new instance starts with, as are the two below.
  EXPECT_EQ(plug->active.load(), 1);
  plug->GetParam(corvalstrip::kOversampling)->Exchange(-1.0);
  plug->OnParamChange(corvalstrip::kOversampling);
  EXPECT_EQ(plug->oversample.load(), 0);
  EXPECT_EQ(plug->oversampleLatency.load(), 16);
}

TEST(ParameterChange, IndicesOutsideTheSetChangeNothing)
{
  auto plug = NewPlug();
  // Moves the parameters without calling the handler, so they now disagree with the settings:
  // "Preamp Gain" is at 14.4 dB while drive still holds its 0 dB value. A handler that refreshed
  // the settings on an unknown index would show up in the snapshot.
  for (int i = 0; i < 11; ++i)
    plug->GetParam(i)->SetNormalized(0.8);
  // Lists the same twelve settings as Setting(); a new one has to be added to both.
  auto snapshot = [&] {
    return std::vector<double>{plug->drive.load(),    plug->trim.load(),      plug->lowGain.load(),
                               plug->midGain.load(),  plug->highGain.load(),  double(plug->highPass.load()),
                               double(plug->lowFreq.load()), double(plug->midFreq.load()), double(plug->active.load()),
                               double(plug->micPre.load()), double(plug->oversample.load()),
                               double(plug->oversampleLatency.load())};
  };
  const auto before = snapshot();
  // One past the last index, then one below the first, then far outside.
  plug->OnParamChange(11);
  plug->OnParamChange(-1);
  plug->OnParamChange(1000);
  EXPECT_EQ(snapshot(), before);
}

TEST(MakePlug, ConstructionsRunOneAfterTheOther)
{
  // While the construction lock is held elsewhere, neither of two threads can finish making an
  // instance; once it is free, both do.
  std::unique_lock<std::mutex> held(corvalstrip::ConstructionMutex());
  std::atomic<int> made{0};
  // Sized before the threads start: each writes only its own element, and the vector never
  // reallocates under them.
  std::vector<std::unique_ptr<Corvalstrip>> plugs(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      plugs[static_cast<size_t>(t)] = NewPlug();
      made.fetch_add(1);
    });
  // Gives both threads time to reach the lock. A slow start cannot fail the check below, since the
  // count is then 0 too.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Not fatal on purpose: leaving the test here would destroy threads that are not joined, which
  // ends the program.
  EXPECT_EQ(made.load(), 0);
  // Must come before the joins, or they would wait for threads that wait for this lock.
  held.unlock();
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(made.load(), 2);
  EXPECT_NE(plugs[0], nullptr);
  EXPECT_NE(plugs[1], nullptr);
}

} // namespace
