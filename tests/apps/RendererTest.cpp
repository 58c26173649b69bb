/*
 * Renders small sound files through RenderFile and RenderAll, then compares the returned result,
 * the written file and the folder's contents with values worked out in the tests. The processor is
 * a plain pass-through where only file handling counts, a small test processor that watches or
 * stops the render, or the real strip where the sound itself counts. For the strip, settings and
 * state go in through ApplySetup before RenderFile, because its first reset has to find them.
 * Tests that touch files make their own TempDir, so a listing of that folder shows exactly what a
 * render left behind.
 */
#include "Renderer.h"

#include "AppTestSupport.h"
#include "AudioFile.h"
#include "RenderPool.h"
#include "HandChain.h"
#include "Settings.h"
#include "StateFile.h"
#include "StopRequest.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <numbers>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvalstrip;
using namespace corvalstrip::app;
using apptest::kFloatWav;
using apptest::ReadSound;
using apptest::TempDir;
using apptest::WriteSound;
using iplug::sample;

namespace {


// Delays both channels by a fixed number of samples and reports that as its latency at the
// end of every block, as the strip does. Counts resets and remembers when they came.
class DelayProcessor : public iplug::IPlugProcessor
{
public:
  // The delay must not be negative: it sizes the delay lines. The latency is not reported here but
  // at the end of the first block, so a renderer that asks only before any audio has run would not
  // learn it.
  explicit DelayProcessor(int delay)
    : iplug::IPlugProcessor(iplug::Config{})
    , mDelay(delay)
  {
    // One slot more than the delay lets the sample written now and the one written that many
    // frames ago stand in the line together. A delay of 0 gives a line of one slot, which is read
    // straight after it is written.
    for (auto& line : mLine)
      line.assign(static_cast<size_t>(delay) + 1, 0.0);
  }

  // Runs both channels whatever the channel count is, so the caller has to supply two input and
  // two output buffers even when a mono file is rendered.
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    for (int i = 0; i < nFrames; ++i)
    {
      for (int c = 0; c < 2; ++c)
      {
        auto& line = mLine[c];
        // The write comes before the read. With a delay of 0 both use the same slot, and the other
        // order would return the previous frame instead of the current one.
        line[mPos] = inputs[c][i];
        // The line's size is added before the delay is taken off so that the unsigned sum cannot
        // go below zero. With a delay of 16 the line has 17 slots: at position 0 the read slot is
        // (0 + 17 - 16) % 17 = 1, which was written 16 frames earlier.
        const size_t read = (mPos + line.size() - static_cast<size_t>(mDelay)) % line.size();
        outputs[c][i] = line[read];
      }
      // The position moves on once per frame, after both channels, since they share it. Moving it
      // inside the channel loop would put the two channels into different slots of their lines.
      mPos = (mPos + 1) % mLine[0].size();
    }
    // Counted after the audio has run, so a reset that comes before the first block is recorded
    // with 0 and a later one with a larger number.
    ++blocks;
    blockSizes.push_back(nFrames);
    // The latency is set only where it differs, so it is announced once and not again at the end
    // of each block.
    if (GetLatency() != mDelay)
      SetLatency(mDelay);
  }

  // Empties the lines and rewinds, so a reset in the middle of a stream would also show in the
  // output as lost samples, besides being recorded.
  void OnReset() override
  {
    resetsAfterBlocks.push_back(blocks);
    for (auto& line : mLine)
      std::fill(line.begin(), line.end(), 0.0);
    mPos = 0;
  }

  // Runs on through resets: OnReset copies this number and does not clear it, which is what makes
  // its records tell whether audio had already run.
  int blocks = 0;
  // The length of each block in the order they came, including blocks of silence that the renderer
  // adds to flush the tail.
  std::vector<int> blockSizes;
  // One entry for each reset: the number of blocks that had run by then. {0, 0} means two resets,
  // both before any audio.
  std::vector<int> resetsAfterBlocks;

private:
  int mDelay;
  // Both lines have the same length, which lets one position serve them and lets the first line's
  // size wrap it for both.
  std::vector<sample> mLine[2];
  size_t mPos = 0;
};

// --- Latency compensation ---

struct LatencyCase
{
  const char* what;
  int delay;
  int block;
  int frames;
  // Where true, the output has to line up with the input; where false, it starts with as many
  // frames of silence as the delay is long.
  bool compensate;
};

// GoogleTest finds this function by the parameter's type and uses it to show a failing case in
// words instead of as raw bytes.
void PrintTo(const LatencyCase& c, std::ostream* os)
{
  *os << c.what << " (delay " << c.delay << ", block " << c.block << ", " << c.frames << " frames"
      << (c.compensate ? ", compensated)" : ", uncompensated)");
}

// The fixture holds nothing of its own. It gives the TEST_P below its suite name and the type that
// GetParam returns.
class LatencyCompensation : public testing::TestWithParam<LatencyCase>
{
};

TEST_P(LatencyCompensation, OutputIsAsLongAsTheInputAndAlignedUnlessAskedNotTo)
{
  const LatencyCase& c = GetParam();
  TempDir dir;
  // An impulse, then a ramp that tells every sample apart.
  std::vector<float> in(static_cast<size_t>(c.frames) * 2);
  for (int i = 0; i < c.frames; ++i)
  {
    // Dividing by a power of two keeps these values exact in single precision, so the output can
    // be compared for equality. The left channel is positive after the impulse and the right one
    // negative, so swapped channels or a shift by one frame cannot go unseen.
    in[static_cast<size_t>(2 * i)] = i == 0 ? 1.0f : static_cast<float>(i) / 65536.0f;
    // Counting from i + 1 makes the first right sample -1/131072 and not zero, so the right
    // channel's first frame can be told from silence as well.
    in[static_cast<size_t>(2 * i + 1)] = -static_cast<float>(i + 1) / 131072.0f;
  }
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 48000, in);

  DelayProcessor proc(c.delay);
  RenderOptions options;
  options.blockSize = c.block;
  options.compensate = c.compensate;
  const RenderResult r = RenderFile(proc, dir.Path("in.wav"), dir.Path("out.wav"), options);
  ASSERT_TRUE(r.ok) << r.error;
  // The latency is known only from what the processor reported during the render, so this also
  // shows that the renderer picked it up after audio had run.
  EXPECT_EQ(r.latency, c.delay);
  EXPECT_EQ(r.frames, c.frames);

  const apptest::Sound out = ReadSound(dir.Path("out.wav"));
  ASSERT_EQ(out.info.frames, c.frames);
  // Without compensation the output has the input's length too, so the last frames of the input
  // fall off its end. With a delay of 80 and 30 frames, the whole output is expected to be silent.
  const int shift = c.compensate ? 0 : c.delay;
  for (int i = 0; i < c.frames; ++i)
    for (int ch = 0; ch < 2; ++ch)
    {
      // The test on the shift comes first and keeps the index from going below zero. With a delay
      // of 80, frame 79 is expected to be 0 and frame 80 to be the input's frame 0.
      const float expected = i >= shift ? in[static_cast<size_t>(2 * (i - shift) + ch)] : 0.0f;
      ASSERT_EQ(out.samples[static_cast<size_t>(2 * i + ch)], expected) << "frame " << i << " channel " << ch;
    }

  // Every block has the host block size but the last of the input, and the silence that
  // flushes the tail never makes a block longer than the first (which would reset).
  EXPECT_EQ(proc.resetsAfterBlocks.back(), 0) << "no reset once audio has run";
  // The flush has to be split to keep this rule when the file is short. A file of 30 frames makes
  // a first block of 30, so a latency of 80 takes at least three more blocks to push out.
  for (size_t b = 1; b < proc.blockSizes.size(); ++b)
    EXPECT_LE(proc.blockSizes[b], proc.blockSizes[0]);
  // A file shorter than the host's block gives a first block of its own length: 700 frames at a
  // block size of 4096 make one block of 700.
  EXPECT_EQ(proc.blockSizes[0], std::min(c.block, c.frames));
}

INSTANTIATE_TEST_SUITE_P(
  Cases, LatencyCompensation,
  testing::Values(LatencyCase{"no latency", 0, 512, 1000, true},
                  LatencyCase{"strip latency", 16, 512, 1000, true},
                  LatencyCase{"strip latency, uncompensated", 16, 512, 1000, false},
                  LatencyCase{"oversampled latency", 80, 64, 1000, true},
                  LatencyCase{"oversampled latency, uncompensated", 80, 64, 1000, false},
                  LatencyCase{"latency longer than a block", 80, 16, 300, true},
                  LatencyCase{"one-frame blocks", 16, 1, 100, true},
                  LatencyCase{"odd block size", 16, 7, 101, true},
                  LatencyCase{"file shorter than the latency", 80, 512, 30, true},
                  LatencyCase{"file shorter than the latency, uncompensated", 80, 512, 30, false},
                  LatencyCase{"one frame", 16, 512, 1, true},
                  LatencyCase{"long block, short file", 16, 4096, 700, true},
                  LatencyCase{"latency longer than the file and the block", 700, 64, 500, true}),
  corvalstrip::test::WhatName{});

TEST(Render, BlocksLongerThan512ResetOnlyBeforeTheFirstBlock)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 44100, apptest::TestSignal(1, 5000, 44100));
  // A latency of 16 makes a flush necessary, so the render has a block of silence after the last
  // input block whose size can be checked.
  DelayProcessor proc(16);
  RenderOptions options;
  options.blockSize = 2048;
  const RenderResult r = RenderFile(proc, dir.Path("in.wav"), dir.Path("out.wav"), options);
  ASSERT_TRUE(r.ok) << r.error;
  // Once at initialisation, once before the first (longer) block; never after audio ran.
  EXPECT_EQ(proc.resetsAfterBlocks, (std::vector<int>{0, 0}));
  // The 5000 frames make 2048 + 2048 + 904. The flush then runs a full block of 2048 although only
  // 16 frames are wanted from it, which is allowed because it is no longer than the first block.
  EXPECT_EQ(proc.blockSizes, (std::vector<int>{2048, 2048, 904, 2048}));
}

// --- Settings and state before the first reset ---

// The strip with the audio callbacks watched: what the parameters were at each reset.
class ProbeStrip : public Corvalstrip
{
public:
  ProbeStrip()
    : Corvalstrip(iplug::InstanceInfo{})
  {
  }

  // The values are recorded before the strip's own reset runs, so they are the ones that reset
  // starts from. Recording them afterwards would not show whether they had been in place in time.
  void OnReset() override
  {
    trimAtReset.push_back(trim.load());
    oversampleAtReset.push_back(oversample.load());
    rateAtReset.push_back(GetSampleRate());
    Corvalstrip::OnReset();
  }

