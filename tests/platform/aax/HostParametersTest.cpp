/*
 * Drives a plug-in object through the calls a host makes, with a test controller on the host's
 * side. Most tests build an Initialised, which has already run the initialisation; those about the
 * sample rate or repeated initialisation call Initialize on a SpyPlug themselves. Values go in
 * normalised from 0 to 1 under text IDs, and the tests follow them to the parameter's plain value,
 * the display text, the logged handler calls and the change counter. Host index 0 is the master
 * bypass with the empty ID; the strip's parameter i sits at host index i + 1, and that number in
 * decimal is its ID.
 */
#include "AAXTestHost.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using aaxtest::Initialised;
using aaxtest::TestController;
using aaxtest::TestString;

namespace {

// Asks for the display text of a normalised value. A failed query is recorded with the ID but does
// not stop the test, which then compares whatever text the string holds.
std::string Text(const corvalstrip::Corvalstrip& plug, const char* id, double n)
{
  TestString s;
  EXPECT_EQ(plug.GetParameterValueString(id, n, &s), AAX_SUCCESS) << "host ID \"" << id << "\"";
  return s.value;
}

TEST(HostInitialisation, NamesTheHostAndReadsTheRateAndChannelsFromTheController)
{
  Initialised host(AAX_eStemFormat_Mono);
  host.controller.sampleRate = 44100.7f; // read at initialisation only
  ASSERT_EQ(host.result, AAX_SUCCESS);
  EXPECT_EQ(host.plug->GetHostName(), "ProTools");
  // Still the rate from before the assignment above, which shows that the plug-in kept its own
  // copy.
  EXPECT_EQ(host.plug->GetSampleRate(), 48000.0);
  EXPECT_EQ(host.plug->NChannels(), 1);

  Initialised stereo(AAX_eStemFormat_Stereo);
  EXPECT_EQ(stereo.plug->NChannels(), 2);
}

TEST(HostInitialisation, SampleRateArrivesAsAFloat)
{
  TestController controller;
  controller.sampleRate = 44100.7f;
  aaxtest::SpyPlug plug;
  ASSERT_EQ(plug.Initialize(&controller), AAX_SUCCESS);
  // The expected value is the float widened, not the decimal literal: near 44100 floats are 1/256
  // apart, so 44100.7f is 44100.69921875 and comparing with the double 44100.7 would fail.
  EXPECT_EQ(plug.GetSampleRate(), static_cast<double>(44100.7f));
}

// The rate is set before Initialize, which has to refuse it with the same error whether it is
// zero, negative, not finite or just too low.
class UnusableSampleRate : public testing::TestWithParam<float>
{
};

TEST_P(UnusableSampleRate, IsRefused)
{
  TestController controller;
  controller.sampleRate = GetParam();
  aaxtest::SpyPlug plug;
  EXPECT_EQ(plug.Initialize(&controller), AAX_ERROR_INVALID_ARGUMENT);
}

// NaN needs its own row because every ordered comparison with it is false, so a check of the form
// "rate below the limit" lets it through. Infinity likewise passes a check that has a lower limit
// alone. 10000 is the edge: it is still refused, while 10001 is in the accepted table.
INSTANTIATE_TEST_SUITE_P(Table, UnusableSampleRate,
                         testing::Values(0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(), 1000.0f, 8000.0f, 10000.0f), corvalstrip::test::PrintedName{});

// Just above the lowest rate the colour filters can be designed for, and up from there.
class UsableSampleRate : public testing::TestWithParam<float>
{
};

TEST_P(UsableSampleRate, IsAccepted)
{
  TestController controller;
  controller.sampleRate = GetParam();
  aaxtest::SpyPlug plug;
  EXPECT_EQ(plug.Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(plug.GetSampleRate(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Table, UsableSampleRate, testing::Values(10001.0f, 11025.0f, 22050.0f, 192000.0f, 768000.0f), corvalstrip::test::PrintedName{});

// A refused null controller leaves the object fresh, so the next call with a real one succeeds.
// After that success a further call is refused.
TEST(HostInitialisation, HappensOnceAndNeedsAController)
{
  aaxtest::SpyPlug plug;
  EXPECT_EQ(plug.Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  TestController controller;
  EXPECT_EQ(plug.Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(plug.Initialize(&controller), AAX_ERROR_WRONG_STATE);
  int32_t count = 0;
  plug.GetNumberOfParameters(&count);
  // Eleven strip parameters and the master bypass, so the refused calls added no second set.
  EXPECT_EQ(count, 12);
}

// ---- The parameters as the host sees them ----------------------------------------------------

struct HostRow
{
  // The host ID, empty for the master bypass.
  const char* id;
  const char* name;
  int32_t kind;
  // What the host is told, not the number of positions: "HighPass" has five positions and still
  // reports 128.
  int32_t steps;
  int32_t type;
  // The text shown for the parameter's default value, with its unit where it has one.
  const char* defaultDisplay;
};

// The rows stand in host index order, because the test below takes row i for index i. A parameter
// added to the strip needs a row here and a new count in the tests.
const HostRow kHostRows[] = {
  {"", "Master Bypass", AAX_eParameterValueKind_Boolean, 2, AAX_eParameterType_Discrete, "bypass"},
  {"1", "Preamp Gain", AAX_eParameterValueKind_Double, 128, AAX_eParameterType_Continuous, "0.00dB"},
  {"2", "Output Trim", AAX_eParameterValueKind_Double, 128, AAX_eParameterType_Continuous, "0.00dB"},
  {"3", "HighPass", AAX_eParameterValueKind_Integer, 128, AAX_eParameterType_Continuous, "0"},
  {"4", "Low Freq", AAX_eParameterValueKind_Integer, 128, AAX_eParameterType_Continuous, "0"},
  {"5", "Low Gain", AAX_eParameterValueKind_Double, 128, AAX_eParameterType_Continuous, "0.00dB"},
  {"6", "Mid Freq", AAX_eParameterValueKind_Integer, 128, AAX_eParameterType_Continuous, "0"},
  {"7", "Mid Gain", AAX_eParameterValueKind_Double, 128, AAX_eParameterType_Continuous, "0.00dB"},
  {"8", "High Gain", AAX_eParameterValueKind_Double, 128, AAX_eParameterType_Continuous, "0.00dB"},
  {"9", "Bypass", AAX_eParameterValueKind_Integer, 128, AAX_eParameterType_Continuous, "1"},
  {"10", "Mic Pre", AAX_eParameterValueKind_Integer, 128, AAX_eParameterType_Continuous, "0"},
  {"11", "Oversampling", AAX_eParameterValueKind_Integer, 128, AAX_eParameterType_Continuous, "0"},
};

TEST(HostParameters, MasterBypassThenTheElevenInOrderWithTheirKindsStepsAndDefaults)
{
  Initialised host;
  int32_t count = 0;
  ASSERT_EQ(host.plug->GetNumberOfParameters(&count), AAX_SUCCESS);
  // Has to stop the test when it fails, since the loop uses count to index the twelve rows.
  ASSERT_EQ(count, 12);
  for (int32_t i = 0; i < count; ++i)
  {
    const HostRow& row = kHostRows[i];
    SCOPED_TRACE(row.name);
    TestString id, name;
    ASSERT_EQ(host.plug->GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
    EXPECT_EQ(id.value, row.id);
    EXPECT_EQ(host.plug->GetParameterName(row.id, &name), AAX_SUCCESS);
    EXPECT_EQ(name.value, row.name);
    int32_t kind = -1, steps = -1, type = -1;
    AAX_CBoolean automatable = 0;
    EXPECT_EQ(host.plug->GetParameterValueKind(row.id, &kind), AAX_SUCCESS);
    EXPECT_EQ(host.plug->GetParameterNumberOfSteps(row.id, &steps), AAX_SUCCESS);
    EXPECT_EQ(host.plug->GetParameterType(row.id, &type), AAX_SUCCESS);
    EXPECT_EQ(host.plug->GetParameterIsAutomatable(row.id, &automatable), AAX_SUCCESS);
    EXPECT_EQ(kind, row.kind);
    EXPECT_EQ(steps, row.steps);
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(automatable, 1);
    double def = -1, now = -1;
    EXPECT_EQ(host.plug->GetParameterDefaultNormalizedValue(row.id, &def), AAX_SUCCESS);
    EXPECT_EQ(host.plug->GetParameterNormalizedValue(row.id, &now), AAX_SUCCESS);
    // Nothing has been set since initialisation, so the current value must still be the default.
    EXPECT_EQ(def, now);
    EXPECT_EQ(Text(*host.plug, row.id, def), row.defaultDisplay);
  }
  TestString beyond;
  // Valid indices run from 0 to 11, so 12 and -1 are the nearest ones outside on either side.
  EXPECT_EQ(host.plug->GetParameterIDFromIndex(12, &beyond), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(host.plug->GetParameterIDFromIndex(-1, &beyond), AAX_ERROR_INVALID_PARAMETER_ID);
}

TEST(HostParameters, MasterBypassTakesTheIDTheQueryGives)
{
  Initialised host;
  TestString id;
  // A text that is not the answer, so that the empty ID read back shows the query really wrote it.
  id.value = "unset";
  EXPECT_EQ(host.plug->GetMasterBypassParameter(&id), AAX_SUCCESS);
  EXPECT_EQ(id.value, ""); // no parameter is called "MasterBypassID"
  TestString name;
  // The ID from the query is used as a host would use it; the empty text has to find the master
  // bypass.
  EXPECT_EQ(host.plug->GetParameterName(id.value.c_str(), &name), AAX_SUCCESS);
  EXPECT_EQ(name.value, "Master Bypass");
}

struct DisplayCase
{
  const char* id;
  // May lie outside 0 to 1, to show the clamping.
  double normalized;
  const char* text;
};

// Tells the test framework how to print a case; the ID is quoted because the master bypass has an
// empty one.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
  *os << "host ID \"" << c.id << "\" at " << c.normalized << " shows \"" << c.text << "\"";
}

class HostDisplay : public testing::TestWithParam<DisplayCase>
{
};

TEST_P(HostDisplay, ShowsTheNumberWithItsLabel)
{
  const DisplayCase& c = GetParam();
  Initialised host;
  EXPECT_EQ(Text(*host.plug, c.id, c.normalized), c.text);
}

INSTANTIATE_TEST_SUITE_P(
  Table, HostDisplay,
  testing::Values(
    // "HighPass" automation shows the positions 0 to 4, not the editor's texts.
    DisplayCase{"3", 0.0, "0"}, DisplayCase{"3", 0.25, "1"}, DisplayCase{"3", 0.5, "2"}, DisplayCase{"3", 0.75, "3"},
    DisplayCase{"3", 1.0, "4"}, DisplayCase{"3", 0.3, "1"}, DisplayCase{"3", 0.4, "2"}, DisplayCase{"6", 1.0, "6"},
    DisplayCase{"11", 1.0, "1"}, DisplayCase{"9", 0.0, "0"},
    // "Preamp Gain" and the other doubles: two decimals and "dB".
    DisplayCase{"1", 0.0, "-24.00dB"}, DisplayCase{"1", 1.0, "24.00dB"}, DisplayCase{"1", 0.75, "12.00dB"},
    DisplayCase{"1", 0.5 + 0.1 / 48, "0.10dB"}, DisplayCase{"5", 0.0, "-15.00dB"},
    DisplayCase{"8", 0.123, "-11.31dB"},
    // Values outside 0-1 are shown as the nearest end.
    DisplayCase{"1", 1.5, "24.00dB"}, DisplayCase{"3", -2.0, "0"},
    // The master bypass.
    DisplayCase{"", 0.0, "bypass"}, DisplayCase{"", 1.0, "on"}, DisplayCase{"", 0.49, "bypass"},
    DisplayCase{"", 0.5, "on"}), corvalstrip::test::PrintedName{});

// ---- Automation ------------------------------------------------------------------------------

struct AutomationCase
{
  const char* id;
  double normalized;
  // The strip's own index, one less than the number in the host ID.
  int index;
  // The plain value expected after clamping and, for whole-number parameters, rounding.
  double value;
};

void PrintTo(const AutomationCase& c, std::ostream* os)
{
  *os << "host ID \"" << c.id << "\" to " << c.normalized << " sets parameter " << c.index << " to " << c.value;
}

class HostAutomation : public testing::TestWithParam<AutomationCase>
{
};

TEST_P(HostAutomation, SetsTheParameterRunsItsHandlerAndCounts)
{
  const AutomationCase& c = GetParam();
  Initialised host;
  EXPECT_EQ(host.plug->SetParameterNormalizedValue(c.id, c.normalized), AAX_SUCCESS);
  EXPECT_EQ(host.plug->GetParam(c.index)->Value(), c.value);
  // Comparing the whole list also shows that the handler ran once and that no other parameter's
  // handler ran.
  EXPECT_EQ(host.plug->calls, std::vector<std::string>{"change " + std::to_string(c.index)});
  EXPECT_EQ(host.plug->NumberOfChanges(), 1);
  double n = -1;
  host.plug->GetParameterNormalizedValue(c.id, &n);
  // The host reads back what it set, clamped but not snapped to a position: "HighPass" set to 0.3
  // takes the value 1, yet reads back 0.3 and not the 0.25 of that position.
  EXPECT_EQ(n, std::clamp(c.normalized, 0.0, 1.0));
}

// 0.375 on "HighPass" gives exactly 1.5 and rounds up to 2. The last two rows lie outside 0 to 1
// and end at the limits of 15 and -15 dB.
INSTANTIATE_TEST_SUITE_P(
  Table, HostAutomation,
  testing::Values(AutomationCase{"1", 0.75, 0, 12.0}, AutomationCase{"2", 0.0, 1, -24.0},
                  AutomationCase{"3", 0.5, 2, 2.0}, AutomationCase{"3", 0.3, 2, 1.0}, AutomationCase{"3", 0.375, 2, 2.0},
                  AutomationCase{"6", 1.0, 5, 6.0}, AutomationCase{"9", 0.0, 8, 0.0}, AutomationCase{"11", 0.6, 10, 1.0},
                  AutomationCase{"8", 2.0, 7, 15.0}, AutomationCase{"5", -1.0, 4, -15.0}), corvalstrip::test::PrintedName{});

// Checks the settings derived from the parameters. They are not plain copies: "Oversampling" at
// its value 1 gives a setting of 2.
TEST(HostAutomation, SettingsFollowTheHostsValues)
{
  Initialised host;
  host.plug->SetParameterNormalizedValue("3", 0.5);
  host.plug->SetParameterNormalizedValue("11", 1.0);
  host.plug->SetParameterNormalizedValue("9", 0.0);
  EXPECT_EQ(host.plug->highPass.load(), 2);
  EXPECT_EQ(host.plug->oversample.load(), 2);
  // The strip's "Bypass" parameter defaults to 1; setting it to 0 is what makes the strip
  // inactive.
  EXPECT_EQ(host.plug->active.load(), 0);
}

class UnknownHostID : public testing::TestWithParam<const char*>
{
};

// Besides the two error codes, checks that a refused ID runs no handler, is not counted and does
// not end up at the master bypass.
TEST_P(UnknownHostID, IsRefusedAndChangesNothing)
{
  Initialised host;
  EXPECT_EQ(host.plug->SetParameterNormalizedValue(GetParam(), 1.0), AAX_ERROR_INVALID_PARAMETER_ID);
  TestString s;
  EXPECT_EQ(host.plug->GetParameterValueString(GetParam(), 1.0, &s), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_TRUE(host.plug->calls.empty());
  EXPECT_EQ(host.plug->NumberOfChanges(), 0);
  EXPECT_FALSE(host.plug->GetBypassed());
}

// Near misses of valid IDs: a lenient number parser would take "01", "1 ", " 1" and "+1" for "1".
// The last one is larger than any 64-bit integer, so it must not wrap round to a valid index.
INSTANTIATE_TEST_SUITE_P(Table, UnknownHostID,
                         testing::Values("0", "12", "01", "1 ", " 1", "-1", "+1", "x", "MasterBypassID",
                                         "99999999999999999999"), corvalstrip::test::NumberedName{});

// A finite value out of range is clamped, but NaN and infinity are errors and must leave both the
// value and the counter alone.
TEST(HostAutomation, ValuesThatAreNotFiniteAreRefused)
{
  Initialised host;
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(host.plug->SetParameterNormalizedValue("1", v), AAX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(host.plug->GetParam(0)->Value(), 0.0);
  EXPECT_EQ(host.plug->NumberOfChanges(), 0);
}

TEST(HostAutomation, MasterBypassReachesTheProcessorAndRunsNoHandler)
{
  Initialised host;
  // Asked from the plug-in, so this test does not depend on how the ID is spelt.
  const std::string id = host.plug->MasterBypassID();
  EXPECT_EQ(host.plug->SetParameterNormalizedValue(id.c_str(), 1.0), AAX_SUCCESS);
  EXPECT_TRUE(host.plug->GetBypassed());
  EXPECT_EQ(host.plug->SetParameterNormalizedValue(id.c_str(), 0.0), AAX_SUCCESS);
  EXPECT_FALSE(host.plug->GetBypassed());
  // Any value from 0.5 up switches the bypass on, as in its display, so 0.7 does too.
  EXPECT_EQ(host.plug->SetParameterNormalizedValue(id.c_str(), 0.7), AAX_SUCCESS);
  EXPECT_TRUE(host.plug->GetBypassed());
  EXPECT_TRUE(host.plug->calls.empty());
  // Each accepted set counts as a change, although the bypass runs no parameter handler.
  EXPECT_EQ(host.plug->NumberOfChanges(), 3);
  // The strip's own "Bypass" parameter is another thing.
  EXPECT_EQ(host.plug->GetParam(corvalstrip::kBypass)->Value(), 1.0);
}

TEST(HostAutomation, AnEditorChangeReachesTheHostAndIsAppliedAgain)
{
  Initialised host;
  host.plug->SendParameterValueFromUI(corvalstrip::kHighPass, 0.75);
  EXPECT_EQ(host.plug->GetParam(corvalstrip::kHighPass)->Value(), 3.0);
  double n = -1;
  host.plug->GetParameterNormalizedValue("3", &n);
  EXPECT_EQ(n, 0.75);
  // The handler runs twice, once for the editor's change and once when the value comes back as a
  // host change. The counter below still goes up by one, so the round trip is one change to the
  // host.
  EXPECT_EQ(host.plug->calls, (std::vector<std::string>{"change 2", "change 2"}));
  EXPECT_EQ(host.plug->NumberOfChanges(), 1);
}

TEST(HostLatency, ReportsGoToTheController)
{
  Initialised host;
  host.plug->SetLatency(16);
  host.plug->SetLatency(80);
  // Each latency is passed on as it is set, in order, and not just the latest one.
  EXPECT_EQ(host.controller.Latencies(), (std::vector<int32_t>{16, 80}));
  EXPECT_EQ(host.plug->GetLatency(), 80);
  host.plug->Uninitialize();
  host.plug->SetLatency(0); // no controller any more: recorded, not reported
  // The count stays at the two reports made before Uninitialize.
  EXPECT_EQ(host.controller.reports.load(), 2);
  EXPECT_EQ(host.plug->GetLatency(), 0);
}

struct IDCase
{
  const char* id;
  // -1 where the text names none of the strip's parameters.
  int index;
};

void PrintTo(const IDCase& c, std::ostream* os)
{
  *os << "\"" << c.id << "\" -> " << c.index;
}

class HostIDs : public testing::TestWithParam<IDCase>
{
};

TEST_P(HostIDs, AreTheDecimalTextOfTheIndexPlusOne)
{
  const IDCase& c = GetParam();
  // The mapping works on an object that has not been initialised, so no controller is needed.
  aaxtest::SpyPlug plug;
  EXPECT_EQ(plug.ParamIndexFromHostID(c.id), c.index);
  // Valid indices are also turned back into text, which shows that the two directions agree.
  if (c.index >= 0)
  {
    EXPECT_EQ(iplug::IPlugAAX::HostParamID(c.index), c.id);
  }
}

// The empty ID gives -1 because the master bypass is not one of the strip's parameters. "011"
// would be a valid 11 if leading zeros were accepted, and "12" is one past the last ID.
INSTANTIATE_TEST_SUITE_P(Table, HostIDs,
                         testing::Values(IDCase{"1", 0}, IDCase{"9", 8}, IDCase{"10", 9}, IDCase{"11", 10},
                                         IDCase{"12", -1}, IDCase{"0", -1}, IDCase{"", -1}, IDCase{"011", -1},
                                         IDCase{"1a", -1}, IDCase{"111", -1}), corvalstrip::test::PrintedName{});

} // namespace
