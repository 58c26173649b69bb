// End to end against the strip's own program: Debian's lv2apply loads the bundle (through
// LV2_PATH, as any host finds it) and processes a sound file, and an instance loaded by lilv
// runs a file in blocks; each output must be what `corvalstrip render --no-compensate` makes of
// the same file at the same block size, bit for bit. lv2apply runs one frame per block and
// passes no features, so its comparison renders with blocks of one frame.

#include "FactoryPresets.h"
#include "LV2TestHost.h"
#include "LV2Turtle.h"
#include "RenderCommand.h"
#include "Subprocess.h"
#include "WavFile.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef CORVALSTRIP_PROGRAM
#error "CORVALSTRIP_PROGRAM: the path of the corvalstrip program"
#endif

namespace corvalstrip::lv2::test {
namespace {

// Two parameterised suites write a generated signal to a WAV file, pass it through the plug-in and
// compare sample bits. The LV2Apply fixture runs the external host in SetUp and leaves its decoded
// output in applied, which one test compares with the strip driven in process and the other with a
// rendered file. LV2InstanceAgainstRender renders first, then feeds the same signal to an instance
// it drives itself. Settings are in place before the first block on each side, and the signal seed
// must agree wherever a signal is generated again.
constexpr int kRate = 44100;

// Whether this build's program has the render command.
bool HaveRender()
{
  // Both checks count: a program that exits with 0 but whose help does not mention the option is
  // treated as having no usable render command, so the render tests are skipped instead of
  // failing.
  const ProgramResult help = RunProgram({CORVALSTRIP_PROGRAM, "render", "--help"});
  return help.exitCode == 0 && help.output.find("--no-compensate") != std::string::npos;
}
// Not a multiple of the larger block lengths used below, so their runs end on a short block: at
// 512, four full blocks cover 2048 frames and 452 remain.
constexpr size_t kFrames = 2500;

// lv2apply is no sanitized program: the sanitizer builds preload their runtime for it so that
// it can load the instrumented bundle.
std::vector<std::string> HostEnvironment()
{
#ifdef CORVALSTRIP_SANITIZER_RUNTIME
  return {std::string("LD_PRELOAD=") + CORVALSTRIP_SANITIZER_RUNTIME};
#else
  return {};
#endif
}

struct ApplyCase
{
  // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
  // digits and underscores.
  const char* name;
  int nChans;
  std::vector<Setting> settings;
};

void PrintTo(const ApplyCase& c, std::ostream* os)
{
  *os << c.name;
}

class LV2Apply : public ::testing::TestWithParam<ApplyCase>
{
protected:
  void SetUp() override
  {
    const ApplyCase& c = GetParam();
    input = folder.File("in.wav");
    ASSERT_TRUE(WriteWav(input, Audio::Signal(c.nChans, kFrames, 3), kRate));
    std::vector<std::string> args = {"lv2apply", "-i", input, "-o", folder.File("lv2apply.wav")};
    for (const Setting& s : c.settings)
    {
      args.push_back("-c");
      args.push_back(ParamSymbol(kParamTable[static_cast<size_t>(s.param)]));
      args.push_back(s.value);
    }
    args.push_back(c.nChans == 1 ? kMonoURI : kStereoURI);
    const ProgramResult run = RunProgram(args, HostEnvironment());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    applied = ReadWav(folder.File("lv2apply.wav"), error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(applied.nChans, c.nChans);
    ASSERT_EQ(applied.frames, kFrames);
  }

  TempFolder folder;
  std::string input;
  Audio applied{1, 0};
};

TEST_P(LV2Apply, MatchesTheStripDrivenFrameByFrame)
{
  const ApplyCase& c = GetParam();
  Reference ref(c.nChans);
  // Set before Initialise, so the values are there from the first frame and no glide begins. The
  // values in the cases are exact in binary, as 7.25 is, so parsing to double here and to float
  // for a port gives the same number.
  for (const Setting& s : c.settings)
    ref.Set(s.param, std::stod(s.value));
  ref.Initialise(kRate);
  Audio in = Audio::Signal(c.nChans, kFrames, 3);
  Audio out(c.nChans, kFrames);
  for (size_t i = 0; i < kFrames; ++i)
    ref.Process(in.In(i), out.Out(i), 1);
  std::string difference;
  EXPECT_TRUE(SameBits(applied, out, difference)) << difference;
}

TEST_P(LV2Apply, MatchesTheRenderCommand)
{
  if (!HaveRender())
    GTEST_SKIP() << "this build's corvalstrip program has no render command yet";

  const ApplyCase& c = GetParam();
  const ProgramResult run =
    RunProgram(RenderCommand(CORVALSTRIP_PROGRAM, input, folder.File("render.wav"), 1, c.settings));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string error;
  const Audio rendered = ReadWav(folder.File("render.wav"), error);
  ASSERT_TRUE(error.empty()) << error;
  std::string difference;
  EXPECT_TRUE(SameBits(applied, rendered, difference)) << difference;
}

INSTANTIATE_TEST_SUITE_P(
  Files, LV2Apply,
  ::testing::Values(ApplyCase{"mono_defaults", 1, {}},
                    ApplyCase{"stereo_coloured",
                              2,
                              {{kPreampGain, "9.5"},
                               {kOutputTrim, "-3"},
                               {kHighPass, "2"},
                               {kLowFreq, "3"},
                               {kLowGain, "6"},
                               {kMidFreq, "4"},
                               {kMidGain, "-4.5"},
                               {kHighGain, "7.25"},
                               {kMicPre, "1"}}},
                    ApplyCase{"stereo_oversampled", 2, {{kOversampling, "1"}, {kPreampGain, "18"}}},
                    ApplyCase{"mono_strip_out", 1, {{kBypass, "0"}}}),
  [](const auto& info) { return std::string(info.param.name); });


// An instance loaded by lilv runs the file in blocks of the render's length, its ports set
// before the first block as the render sets its parameters before playback.
struct BlockCase
{
  const char* name;
  int nChans;
  // Used three times: as the render's block length, as the maximum the host announces and as the
  // length of each run.
  int block;
  std::vector<Setting> settings;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
  *os << c.name;
}

class LV2InstanceAgainstRender : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(LV2InstanceAgainstRender, GivesTheRenderedFileBitForBit)
{
  if (!HaveRender())
    GTEST_SKIP() << "this build's corvalstrip program has no render command yet";
  const BlockCase& c = GetParam();
  TempFolder folder;
  const Audio in = Audio::Signal(c.nChans, kFrames, 8);
  ASSERT_TRUE(WriteWav(folder.File("in.wav"), in, kRate));
  const ProgramResult run = RunProgram(
    RenderCommand(CORVALSTRIP_PROGRAM, folder.File("in.wav"), folder.File("render.wav"), c.block, c.settings));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string error;
  const Audio rendered = ReadWav(folder.File("render.wav"), error);
  ASSERT_TRUE(error.empty()) << error;