  std::vector<double> trimAtReset;
  std::vector<int> oversampleAtReset;
  std::vector<double> rateAtReset;
};

TEST(Render, SettingsAndStateAreInPlaceAtTheFirstResetWithTheFilesRate)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 96000, apptest::TestSignal(2, 1000, 96000));

  // MakePlug hands over a bare pointer, so the caller owns the instance and wraps it at once.
  auto saved = std::unique_ptr<Corvalstrip>(MakePlug({}));
  saved->GetParam(kOversampling)->Set(1.0);
  StripSetup setup;
  // The state must be given a value before the next line writes into it through the dereference.
  setup.state = iplug::IByteChunk{};
  saved->SerializeState(*setup.state);
  // The oversampling comes from the saved state and the trim from the settings, so the test sees
  // that both ways of setting up the strip arrive, and that applying one does not undo the other.
  setup.settings = {{kOutputTrim, -6.0}};

  ProbeStrip strip;
  ApplySetup(strip, setup);
  const RenderResult r = RenderFile(strip, dir.Path("in.wav"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_FALSE(strip.trimAtReset.empty());
  // The strip keeps the trim as a linear gain: -6 dB is 10^(-6/20), about 0.501. Only the first
  // reset counts here, since a value that came later would be right at a later reset and wrong at
  // this one.
  EXPECT_EQ(strip.trimAtReset.front(), std::pow(10.0, -6.0 / 20.0));
  // The switch value 1 saved above stands for a factor of 2 in the strip's own field.
  EXPECT_EQ(strip.oversampleAtReset.front(), 2);
  EXPECT_EQ(strip.rateAtReset.front(), 96000.0);
}

// --- Files of every kind the program reads and writes ---

struct FormatCase
{
  const char* what;
  int format;
  int channels;
  int rate;
  // Chooses how the samples are compared: equal one by one, or only close enough for a codec that
  // does not keep them.
  bool lossless;
};

void PrintTo(const FormatCase& c, std::ostream* os)
{
  *os << c.what;
}

class FileFormats : public testing::TestWithParam<FormatCase>
{
};

TEST_P(FileFormats, OutputKeepsTheInputsFormatAndAPassThroughKeepsEverySample)
{
  const FormatCase& c = GetParam();
  TempDir dir;
  // The output gets the input's own extension. Another one could pick a different container, and
  // the check that the format is kept would then fail.
  const std::string ext = ExtensionOf(c.format);
  const std::string in = dir.Path("in." + ext), out = dir.Path("out." + ext);
  std::vector<float> signal = apptest::TestSignal(c.channels, 4000, c.rate);
  // Full scale and its neighbours go through unchanged too.
  signal[0] = 32767.0f / 32768.0f;
  // The two values before and on this line are the largest and the smallest 16-bit words, 32767
  // and -32768. In a stereo file they are the two channels of the first frame, in a mono file the
  // first two frames.
  signal[1] = -1.0f;
  WriteSound(in, c.format, c.channels, c.rate, signal);

  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult r = RenderFile(passThrough, in, out, RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.format, c.format);
  EXPECT_EQ(r.channels, c.channels);
  EXPECT_EQ(r.sampleRate, c.rate);

  // The output is compared with the input as read back, not with the signal in memory, because
  // writing the input has already rounded it to its own sample format.
  const apptest::Sound a = ReadSound(in), b = ReadSound(out);
  EXPECT_EQ(b.info.format, c.format);
  EXPECT_EQ(b.info.channels, c.channels);
  EXPECT_EQ(b.info.samplerate, c.rate);
  // The lengths must agree before the samples are compared, since the loop below indexes both
  // files by the size of the first.
  ASSERT_EQ(b.info.frames, a.info.frames);
  if (c.lossless)
  {
    EXPECT_EQ(b.samples, a.samples);
  }
  else
  {
    // A lossy codec keeps the signal, not its samples: the error is far below the signal.
    double signalPower = 0.0, errorPower = 0.0;
    for (size_t i = 0; i < a.samples.size(); ++i)
    {
      signalPower += a.samples[i] * a.samples[i];
      errorPower += (a.samples[i] - b.samples[i]) * (a.samples[i] - b.samples[i]);
    }
    // More than 10 dB means that the error has less than a tenth of the signal's power. An output
    // delayed by the codec or the renderer would be far from this, even if it sounded the same.
    EXPECT_GT(10.0 * std::log10(signalPower / errorPower), 10.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
  Formats, FileFormats,
  testing::Values(FormatCase{"WAV 16-bit mono 44.1k", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, true},
                  FormatCase{"WAV 16-bit stereo 48k", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, true},
                  FormatCase{"WAV 24-bit stereo 48k", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, true},
                  FormatCase{"WAV float stereo 96k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000, true},
                  FormatCase{"WAV float mono 8k", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 8000, true},
                  FormatCase{"AIFF 16-bit stereo 44.1k", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, true},
                  FormatCase{"AIFF 24-bit mono 22.05k", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 22050, true},
                  FormatCase{"FLAC 16-bit stereo 44.1k", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, true},
                  FormatCase{"FLAC 24-bit mono 88.2k", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 88200, true},
                  FormatCase{"W64 24-bit stereo", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, 48000, true},
                  FormatCase{"CAF float stereo", SF_FORMAT_CAF | SF_FORMAT_FLOAT, 2, 48000, true},
                  FormatCase{"Ogg Vorbis stereo 48k", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 48000, false},
                  FormatCase{"Ogg Vorbis mono 44.1k", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, false}), corvalstrip::test::PrintedName{});

// One input format with the options given on the command line, and either the format that has to
// come out or the refusal's exact words.
struct ConversionCase
{
  const char* what;
  int input;
  const char* container; // --format, or ""
  int bits;              // --bits, or 0
  int expected;          // 0: refused
  const char* message;   // for a refusal; else the note on a sample format not asked for
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
  *os << c.what;
}

class OutputFormatChoice : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(OutputFormatChoice, FollowsTheInputUnlessToldAndRefusesWhatCannotBeWritten)
{
  const ConversionCase& c = GetParam();
  OutputChoice choice;
  std::string error;
  // An empty name becomes 0, which ChooseOutputFormat takes as no container asked for. The table
  // gives names in both small and capital letters, so the lookup must not depend on case.
  const int container = *c.container ? FormatFromName(c.container) : 0;
  // Channels and rate are the same for the whole table, and no case expects a refusal because of
  // them. Refusals for a rate have a test of their own below.
  const bool ok = ChooseOutputFormat(c.input, 2, 44100, container, c.bits, choice, error);
  if (c.expected)
  {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(choice.format, c.expected) << DescribeFormat(choice.format);
    // The note is compared even where it is empty, so a note that appears without need fails as
    // surely as one that is missing.
    EXPECT_EQ(choice.note, c.message);
  }
  else
  {
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.message);
  }
}

constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
constexpr int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;

// The input's sample format stays where the container can hold it; otherwise the cases expect a
// near one and a note, such as 20-bit ALAC to 24 bits or u-law to 16. The note is empty where the
// format was kept, where --bits asked for it, and where the output is lossy.
INSTANTIATE_TEST_SUITE_P(
  Cases, OutputFormatChoice,
  testing::Values(
    ConversionCase{"same as the input", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "", 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, ""},
    ConversionCase{"16 to 24 bits", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "", 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, ""},
    ConversionCase{"24 bits to float", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "", 32, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ""},
    ConversionCase{"float to 16 bits", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "", 16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, ""},
    ConversionCase{"WAV 16 to FLAC keeps 16 bits", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "flac", 0,
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_16, ""},
    ConversionCase{"float to FLAC becomes 24 bits", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "flac", 0,
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC cannot hold the input's 32-bit float"},
    ConversionCase{"32-bit integers to FLAC become 24 bits", SF_FORMAT_WAV | SF_FORMAT_PCM_32, "flac", 0,
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC cannot hold the input's 32-bit PCM"},
    ConversionCase{"unsigned 8 bits to FLAC stay 8 bits", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "flac", 0,
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_S8, "FLAC cannot hold the input's 8-bit unsigned PCM"},
    ConversionCase{"signed 8 bits to WAV become unsigned", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, "wav", 0,
                   SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "WAV cannot hold the input's 8-bit PCM"},
    ConversionCase{"u-law to FLAC becomes the 16 bits it decodes to", SF_FORMAT_WAV | SF_FORMAT_ULAW, "flac", 0,
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC cannot hold the input's U-Law"},
    ConversionCase{"u-law stays u-law in AIFF", SF_FORMAT_WAV | SF_FORMAT_ULAW, "aiff", 0,
                   SF_FORMAT_AIFF | SF_FORMAT_ULAW, ""},
    ConversionCase{"IMA ADPCM to CAF becomes 16 bits", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "caf", 0,
                   SF_FORMAT_CAF | SF_FORMAT_PCM_16, "CAF cannot hold the input's IMA ADPCM"},
    ConversionCase{"64-bit float to FLAC becomes 24 bits", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "flac", 0,
                   SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "FLAC cannot hold the input's 64-bit float"},
    ConversionCase{"ALAC 20 to WAV becomes 24 bits", SF_FORMAT_CAF | SF_FORMAT_ALAC_20, "wav", 0,
                   SF_FORMAT_WAV | SF_FORMAT_PCM_24, "WAV cannot hold the input's 20 bit ALAC"},
    ConversionCase{"WAV to AIFF", SF_FORMAT_WAV | SF_FORMAT_PCM_24, "AIFF", 0, SF_FORMAT_AIFF | SF_FORMAT_PCM_24, ""},
    ConversionCase{"WAV to Ogg Vorbis", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "ogg", 0, kVorbis, ""},
    ConversionCase{"Ogg Vorbis to WAV becomes float", kVorbis, "wav", 0, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                   "WAV cannot hold the input's Vorbis"},
    ConversionCase{"MP3 to WAV becomes float", kMp3, "wav", 0, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                   "WAV cannot hold the input's MP3"},
    ConversionCase{"MP3 to RF64 becomes float", kMp3, "rf64", 0, SF_FORMAT_RF64 | SF_FORMAT_FLOAT,
                   "RF64 cannot hold the input's MP3"},
    ConversionCase{"MP3 to FLAC becomes 24 bits", kMp3, "flac", 0, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                   "FLAC cannot hold the input's MP3"},
    ConversionCase{"Opus to AIFF becomes float", SF_FORMAT_OGG | SF_FORMAT_OPUS, "aiff", 0,
                   SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "AIFF cannot hold the input's Opus"},
    ConversionCase{"MP3 to Ogg is Vorbis", kMp3, "ogg", 0, kVorbis, ""},
    ConversionCase{"Vorbis stays Vorbis", kVorbis, "", 0, kVorbis, ""},
    ConversionCase{"MP3 stays MP3", kMp3, "", 0, kMp3, ""},
    ConversionCase{"FLAC to WAV 24", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "wav", 24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, ""},
    ConversionCase{"FLAC cannot hold float", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "flac", 32, 0,
                   "libsndfile cannot write FLAC, 32-bit float files"},
    ConversionCase{"lossy output has no bit depth", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "ogg", 16, 0,
                   "--bits does not apply to Ogg output, which is lossy; leave it out"},
    ConversionCase{"Ogg Vorbis input keeps its bit depth out of it", kVorbis, "", 24, 0,
                   "--bits does not apply to Ogg output, which is lossy; leave it out"}),
  corvalstrip::test::WhatName{});

// The lossy codecs take only their own rates, and nothing resamples: refused before anything is
// written, with the rates they take.
TEST(OutputFormatChoice, ARateTheLossyCodecDoesNotTakeIsRefusedAndLeavesNothing)
{
  // The message lists the rates the codec does take, so a user can see at once whether another
  // container is needed. No --format is given here: the output name's extension alone picks the
  // codec that refuses.
  for (const auto& [name, rate, message] :
       std::vector<std::tuple<std::string, int, std::string>>{
         {"out.opus", 44100, "Opus holds only 8000, 12000, 16000, 24000 and 48000 Hz and the input is at 44100 Hz, "
                             "which the renderer does not resample; choose another container"},
         {"out.mp3", 96000,
          "MP3 holds only 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 and 48000 Hz and the input is at "
          "96000 Hz, which the renderer does not resample; choose another container"}})
  {
    SCOPED_TRACE(name);
    // A new folder for each case, so that the listing at the end can be compared with the input
    // alone.
    TempDir dir;
    WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, rate, apptest::TestSignal(2, 100, rate));
    iplug::IPlugProcessor passThrough{iplug::Config{}};
    const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), dir.Path(name), RenderOptions{});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, message);
    // Neither the output nor a temporary file may be there, whichever step of the render found the
    // rate unsuitable.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
  }
}

// --- The output name's extension picks the container ---

struct ExtensionCase
{
  const char* name;
  int input;
  int expected;
};

// The input's format is part of the text because several cases share a name: out.wav comes with
// four different inputs and out.ogg with two.
void PrintTo(const ExtensionCase& c, std::ostream* os)
{
  *os << c.name << " from " << DescribeFormat(c.input);
}

class OutputExtension : public testing::TestWithParam<ExtensionCase>
{
};

TEST_P(OutputExtension, PicksTheContainerWhereTheInputsDoesNotFitIt)
{
  const ExtensionCase& c = GetParam();
  TempDir dir;
  // The input's name has no extension, so its kind can be found only from its contents, and the
  // output's name is the only one that can influence the container.
  WriteSound(dir.Path("in"), c.input, 2, 48000, apptest::TestSignal(2, 4800, 48000));
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult r = RenderFile(passThrough, dir.Path("in"), dir.Path(c.name), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.format, c.expected) << DescribeFormat(r.format);
  // The format is read from the file itself as well, so the result cannot merely claim the right
  // container.
  EXPECT_EQ(ReadSound(dir.Path(c.name)).info.format, c.expected);
}

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// An extension that already suits the input's container leaves it alone: WAVEX and RF64 stay as
// they are in .wav, and Opus stays Opus in .ogg. A name without an extension, or one that only
// begins with a dot, also follows the input.
INSTANTIATE_TEST_SUITE_P(
  Names, OutputExtension,
  testing::Values(ExtensionCase{"out.flac", kWav16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                  ExtensionCase{"OUT.FLAC", kWav16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.aif", SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                  ExtensionCase{"out.aiff", kWav16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.aifc", kWav16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.ogg", kWav16, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                  ExtensionCase{"out.oga", kWav16, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                  ExtensionCase{"out.opus", kWav16, SF_FORMAT_OGG | SF_FORMAT_OPUS},
                  ExtensionCase{"out.mp3", kWav16, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
                  ExtensionCase{"out.caf", kWav16, SF_FORMAT_CAF | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.w64", kWav16, SF_FORMAT_W64 | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.au", kWav16, SF_FORMAT_AU | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.snd", kWav16, SF_FORMAT_AU | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.rf64", kWav16, SF_FORMAT_RF64 | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                  ExtensionCase{"out.wav", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                  ExtensionCase{"out.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
                  ExtensionCase{"out.wav", SF_FORMAT_RF64 | SF_FORMAT_PCM_24, SF_FORMAT_RF64 | SF_FORMAT_PCM_24},
                  ExtensionCase{"out.ogg", SF_FORMAT_OGG | SF_FORMAT_OPUS, SF_FORMAT_OGG | SF_FORMAT_OPUS},
                  ExtensionCase{"no-extension", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                  ExtensionCase{".hidden", SF_FORMAT_CAF | SF_FORMAT_PCM_16, SF_FORMAT_CAF | SF_FORMAT_PCM_16}), corvalstrip::test::PrintedName{});

struct NameCheckCase
{
  const char* what;
  const char* name;
  const char* container; // --format, or ""
  // True for a name the user typed, where an unknown extension is refused. False for a name made
  // from the input's, where the part after the dot may be no extension at all, as in take.1.
  bool refuseUnknown;
  const char* message; // "" where the name is accepted
};

void PrintTo(const NameCheckCase& c, std::ostream* os)
{
  *os << c.what;
}

class OutputNameCheck : public testing::TestWithParam<NameCheckCase>
{
};

TEST_P(OutputNameCheck, RefusesAnUnknownOrContradictingExtensionWithTheKnownOnes)
{
  const NameCheckCase& c = GetParam();
  std::string error;
  const bool ok = CheckOutputName(c.name, *c.container ? FormatFromName(c.container) : 0, c.refuseUnknown, error);
  // An empty message in the table means that the name is accepted, so the expected answer is
  // derived from it and needs no field of its own.
  EXPECT_EQ(ok, !*c.message);
  // The error text counts only after a refusal. For an accepted name both sides are empty,
  // whatever the call left in the string.
  EXPECT_EQ(ok ? std::string() : error, c.message);
}

// With --format an unknown extension does no harm, but a known one must agree with it. Containers
// that share an extension do agree: WAVEX and RF64 with .wav, Opus with .ogg. The reverse does not
// hold, since .opus refuses plain Ogg, which would be Vorbis.
INSTANTIATE_TEST_SUITE_P(
  Cases, OutputNameCheck,
  testing::Values(
    NameCheckCase{"an unknown extension", "a/out.xyz", "", true,
                  "the output name a/out.xyz ends in .xyz, which names no container; the known extensions are .wav, "
                  ".flac, .aif, .aiff, .aifc, .ogg, .oga, .opus, .mp3, .caf, .w64, .au, .snd, .rf64 (or choose the "
                  "container with --format)"},
    NameCheckCase{"an unknown extension with --format", "a/out.xyz", "flac", true, ""},
    NameCheckCase{"an unknown extension of a name made from the input's", "a/take.1", "", false, ""},
    NameCheckCase{"a dot in the folder only", "a.b/out", "", true, ""},
    NameCheckCase{"--format against the extension", "a/out.wav", "flac", true,
                  "the output name a/out.wav ends in .wav but --format asks for FLAC; choose a name ending in "
                  ".flac, or leave --format out"},
    NameCheckCase{"never a WAV inside .mp3", "out.mp3", "wav", true,
                  "the output name out.mp3 ends in .mp3 but --format asks for WAV; choose a name ending in .wav, or "
                  "leave --format out"},
    NameCheckCase{"Vorbis is not Opus", "out.opus", "ogg", true,
                  "the output name out.opus ends in .opus but --format asks for Ogg; choose a name ending in .ogg, "
                  "or leave --format out"},
    NameCheckCase{"Opus in .ogg", "out.ogg", "opus", true, ""},
    NameCheckCase{"WAVEX in .wav", "out.wav", "wavex", true, ""},
    NameCheckCase{"RF64 in .wav", "out.wav", "rf64", true, ""}), corvalstrip::test::PrintedName{});

// --- Integer output: clipping, rounding, dither ---

struct ClipCase
{
  const char* what;
  int format;
  // Must match the word length in the format: the render is asked for this number, and the
  // expected words are computed from it.
  int bits;
};

void PrintTo(const ClipCase& c, std::ostream* os)
{
  *os << c.what;
}

class IntegerOutput : public testing::TestWithParam<ClipCase>
{
};

TEST_P(IntegerOutput, ClipsAtFullScaleInsteadOfWrapping)
{
  const ClipCase& c = GetParam();
  TempDir dir;
  const std::vector<float> in = {1.5f, -1.5f, 1.0f, -1.0f, 4.0f, -4.0f, 0.5f, -0.5f};
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, in);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  RenderOptions options;
  // The input is a float WAV, so both container and word length have to be asked for to get the
  // integer format of the case.
  options.container = SF_FORMAT_TYPEMASK & c.format;
  options.bits = c.bits;
  const std::string out = dir.Path("out." + ExtensionOf(c.format));
  const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), out, options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.format, c.format);

  const std::vector<int> words = apptest::ReadInts(out);
  // libsndfile hands out integers aligned to the top of 32 bits. A 16-bit word comes back 65536
  // times too large and is shifted down by 16 places.
  const int shift = 32 - c.bits;
  // Full scale is not symmetrical: for 16 bits the range is -32768 to 32767. An input of 1.0 would
  // be 32768 and must be held at 32767, while -1.0 fits exactly.
  const int top = (1 << (c.bits - 1)) - 1;
  const int bottom = -(1 << (c.bits - 1));
  // The last two values lie within the range and must not be touched by the clipping: 0.5 is 16384
  // in 16 bits.
  const std::vector<int> expected = {top, bottom, top, bottom, top, bottom, 1 << (c.bits - 2), -(1 << (c.bits - 2))};
  ASSERT_EQ(words.size(), expected.size());
  for (size_t i = 0; i < words.size(); ++i)
    EXPECT_EQ(words[i] >> shift, expected[i]) << "sample " << i << " (" << in[i] << ")";
}

INSTANTIATE_TEST_SUITE_P(Formats, IntegerOutput,
                         testing::Values(ClipCase{"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16},
                                         ClipCase{"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24},
                                         ClipCase{"AIFF 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 16},
                                         ClipCase{"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16},
                                         ClipCase{"FLAC 24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 24}), corvalstrip::test::PrintedName{});

// A constant signal (level in steps of the output word), rendered to 16 or 24 bits; the words
// read back, in steps.
std::vector<int> RenderSmallConstant(bool dither, float level, const TempDir& dir, const std::string& name,
                                     int bits = 16, int frames = 48000)
{
  // One step of the output word as a fraction of full scale: 2^-15 for 16 bits. Being a power of
  // two, it scales the level without rounding, so a level of 1.5 is still an exact tie when the
  // renderer rounds it.
  const float step = std::ldexp(1.0f, 1 - bits);
  const std::vector<float> in(static_cast<size_t>(frames), level * step);
  // The input file is written anew on each call under the same name, so calls that share a folder
  // must follow one another. The output has the name the caller gives.
  WriteSound(dir.Path("small.wav"), kFloatWav, 1, 48000, in);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  RenderOptions options;
  options.bits = bits;
  options.dither = dither;
  const RenderResult r = RenderFile(passThrough, dir.Path("small.wav"), dir.Path(name), options);
  // A function that returns a value cannot use the ASSERT macros, which return without one. A
  // failed render is therefore noted here, and the callers see its effect in the words.
  EXPECT_TRUE(r.ok) << r.error;
  std::vector<int> words = apptest::ReadInts(dir.Path(name));
  // Brings the words down from the top of 32 bits to steps of the output, keeping their sign: the
  // 16-bit word -1 is read as -65536 and becomes -1 again.
  for (int& w : words)
    w >>= 32 - bits;
  return words;
}

// Without dither every sample goes to the nearest step (ties to the even one), up or down, on
// both sides of zero; never to the step below it, which would add half a step of offset.
TEST(Dither, UndiheredOutputRoundsToTheNearestStep)
{
  // The ties show the rule: 1.5 and 2.5 both go to 2, the even neighbour, and -1.5 goes to -2. The
  // values just over 0.5 on both sides of zero would catch plain truncation, which gives 0 for 0.7
  // and for -0.7.
  const std::pair<float, int> cases[] = {{0.3f, 0},   {0.7f, 1},   {-0.3f, 0},   {-0.7f, -1}, {1.5f, 2},
                                         {2.5f, 2},   {-1.5f, -2}, {100.6f, 101}, {-100.4f, -100}};
  TempDir dir;
  for (int bits : {16, 24})
    for (auto [level, expected] : cases)
    {
      const std::vector<int> words = RenderSmallConstant(false, level, dir, "plain.wav", bits, 603);
      // Without this, an output that holds no words would pass, because the loop after it would
      // have nothing to compare.
      ASSERT_FALSE(words.empty());
      for (int w : words)
        ASSERT_EQ(w, expected) << bits << " bits, " << level << " of a step";
    }
}

TEST(Dither, TriangularDitherKeepsTheMeanAndStaysWithinOneAndAHalfSteps)
{
  TempDir dir;
  // At 0.3 of a step the dither gives +1 where it exceeds 0.2, a chance of 0.8 * 0.8 / 2 = 0.32,
  // and -1 where it is below -0.8, a chance of 0.02. The mean is then 0.30 and the variance 0.34 -
  // 0.09 = 0.25. Without dither every word would be 0.
  const std::vector<int> words = RenderSmallConstant(true, 0.3f, dir, "dithered.wav");
  double sum = 0.0, sumSquares = 0.0;
  for (int w : words)
  {
    // The dither stays within one step of the level, so the sum lies between -0.7 and 1.3, and
    // rounding can give only -1, 0 or 1.
    ASSERT_GE(w, -1);
    ASSERT_LE(w, 1);
    sum += w;
    sumSquares += static_cast<double>(w) * w;
  }
  const double n = static_cast<double>(words.size());
  const double mean = sum / n;
  // Unbiased: the mean is the input level (0.3 of a step), not the rounded 0.
  EXPECT_NEAR(mean, 0.3, 0.02);
  // TPDF of one step adds a variance of 1/6 step^2 (plus that of rounding): clearly noisy.
  EXPECT_GT(sumSquares / n - mean * mean, 0.15);
}

// Digital silence dithered: the dither is the difference of two uniform values of one step
// each, triangular over (-1, 1) steps, so the words are -1, 0 and +1 with the chances that
// its area beyond a half step on either side gives: 1/8, 3/4, 1/8. (Rectangular dither of the
// same width would give 1/4, 1/2, 1/4; of one step's width, silence alone.)
TEST(Dither, DigitalSilenceBecomesWordsOfTheTriangularDistribution)
{
  TempDir dir;
  for (int bits : {16, 24})
  {
    const std::vector<int> words = RenderSmallConstant(true, 0.0f, dir, "silence.wav", bits, 96000);
    ASSERT_EQ(words.size(), 96000u);
    std::map<int, double> share;
    for (int w : words)
      share[w] += 1.0 / static_cast<double>(words.size());
    // The number of different words is checked before the shares are looked up, because looking up
    // a missing word in the map adds it with a share of 0 and would change this count.
    ASSERT_EQ(share.size(), 3u) << bits << " bits: only -1, 0 and +1";
    // Six standard deviations of a share counted over 96000 words.
    EXPECT_NEAR(share[-1], 0.125, 0.007) << bits << " bits";
    // The tolerance is wider here because a share of 3/4 varies more from run to run of random
    // values than one of 1/8: its standard deviation over 96000 words is 0.0014 against 0.0011.
    EXPECT_NEAR(share[0], 0.75, 0.009) << bits << " bits";
    EXPECT_NEAR(share[1], 0.125, 0.007) << bits << " bits";
  }
}

// The dither must start from the same point in each render, and two files are compared word by
// word to show it. A generator seeded by time or carried over from the first render would differ
// somewhere in 48000 words.
TEST(Dither, IsTheSameOnEveryRender)
{
  TempDir dir;
  const std::vector<int> a = RenderSmallConstant(true, 0.3f, dir, "a.wav");
  const std::vector<int> b = RenderSmallConstant(true, 0.3f, dir, "b.wav");
  EXPECT_EQ(a, b);
}

TEST(Dither, FloatOutputIsNotDitheredAndSaysSo)
{
  TempDir dir;
  const std::vector<float> in = apptest::TestSignal(1, 1000, 48000);
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, in);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  RenderOptions options;
  options.dither = true;
  // No word length is asked for, so the output follows the float input. The option is then
  // reported as having no effect instead of failing the render.
  const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), dir.Path("out.wav"), options);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "--dither has no effect on WAV, 32-bit float output");
  // Equality with the signal in memory holds because the file stores the same single-precision
  // values that were given to it.
  EXPECT_EQ(ReadSound(dir.Path("out.wav")).samples, in);
}

// --- Levels, replaced samples, empty files ---

TEST(Render, ReportsPeakAndRmsInDbfs)
{
  TempDir dir;
  // A full-period sine of amplitude 0.5: peak -6.02 dBFS, RMS -9.03 dBFS.
  std::vector<float> in(4800);
  // At 100 Hz and 48000 Hz a period is 480 samples, so the 4800 samples are ten whole periods. A
  // part of a period would shift the RMS away from the amplitude divided by the square root of 2.
  for (size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 100.0 * static_cast<double>(i) / 48000.0));
  // Sample 120 is a quarter of a period in, the top of the sine. Setting it outright makes the
  // peak exactly 0.5 however the sine was rounded, so the tight tolerance on the peak is fair.
  in[120] = 0.5f;
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, in);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(r.in.PeakDb(), 20.0 * std::log10(0.5), 1e-9);
  EXPECT_NEAR(r.in.RmsDb(), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 1e-3);
  EXPECT_NEAR(r.out.PeakDb(), r.in.PeakDb(), 1e-12);
  EXPECT_NEAR(r.out.RmsDb(), r.in.RmsDb(), 1e-12);
  const std::string line = Summary(r, "in.wav", "out.wav");
  // The summary rounds to one decimal, so -6.02 and -9.03 appear as -6.0 and -9.0. The latency is
  // 0 because a pass-through reports none.
  EXPECT_EQ(line, "in.wav -> out.wav: 4800 frames at 48000 Hz, mono, WAV, 32-bit float; latency 0 samples "
                  "(compensated); in: peak -6.0 dBFS, RMS -9.0 dBFS; out: peak -6.0 dBFS, RMS -9.0 dBFS");
}

TEST(Render, NonFiniteInputBecomesSilenceAndIsCounted)
{
  TempDir dir;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The file is stereo, so these are four frames. The second has one bad channel and the third has
  // two, which tells replacing single samples apart from silencing whole frames.
  const std::vector<float> in = {0.25f, 0.5f, nan, 0.5f, inf, -inf, 0.125f, 0.0f};
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 48000, in);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  // Samples are counted, not frames: one NaN and two infinities make 3, although only two frames
  // are affected.
  EXPECT_EQ(r.nonFinite, 3u);
  EXPECT_EQ(ReadSound(dir.Path("out.wav")).samples,
            (std::vector<float>{0.25f, 0.5f, 0.0f, 0.5f, 0.0f, 0.0f, 0.125f, 0.0f}));
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"3 non-finite input samples (NaN or infinite) were replaced by silence"}));
  // A NaN or an infinity that reached the meter would spoil the peak, so the bad samples have to
  // be replaced or passed over before the levels are taken.
  EXPECT_EQ(r.in.PeakDb(), 20.0 * std::log10(0.5)) << "levels of the finite samples";
}

// --- Warnings: what the render could not keep ---

struct CutCodecCase
{
  const char* what;
  int format;
  // Only the beginning is fixed, because the number of frames read depends on where the cut falls.
  // The word "header" in it also tells the test which ending to expect.
  const char* warning; // how the warning begins
};

void PrintTo(const CutCodecCase& c, std::ostream* os)
{
  *os << c.what;
}

class CutShortInput : public testing::TestWithParam<CutCodecCase>
{
};

// A file cut in half is rendered as far as its codec decodes it (libsndfile reads it and says
// nothing, or refuses it), with the warning a cut WAV gets: what its header promised where it
// promised a length, else that its stream lacks its end.
TEST_P(CutShortInput, IsRenderedAsFarAsItDecodesWithAWarning)
{
  const CutCodecCase& c = GetParam();
  TempDir dir;
  WriteSound(dir.Path("whole"), c.format, 2, 48000, apptest::BusySignal(2, 48000 * 4, 48000));
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  RenderOptions options;
  // Both renders go to WAV whatever the input's codec is. Their samples can then be compared
  // without a second lossy encoding in between.
  options.container = SF_FORMAT_WAV;
  const RenderResult whole = RenderFile(passThrough, dir.Path("whole"), dir.Path("whole.wav"), options);
  ASSERT_TRUE(whole.ok) << whole.error;
  // Checked for each format, so the warning about the cut half cannot simply be one that the
  // format gives in any case.
  EXPECT_EQ(whole.warnings, std::vector<std::string>{}) << "a whole file gives no warning";

  const std::string bytes = apptest::ReadBytes(dir.Path("whole"));
  // Half of the bytes, not of the frames: what remains to decode is only roughly half, which is
  // why the frame count is checked against a range.
  apptest::WriteBytes(dir.Path("cut"), bytes.substr(0, bytes.size() / 2));
  iplug::IPlugProcessor again{iplug::Config{}};
  const RenderResult cut = RenderFile(again, dir.Path("cut"), dir.Path("cut.wav"), options);
  ASSERT_TRUE(cut.ok) << cut.error;
  // Ogg decodes whole pages only, of a second each as libsndfile writes Opus.
  EXPECT_GT(cut.frames, whole.frames / 5);
  EXPECT_LT(cut.frames, whole.frames * 3 / 4);
  ASSERT_EQ(cut.warnings.size(), 1u) << testing::PrintToString(cut.warnings);
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // warning begins with the expected text.
  EXPECT_EQ(cut.warnings[0].rfind(c.warning, 0), 0u) << cut.warnings[0];
  // Read from the expected text instead of being a field of the case: a length promised by the
  // header and a stream without its end lead to differently worded endings.
  const bool promised = std::string(c.warning).find("header") != std::string::npos;
  const std::string ending = promised ? " read; the frames that are there were rendered" : " frames read were rendered";
  EXPECT_NE(cut.warnings[0].find(std::to_string(cut.frames) + ending), std::string::npos) << cut.warnings[0];
  EXPECT_EQ(ReadSound(dir.Path("cut.wav")).info.frames, cut.frames);
  // What was decoded is the whole file's start.
  const apptest::Sound a = ReadSound(dir.Path("whole.wav")), b = ReadSound(dir.Path("cut.wav"));
  // The last 4096 frames before the cut are left out, since a codec may decode the end of a broken
  // stream differently. If 96000 frames were read, 91904 are compared, which is 183808 samples in
  // two channels. With fewer than 4096 frames nothing is compared, and the limit at 0 keeps the
  // end from lying before the start.
  const size_t lossyEnd = static_cast<size_t>(std::max<int64_t>(cut.frames - 4096, 0)) * 2;
  EXPECT_TRUE(
    std::equal(b.samples.begin(), b.samples.begin() + static_cast<std::ptrdiff_t>(lossyEnd), a.samples.begin()));
}

// The signal is four seconds at 48000 Hz, hence the 192000 frames. For the two ADPCM formats the
// warning gives only an approximate length, and for the Ogg streams it goes by the missing end of
// the stream, not by a length.
INSTANTIATE_TEST_SUITE_P(
  Formats, CutShortInput,
  testing::Values(
    CutCodecCase{"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"WAV float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"WAVEX 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"RF64 16-bit", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"W64 16-bit", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"AIFF 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"AU 16-bit", SF_FORMAT_AU | SF_FORMAT_PCM_16, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"FLAC 24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"CAF 16-bit", SF_FORMAT_CAF | SF_FORMAT_PCM_16, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"CAF float", SF_FORMAT_CAF | SF_FORMAT_FLOAT, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"MP3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"WAV IMA ADPCM", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "it is shorter than its header says: about "},
    CutCodecCase{"WAV MS ADPCM", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, "it is shorter than its header says: about "},
    CutCodecCase{"WAV u-law", SF_FORMAT_WAV | SF_FORMAT_ULAW, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"AIFF A-law", SF_FORMAT_AIFF | SF_FORMAT_ALAW, "it is shorter than its header says: 192000 frames"},
    CutCodecCase{"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                 "its stream ends without its closing mark, so it is probably cut short; the "},
    CutCodecCase{"Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS,
                 "its stream ends without its closing mark, so it is probably cut short; the "}),
  corvalstrip::test::WhatName{});

// A WAV whose data length was never filled in, as writers of streams leave it, promises nothing.
TEST(CutShortInput, AStreamedLengthPromisesNothing)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, apptest::TestSignal(1, 1000, 48000));
  std::string bytes = apptest::ReadBytes(dir.Path("in.wav"));
  // In a WAV file the four bytes after the chunk name hold the length of the samples, so the place
  // of the name gives the place of the field to overwrite.
  const size_t data = bytes.find("data");
  ASSERT_NE(data, std::string::npos);
  bytes.replace(data + 4, 4, "\xff\xff\xff\xff");
  // The length of the whole file stands right after the first four letters. It is overwritten as
  // well, so that neither field promises a length that the file could fall short of.
  bytes.replace(4, 4, "\xff\xff\xff\xff");
  apptest::WriteBytes(dir.Path("streamed.wav"), bytes);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult r = RenderFile(passThrough, dir.Path("streamed.wav"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  // The frames that are there are counted from the data itself, and their number is the full
  // length of the signal.
  EXPECT_EQ(r.frames, 1000);
  EXPECT_EQ(r.warnings, std::vector<std::string>{});
}

struct ClipCase2
{
  const char* what;
  // The render is not given this value directly: the test takes the container and the word length
  // out of it and checks that the same format comes out.
  int format; // of the output
  bool dither;
  std::vector<float> in;
};

void PrintTo(const ClipCase2& c, std::ostream* os)
{
  *os << c.what;
}

class ClippedOutput : public testing::TestWithParam<ClipCase2>
{
};

// The samples that leave the word: rounded to the nearest step (ties to the even step) beyond
// the largest or below the smallest word.
uint64_t LeavingTheWord(const std::vector<float>& in, int bits)
{
  // One full scale in steps of the word: 32768 for 16 bits. The sample is widened to double before
  // it is multiplied, so the product is exact and ties are still ties when they are rounded.
  const double scale = std::ldexp(1.0, bits - 1);
  uint64_t n = 0;
  for (float x : in)
  {
    // Rounds ties to the even step in the default rounding mode. In 16 bits 32767.5 goes to 32768
    // and leaves the word, while 32766.5 goes to 32766 and -32768.5 to -32768, and both stay.
    const double word = std::nearbyint(static_cast<double>(x) * scale);
    // The comparison gives 1 or 0, which is added to the count. The limits differ by one step:
    // 32768 is outside a 16-bit word and -32768 is inside.
    n += word > scale - 1.0 || word < -scale;
  }
  return n;
}

TEST_P(ClippedOutput, IsCountedAndTheWarningGivesThePeak)
{
  const ClipCase2& c = GetParam();
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, c.in);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  RenderOptions options;
  options.container = c.format & SF_FORMAT_TYPEMASK;
  const int subtype = c.format & SF_FORMAT_SUBMASK;
  // What is neither 16 nor 24 bits in this table is float, which is asked for as 32 bits.
  options.bits = subtype == SF_FORMAT_PCM_16 ? 16 : subtype == SF_FORMAT_PCM_24 ? 24 : 32;
  options.dither = c.dither;
  const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), dir.Path("out." + ExtensionOf(c.format)), options);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.format, c.format);
  const int bits = IntegerWordBits(c.format);
  // IntegerWordBits is expected to give 0 for float output, where no sample can leave a word, so
  // nothing may be counted.
  const uint64_t expected = bits ? LeavingTheWord(c.in, bits) : 0;
  EXPECT_EQ(r.clipped, expected);
  float peak = 0.0f;
  // The peak is taken over the size of the samples, so a negative one can set it. A peak of 1.5 is
  // reported as +3.5 dBFS.
  for (float x : c.in)
    peak = std::max(peak, std::fabs(x));
  char text[160];
  std::snprintf(text, sizeof text, "%llu samples clipped at full scale in the %d-bit output (peak %+.1f dBFS)",
                static_cast<unsigned long long>(expected), bits, 20.0 * std::log10(peak));
  EXPECT_EQ(r.warnings, expected ? std::vector<std::string>{text} : std::vector<std::string>{});
}

