// The building blocks of the block processor, on two lanes (stereo) and on one (the left
// channel alone, mono), against the per-channel filter objects they stand for, bit for bit: the
// single-precision rounding, the colour filters, the equaliser sections and the half-band folds.

#include "F73.h"
#include "HalfBandFold.h"
#include "H73.h"
#include "L73.h"
#include "M73.h"
#include "Stereo.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace corvalstrip;

// Feeds the same seeded noise and chosen edge values to the two-lane code and to scalar code, then
// compares raw bits, which tells 0.0 from -0.0 and lets no rounding difference pass. The filter
// tests run two scalar reference objects beside one paired object, redesign all of them in
// mid-stream, and compare outputs per sample and the stored state at the end. The fold tests work
// on arrays of pairs standing for a delay line and rebuild each expected sum from the tap tables,
// or compare with a running decimator. Left and right get different signals in the filter and
// kernel tests, so swapped or mixed lanes show up.
uint64_t Bits(double x)
{
  return std::bit_cast<uint64_t>(x);
}

// Noise over a wide range of magnitudes, with some exact zeros.
std::vector<double> WideNoise(unsigned seed, int n)
{
  std::mt19937_64 rng(seed);
  // The product of u and a power of ten from -40 to 2 stays below 100 in magnitude. Indices 5, 22,
  // 39 and so on are exactly zero and draw nothing from the generator.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> e(-40, 2);
  std::vector<double> v(static_cast<size_t>(n));
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = i % 17 == 5 ? 0.0 : u(rng) * std::pow(10.0, e(rng));
  return v;
}

struct RoundingCase
{
  const char* what;
  double value;
};

void PrintTo(const RoundingCase& c, std::ostream* os)
{
  *os << c.what;
}

class RoundingToFloat : public testing::TestWithParam<RoundingCase>
{
};

TEST_P(RoundingToFloat, EachLaneRoundsAsAConversionToFloatAndBack)
{
  const double x = GetParam().value;
  // The value in either lane, its negation in the other.
  for (const Pair p : {MakePair(x, -x), MakePair(-x, x)})
  {
    const Pair r = RoundToFloat(p);
    EXPECT_EQ(Bits(Left(r)), Bits(static_cast<double>(static_cast<float>(Left(p)))));
    EXPECT_EQ(Bits(Right(r)), Bits(static_cast<double>(static_cast<float>(Right(p)))));
  }
  for (const double v : {x, -x})
    EXPECT_EQ(Bits(RoundToFloat(v)), Bits(static_cast<double>(static_cast<float>(v))));
}

INSTANTIATE_TEST_SUITE_P(
  Values, RoundingToFloat,
  testing::Values(RoundingCase{"zero", 0.0}, RoundingCase{"one", 1.0}, RoundingCase{"a third", 1.0 / 3.0},
                  RoundingCase{"halfway, to even below", 1.0 + 0x1p-24},
                  RoundingCase{"halfway, to even above", 1.0 + 3 * 0x1p-24},
                  RoundingCase{"just above halfway", 1.0 + 0x1p-24 + 0x1p-50},
                  RoundingCase{"largest float", static_cast<double>(FLT_MAX)},
                  RoundingCase{"past the largest float", 2.0 * FLT_MAX},
                  RoundingCase{"subnormal float", 1e-40}, RoundingCase{"below every float", 1e-50},
                  RoundingCase{"infinity", std::numeric_limits<double>::infinity()},
                  RoundingCase{"the anti-denormal offset", 1e-15}), corvalstrip::test::PrintedName{});

TEST(RoundingToFloat, NotANumberStaysNotANumber)
{
  const Pair r = RoundToFloat(MakePair(std::nan(""), 1.0));
  EXPECT_TRUE(std::isnan(Left(r)));
  EXPECT_EQ(Right(r), 1.0);
  EXPECT_TRUE(std::isnan(RoundToFloat(std::nan(""))));
}

struct BiquadCase
{
  const char* what;
  int type;
  double fc, q, gain;
};

void PrintTo(const BiquadCase& c, std::ostream* os)
{
  *os << c.what;
}

class StereoColourFilter : public testing::TestWithParam<BiquadCase>
{
};

