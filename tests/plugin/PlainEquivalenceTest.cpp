// The optimised block processor against the plain one, bit for bit: two instances driven with
// the same input and the same parameter changes, one through Corvalstrip::ProcessBlock, the other
// through the plain chain, every output sample and, after every block, every word of the
// signal-path state compared.

#include "Corvalstrip.h"
#include "PlainBlockProcessor.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using corvalstrip::Corvalstrip;
using corvalstrip::PlainCorvalstrip;

// How the blocks reach the processor: straight into ProcessBlock with separate or shared
// (in-place) buffers, or through the processor entry as a mono or stereo host sends them.
enum class Entry
{
  // Direct and InPlace pass doubles to ProcessBlock and are compared on 64 bits a sample. Mono and
  // Stereo pass floats through ProcessBuffers and are compared on 32.
  Direct,
  InPlace,
  Mono,
  Stereo,
};

struct EquivalenceCase
{
  const char* what;
  float rate;
  Entry entry;
  std::vector<int> blocks; // block lengths, in order
  unsigned seed;
  int micPre;                  // 0, 1, or -1: a new random character before every block
  int oversampling;            // 0, 1, or -1: toggled before every other block
  bool automate;               // new random settings for every other parameter before every block
  int highPassToggle = 0;      // > 0: "HighPass" switched between OFF and on every that many blocks
  int resetBefore = -1;        // OnReset before this block
  int32_t rawSubSteps = -1;    // >= 0: the oversampling setting written directly (other forms)
  double rawMicPre = -1;       // >= 0: the "Mic Pre" parameter value written without constraint
  int silentFrom = -1;         // >= 0: digital silence in from this block on
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EquivalenceCase; without it a failing case would be printed as raw bytes.
void PrintTo(const EquivalenceCase& c, std::ostream* os)
{
  *os << c.what;
}

// Every word of the signal-path state, bit for bit.
void ExpectSameState(const Corvalstrip& a, const Corvalstrip& b, const std::string& where)
{
  // memcmp rather than ==: a value compare would accept 0.0 for -0.0 and would reject a NaN that
  // both sides hold with the same bits. sizeof covers a whole array only while x is the array
  // itself, not a pointer to it.
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  EXPECT_EQ(std::bit_cast<uint64_t>(a.antiDenormal), std::bit_cast<uint64_t>(b.antiDenormal)) << where;
  const std::pair<const corvalstrip::OSAA*, const corvalstrip::OSAA*> overs[] = {
    {&a.upL, &b.upL}, {&a.upR, &b.upR}, {&a.downL, &b.downL}, {&a.downR, &b.downR}};
  for (auto [x, y] : overs)
  {
    EXPECT_TRUE(same(x->antiDenormal, y->antiDenormal)) << where;
    EXPECT_TRUE(same(x->buffer, y->buffer)) << where;
  }
  EXPECT_TRUE(same(a.decimL.buffer, b.decimL.buffer)) << where;
  EXPECT_TRUE(same(a.decimR.buffer, b.decimR.buffer)) << where;
  EXPECT_TRUE(same(a.hpL, b.hpL) && same(a.hpR, b.hpR)) << where << ": high-pass";
  EXPECT_TRUE(same(a.lowL, b.lowL) && same(a.lowR, b.lowR)) << where << ": low shelf";
  EXPECT_TRUE(same(a.midL, b.midL) && same(a.midR, b.midR)) << where << ": mid";
  EXPECT_TRUE(same(a.highL, b.highL) && same(a.highR, b.highR)) << where << ": high shelf";
  const std::pair<const corvalstrip::Smoother*, const corvalstrip::Smoother*> smoothers[] = {
    {&a.driveSmooth, &b.driveSmooth}, {&a.trimSmooth, &b.trimSmooth}, {&a.lowSmooth, &b.lowSmooth},
    {&a.midSmooth, &b.midSmooth},     {&a.highSmooth, &b.highSmooth}};
  for (auto [x, y] : smoothers)
    EXPECT_TRUE(same(*x, *y)) << where << ": smoother";
  // Pointers to members let one loop fetch the same filter from both instances. A biquad added to
  // the chain has to be listed here, or its state goes uncompared.
  const corvalstrip::Biquad Corvalstrip::*biquads[] = {
    &Corvalstrip::outBandL, &Corvalstrip::outBandR, &Corvalstrip::preLowL,   &Corvalstrip::preLowR,
    &Corvalstrip::postLowL, &Corvalstrip::postLowR, &Corvalstrip::preMidL,   &Corvalstrip::preMidR,
    &Corvalstrip::postMidL, &Corvalstrip::postMidR, &Corvalstrip::preHighL,  &Corvalstrip::preHighR,
    &Corvalstrip::postHighL, &Corvalstrip::postHighR};
  for (auto m : biquads)
  {
    const corvalstrip::Biquad& x = a.*m;
    const corvalstrip::Biquad& y = b.*m;
    // Field by field instead of one memcmp over the object, which would also compare any padding
    // bytes between the fields, and those need not match.
    EXPECT_TRUE(x.type == y.type && same(x.b0, y.b0) && same(x.b1, y.b1) && same(x.b2, y.b2) && same(x.a1, y.a1) &&
                same(x.a2, y.a2) && same(x.Fc, y.Fc) && same(x.Q, y.Q) && same(x.peakGain, y.peakGain) &&
                same(x.s1, y.s1) && same(x.s2, y.s2))
      << where << ": biquad";
  }
  // The latency report is part of what a block does, so it has to agree after each block as well.
  EXPECT_EQ(a.GetLatency(), b.GetLatency()) << where;
}

class Twins
{
public:
  // avx: whether the optimised one may use the AVX folds.
  Twins(const EquivalenceCase& c, bool avx)
    : mCase(c)
  {
    // The lock lasts to the end of the constructor, so both instances are built while it is held.
    std::lock_guard<std::mutex> lock(corvalstrip::ConstructionMutex());
    mFast = std::make_unique<Corvalstrip>(iplug::InstanceInfo{});
    mPlain = std::make_unique<PlainCorvalstrip>(iplug::InstanceInfo{});
    // Written after construction so that the caller's choice replaces whatever the constructor put
    // there. The plain instance is left as it was built.
    mFast->scratch.avx = avx;
  }