// Around full scale: the last step before it, the tie that rounds up to it, and below it the tie
// that stays (ties go to the even step).
const std::vector<float> kAroundFullScale = {0.5f,
                                             1.0f,
                                             -1.0f,
                                             1.5f,
                                             -1.25f,
                                             32766.5f / 32768.0f,
                                             32767.0f / 32768.0f,
                                             32767.5f / 32768.0f,
                                             -32768.5f / 32768.0f,
                                             -32769.0f / 32768.0f,
                                             1.0f - 0x1.0p-24f,
                                             1.0f - 0x1.0p-23f,
                                             -1.0f - 0x1.0p-23f,
                                             0.25f};

// The samples around full scale give seven clipped ones at either word length, but not the same
// seven: 32767.5/32768 clips only in 16 bits and -32768.5/32768 only in 24. The expected count
// ignores dither, so the dithered case uses samples far enough from full scale that one step
// cannot change the result.
INSTANTIATE_TEST_SUITE_P(
  Words, ClippedOutput,
  testing::Values(ClipCase2{"WAV 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, kAroundFullScale},
                  ClipCase2{"WAV 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, false, kAroundFullScale},
                  ClipCase2{"FLAC 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, kAroundFullScale},
                  ClipCase2{"AIFF 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, false, kAroundFullScale},
                  ClipCase2{"WAV 16-bit dithered, far beyond full scale", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true,
                            {0.5f, 2.0f, -1.5f, 0.25f, 1.25f, -0.5f}},
                  ClipCase2{"float output never clips", SF_FORMAT_WAV | SF_FORMAT_FLOAT, false, kAroundFullScale},
                  ClipCase2{"within full scale", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, {0.5f, -1.0f, 0.99f}},
                  ClipCase2{"clips after many quiet blocks", SF_FORMAT_WAV | SF_FORMAT_PCM_16, false, [] {
                              std::vector<float> v(3000, 0.1f);
                              // The two clipped samples come late, one of them the very last, so
                              // the count has to cover the whole file and not just its first
                              // block.
                              v[2500] = -1.5f;
                              v[2999] = 1.25f;
                              return v;
                            }()}), corvalstrip::test::PrintedName{});

// Writes a file with texts of its own, as a tagging program leaves them.
void WriteTagged(const std::string& path, int format, const SoundStrings& strings)
{
  SF_INFO info{};
  info.format = format;
  info.channels = 1;
  info.samplerate = 48000;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  // A fatal failure leaves only this helper. The test that called it goes on and then fails at its
  // own checks, but the lines below never see a null file.
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // The texts are set before any audio is written, because a format that keeps them in its header
  // can take them only until then.
  for (const auto& [type, text] : strings)
    sf_set_string(f, type, text.c_str());
  const std::vector<float> signal = apptest::TestSignal(1, 1000, 48000);
  sf_writef_float(f, signal.data(), 1000);
  sf_close(f);
}

SoundStrings StringsOf(const std::string& path)
{
  // The descriptor is closed here once the texts are read. A file that cannot be opened gives an
  // empty list, which the caller's comparison then reports as a difference.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const SoundStrings strings = fd >= 0 ? ReadStrings(fd) : SoundStrings{};
  if (fd >= 0)
    close(fd);
  return strings;
}

TEST(Texts, AreCopiedAndThoseTheOutputCannotHoldAreNamed)
{
  TempDir dir;
  // The order matters twice: the software entry is removed by its position below, and the texts
  // read from the output are compared as a sequence.
  const SoundStrings given = {{SF_STR_TITLE, "Take 3"},      {SF_STR_SOFTWARE, "a recorder"},
                              {SF_STR_ARTIST, "The Quartet"}, {SF_STR_COMMENT, "room mics"},
                              {SF_STR_DATE, "2024-05-01"},    {SF_STR_ALBUM, "Sessions"}};
  WriteTagged(dir.Path("in.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, given);
  SoundStrings copied = given;
  copied.erase(copied.begin() + 1); // the program that wrote the input did not write the output

  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult wav = RenderFile(passThrough, dir.Path("in.flac"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(wav.ok) << wav.error;
  EXPECT_EQ(wav.warnings, std::vector<std::string>{});
  SoundStrings kept = StringsOf(dir.Path("out.wav"));
  // The output may carry a software entry of its own, from whatever wrote it. It is dropped before
  // the comparison, since its text is not one that was copied.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [](const auto& t) { return t.first == SF_STR_SOFTWARE; }),
             kept.end());
  EXPECT_EQ(kept, copied);

  iplug::IPlugProcessor again{iplug::Config{}};
  const RenderResult aiff = RenderFile(again, dir.Path("in.flac"), dir.Path("out.aiff"), RenderOptions{});
  ASSERT_TRUE(aiff.ok) << aiff.error;
  // Only texts that should have been copied are named. The input's software entry is missing from
  // the output too, but by intention, so the warning does not mention it.
  EXPECT_EQ(aiff.warnings,
            (std::vector<std::string>{
              "its tags DATE and ALBUM were not copied: AIFF, 16-bit PCM output cannot hold them"}));
}

TEST(Render, AnEmptyInputGivesAnEmptyOutputAndAWarning)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100, {});
  DelayProcessor proc(16);
  const RenderResult r = RenderFile(proc, dir.Path("in.wav"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  // The processor's delay must not turn into frames here: with nothing to shift there is nothing
  // to flush into the output.
  EXPECT_EQ(r.frames, 0);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "it holds no audio frames, so " + dir.Path("out.wav") + " holds none either");
  const apptest::Sound out = ReadSound(dir.Path("out.wav"));
  EXPECT_EQ(out.info.frames, 0);
  // The empty output is a proper sound file that keeps the input's format and channels, not a file
  // of no bytes.
  EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(out.info.channels, 2);
}

TEST(Render, MonoFilesRunTheMonoConfiguration)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, apptest::TestSignal(1, 100, 48000));
  DelayProcessor proc(0);
  const RenderResult r = RenderFile(proc, dir.Path("in.wav"), dir.Path("out.wav"), RenderOptions{});
  ASSERT_TRUE(r.ok) << r.error;
  // Asks the processor itself, since a mono output file alone could also come from a stereo run
  // with one channel thrown away.
  EXPECT_EQ(proc.NChannels(), 1);
  EXPECT_EQ(ReadSound(dir.Path("out.wav")).info.channels, 1);
}

// --- Refusals: nothing is written ---

struct RefusalCase
{
  const char* what;
  const char* message; // "%s" stands for the folder
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
  *os << c.what;
}

class Refusal : public testing::TestWithParam<RefusalCase>
{
};

// Makes the situation a refusal case names; returns the input and output to render.
std::pair<std::string, std::string> Arrange(const std::string& what, const TempDir& dir)
{
  // Every case gets a proper sound file first, so that where the input is not the trouble the
  // refusal can come only from the output's name or place.
  const std::string good = dir.Path("good.wav");
  WriteSound(good, kFloatWav, 2, 48000, apptest::TestSignal(2, 100, 48000));
  if (what == "three channels")
  {
    WriteSound(dir.Path("three.wav"), kFloatWav, 3, 48000, apptest::TestSignal(3, 100, 48000));
    return {dir.Path("three.wav"), dir.Path("out.wav")};
  }
  if (what == "not audio")
  {
    apptest::WriteBytes(dir.Path("notes.txt"), "these are not samples\n");
    return {dir.Path("notes.txt"), dir.Path("out.wav")};
  }
  if (what == "missing input")
    return {dir.Path("missing.wav"), dir.Path("out.wav")};
  // An empty name gives the folder's path with a slash at the end, which is why the expected
  // message for an output folder has a slash after the folder's name.
  if (what == "input is a folder")
    return {dir.Path(""), dir.Path("out.wav")};
  if (what == "missing output folder")
    return {good, dir.Path("nowhere/out.wav")};
  if (what == "output is a folder")
    return {good, dir.Path("")};
  if (what == "output is the input")
    return {good, good};
  if (what == "output is a link to the input")
  {
    // A link has a different name from the input, so comparing names would not be enough to see
    // that both are one file. The same holds for the hard link below, where no link can be
    // followed either.
    EXPECT_EQ(symlink(good.c_str(), dir.Path("link.wav").c_str()), 0);
    return {good, dir.Path("link.wav")};
  }
  if (what == "output is a hard link to the input")
  {
    EXPECT_EQ(link(good.c_str(), dir.Path("hard.wav").c_str()), 0);
    return {good, dir.Path("hard.wav")};
  }
  if (what == "output name promises no format")
    return {good, dir.Path("out.mp4")};
  // Reached when no case above matches. This pair would render without trouble, so a misspelt case
  // name fails the test's first check instead of passing unseen.
  return {good, dir.Path("out.wav")};
}

TEST_P(Refusal, IsOneSentenceAndLeavesNoFileBehind)
{
  const RefusalCase& c = GetParam();
  TempDir dir;
  const auto [in, out] = Arrange(c.what, dir);
  // The listing is taken after the case has been arranged, because arranging it adds files and
  // links to the folder.
  const std::vector<std::string> before = dir.List();
  const std::string inBytes = apptest::ReadBytes(in);

  DelayProcessor proc(16);
  const RenderResult r = RenderFile(proc, in, out, RenderOptions{});
  EXPECT_FALSE(r.ok);
  char expected[512];
  // The folder's path is given twice, but a message with fewer places for it is fine: arguments
  // left over are ignored. Any percent sign in a message is read as a format, so the table must
  // hold none but %s.
  std::snprintf(expected, sizeof expected, c.message, dir.Path().c_str(), dir.Path().c_str());
  EXPECT_EQ(r.error, expected);
  EXPECT_EQ(dir.List(), before) << "nothing written, nothing left";
  // Matters most where the output is the input under another name, since opening it for writing
  // would already have emptied it.
  EXPECT_EQ(apptest::ReadBytes(in), inBytes) << "the input is untouched";
}

INSTANTIATE_TEST_SUITE_P(
  Cases, Refusal,
  testing::Values(
    RefusalCase{"three channels", "it has 3 channels; only mono and stereo files can be rendered"},
    RefusalCase{"not audio", "it is not a sound file that libsndfile can read (Format not recognised.)"},
    RefusalCase{"missing input", "cannot open it: No such file or directory"},
    RefusalCase{"input is a folder", "it is a folder, not a sound file"},
    RefusalCase{"missing output folder", "the output folder %s/nowhere does not exist"},
    RefusalCase{"output is a folder", "%s/ is a folder, not a file name"},
    RefusalCase{"output is the input", "the output %s/good.wav is this input file itself; choose another output name"},
    RefusalCase{"output is a link to the input",
                "the output %s/link.wav is this input file itself; choose another output name"},
    RefusalCase{"output is a hard link to the input",
                "the output %s/hard.wav is this input file itself; choose another output name"},
    RefusalCase{"output name promises no format",
                "the output name %s/out.mp4 ends in .mp4, which names no container; the known extensions are "
                ".wav, .flac, .aif, .aiff, .aifc, .ogg, .oga, .opus, .mp3, .caf, .w64, .au, .snd, .rf64 (or "
                "choose the container with --format)"}), corvalstrip::test::PrintedName{});

// --- Outputs appear whole or not at all ---

// Sets the stop flag once it has run a given number of blocks, as a signal would.
class StoppingProcessor : public iplug::IPlugProcessor
{
public:
  StoppingProcessor(StopRequest& stop, int afterBlocks)
    : iplug::IPlugProcessor(iplug::Config{})
    , mStop(stop)
    , mAfter(afterBlocks)
  {
  }
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    // The block is passed through before the stop is raised, so the render is interrupted after
    // complete audio, between two blocks.
    iplug::IPlugProcessor::ProcessBlock(inputs, outputs, nFrames);
    // Comparing for equality raises the stop once only, however many blocks still follow. A file
    // with fewer blocks than asked for is never stopped.
    if (++mBlocks == mAfter)
      mStop.Raise(2);
  }

private:
  // Held by reference, so the stop request has to outlive the processor. The tests declare it
  // first for that reason.
  StopRequest& mStop;
  int mAfter;
  int mBlocks = 0;
};

TEST(AtomicOutput, AStopMidFileLeavesNeitherTheOutputNorATemporaryFile)
{
  // The 20000 frames make 40 blocks of up to 512, the last with 32 frames. The stop thus comes
  // after the first block, early on, and in the very last one, when all the input has been read
  // but the output is not yet in place.
  for (int after : {1, 3, 40})
  {
    SCOPED_TRACE(after);
    TempDir dir;
    WriteSound(dir.Path("in.wav"), kFloatWav, 2, 48000, apptest::TestSignal(2, 20000, 48000));
    StopRequest stop;
    StoppingProcessor proc(stop, after);
    RenderOptions options;
    options.blockSize = 512;
    const RenderResult r = RenderFile(proc, dir.Path("in.wav"), dir.Path("out.wav"), options, {&stop, nullptr});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
  }
}

TEST(AtomicOutput, AnExistingOutputIsReplacedOnlyWhenTheNewOneIsComplete)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 48000, apptest::TestSignal(2, 20000, 48000));
  apptest::WriteBytes(dir.Path("out.wav"), "old contents");
  StopRequest stop;
  StoppingProcessor proc(stop, 5);
  const RenderResult stopped = RenderFile(proc, dir.Path("in.wav"), dir.Path("out.wav"), {}, {&stop, nullptr});
  EXPECT_FALSE(stopped.ok);
  // The old contents are not even a sound file, so any byte written straight to the output's name
  // would show here.
  EXPECT_EQ(apptest::ReadBytes(dir.Path("out.wav")), "old contents");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"}));

  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult done = RenderFile(passThrough, dir.Path("in.wav"), dir.Path("out.wav"), {});
  ASSERT_TRUE(done.ok) << done.error;
  // The second render uses the same names, so it also shows that the stopped one left nothing that
  // gets in its way.
  EXPECT_EQ(ReadSound(dir.Path("out.wav")).samples, ReadSound(dir.Path("in.wav")).samples);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

TEST(AtomicOutput, ALinkAsOutputReplacesTheFileItPointsTo)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, apptest::TestSignal(1, 100, 48000));
  apptest::WriteBytes(dir.Path("target.wav"), "old");
  // The link holds a bare name, which is looked up in the link's own folder and not in the
  // directory the test runs in.
  ASSERT_EQ(symlink("target.wav", dir.Path("link.wav").c_str()), 0);
  iplug::IPlugProcessor passThrough{iplug::Config{}};
  const RenderResult r = RenderFile(passThrough, dir.Path("in.wav"), dir.Path("link.wav"), {});
  ASSERT_TRUE(r.ok) << r.error;
  char target[256] = {};
  // readlink adds no closing zero. The buffer starts out as zeros and one byte is kept back, so
  // the text read is always ended.
  ASSERT_GT(readlink(dir.Path("link.wav").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "target.wav") << "the link stays";
  // The new samples have to be in the file the link names. Renaming a finished file over the link
  // would instead replace the link and leave the old target as it was.
  EXPECT_EQ(ReadSound(dir.Path("target.wav")).samples, ReadSound(dir.Path("in.wav")).samples);
}

// --- Several files ---

// A stop that comes before a file's turn ends it as it ends one under way.
TEST(RenderAll, AStopBeforeAFilesTurnEndsItLikeAStopMidFile)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 48000, apptest::TestSignal(2, 1000, 48000));
  std::vector<RenderTask> tasks = {{dir.Path("in.wav"), dir.Path("a.wav")}, {dir.Path("in.wav"), dir.Path("b.wav")}};
  // One progress entry for each task, matched by position, as are the results.
  std::vector<RenderProgress> progress(tasks.size());
  StopRequest stop;
  stop.Raise(SIGTERM);
  const std::vector<RenderResult> results = RenderAll(
    tasks, StripSetup{}, RenderOptions{}, 1, [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); }, &stop,
    progress);
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    EXPECT_FALSE(results[i].ok);
    EXPECT_TRUE(results[i].interrupted);
    // A file that never had its turn still gets its own sentence with its output's name, so the
    // reports of a batch are alike for all files.
    EXPECT_EQ(results[i].error, "interrupted; " + tasks[i].out + " was not written");
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"in.wav"}));
}

