// The factory presets: settings the strip can hold exactly, found by their names, and each
// shaping the sound as its name and description say.

#include "Corvalstrip.h"
#include "FactoryPresets.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace corvalstrip;

namespace {

std::unique_ptr<Corvalstrip> NewPlug()
{
  return std::unique_ptr<Corvalstrip>(MakePlug(iplug::InstanceInfo{}));
}

TEST(FactoryPresets, HoldOnlyValuesTheParametersTakeAndAFloatHoldsExactly)
{
  auto plug = NewPlug();
  for (const FactoryPreset& preset : kFactoryPresets)
    for (int i = 0; i < kNumParams; ++i)
    {
      const double v = preset.Value(i);
      iplug::IParam& param = *plug->GetParam(i);
      param.Set(v);
      EXPECT_EQ(param.Value(), v) << preset.name << ", " << param.GetName() << ": outside the range or not whole";
      EXPECT_EQ(std::fmod(v * 10.0, 1.0), 0.0) << preset.name << ", " << param.GetName() << ": off the 0.1 step";
      EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v)
        << preset.name << ", " << param.GetName() << ": an LV2 host would hand the plug-in another value";
    }
}

struct NameCase
{
  const char* given;
  const char* found; // nullptr: none
};

void PrintTo(const NameCase& c, std::ostream* os)
{
  *os << '"' << c.given << "\" -> " << (c.found ? c.found : "none");
}

class FactoryPresetName : public testing::TestWithParam<NameCase>
{
};

