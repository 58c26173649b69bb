/*
 * Drives the audio entry with blocks of many lengths and contents, and checks what reaches the
 * block processor and what comes back. InitialiseProcessing or InitialiseProcessingUpTo comes
 * before ProcessBuffers in each test that processes audio. ProcessBuffers then turns the host's
 * floats into doubles, calls ProcessBlock and converts the result back. The recording subclass
 * notes each block, reset and input, so the tests can check the order of resets and blocks as well
 * as the samples. Its output differs between the channels, which makes swapped or mixed channels
 * show.
 */
#include "IPlugProcessor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

using iplug::IPlugProcessor;
using iplug::sample;

namespace {

// Records what the entry hands to the block processor; its output is input * 2 + channel.
class RecordingProcessor : public IPlugProcessor
{
public:
  // A default configuration is enough here; tests that need mono or bypass set it afterwards.
  RecordingProcessor()
    : IPlugProcessor(iplug::Config{})
  {
  }

  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    // One entry for each call, so a host block that is run in pieces leaves several entries.
    blocks.push_back(nFrames);
    // assign replaces the earlier contents: after a block run in pieces only the last piece is
    // kept. The max keeps the end pointer from falling before the start if nFrames is negative.
    lastIn[0].assign(inputs[0], inputs[0] + std::max(nFrames, 0));
    lastIn[1].assign(inputs[1], inputs[1] + std::max(nFrames, 0));
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < nFrames; ++i)
        outputs[c][i] = inputs[c][i] * 2.0 + c;
  }

  // Storing the block count places each reset between two blocks: a 3 means it ran after the third
  // block and before the fourth.
  void OnReset() override { resetsBefore.push_back(static_cast<int>(blocks.size())); }

  std::vector<int> blocks;
  std::vector<int> resetsBefore; // number of blocks processed when each reset ran
  std::vector<sample> lastIn[2];
};

// Plays one stereo block with a constant second channel whose output is dropped. in0 and out0 must
// hold at least nFrames samples. The buffers have at least one element even for an empty block, so
// data() points at real storage.
void RunBlock(IPlugProcessor& p, int nFrames, std::vector<float>& in0, std::vector<float>& out0)
{
  std::vector<float> in1(static_cast<size_t>(std::max(nFrames, 1)), 0.25f);
  std::vector<float> out1(static_cast<size_t>(std::max(nFrames, 1)), -9.0f);
  const float* ins[2] = {in0.data(), in1.data()};
  float* outs[2] = {out0.data(), out1.data()};

  p.ProcessBuffers(ins, outs, nFrames);
}

TEST(IPlugProcessor, ResetsAtInitialisationAndBeforeEveryLongerBlockAbove512)
{
  RecordingProcessor p;
  p.InitialiseProcessing(48000.0f);
  EXPECT_EQ(p.GetSampleRate(), 48000.0);

  // The threshold starts at 512 and rises to the longest block seen. 513 resets once and its
  // repeat does not; 1999 after 2000 does not, while 2001 does.
  const int lengths[] = {64, 512, 300, 513, 513, 100, 2000, 1999, 2001, 0};
  for (int n : lengths)
  {
    std::vector<float> in(static_cast<size_t>(std::max(n, 1)), 0.5f), out(in.size());
    RunBlock(p, n, in, out);
  }
  // Reset at initialisation (0 blocks before), then before 513, 2000 and 2001.
  EXPECT_EQ(p.resetsBefore, (std::vector<int>{0, 3, 6, 8}));
  // The block of length 0 reaches the block processor too.
  EXPECT_EQ(p.blocks, (std::vector<int>(std::begin(lengths), std::end(lengths))));
}

TEST(IPlugProcessor, AResetForTheAnnouncedLongestBlockServesEveryBlockUpToIt)
{
  RecordingProcessor p;
  p.InitialiseProcessingUpTo(48000.0f, 2000);
  // 512 and 2000 run without a reset because 2000 was announced. The first 2001 raises the limit,
  // so the second one passes and only 2002 resets again.
  const int lengths[] = {64, 512, 2000, 1024, 2001, 600, 2001, 2002};
  for (int n : lengths)
  {
    std::vector<float> in(static_cast<size_t>(n), 0.5f), out(in.size());
    RunBlock(p, n, in, out);
  }
  // Reset at initialisation, then only before the blocks longer than 2000: 2001 and 2002.
  EXPECT_EQ(p.resetsBefore, (std::vector<int>{0, 4, 7}));
}