TEST(RenderAll, OneBadFileDoesNotStopTheOthers)
{
  TempDir dir;
  mkdir(dir.Path("out").c_str(), 0777);
  std::vector<RenderTask> tasks;
  // The lengths differ from file to file, so an output that was written from the wrong input is
  // seen by its number of frames.
  for (int i = 0; i < 5; ++i)
  {
    const std::string name = "in" + std::to_string(i) + ".wav";
    // The bad file sits in the middle of the batch, with files before and after it that must still
    // be rendered.
    if (i == 2)
      apptest::WriteBytes(dir.Path(name), "not audio");
    else
      WriteSound(dir.Path(name), kFloatWav, 2, 48000, apptest::TestSignal(2, 3000 + 100 * i, 48000));
    tasks.push_back({dir.Path(name), dir.Path("out/" + name)});
  }
  std::vector<RenderProgress> progress(tasks.size());
  int ticks = 0;
  StripSetup setup;
  // At 0 this setting takes the strip out of circuit, as the StripImpulse cases show with their
  // latency of 0. The test is about the batch, not the sound.
  setup.settings = {{kBypass, 0.0}};
  // Three files at a time for five tasks, so they overlap and a later one has to wait for a free
  // place. The results come back in the order of the tasks, whichever file is finished first.
  const std::vector<RenderResult> results = RenderAll(
    tasks, setup, RenderOptions{}, 3, [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); }, nullptr, progress,
    [&] { ++ticks; });
  ASSERT_EQ(results.size(), tasks.size());
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    SCOPED_TRACE(i);
    // The bad file is finished as well: the flag says that its turn is over, not that it went
    // well.
    EXPECT_TRUE(progress[i].finished.load());
    if (i == 2)
    {
      EXPECT_FALSE(results[i].ok);
      EXPECT_FALSE(apptest::Exists(tasks[i].out));
      continue;
    }
    ASSERT_TRUE(results[i].ok) << results[i].error;
    EXPECT_EQ(ReadSound(tasks[i].out).info.frames, 3000 + 100 * static_cast<int>(i));
    // Compared only for files that were rendered, since the bad one ends before its audio has run.
    EXPECT_EQ(progress[i].done.load(), progress[i].total.load());
  }
}

} // namespace