TEST_P(FactoryPresetName, IsFoundInAnyCaseWithItsWordsSeparatedAnyWay)
{
  const FactoryPreset* preset = FindFactoryPreset(GetParam().given);
  if (!GetParam().found)
    EXPECT_EQ(preset, nullptr) << preset->name;
  else
  {
    ASSERT_NE(preset, nullptr);
    EXPECT_STREQ(preset->name, GetParam().found);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FactoryPresetName,
                         testing::Values(NameCase{"Drum Bus", "Drum Bus"}, NameCase{"drum bus", "Drum Bus"},
                                         NameCase{"DRUM-BUS", "Drum Bus"}, NameCase{"  drum_bus ", "Drum Bus"},
                                         NameCase{"bass di grit", "Bass DI Grit"}, NameCase{"Drum Bu", nullptr},
                                         NameCase{"drumbus", "Drum Bus"}, NameCase{"", nullptr},
                                         NameCase{"--", nullptr}), corvalstrip::test::NumberedName{});

TEST(FactoryPresets, EachNameFindsItsOwnPreset)
{
  for (const FactoryPreset& preset : kFactoryPresets)
    EXPECT_EQ(FindFactoryPreset(preset.name), &preset) << preset.name;
}

// --- What each preset does to the sound ---

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The strip as a new instance has it: the equaliser flat, the preamp at its default drive.
PresetValues DefaultValues()
{
  PresetValues values = kFactoryPresets[0].values;
  for (int i = 0; i < kNumParams; ++i)
    values.*kPresetFields[static_cast<size_t>(i)] = kParamTable[static_cast<size_t>(i)].defaultValue;
  return values;
}

// The strip's output for a sine of this frequency and peak, once the filters have settled
// (half a second), over the quarter of a second after that.
std::vector<float> SineThrough(const PresetValues& values, double hz, double peak)
{
  auto plug = NewPlug();
  plug->SetChannelCount(1);
  for (int i = 0; i < kNumParams; ++i)
  {
    plug->GetParam(i)->Set(values.*kPresetFields[static_cast<size_t>(i)]);
    plug->OnParamChange(i);
  }
  plug->InitialiseProcessing(static_cast<float>(kRate), kBlock);
  const int settle = static_cast<int>(kRate / 2);
  const int measure = static_cast<int>(kRate / 4);
  std::vector<float> in(kBlock), out(kBlock), kept;
  for (int start = 0; start < settle + measure; start += kBlock)
  {
    for (int k = 0; k < kBlock; ++k)
      in[static_cast<size_t>(k)] =
        static_cast<float>(peak * std::sin(2.0 * std::numbers::pi * hz * (start + k) / kRate));
    const float* ins[2] = {in.data(), nullptr};
    float* outs[2] = {out.data(), nullptr};
    plug->ProcessBuffers(ins, outs, kBlock);
    if (start >= settle)
      kept.insert(kept.end(), out.begin(), out.end());
  }
  return kept;
}

double PowerDb(const std::vector<float>& x)
{
  double sum = 0.0;
  for (const float v : x)
    sum += static_cast<double>(v) * v;
  return 10.0 * std::log10(sum / static_cast<double>(x.size()));
}

// The gain for a sine at -40 dBFS, where the preamp is all but linear, in dB.
double GainDb(const PresetValues& values, double hz)
{
  return PowerDb(SineThrough(values, hz, 0.01)) - 10.0 * std::log10(0.01 * 0.01 / 2.0);
}

// How far a 1 kHz sine at -6 dBFS comes out changed into other frequencies: the power of what
// is left once the 1 kHz part is taken out, against the power of the whole, in dB.
double DistortionDb(const PresetValues& values)
{
  const std::vector<float> y = SineThrough(values, 1000.0, 0.5);
  double c = 0.0;
  double s = 0.0;
  for (size_t n = 0; n < y.size(); ++n)
  {
    const double w = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / kRate;
    c += y[n] * std::cos(w);
    s += y[n] * std::sin(w);
  }
  c *= 2.0 / static_cast<double>(y.size());
  s *= 2.0 / static_cast<double>(y.size());
  std::vector<float> rest(y.size());
  for (size_t n = 0; n < y.size(); ++n)
  {
    const double w = 2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / kRate;
    rest[n] = static_cast<float>(y[n] - c * std::cos(w) - s * std::sin(w));
  }
  return PowerDb(rest) - PowerDb(y);
}

// What a preset's equaliser does at one frequency: the strip's gain there, set to the preset,
// against its gain with the equaliser flat, the preset's output trim left out. `lift` is the
// least it raises the sound there or, when negative, the least it lowers it.
struct Shape
{
  const char* preset;
  const char* says;
  double hz;
  double lift;
};

void PrintTo(const Shape& s, std::ostream* os)
{
  *os << s.preset << ": " << s.says;
}

class PresetShape : public testing::TestWithParam<Shape>
{
};

TEST_P(PresetShape, IsWhatThePresetSays)
{
  const Shape& s = GetParam();
  const FactoryPreset* preset = FindFactoryPreset(s.preset);
  ASSERT_NE(preset, nullptr);
  const double lift = GainDb(preset->values, s.hz) - GainDb(DefaultValues(), s.hz) - preset->values.outputTrim;
  if (s.lift >= 0.0)
    EXPECT_GE(lift, s.lift) << s.hz << " Hz";
  else
    EXPECT_LE(lift, s.lift) << s.hz << " Hz";
}

// The bounds follow the sections' published figures: a 12 dB per octave high-pass 3 dB down
// at its corner, low shelves at about half their gain at their half-gain frequency, a bell at
// its centre giving the gain its table gives for the knob (+5 on the knob about +3.7 dB) and
// reaching far to either side, and the high shelf at about half the knob's value at 10 kHz.
INSTANTIATE_TEST_SUITE_P(
  Presets, PresetShape,
  testing::Values(Shape{"Clean Vocal Lift", "presence at 3.2 kHz", 3200, 3.0},
                  Shape{"Clean Vocal Lift", "air", 12000, 2.0},
                  Shape{"Clean Vocal Lift", "rumble removed", 40, -8.0},
                  Shape{"Warm Vocal", "body at 110 Hz", 150, 0.5},
                  Shape{"Warm Vocal", "the edge softened", 3200, -1.5},
                  Shape{"Warm Vocal", "rumble removed", 40, -5.0},
                  Shape{"Kick and Low End", "weight at 60 Hz", 40, 3.0},
                  Shape{"Kick and Low End", "boxiness at 360 Hz taken out", 360, -3.0},
                  Shape{"Kick and Low End", "the beater brought forward", 5000, 1.0},
                  Shape{"Snare Crack", "crack at 3.2 kHz", 3200, 3.5},
                  Shape{"Snare Crack", "body below 350 Hz", 200, 1.0},
                  Shape{"Acoustic Guitar Air", "air on the high shelf", 12000, 2.0},
                  Shape{"Acoustic Guitar Air", "mud at 360 Hz cut", 360, -1.8},
                  Shape{"Bass DI Grit", "growl at 700 Hz", 700, 2.0},
                  Shape{"Bass DI Grit", "fizz tamed", 10000, -1.0},
                  Shape{"Drum Bus", "a little weight", 40, 1.0},
                  Shape{"Drum Bus", "a little top", 10000, 1.0},
                  Shape{"Drum Bus", "the boxiness cut", 360, -1.0},
                  Shape{"Overheads", "nothing below 160 Hz", 80, -8.0},
                  Shape{"Overheads", "sheen on top", 12000, 1.2},
                  Shape{"Electric Guitar", "pushed forward at 1.6 kHz", 1600, 1.5},
                  Shape{"Electric Guitar", "the top softened", 12000, -1.0}), corvalstrip::test::PrintedName{});

// "Console Colour" leaves the equaliser flat and colours with the preamp alone: small signals
// pass as through the strip at its defaults, a loud one comes out with more of itself turned
// into harmonics than at the default drive.
TEST(FactoryPresets, ConsoleColourOnlyDrivesThePreamp)
{
  const FactoryPreset* preset = FindFactoryPreset("Console Colour");
  ASSERT_NE(preset, nullptr);
  const PresetValues flat = DefaultValues();
  for (const double hz : {40.0, 200.0, 1000.0, 5000.0, 12000.0})
    EXPECT_NEAR(GainDb(preset->values, hz), GainDb(flat, hz), 0.05) << hz << " Hz";
  const double coloured = DistortionDb(preset->values);
  const double plain = DistortionDb(flat);
  EXPECT_GT(coloured, plain + 6.0);
}

} // namespace