TEST(IPlugProcessor, SampleRateArrivesAsAFloat)
{
  RecordingProcessor p;
  p.InitialiseProcessing(44100.7f);
  // 44100.7 has no exact float, so the expected rate is the float widened to double, not the
  // double literal 44100.7.
  EXPECT_EQ(p.GetSampleRate(), static_cast<double>(44100.7f));
}

TEST(IPlugProcessor, MonoGetsSilentSecondInputAndOnlyItsOwnOutputWritten)
{
  RecordingProcessor p;
  p.SetChannelCount(1);
  p.InitialiseProcessing(44100.0f);
  std::vector<float> in = {0.5f, -0.25f, 1.0f};
  std::vector<float> out(3, 0.0f);
  std::vector<float> spare(3, -9.0f);
  // Each array holds one pointer, as a mono host gives them, so reading a second entry would run
  // past its end. The block processor still sees two channels: the second input must be zeros, and
  // its second output must not go to the host.
  const float* ins[1] = {in.data()};
  float* outs[1] = {out.data()};
  p.ProcessBuffers(ins, outs, 3);
  EXPECT_EQ(p.lastIn[1], (std::vector<sample>{0.0, 0.0, 0.0}));
  EXPECT_EQ(out, (std::vector<float>{1.0f, -0.5f, 2.0f}));
}

TEST(IPlugProcessor, StereoConvertsBothWaysAndKeepsChannelsApart)
{
  RecordingProcessor p;
  p.InitialiseProcessing(44100.0f);
  std::vector<float> in0 = {0.1f, 0.2f}, in1 = {0.3f, 0.4f}, out0(2), out1(2);
  const float* ins[2] = {in0.data(), in1.data()};
  float* outs[2] = {out0.data(), out1.data()};
  p.ProcessBuffers(ins, outs, 2);
  EXPECT_EQ(p.lastIn[0], (std::vector<sample>{double(0.1f), double(0.2f)}));
  EXPECT_EQ(p.lastIn[1], (std::vector<sample>{double(0.3f), double(0.4f)}));
  // The expected samples take the same path as the real ones: float to double, the arithmetic in
  // double, then rounding back to float. The + 1 in the second channel is its channel number.
  EXPECT_EQ(out0, (std::vector<float>{float(double(0.1f) * 2), float(double(0.2f) * 2)}));
  EXPECT_EQ(out1, (std::vector<float>{float(double(0.3f) * 2 + 1), float(double(0.4f) * 2 + 1)}));
}

TEST(IPlugProcessor, MasterBypassCopiesInputAndSkipsTheBlockProcessor)
{
  RecordingProcessor p;
  p.InitialiseProcessing(44100.0f);
  p.SetBypassed(true);
  std::vector<float> in0 = {0.1f, 0.2f}, in1 = {0.3f, 0.4f}, out0(2), out1(2);
  const float* ins[2] = {in0.data(), in1.data()};
  float* outs[2] = {out0.data(), out1.data()};
  p.ProcessBuffers(ins, outs, 2);
  // An empty record shows that the output came from a plain copy; the processor would have doubled
  // the samples.
  EXPECT_TRUE(p.blocks.empty());
  EXPECT_EQ(out0, in0);
  EXPECT_EQ(out1, in1);
}

TEST(IPlugProcessor, NonFiniteInputBecomesZeroAndFiniteInputIsUntouched)
{
  RecordingProcessor p;
  p.InitialiseProcessing(44100.0f);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  // Four of the eight samples are NaN or infinite, two in each channel. The denormal, the negative
  // zero and 1e30 are finite and must pass unchanged.
  std::vector<float> in0 = {nan, 0.5f, -inf, tiny}, in1 = {inf, -0.0f, 1e30f, nan}, out0(4), out1(4);
  const float* ins[2] = {in0.data(), in1.data()};
  float* outs[2] = {out0.data(), out1.data()};
  p.ProcessBuffers(ins, outs, 4);
  EXPECT_EQ(p.lastIn[0], (std::vector<sample>{0.0, 0.5, 0.0, double(tiny)}));
  EXPECT_EQ(p.lastIn[1][0], 0.0);
  // -0.0 compares equal to 0.0, so only the sign bit shows that it was kept.
  EXPECT_TRUE(std::signbit(p.lastIn[1][1]));
  EXPECT_EQ(p.lastIn[1][2], double(1e30f));
  EXPECT_EQ(p.lastIn[1][3], 0.0);
  EXPECT_EQ(p.GetNonFiniteInputCount(), 4u);
}