namespace {

// --- The strip itself ---

struct StripImpulseCase
{
  const char* what;
  std::vector<Setting> settings;
  bool compensate;
  int latency; // what the strip reports for these settings
};

// The settings alone do not name a case, because each set of them is tried with and without
// compensation.
void PrintTo(const StripImpulseCase& c, std::ostream* os)
{
  *os << c.what << (c.compensate ? ", compensated" : ", uncompensated");
}

class StripImpulse : public testing::TestWithParam<StripImpulseCase>
{
};

TEST_P(StripImpulse, MainPeakIsAtZeroCompensatedAndAtTheReportedLatencyOtherwise)
{
  const StripImpulseCase& c = GetParam();
  TempDir dir;
  // A small impulse keeps the preamp in its nearly linear range.
  std::vector<float> in(4000, 0.0f);
  // The impulse stands well inside the file, so a shift to either side would still leave its peak
  // in the output.
  in[1000] = 0.01f;
  WriteSound(dir.Path("in.wav"), kFloatWav, 1, 48000, in);

  std::unique_ptr<Corvalstrip> strip(MakePlug({}));
  StripSetup setup;
  setup.settings = c.settings;
  ApplySetup(*strip, setup);
  RenderOptions options;
  options.compensate = c.compensate;
  const RenderResult r = RenderFile(*strip, dir.Path("in.wav"), dir.Path("out.wav"), options);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.latency, c.latency);