  void Set(int idx, double value)
  {
    // The handler receives just the index, so the new value has to be in the parameter before it
    // is called.
    for (Corvalstrip* p : {mFast.get(), mPlain.get()})
    {
      p->GetParam(idx)->Set(value);
      p->OnParamChange(idx);
    }
  }

  template <class F>
  void Both(F f)
  {
    // f runs twice, so it must not draw random numbers itself: the two instances would get
    // different values. RunScenario draws first and passes the result in.
    f(*mFast);
    f(*mPlain);
  }

  void Start()
  {
    // Direct and InPlace run as stereo too. The channel count is set before InitialiseProcessing,
    // so that the start of processing already sees it.
    const int channels = mCase.entry == Entry::Mono ? 1 : 2;
    Both([&](Corvalstrip& p) {
      p.SetChannelCount(channels);
      p.InitialiseProcessing(mCase.rate);
    });
  }

  // Runs one block through both and compares the outputs; false at the first difference.
  bool Run(const std::vector<float>& l, const std::vector<float>& r, const std::string& where)
  {
    const int n = static_cast<int>(l.size());
    // One element more than the block, as a guard: a block of 37 gets 38 outputs, and the last
    // must come out the same from both. l and r must have equal length, as the size is taken from
    // l alone.
    const size_t size = l.size() + 1;
    if (mCase.entry == Entry::Mono || mCase.entry == Entry::Stereo)
    {
      // First index the instance (0 optimised, 1 plain), second the channel.
      std::vector<float> out[2][2];
      Corvalstrip* plugs[2] = {mFast.get(), mPlain.get()};
      for (int k = 0; k < 2; ++k)
      {
        // Both sides start from the same fill, so a sample that one instance writes and the other
        // leaves alone shows up as a difference, unless it happens to be 7.
        out[k][0].assign(size, 7.0f);
        out[k][1].assign(size, 7.0f);
        // Both channel pointers are supplied even for a mono case; the comparison below then looks
        // at the first channel alone.
        const float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {out[k][0].data(), out[k][1].data()};
        plugs[k]->ProcessBuffers(ins, outs, n);
      }
      for (int c = 0; c < (mCase.entry == Entry::Mono ? 1 : 2); ++c)
        for (size_t i = 0; i < size; ++i)
          if (std::bit_cast<uint32_t>(out[0][c][i]) != std::bit_cast<uint32_t>(out[1][c][i]))
          {
            ADD_FAILURE() << where << ": channel " << c << " sample " << i << ": " << out[0][c][i]
                          << " instead of " << out[1][c][i];
            // Stops at the first difference, because the filters carry state and one wrong sample
            // would be followed by a flood of others.
            return false;
          }
      return true;
    }

    // Each instance gets its own copy of the input. In place, the first run overwrites its input,
    // and with a shared copy the second would process the first one's output. Widening float to
    // double is exact, so both start from the same values.
    std::vector<double> in[2][2], out[2][2];
    Corvalstrip* plugs[2] = {mFast.get(), mPlain.get()};
    for (int k = 0; k < 2; ++k)
    {
      for (int c = 0; c < 2; ++c)
      {
        in[k][c].assign(c == 0 ? l.begin() : r.begin(), c == 0 ? l.end() : r.end());
        in[k][c].push_back(7.0); // past the block: must stay untouched
        out[k][c].assign(size, 7.0);
      }
      double* ins[2] = {in[k][0].data(), in[k][1].data()};
      double* outs[2] = {out[k][0].data(), out[k][1].data()};
      if (mCase.entry == Entry::InPlace)
        plugs[k]->ProcessBlock(ins, ins, n);
      else
        plugs[k]->ProcessBlock(ins, outs, n);
    }
    // After an in-place run the result lies in the input buffers, and the out arrays still hold
    // their fill.
    const auto& fast = mCase.entry == Entry::InPlace ? in[0] : out[0];
    const auto& plain = mCase.entry == Entry::InPlace ? in[1] : out[1];
    for (int c = 0; c < 2; ++c)
      for (size_t i = 0; i < size; ++i)
        if (std::bit_cast<uint64_t>(fast[c][i]) != std::bit_cast<uint64_t>(plain[c][i]))
        {
          ADD_FAILURE() << where << ": channel " << c << " sample " << i << ": " << fast[c][i] << " instead of "
                        << plain[c][i];
          return false;
        }
    return true;
  }