// The lanes of V against the objects they stand for, with a redesign part-way, as every block
// makes one. In mono the right object is left as it was.
template <class V>
void ExpectBiquadLanesRunAsTheirObjects(const BiquadCase& c)
{
  Biquad l(c.type, c.fc, c.q, c.gain), r(c.type, c.fc, c.q, c.gain);
  Biquad refL = l, refR = r;
  BiquadLanes<V> lanes(l, r);
  const std::vector<double> inL = WideNoise(1, 3000), inR = WideNoise(2, 3000);
  for (size_t i = 0; i < inL.size(); ++i)
  {
    if (i == 1500)
    {
      lanes.Store(l, r);
      for (Biquad* b : {&l, &r, &refL, &refR})
        b->setBiquad(c.type, c.fc * 1.1, c.q, -c.gain);
      lanes = BiquadLanes<V>(l, r);
    }
    const float xL = static_cast<float>(inL[i]), xR = static_cast<float>(inR[i]);
    const V y = lanes.Process(Lanes<V>(xL, xR));
    ASSERT_EQ(Bits(Left(y)), Bits(refL.process(xL))) << "sample " << i;
    if constexpr (kStereo<V>)
    {
      ASSERT_EQ(Bits(Right(y)), Bits(refR.process(xR))) << "sample " << i;
    }
  }
  // In mono refR, like r, never runs.
  lanes.Store(l, r);
  EXPECT_EQ(Bits(l.s1), Bits(refL.s1));
  EXPECT_EQ(Bits(l.s2), Bits(refL.s2));
  EXPECT_EQ(Bits(r.s1), Bits(refR.s1));
  EXPECT_EQ(Bits(r.s2), Bits(refR.s2));
}

TEST_P(StereoColourFilter, RunsBothChannelsAsTheirBiquadsDo)
{
  ExpectBiquadLanesRunAsTheirObjects<Pair>(GetParam());
}

TEST_P(StereoColourFilter, RunsTheLeftChannelAloneAsItsBiquadDoes)
{
  ExpectBiquadLanesRunAsTheirObjects<double>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
  Designs, StereoColourFilter,
  testing::Values(BiquadCase{"low-pass", kBiquadLowpass, 0.1, 0.707, 0.0},
                  BiquadCase{"high-pass", kBiquadHighpass, 0.01, 0.5, 0.0},
                  BiquadCase{"wide band-pass", kBiquadBandpass, 700.0 / 44100.0, 0.009, 0.0},
                  BiquadCase{"notch", kBiquadNotch, 0.2, 2.0, 0.0},
                  BiquadCase{"peak", kBiquadPeak, 830.0 / 48000.0, 0.38, 2.0},
                  BiquadCase{"low shelf", kBiquadLowShelf, 200.0 / 96000.0, 0.4, -3.0},
                  BiquadCase{"high shelf", kBiquadHighShelf, 5000.0 / 192000.0, 0.28, 2.8}), corvalstrip::test::PrintedName{});

// The four kinds of equaliser section, each designed by its own Calc at two settings.
struct SectionCase
{
  const char* what;
  int kind; // 0 F73, 1 L73, 2 M73, 3 H73
  // Base rate in Hz. The test designs F73 at this rate, L73 at three times it, and M73 and H73 at
  // twice it.
  double rate;
};

void PrintTo(const SectionCase& c, std::ostream* os)
{
  *os << c.what;
}

class StereoEqualiserSection : public testing::TestWithParam<SectionCase>
{
};

// The lanes of V against the sections they stand for, with new designs under the running
// history. In mono the right section is left as it was.
template <class Section, class V, class Design>
void ExpectSectionsRunAsTheirObjects(Design design, const std::vector<double>& inL, const std::vector<double>& inR)
{
  Section l, r;
  design(l, r, 0);
  Section refL = l, refR = r;
  SectionLanes<V> lanes(l, r);
  for (size_t i = 0; i < inL.size(); ++i)
  {
    if (i % 700 == 350)
    {
      const int step = static_cast<int>(i / 700) + 1;
      design(l, r, step);
      design(refL, refR, step);
      lanes.Design(l, r);
    }
    const V y = lanes.Process(Lanes<V>(inL[i], inR[i]));
    ASSERT_EQ(Bits(Left(y)), Bits(refL.Process(inL[i]))) << "sample " << i;
    if constexpr (kStereo<V>)
    {
      ASSERT_EQ(Bits(Right(y)), Bits(refR.Process(inR[i]))) << "sample " << i;
    }
  }
  // In mono refR, like r, never runs.
  lanes.Store(l, r);
  for (auto [x, y] : {std::pair{&l, &refL}, std::pair{&r, &refR}})
  {
    EXPECT_EQ(Bits(x->x0), Bits(y->x0));
    EXPECT_EQ(Bits(x->y0), Bits(y->y0));
    EXPECT_EQ(Bits(x->x1), Bits(y->x1));
    EXPECT_EQ(Bits(x->x2), Bits(y->x2));
    EXPECT_EQ(Bits(x->y1), Bits(y->y1));
    EXPECT_EQ(Bits(x->y2), Bits(y->y2));
  }
}