  const std::vector<float> out = ReadSound(dir.Path("out.wav")).samples;
  ASSERT_EQ(out.size(), in.size());
  size_t peak = 0;
  // The strict comparison keeps the first of equal peaks. The size of the samples is compared, so
  // a peak of either sign is found.
  for (size_t i = 0; i < out.size(); ++i)
    if (std::fabs(out[i]) > std::fabs(out[peak]))
      peak = i;
  // With oversampling the strip reports 80 frames: the peak has to be at 1080 without compensation
  // and at 1000 with it.
  EXPECT_EQ(static_cast<int>(peak) - 1000, c.compensate ? 0 : r.latency);
}

// Of these settings only two change the latency: oversampling raises it from 16 to 80, and taking
// the strip out of circuit removes it. The equaliser moves the phase but must leave both the
// latency and the place of the main peak alone.
INSTANTIATE_TEST_SUITE_P(
  Settings, StripImpulse,
  testing::Values(StripImpulseCase{"default", {}, true, 16}, StripImpulseCase{"default", {}, false, 16},
                  StripImpulseCase{"oversampling", {{kOversampling, 1.0}}, true, 80},
                  StripImpulseCase{"oversampling", {{kOversampling, 1.0}}, false, 80},
                  StripImpulseCase{"equaliser in use", {{kMidFreq, 3.0}, {kMidGain, 6.0}, {kHighPass, 1.0}}, true, 16},
                  StripImpulseCase{"equaliser in use", {{kMidFreq, 3.0}, {kMidGain, 6.0}, {kHighPass, 1.0}}, false,
                                   16},
                  StripImpulseCase{"out of circuit", {{kBypass, 0.0}}, true, 0},
                  StripImpulseCase{"out of circuit", {{kBypass, 0.0}}, false, 0}), corvalstrip::test::PrintedName{});