  Instance lv2(c.nChans == 1 ? kMonoURI : kStereoURI, HostSetup{static_cast<double>(kRate), c.block, 0, true});
  ASSERT_TRUE(lv2.Valid());
  for (const Setting& s : c.settings)
    lv2.Param(s.param) = std::stof(s.value);
  lv2.Activate();
  Audio input = in;
  Audio out(c.nChans, kFrames);
  for (size_t done = 0; done < kFrames; done += static_cast<size_t>(c.block))
  {
    const auto n = static_cast<uint32_t>(std::min<size_t>(static_cast<size_t>(c.block), kFrames - done));
    lv2.Run(input.In(done), out.Out(done), n);
  }
  std::string difference;
  EXPECT_TRUE(SameBits(out, rendered, difference)) << difference;
}

INSTANTIATE_TEST_SUITE_P(
  Blocks, LV2InstanceAgainstRender,
  ::testing::Values(BlockCase{"mono_defaults_512", 1, 512, {}},
                    BlockCase{"stereo_coloured_64",
                              2,
                              64,
                              {{kPreampGain, "-6.5"},
                               {kHighPass, "4"},
                               {kLowFreq, "1"},
                               {kLowGain, "-9"},
                               {kMidFreq, "6"},
                               {kMidGain, "12"},
                               {kHighGain, "-15"},
                               {kOutputTrim, "4.25"}}},
                    BlockCase{"stereo_oversampled_333", 2, 333, {{kOversampling, "1"}, {kMicPre, "1"}, {kPreampGain, "20"}}},
                    BlockCase{"stereo_long_blocks_2048", 2, 2048, {{kLowGain, "15"}}}),
  [](const auto& info) { return std::string(info.param.name); });

// Each factory preset loaded through lilv's state functions as Qtractor and lv2file load one,
// into an instance before it runs: they take a port value only as a float, so every value of
// every preset must come as one (a selector given as an integer would stay where it was). The
// instance must then sound as `render --preset` does.
struct PresetCase
{
  const FactoryPreset* preset;
};

void PrintTo(const PresetCase& c, std::ostream* os)
{
  *os << NameSymbol(c.preset->name);
}

class FactoryPresetAsFloats : public ::testing::TestWithParam<PresetCase>
{
};

struct FloatPortValues
{
  Instance* instance;
  std::vector<std::string> notFloats;
};

void SetFloatPortValue(const char* symbol, void* userData, const void* value, uint32_t size, uint32_t type)
{
  auto& host = *static_cast<FloatPortValues*>(userData);
  if (type != Urid(LV2_ATOM__Float) || size != sizeof(float))
  {
    host.notFloats.emplace_back(symbol);
    return;
  }
  for (int i = 0; i < kNumParams; ++i)
    if (ParamSymbol(kParamTable[static_cast<size_t>(i)]) == symbol)
      host.instance->Param(i) = *static_cast<const float*>(value);
}

TEST_P(FactoryPresetAsFloats, SoundsAsTheRenderOfThePreset)
{
  if (!HaveRender())
    GTEST_SKIP() << "this build's corvalstrip program has no render command yet";
  const FactoryPreset& preset = *GetParam().preset;
  constexpr int kBlock = 256;
  TempFolder folder;
  const Audio in = Audio::Signal(2, kFrames, 11);
  ASSERT_TRUE(WriteWav(folder.File("in.wav"), in, kRate));
  const ProgramResult run = RunProgram(
    RenderCommand(CORVALSTRIP_PROGRAM, folder.File("in.wav"), folder.File("render.wav"), kBlock, {}, preset.name));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::string error;
  const Audio rendered = ReadWav(folder.File("render.wav"), error);
  ASSERT_TRUE(error.empty()) << error;

  Instance lv2(kStereoURI, HostSetup{static_cast<double>(kRate), kBlock, 0, true});
  ASSERT_TRUE(lv2.Valid());
  LilvNode* uri = lilv_new_uri(World::Get().lilv(), PresetURI(preset).c_str());
  lilv_world_load_resource(World::Get().lilv(), uri);
  LilvState* state = lilv_state_new_from_world(World::Get().lilv(), UridMap(), uri);
  lilv_node_free(uri);
  ASSERT_NE(state, nullptr) << PresetURI(preset);
  FloatPortValues host{&lv2, {}};
  lilv_state_restore(state, lv2.lilv(), SetFloatPortValue, &host, 0, nullptr);
  lilv_state_free(state);
  EXPECT_TRUE(host.notFloats.empty()) << "not floats: " << ::testing::PrintToString(host.notFloats);

  lv2.Activate();
  Audio input = in;
  Audio out(2, kFrames);
  for (size_t done = 0; done < kFrames; done += kBlock)
    lv2.Run(input.In(done), out.Out(done), static_cast<uint32_t>(std::min<size_t>(kBlock, kFrames - done)));
  std::string difference;
  EXPECT_TRUE(SameBits(out, rendered, difference)) << difference;
}

std::vector<PresetCase> AllPresets()
{
  std::vector<PresetCase> cases;
  for (const FactoryPreset& preset : kFactoryPresets)
    cases.push_back({&preset});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryPresetAsFloats, ::testing::ValuesIn(AllPresets()), corvalstrip::test::PrintedName{});

} // namespace
} // namespace corvalstrip::lv2::test