// Both channels, and the left one alone, for each kind of section.
template <class V>
void ExpectSectionKindRuns(const SectionCase& c)
{
  const double R = c.rate;
  // The channels differ in signal and, for the sections with a control, in its position.
  const std::vector<double> inL = WideNoise(3, 3000), inR = WideNoise(4, 3000);
  switch (c.kind)
  {
    case 0:
      ExpectSectionsRunAsTheirObjects<F73, V>(
        [R](F73& l, F73& r, int step) {
          l.Calc(R, 1 + step % 4);
          r.Calc(R, 1 + step % 4);
        },
        inL, inR);
      break;
    case 1:
      ExpectSectionsRunAsTheirObjects<L73, V>(
        [R](L73& l, L73& r, int step) {
          l.Calc(3 * R, 0.05 + 0.2 * step, 1 + step % 4);
          r.Calc(3 * R, 0.06 + 0.2 * step, 1 + step % 4);
        },
        inL, inR);
      break;
    case 2:
      ExpectSectionsRunAsTheirObjects<M73, V>(
        [R](M73& l, M73& r, int step) {
          l.Calc(2 * R, 0.95 - 0.2 * step, step % 7);
          r.Calc(2 * R, 0.94 - 0.2 * step, step % 7);
        },
        inL, inR);
      break;
    default:
      ExpectSectionsRunAsTheirObjects<H73, V>(
        [R](H73& l, H73& r, int step) {
          l.Calc(2 * R, 0.25 * step);
          r.Calc(2 * R, 0.25 * step + 0.01);
        },
        inL, inR);
      break;
  }
}

TEST_P(StereoEqualiserSection, RunsBothChannelsAsTheirSectionsDo)
{
  ExpectSectionKindRuns<Pair>(GetParam());
}

TEST_P(StereoEqualiserSection, RunsTheLeftChannelAloneAsItsSectionDoes)
{
  ExpectSectionKindRuns<double>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Kinds, StereoEqualiserSection,
                         testing::Values(SectionCase{"high-pass at 44.1 kHz", 0, 44100.0},
                                         SectionCase{"low shelf at 48 kHz", 1, 48000.0},
                                         SectionCase{"mid at 96 kHz", 2, 96000.0},
                                         SectionCase{"high shelf at 192 kHz", 3, 192000.0}), corvalstrip::test::PrintedName{});

// The folds against the sum written out in the filters' order: y = 0.0, then the outermost
// odd tap first, towards the centre.
template <size_t kTwice>
Pair PlainFold(const Pair* x, int newest, int oldest, const std::array<double, kTwice>& taps)
{
  // The starting 0.0 is part of the result: adding a product of -0.0 to it gives 0.0, whereas
  // starting from the first product would keep the minus sign.
  double l = 0.0, r = 0.0;
  // Each tap is stored twice, once per lane, so there are kTwice / 2 of them and the even entries
  // suffice. One tap serves two samples at equal distance from the ends: with 32 taps, newest 64
  // and oldest 1, the pairs run from x[64] + x[1] to x[33] + x[32]. Addition in floating point
  // depends on order, so this order must stay.
  for (int j = 0; j < static_cast<int>(kTwice / 2); ++j)
  {
    const double c = taps[2 * static_cast<size_t>(j)];
    l += c * (Left(x[newest - j]) + Left(x[oldest + j]));
    r += c * (Right(x[newest - j]) + Right(x[oldest + j]));
  }
  return MakePair(l, r);
}

template <size_t kTwice>
double PlainFold(const double* x, int newest, int oldest, const std::array<double, kTwice>& taps)
{
  double y = 0.0;
  for (int j = 0; j < static_cast<int>(kTwice / 2); ++j)
    y += taps[2 * static_cast<size_t>(j)] * (x[newest - j] + x[oldest + j]);
  return y;
}