// The strip rendered from a file with these settings, or run by hand as a host runs it.
std::vector<float> RenderWithStrip(const std::string& in, const std::string& out, const std::vector<Setting>& settings,
                                   const RenderOptions& options)
{
  // A new strip for each call, so no filter state or gain left over from an earlier render can
  // reach this one.
  std::unique_ptr<Corvalstrip> strip(MakePlug({}));
  StripSetup setup;
  setup.settings = settings;
  ApplySetup(*strip, setup);
  const RenderResult r = RenderFile(*strip, in, out, options);
  EXPECT_TRUE(r.ok) << r.error;
  return ReadSound(out).samples;
}

// A host's session: settings, then initialisation, then the stream in blocks of one size.
std::vector<float> HostStream(const std::vector<float>& left, const std::vector<float>& right, int rate, int block,
                              const std::vector<Setting>& settings)
{
  std::unique_ptr<Corvalstrip> strip(MakePlug({}));
  // The settings are made before the processing is initialised, the same order as in a render.
  // Afterwards, a changed gain would glide to its value and the first samples would differ from
  // the file's.
  for (const Setting& s : settings)
  {
    strip->GetParam(s.index)->Set(s.value);
    // Setting the parameter's value alone is not enough: this call passes the change on to the
    // strip.
    strip->OnParamChange(s.index);
  }
  strip->SetChannelCount(2);
  strip->InitialiseProcessing(static_cast<float>(rate), block);
  std::vector<float> outL(left.size()), outR(right.size()), interleaved;
  for (size_t start = 0; start < left.size(); start += static_cast<size_t>(block))
  {
    // The last block is what is left over: 5000 frames in blocks of 512 give nine full ones and
    // one of 392. Both channels must be of the same length, as only the left one is measured.
    const int n = static_cast<int>(std::min(left.size() - start, static_cast<size_t>(block)));
    const float* ins[2] = {left.data() + start, right.data() + start};
    float* outs[2] = {outL.data() + start, outR.data() + start};
    strip->ProcessBuffers(ins, outs, n);
  }
  // Brings the two channels into the order that sound files use, so the result can be compared
  // directly with samples read from a file.
  for (size_t i = 0; i < left.size(); ++i)
  {
    interleaved.push_back(outL[i]);
    interleaved.push_back(outR[i]);
  }
  return interleaved;
}