TEST(IPlugProcessor, BlocksLongerThanTheBuffersRunInPieces)
{
  RecordingProcessor p;
  p.InitialiseProcessing(44100.0f, 1000); // buffers are never smaller than the default
  const int n = iplug::kDefaultMaxBlockSize + 10;
  std::vector<float> in(static_cast<size_t>(n), 0.5f), out(in.size());
  RunBlock(p, n, in, out);
  EXPECT_EQ(p.blocks, (std::vector<int>{iplug::kDefaultMaxBlockSize, 10}));
  // The last sample belongs to the second piece: 0.5 * 2 + 0 = 1 shows that its output landed at
  // the right offset.
  EXPECT_EQ(out.back(), 1.0f);
}

TEST(IPlugProcessor, LatencyIsRecordedAndReadBack)
{
  struct Host : RecordingProcessor
  {
    // Stands in for the host's side, recording each latency it is told; GetLatency alone would
    // show only the last.
    void InformHostOfLatency(int samples) override { told.push_back(samples); }
    std::vector<int> told;
  } p;
  p.SetLatency(16);
  p.SetLatency(80);
  EXPECT_EQ(p.GetLatency(), 80);
  EXPECT_EQ(p.told, (std::vector<int>{16, 80}));
}

} // namespace

namespace {

TEST(IPlugProcessor, EveryBlockLengthConvertsExactlyAndCountsWhatItReplaced)
{
  // Lengths around the four-at-a-time conversion, specials at every position.
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(), 0.3f};
  // Lengths 0 to 13 cover the empty block, blocks shorter than four, and whole groups of four with
  // each possible remainder.
  for (int n = 0; n <= 13; ++n)
  {
    RecordingProcessor p;
    p.InitialiseProcessing(48000.0f);
    // One element more than the block: the 5 in the last place must survive, which shows a write
    // past the end.
    std::vector<float> in0(static_cast<size_t>(n) + 1), in1(in0.size()), out0(in0.size(), 5.0f), out1(in0.size(), 5.0f);
    uint64_t expectedReplaced = 0;
    for (int i = 0; i < n; ++i)
    {
      // Steps of 3 and 5 share no factor with 7, so any seven samples in a row take each special
      // once. Adding n shifts the pattern from one length to the next.
      in0[i] = specials[(i * 3 + n) % 7];
      in1[i] = specials[(i * 5 + 1) % 7];
      expectedReplaced += !std::isfinite(in0[i]) + !std::isfinite(in1[i]);
    }
    const float* ins[2] = {in0.data(), in1.data()};
    float* outs[2] = {out0.data(), out1.data()};
    p.ProcessBuffers(ins, outs, n);
    EXPECT_EQ(p.GetNonFiniteInputCount(), expectedReplaced) << n;
    for (int i = 0; i < n; ++i)
    {
      const double want = std::isfinite(in0[i]) ? double(in0[i]) : 0.0;
      // Comparing bits instead of values tells -0.0 from 0.0.
      ASSERT_EQ(std::bit_cast<uint64_t>(p.lastIn[0][i]), std::bit_cast<uint64_t>(want)) << n << " " << i;
      // The output is the block processor's doubles rounded to float (input * 2), or 0 where
      // that is not finite (twice the largest float).
      const float y = static_cast<float>(want * 2.0 + 0);
      // A -0.0 input comes out as +0.0, because the block processor adds its channel number 0 to
      // the product; the + 0 in the expected value does the same, so the bits agree.
      ASSERT_EQ(std::bit_cast<uint32_t>(out0[i]), std::bit_cast<uint32_t>(std::isfinite(y) ? y : 0.0f)) << n << " " << i;
    }
    EXPECT_EQ(out0[n], 5.0f) << "nothing is written past the block";
  }
}

} // namespace