  const Corvalstrip& Fast() const { return *mFast; }
  const Corvalstrip& Plain() const { return *mPlain; }

private:
  // A reference, not a copy: the case has to outlive this object. RunScenario's parameter does.
  const EquivalenceCase& mCase;
  std::unique_ptr<Corvalstrip> mFast, mPlain;
};

// An input that exercises the whole range of the curves: noise at changing levels (up to well
// past full scale), with stretches of silence.
std::vector<float> Input(std::mt19937& rng, int n)
{
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<float> v(static_cast<size_t>(std::max(n, 0)));
  double level = 0.5;
  for (size_t i = 0; i < v.size(); ++i)
  {
    // A new level every 97 samples, starting with sample 0: a block of 37 keeps one level
    // throughout, a block of 512 gets six.
    if (i % 97 == 0)
    {
      const double pick = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
      // About 15% of the stretches are silent, 15% reach 2.5, 20% stay at 1e-3 and half run at
      // 0.6.
      level = pick < 0.15 ? 0.0 : pick < 0.3 ? 2.5 : pick < 0.5 ? 1e-3 : 0.6;
    }
    // The noise is drawn in silent stretches too, and 0.0 times a negative draw is -0.0, so
    // silence contains zeros of both signs.
    v[i] = static_cast<float>(level * u(rng));
  }
  return v;
}

class PlainEquivalence : public testing::TestWithParam<EquivalenceCase>
{
};

void RunScenario(const EquivalenceCase& c, bool avx)
{
  Twins strips(c, avx);
  std::mt19937 rng(c.seed);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  // Settings with every section in use, then the start of processing.
  const std::pair<int, double> busy[] = {{corvalstrip::kHighPass, 2},     {corvalstrip::kLowFreq, 2},
                                         {corvalstrip::kLowGain, 4},      {corvalstrip::kMidFreq, 3},
                                         {corvalstrip::kMidGain, -3},     {corvalstrip::kHighGain, 5},
                                         {corvalstrip::kPreampGain, 6},   {corvalstrip::kOutputTrim, -2},
                                         {corvalstrip::kMicPre, c.micPre < 0 ? 0.0 : c.micPre},
                                         {corvalstrip::kOversampling, c.oversampling < 0 ? 0.0 : c.oversampling}};
  for (auto [idx, v] : busy)
    strips.Set(idx, v);
  strips.Start();

  for (size_t b = 0; b < c.blocks.size(); ++b)
  {
    const std::string where = "block " + std::to_string(b);
    if (c.automate)
    {
      strips.Set(corvalstrip::kPreampGain, uniform(-24, 24));
      strips.Set(corvalstrip::kOutputTrim, uniform(-24, 24));
      strips.Set(corvalstrip::kLowGain, uniform(-15, 15));
      strips.Set(corvalstrip::kMidGain, uniform(-15, 15));
      strips.Set(corvalstrip::kHighGain, uniform(-15, 15));
      strips.Set(corvalstrip::kLowFreq, pick(0, 4));
      strips.Set(corvalstrip::kMidFreq, pick(0, 6));
      if (c.highPassToggle == 0)
        strips.Set(corvalstrip::kHighPass, pick(0, 4));
      strips.Set(corvalstrip::kBypass, pick(0, 5) == 0 ? 0 : 1);
    }
    if (c.micPre < 0)
      strips.Set(corvalstrip::kMicPre, pick(0, 1));
    if (c.oversampling < 0)
      strips.Set(corvalstrip::kOversampling, (b / 2) % 2 == 0 ? 1 : 0);
    if (c.highPassToggle > 0)
      strips.Set(corvalstrip::kHighPass, (b / static_cast<size_t>(c.highPassToggle)) % 2 == 0 ? 0 : pick(1, 4));
    if (c.rawSubSteps >= 0)
      strips.Both([&](Corvalstrip& p) { p.oversample.store(c.rawSubSteps); });
    if (c.rawMicPre >= 0)
      strips.Both([&](Corvalstrip& p) { p.GetParam(corvalstrip::kMicPre)->Exchange(c.rawMicPre); });
    if (static_cast<int>(b) == c.resetBefore)
      strips.Both([](Corvalstrip& p) { p.OnReset(); });

    const int n = c.blocks[b];
    const bool silent = c.silentFrom >= 0 && static_cast<int>(b) >= c.silentFrom;
    const std::vector<float> l = silent ? std::vector<float>(static_cast<size_t>(n)) : Input(rng, n);
    const std::vector<float> r = silent ? std::vector<float>(static_cast<size_t>(n)) : Input(rng, n);
    if (!strips.Run(l, r, where))
      return;
    ExpectSameState(strips.Fast(), strips.Plain(), where);
    if (testing::Test::HasFailure())
      return;
  }
}

// With the SSE2 folds that every x86-64 runs, and with the AVX ones where this processor has them.
TEST_P(PlainEquivalence, GivesThePlainOutputAndStateBitForBit)
{
  {
    SCOPED_TRACE("SSE2 folds");
    RunScenario(GetParam(), false);
  }
  if (corvalstrip::CpuHasAvx() && !HasFailure())
  {
    SCOPED_TRACE("AVX folds");
    RunScenario(GetParam(), true);
  }
}

// Includes an empty block, which must leave outputs and state agreeing, and runs of single samples
// between long blocks, where anything carried from block to block matters most.
const std::vector<int> kMixed = {512, 1, 37, 512, 4096, 0, 37, 1, 1, 300, 512};

// Every block length from 0 to past the depth of the block processor's pipelines, then around a
// whole chunk; twice over (in the cases below, first on music, then on silence).
std::vector<int> ShortAndChunkLengths()
{
  std::vector<int> lengths;
  for (int pass = 0; pass < 2; ++pass)
  {
    for (int n = 0; n <= 20; ++n)
      lengths.push_back(n);
    lengths.insert(lengths.end(), {255, 256, 257});
  }
  return lengths;
}

INSTANTIATE_TEST_SUITE_P(
  Scenarios, PlainEquivalence,
  testing::Values(
    EquivalenceCase{"curve A without oversampling at 48 kHz, settled", 48000.0f, Entry::Direct, kMixed, 1, 0, 0, false},
    EquivalenceCase{"curve B without oversampling at 44.1 kHz, settled", 44100.0f, Entry::Direct, kMixed, 2, 1, 0,
                    false},
    EquivalenceCase{"curve A oversampled at 48 kHz, settled", 48000.0f, Entry::Direct, kMixed, 3, 0, 1, false},
    EquivalenceCase{"curve B oversampled at 96 kHz, settled", 96000.0f, Entry::Direct, kMixed, 4, 1, 1, false},
    EquivalenceCase{"random settings every block at 44.1 kHz, both curves, oversampling toggled", 44100.0f,
                    Entry::Direct, {37, 512, 1, 4096, 37, 37, 512, 1, 256, 255, 257, 512}, 5, -1, -1, true},
    EquivalenceCase{"random settings every block at 192 kHz, oversampled", 192000.0f, Entry::Direct,
                    {512, 37, 4096, 1, 37, 512, 512}, 6, -1, 1, true},
    EquivalenceCase{"random settings every block at 96 kHz, HighPass toggled every block", 96000.0f, Entry::Direct,
                    {37, 37, 512, 1, 1, 512, 37, 4096}, 7, -1, -1, true, 1},
    EquivalenceCase{"reset mid-stream while gliding, oversampled, 48 kHz", 48000.0f, Entry::Direct,
                    {512, 37, 512, 37, 4096, 512}, 8, 0, 1, true, 0, 3},
    EquivalenceCase{"reset mid-stream without oversampling, 192 kHz", 192000.0f, Entry::Direct,
                    {4096, 1, 512, 37, 512}, 9, 1, 0, true, 2, 2},
    EquivalenceCase{"in-place buffers, random settings, oversampling toggled", 48000.0f, Entry::InPlace,
                    {512, 37, 1, 512, 4096, 37}, 10, -1, -1, true},
    EquivalenceCase{"mono through the processor entry, random settings", 44100.0f, Entry::Mono,
                    {512, 37, 4096, 1, 512, 9000, 37}, 11, -1, -1, true, 2},
    EquivalenceCase{"stereo through the processor entry, random settings", 96000.0f, Entry::Stereo,
                    {1, 512, 37, 4096, 512, 10000, 1}, 12, -1, -1, true},
    EquivalenceCase{"one sub-step of oversampling (a setting the handler never writes)", 48000.0f, Entry::Direct,
                    {512, 37, 1, 512}, 13, -1, 1, true, 0, -1, 1},
    EquivalenceCase{"three sub-steps of oversampling (a setting the handler never writes)", 48000.0f,
                    Entry::Direct, {512, 37, 1, 512}, 14, -1, 1, true, 0, -1, 3},
    EquivalenceCase{"a \"Mic Pre\" value outside 0-1 leaves the oversampled pairs unsaturated", 48000.0f,
                    Entry::Direct, {512, 37, 1, 512}, 15, 0, 1, true, 0, -1, -1, 2.0},
    // Silence settles the filters on the offset alone, which repeats every two samples: the
    // curves' values then come from two samples before. In the automated case the gains glide
    // into the silence.
    EquivalenceCase{"silence after music, curve A oversampled, 48 kHz", 48000.0f, Entry::Direct,
                    {512, 512, 4096, 4096, 37, 4096, 4096, 1, 512}, 16, 0, 1, false, 0, -1, -1, -1, 2},
    EquivalenceCase{"silence after music, curve B, 44.1 kHz, automated", 44100.0f, Entry::Direct,
                    {512, 512, 4096, 4096, 37, 4096, 4096, 1, 512}, 17, 1, 0, true, 0, -1, -1, -1, 2},
    EquivalenceCase{"silence after music, mono, both curves, oversampling toggled", 96000.0f, Entry::Mono,
                    {512, 512, 4096, 4096, 37, 4096, 4096, 1, 512, 4096, 4096}, 18, -1, -1, false, 0, -1, -1, -1,
                    2},
    // Settled, the high sections keep their design and each chunk runs as one pipeline; moved,
    // they are designed again within the chunks, which run in separate passes from them on.
    EquivalenceCase{"every short block length, music then silence, settled, oversampling toggled", 48000.0f,
                    Entry::Direct, ShortAndChunkLengths(), 19, -1, -1, false, 0, -1, -1, -1, 24},
    EquivalenceCase{"every short block length, music then silence, mono, settled, oversampling toggled",
                    44100.0f, Entry::Mono, ShortAndChunkLengths(), 20, -1, -1, false, 0, -1, -1, -1, 24},
    EquivalenceCase{"every short block length, music then silence, mono, automated, oversampling toggled",
                    96000.0f, Entry::Mono, ShortAndChunkLengths(), 21, -1, -1, true, 0, -1, -1, -1, 24}),
  corvalstrip::test::PrintedName{});

} // namespace