TEST(StripRender, UncompensatedIsTheStreamAHostRecordsAndCompensatedIsItShiftedBack)
{
  TempDir dir;
  const int frames = 5000;
  const std::vector<float> signal = apptest::TestSignal(2, frames, 44100);
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 44100, signal);
  std::vector<float> left, right;
  for (int i = 0; i < frames; ++i)
  {
    left.push_back(signal[static_cast<size_t>(2 * i)]);
    right.push_back(signal[static_cast<size_t>(2 * i + 1)]);
  }
  const std::vector<Setting> settings = {{kPreampGain, 9.0}, {kLowFreq, 2.0}, {kLowGain, 5.0},
                                         {kOversampling, 1.0}, {kHighGain, -4.0}};
  for (int block : {1, 100, 512, 2048})
  {
    SCOPED_TRACE(block);
    RenderOptions options;
    options.blockSize = block;
    options.compensate = false;
    const std::vector<float> raw = RenderWithStrip(dir.Path("in.wav"), dir.Path("raw.wav"), settings, options);
    // Equal to the last bit, so the renderer may add no rounding, reset or change of block length
    // that a host would not have.
    EXPECT_EQ(raw, HostStream(left, right, 44100, block, settings));

    options.compensate = true;
    const std::vector<float> aligned = RenderWithStrip(dir.Path("in.wav"), dir.Path("aligned.wav"), settings, options);
    ASSERT_EQ(aligned.size(), raw.size());
    // The latency with oversampling on is 80 frames, and each frame has two samples, so the
    // streams are 160 samples apart.
    const size_t shift = 2 * 80;
    // The last 80 frames of the compensated file have no counterpart in the raw one, which ends
    // before the strip has given them out. They come from the flush and are left out: 9840 of the
    // 10000 samples are compared.
    EXPECT_TRUE(std::equal(aligned.begin(), aligned.end() - static_cast<long>(shift), raw.begin() + static_cast<long>(shift)));
  }
}

TEST(StripRender, SettingsActFromTheFirstSampleWithoutAGlide)
{
  TempDir dir;
  WriteSound(dir.Path("in.wav"), kFloatWav, 2, 48000, apptest::TestSignal(2, 2000, 48000));
  mkdir(dir.Path("plain").c_str(), 0777);
  mkdir(dir.Path("trimmed").c_str(), 0777);
  // As the program does it: a new instance per file, the session applied, then the render.
  auto render = [&](const std::string& folder, double trimDb) {
    StripSetup setup;
    setup.settings = {{kPreampGain, 6.0}, {kOutputTrim, trimDb}};
    std::vector<RenderProgress> progress(1);
    const std::vector<RenderResult> results =
      RenderAll({{dir.Path("in.wav"), dir.Path(folder + "/out.wav")}}, setup, RenderOptions{}, 1,
                [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); }, nullptr, progress);
    EXPECT_TRUE(results[0].ok) << results[0].error;
    return ReadSound(dir.Path(folder + "/out.wav")).samples;
  };
  const std::vector<float> plain = render("plain", 0.0);
  const std::vector<float> trimmed = render("trimmed", -6.0);
  ASSERT_EQ(plain.size(), trimmed.size());
  // The trim is the last gain of the chain. Had it been set after the instance's reset, it
  // would glide down from its default (0 dB) over the first samples; set before, the output
  // is the untrimmed one times the trim from the very first sample on (to single precision).
  const double gain = std::pow(10.0, -6.0 / 20.0);
  int early = 0;
  for (size_t i = 0; i < plain.size(); ++i)
  {
    // Near zero the quotient would show the rounding of single precision and not the gain, and at
    // zero it has no meaning.
    if (std::fabs(plain[i]) < 1e-4f)
      continue;
    ASSERT_NEAR(trimmed[i] / plain[i], gain, 1e-6) << "sample " << i / 2;
    // The index runs over both channels, so these are the first 100 frames, where a glide would be
    // heard.
    if (i < 200)
      ++early;
  }
  // Guards against passing with nothing compared, in case the start of the output were too quiet
  // for the limit above.
  EXPECT_GT(early, 50) << "the first samples were compared";
}

TEST(StripRender, AMonoFileGivesTheLeftChannelOfTheSameSignalInStereo)
{
  TempDir dir;
  const std::vector<float> stereo = apptest::TestSignal(2, 3000, 48000);
  std::vector<float> mono;
  // Takes every second sample, the left channel of the interleaved signal.
  for (size_t i = 0; i < stereo.size(); i += 2)
    mono.push_back(stereo[i]);
  WriteSound(dir.Path("stereo.wav"), kFloatWav, 2, 48000, stereo);
  WriteSound(dir.Path("mono.wav"), kFloatWav, 1, 48000, mono);
  const std::vector<Setting> settings = {{kPreampGain, 12.0}, {kMidFreq, 4.0}, {kMidGain, 8.0}};
  const std::vector<float> s = RenderWithStrip(dir.Path("stereo.wav"), dir.Path("s.wav"), settings, {});
  const std::vector<float> m = RenderWithStrip(dir.Path("mono.wav"), dir.Path("m.wav"), settings, {});
  ASSERT_EQ(s.size(), 2 * m.size());
  // Equality shows that the two channels do not influence each other anywhere in the strip, and
  // that mono does not run through a different calculation.
  for (size_t i = 0; i < m.size(); ++i)
    ASSERT_EQ(m[i], s[2 * i]) << "frame " << i;
}

} // namespace

namespace {

// libsndfile closes the descriptor of a failed open itself; the reader and writer must not
// close that number again, or they close whatever another thread has opened under it since.
TEST(AudioFiles, AFailedOpenClosesNoDescriptorItDoesNotOwn)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("bad.wav"), "not audio");
  apptest::WriteBytes(dir.Path("other.txt"), "someone else's file");
  int other = -1;
  {
    // The inner block ends the reader's life while the other file is open. The system gives out
    // the lowest free descriptor number, so that file most likely has the one the failed open
    // used, and a second close in the destructor would hit it.
    SoundReader reader;
    std::string error;
    ASSERT_FALSE(reader.Open(dir.Path("bad.wav"), error));
    // The number the failed open used is free again; another file takes it.
    other = open(dir.Path("other.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
  }
  // Asking for a descriptor's flags fails exactly when the number is not open, so this tells
  // whether the other file is still there.
  EXPECT_NE(fcntl(other, F_GETFD), -1) << "the reader closed a descriptor it did not own";
  {
    SoundWriter writer;
    std::string error;
    // A format libsndfile refuses to write: its open fails too.
    EXPECT_FALSE(writer.Open(other, SF_FORMAT_FLAC | SF_FORMAT_FLOAT, 2, 48000, error));
  }
  EXPECT_NE(fcntl(other, F_GETFD), -1) << "the writer's failed open closed the caller's descriptor";
  close(other);
}

} // namespace

namespace {

// A file rendered by the program, as a user runs it, against the strip assembled by hand from
// the filter classes (which shares no code with the block processor): an order or rounding
// slip anywhere in the chain changes some sample.
TEST(StripRender, ARenderedFileIsTheChainAssembledByHand)
{
  TempDir dir;
  // The length is no multiple of the block: ten blocks of 64 are followed by one of 60, so a short
  // last block is part of the comparison.
  const int frames = 700, block = 64;
  std::vector<float> interleaved(2 * frames);
  // A fixed seed gives the same noise on each run, so a failure can be repeated. Noise fills the
  // whole spectrum and therefore reaches every filter.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-0.8f, 0.8f);
  for (float& x : interleaved)
    x = dist(rng);
  WriteSound(dir.Path("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100, interleaved);

  // Compensation is off because the chain assembled by hand gives out its latency too. The block
  // length is passed on so that both sides cut the stream at the same places.
  const auto run = apptest::RunProgram(
    {"render", dir.Path("in.wav"), dir.Path("out.wav"), "-q", "--no-compensate", "--block", std::to_string(block),
     "--set", "HighPass=80Hz", "--set", "Low Freq=60Hz", "--set", "Low Gain=4", "--set", "Mid Freq=1.6kHz",
     "--set", "Mid Gain=-3", "--set", "High Gain=5", "--set", "Preamp Gain=6", "--set", "Output Trim=-2",
     "--set", "Mic Pre=1", "--set", "Oversampling=Oversampling On"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto rendered = ReadSound(dir.Path("out.wav"));
  // The length has to be right before the loop below indexes the rendered samples by frame.
  ASSERT_EQ(rendered.info.frames, frames);

  // This must describe the same settings as the --set options above. Changing one without the
  // other makes the samples differ.
  const handchain::Settings s = handchain::Busy(1, 1);
  // One chain runs through all the blocks, so its filters carry their state from one block to the
  // next as the strip's do.
  handchain::HandChain hand(44100.0, s);
  for (int start = 0; start < frames; start += block)
  {
    const int n = std::min(block, frames - start);
    std::vector<double> inL(n), inR(n), outL(n), outR(n);
    for (int i = 0; i < n; ++i)
    {
      inL[i] = interleaved[static_cast<size_t>(2 * (start + i))];
      inR[i] = interleaved[static_cast<size_t>(2 * (start + i) + 1)];
    }
    hand.Block(s, inL.data(), inR.data(), outL.data(), outR.data(), n);
    for (int i = 0; i < n; ++i)
    {
      // The chain works in double precision and the file holds single, so its result is rounded
      // once, here at the end. Rounding anywhere earlier on either side could make the last bit
      // differ.
      ASSERT_EQ(rendered.samples[static_cast<size_t>(2 * (start + i))], static_cast<float>(outL[i])) << start + i;
      ASSERT_EQ(rendered.samples[static_cast<size_t>(2 * (start + i) + 1)], static_cast<float>(outR[i])) << start + i;
    }
  }
}

} // namespace