TEST(HalfBandFold, TapTablesAreTheFiltersOddTapsOutermostFirstInBothLanes)
{
  for (size_t j = 0; j < 32; ++j)
  {
    // Entries 2j and 2j + 1 both hold the filter's coefficient 2j + 1, so j = 31 compares entries
    // 62 and 63 with coeffs[63].
    EXPECT_EQ(kOversamplingTaps[2 * j], OSAA::coeffs[2 * j + 1]);
    EXPECT_EQ(kOversamplingTaps[2 * j + 1], OSAA::coeffs[2 * j + 1]);
  }
  for (size_t j = 0; j < 16; ++j)
  {
    EXPECT_EQ(kDecimatorTaps[2 * j], OSEQ::coeffs[2 * j + 1]);
    EXPECT_EQ(kDecimatorTaps[2 * j + 1], OSEQ::coeffs[2 * j + 1]);
  }
}

TEST(HalfBandFold, EveryOutputIsTheSumInTheFiltersOrder)
{
  const std::vector<double> l = WideNoise(5, 400), r = WideNoise(6, 400);
  static Pair x[400];
  for (size_t i = 0; i < l.size(); ++i)
    x[i] = MakePair(l[i], r[i]);
  // Both kernels (the AVX one where the processor has it), with counts around the outputs they
  // sum side by side (stereo: four pairs, eight outputs in four vectors of two; mono: eight
  // outputs in four vectors of two, sixteen in four of four).
  std::vector<bool> kernels = {false};
  if (CpuHasAvx())
    kernels.push_back(true);
  struct Filter
  {
    const char* name;
    const std::array<double, OSAA::kCentre>* oversampling;
    const std::array<double, OSEQ::kCentre>* decimator;
  };
  for (bool avx : kernels)
    for (int count : {1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 16, 17, 31, 33, 37, 256})
    {
      const std::string what = std::string(avx ? "AVX" : "SSE2") + ", " + std::to_string(count) + " outputs, output ";
      static Pair out[257];
      static double monoOut[257];
      auto check = [&](int newest, const auto& taps, const char* filter) {
        for (Pair& o : out)
          o = Both(7.0);
        std::fill(std::begin(monoOut), std::end(monoOut), 7.0);
        FoldOddTaps(avx, x, newest, 1, taps, out, count);
        FoldOddTaps(avx, l.data(), newest, 1, taps, monoOut, count);
        for (int i = 0; i < count; ++i)
        {
          const Pair ref = PlainFold(x, newest + i, 1 + i, taps);
          ASSERT_EQ(Bits(Left(out[i])), Bits(Left(ref))) << filter << ", stereo, " << what << i;
          ASSERT_EQ(Bits(Right(out[i])), Bits(Right(ref))) << filter << ", stereo, " << what << i;
          ASSERT_EQ(Bits(monoOut[i]), Bits(PlainFold(l.data(), newest + i, 1 + i, taps))) << filter << ", mono, "
                                                                                          << what << i;
        }
        EXPECT_EQ(Left(out[count]), 7.0) << "written past " << filter << ", stereo, " << what;
        EXPECT_EQ(monoOut[count], 7.0) << "written past " << filter << ", mono, " << what;
      };
      check(64, kOversamplingTaps, "OSAA");
      check(32, kDecimatorTaps, "OSEQ");
    }
}

TEST(HalfBandFold, SignalAndStuffedSlotsOfTheFiltersAreTheirOwnFolds)
{
  // OSEQ fed pairs: its output is twice the fold over the second samples plus half the first
  // sample 16 calls back, the sum the block processor forms.
  OSEQ decim;
  const std::vector<double> first = WideNoise(7, 300), second = WideNoise(8, 300);
  // The delay line's two streams, zero before the first call: second samples from index 33,
  // first samples from index 32.
  static Pair seconds[33 + 300], firsts[32 + 300];
  for (Pair& v : seconds)
    v = _mm_setzero_pd();
  for (Pair& v : firsts)
    v = _mm_setzero_pd();
  for (int n = 0; n < static_cast<int>(first.size()); ++n)
  {
    const double out = decim.process(first[static_cast<size_t>(n)], second[static_cast<size_t>(n)]);
    const Pair fold = FoldOne(seconds, 33 + n - 1, 33 + n - 32, kDecimatorTaps);
    // Index 32 + n - 16 first reaches a real sample at n = 16, where it reads firsts[32], the
    // first sample of call 0.
    const double expected = 2 * (Left(fold) + 0.5 * Left(firsts[32 + n - 16]));
    ASSERT_EQ(Bits(out), Bits(expected)) << "call " << n;
    // Stored after the comparison for later calls to read. The last call, n = 299, fills the final
    // slot of each array, 332 and 331.
    seconds[33 + n] = MakePair(second[static_cast<size_t>(n)], 0.0);
    firsts[32 + n] = MakePair(first[static_cast<size_t>(n)], 0.0);
  }
}

} // namespace
