// The block processor: coefficients from the settings once per block, each design made again
// only when its inputs changed (the high shelf whenever its smoothed control moves), then the
// strip on both channels at once, stage by stage over chunks of the block in a working area
// borrowed for the call, and the latency report.
//
// Running a stage over a whole chunk before the next one changes nothing in the arithmetic:
// every filter sees the same samples in the same order, and the smoother sequences, which
// depend on the settings alone, are worked out first in the order the chain steps them.

#include "ChunkWork.h"
#include "Corvalstrip.h"
#include "HalfBandFold.h"
#include "PlainBlockProcessor.h"
#include "Saturation.h"
#include "Stereo.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace corvalstrip {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr int kChunk = ChunkWork::kChunk;
constexpr int kOverFirst = ChunkWork::kOverHistFirst;
constexpr int kOverSecond = ChunkWork::kOverHistSecond;
constexpr int kDecimFirst = ChunkWork::kDecimHistFirst;
constexpr int kDecimSecond = ChunkWork::kDecimHistSecond;

// The steps of one smoother towards a target that stays put for the block. Once a step leaves
// the state as it found it, the smoother sits on a fixed point of its recursion and every later
// step returns the same value, so those are not computed again.
class SmootherSteps
{
public:
  SmootherSteps(Smoother& smoother, double target)
    : mSmoother(smoother), mTarget(target)
  {
  }

  double Next()
  {
    if (mSettled)
      return mSmoother.z;
    const uint64_t before = std::bit_cast<uint64_t>(mSmoother.z);
    const double z = mSmoother.Process(mTarget);
    mSettled = std::bit_cast<uint64_t>(z) == before;
    return z;
  }

  // Two steps: the first for the left channel, the second for the right.
  Pair NextPair()
  {
    const double l = Next();
    return MakePair(l, Next());
  }

  // Once settled, the value every further step returns.
  bool Settled() const { return mSettled; }
  double Value() const { return mSmoother.z; }

private:
  Smoother& mSmoother;
  double mTarget;
  bool mSettled = false;
};

// The four drive steps of one saturated pair, in the order they are taken: left drive, left
// make-up, right drive, right make-up.
struct PairSteps
{
  Pair drive;
  Pair makeUp;
};

inline PairSteps NextPairSteps(SmootherSteps& steps)
{
  const double l1 = steps.Next();
  const double l2 = steps.Next();
  const double r1 = steps.Next();
  const double r2 = steps.Next();
  return {MakePair(l1, r1), MakePair(l2, r2)};
}

// Curve A or B on both lanes: the powers and the weighted sum in vector form, the library's
// tanh and atan on every value, one lane at a time.
template <int kCharacter>
inline Pair Curve(Pair u)
{
  if constexpr (kCharacter == 0)
  {
    // tanh(u) - (0.1 tanh(u^3) + (-0.6) tanh(u^4))
    const Pair u2 = _mm_mul_pd(u, u);
    const Pair u3 = _mm_mul_pd(u2, u);
    const Pair u4 = _mm_mul_pd(u3, u);
    const Pair t1 = MakePair(std::tanh(Left(u)), std::tanh(Right(u)));
    const Pair t3 = MakePair(std::tanh(Left(u3)), std::tanh(Right(u3)));
    const Pair t4 = MakePair(std::tanh(Left(u4)), std::tanh(Right(u4)));
    return _mm_sub_pd(t1, _mm_add_pd(_mm_mul_pd(Both(0.1), t3), _mm_mul_pd(Both(-0.6), t4)));
  }
  else
  {
    // (tanh(u) - (0.05 tanh(u^2) + 0.7 tanh(u^3))) + 0.6 atan(u^7)
    const Pair u2 = _mm_mul_pd(u, u);
    const Pair u3 = _mm_mul_pd(u, u2);
    const Pair u7 = _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_mul_pd(u3, u), u), u), u);
    const Pair t1 = MakePair(std::tanh(Left(u)), std::tanh(Right(u)));
    const Pair t2 = MakePair(std::tanh(Left(u2)), std::tanh(Right(u2)));
    const Pair t3 = MakePair(std::tanh(Left(u3)), std::tanh(Right(u3)));
    const Pair t7 = MakePair(std::atan(Left(u7)), std::atan(Right(u7)));
    return _mm_add_pd(_mm_sub_pd(t1, _mm_add_pd(_mm_mul_pd(Both(0.05), t2), _mm_mul_pd(Both(0.7), t3))),
                      _mm_mul_pd(Both(0.6), t7));
  }
}

// The saturation of n pairs with their drive steps: output(i, curve(u) / make-up) with
// u = input(i) * drive.
template <int kCharacter, class Input, class Output>
inline void SaturateRun(Input input, const Pair* drive, const Pair* makeUp, Output output, int n)
{
  for (int i = 0; i < n; ++i)
    output(i, _mm_div_pd(Curve<kCharacter>(_mm_mul_pd(input(i), drive[i])), makeUp[i]));
}

// Loads the delay lines of a left and a right half-band filter (OSAA or OSEQ, at two calls per
// sample) as their two polyphase streams of kFirst and kSecond samples, oldest first: the samples
// at odd places of the line, which the folds of the coming second calls meet, and those at even
// places, which the first calls' folds meet. The odd places hold the signal, the even ones the
// stuffed zeros. Each pair of neighbouring places of a line is moved as one vector.
template <int kFirst, int kSecond, class Filter>
void LoadStreams(const Filter& l, const Filter& r, Pair* first, Pair* second)
{
  static_assert(kSecond == kFirst + 1 && static_cast<int>(Filter::kTaps) == kFirst + kSecond);
  for (int m = 0; m < kFirst; ++m)
  {
    const Pair left = _mm_loadu_pd(l.buffer.data() + 2 * m);   // places 2m, 2m + 1
    const Pair right = _mm_loadu_pd(r.buffer.data() + 2 * m);
    second[kSecond - 1 - m] = _mm_unpacklo_pd(left, right);
    first[kFirst - 1 - m] = _mm_unpackhi_pd(left, right);
  }
  second[0] = MakePair(l.buffer[2 * kFirst], r.buffer[2 * kFirst]);
}

// Stores the streams back after n samples (2n calls).
template <int kFirst, int kSecond, class Filter>
void StoreStreams(Filter& l, Filter& r, const Pair* first, const Pair* second, int n)
{
  static_assert(kSecond == kFirst + 1 && static_cast<int>(Filter::kTaps) == kFirst + kSecond);
  for (int m = 0; m < kFirst; ++m)
  {
    const Pair even = second[kSecond + n - 1 - m];
    const Pair odd = first[kFirst + n - 1 - m];
    _mm_storeu_pd(l.buffer.data() + 2 * m, _mm_unpacklo_pd(even, odd));
    _mm_storeu_pd(r.buffer.data() + 2 * m, _mm_unpackhi_pd(even, odd));
  }
  const Pair last = second[n];
  l.buffer[2 * kFirst] = Left(last);
  r.buffer[2 * kFirst] = Right(last);
}

// The stages below are kept out of line: each loop then has the registers to itself.

// The settings a block runs with, each read once at its start: a change made by another thread
// while the block runs is heard from the next block on, like every other setting. The "Mic Pre"
// parameter's value (the oversampled form's choice of curve) is read once per block too.
struct BlockSettings
{
  bool active;
  bool highPass;
  int32_t subSteps;      // oversampled sub-steps per sample
  int overCharacter;     // curve of the oversampled form (0 or 1 saturate, anything else passes)
  int baseCharacter;     // curve of the base-rate form
  double drive, trim, highGain;
};

// The drive steps of a chunk in the order the saturations take them: with two oversampled
// sub-steps, their two pairs (kept), then the base-rate pair (taken, not heard); without
// oversampling, the base-rate pair (kept).
[[gnu::noinline]] void DriveSequence(SmootherSteps& steps, ChunkWork& w, int n, int subSteps)
{
  const int kept = std::max(subSteps, 1);
  int i = 0;
  for (; i < n && !steps.Settled(); ++i)
  {
    for (int j = 0; j < kept; ++j)
    {
      const PairSteps g = NextPairSteps(steps);
      w.driveGain[j][i] = g.drive;
      w.makeUp[j][i] = g.makeUp;
    }
    if (subSteps > 0)
      NextPairSteps(steps);
  }
  // Settled (or done): every further step gives the same value.
  const Pair g = Both(steps.Value());
  for (int j = 0; j < kept; ++j)
    for (int k = i; k < n; ++k)
      w.driveGain[j][k] = w.makeUp[j][k] = g;
}

// Two steps per sample (left, then right), as the trim and the high shelf take them. Returns
// how many samples' steps were worked out: every later sample's pair is the last one's.
int ChannelSequence(SmootherSteps& steps, Pair* out, int n)
{
  int i = 0;
  for (; i < n && !steps.Settled(); ++i)
    out[i] = steps.NextPair();
  const int worked = i;
  const Pair g = Both(steps.Value());
  for (; i < n; ++i)
    out[i] = g;
  return worked;
}

// The anti-denormal offset (the same for both channels, its sign flipping every sample) and
// the pre-emphasis, in single precision between the sections, as a pipeline like the
// de-emphasis. Returns the offset as it stands after the chunk.
[[gnu::noinline]] double PreEmphasis(Corvalstrip& p, ChunkWork& w, const double* const* in, int n)
{
  StereoBiquad low(p.preLowL, p.preLowR), mid(p.preMidL, p.preMidR), high(p.preHighL, p.preHighR);
  Pair* pre = w.pre;
  // Only read here (and never the working area that is written).
  const double* __restrict left = in[0];
  const double* __restrict right = in[1];
  const double d = p.antiDenormal;
  const Pair offset[2] = {Both(d), Both(-d)}; // at even and odd samples
  Pair fromLow = _mm_setzero_pd(), fromMid = _mm_setzero_pd();
  auto step = [&]<bool kEdge>(int i) {
    auto runs = [n](int sample) { return !kEdge || (sample >= 0 && sample < n); };
    if (runs(i - 2))
      pre[i - 2] = high.Process(fromMid);
    if (runs(i - 1))
      fromMid = mid.Process(fromLow);
    if (runs(i))
      fromLow = low.Process(RoundToFloat(_mm_sub_pd(MakePair(left[i], right[i]), offset[i & 1])));
  };
  for (int i = 0; i < n + 2; ++i)
  {
    if (i >= 2 && i < n)
      step.template operator()<false>(i);
    else
      step.template operator()<true>(i);
  }
  low.Store(p.preLowL, p.preLowR);
  mid.Store(p.preMidL, p.preMidR);
  high.Store(p.preHighL, p.preHighR);
  return (n & 1) ? -d : d;
}

// The preamp without oversampling: the base-rate form on the pre-emphasised signal.
[[gnu::noinline]] void BaseRatePreamp(ChunkWork& w, int n, int character)
{
  auto input = [&w](int i) { return w.pre[i]; };
  auto output = [&w](int i, Pair v) { w.sat[i] = v; };
  if (character == 0)
    SaturateRun<0>(input, w.driveGain[0], w.makeUp[0], output, n);
  else
    SaturateRun<1>(input, w.driveGain[0], w.makeUp[0], output, n);
}

// High-pass (skipped at "OFF", so that its history stays as it was), low shelf, then the mid
// and high sections at twice the rate: the inverted signal, then a stuffed zero; a pipeline like
// the colour filters'. The high sections are designed afresh only when their smoothed control
// moved: a design depends on nothing else, so an unchanged control gives the coefficients they
// already hold. kHighSteady: every sample's control is the one they were designed for, so no
// sample of the chunk makes a design and none is compared.
template <bool kHighPass, bool kHighSteady>
void RunSections(Corvalstrip& p, ChunkWork& w, int n, double highRate)
{
  StereoSection hp(p.hpL, p.hpR), low(p.lowL, p.lowR), mid(p.midL, p.midR), high(p.highL, p.highR);
  Pair designed = p.scratch.highDesigned;
  Pair* first = w.midFirst + kDecimFirst;
  Pair* second = w.midSecond + kDecimSecond;
  Pair fromHp = _mm_setzero_pd(), fromLow = _mm_setzero_pd(), fromMid1 = _mm_setzero_pd(),
       fromMid2 = _mm_setzero_pd();
  auto step = [&]<bool kEdge>(int i) {
    auto runs = [n](int sample) { return !kEdge || (sample >= 0 && sample < n); };
    if (runs(i - 3))
    {
      const int k = i - 3;
      if (!kHighSteady && !SameBits(w.highControl[k], designed)) [[unlikely]]
      {
        designed = w.highControl[k];
        p.highL.Calc(highRate, Left(designed));
        p.highR.Calc(highRate, Right(designed));
        high.Design(p.highL, p.highR);
      }
      first[k] = high.Process(fromMid1);
      second[k] = high.Process(fromMid2);
    }
    if (runs(i - 2))
    {
      fromMid1 = mid.Process(Negate(fromLow));
      fromMid2 = mid.Process(_mm_setzero_pd());
    }
    if (runs(i - 1))
      fromLow = low.Process(fromHp);
    if (runs(i))
      fromHp = kHighPass ? hp.Process(w.sat[i]) : w.sat[i];
  };
  for (int i = 0; i < n + 3; ++i)
  {
    if (i >= 3 && i < n)
      step.template operator()<false>(i);
    else
      step.template operator()<true>(i);
  }
  p.scratch.highDesigned = designed;
  if (kHighPass)
    hp.Store(p.hpL, p.hpR);
  low.Store(p.lowL, p.lowR);
  mid.Store(p.midL, p.midR);
  high.Store(p.highL, p.highR);
}

// highWorked: how many of the chunk's high-shelf controls were worked out step by step (the
// later ones all equal the last).
[[gnu::noinline]] void Sections(Corvalstrip& p, ChunkWork& w, int n, bool highPass, double highRate, int highWorked)
{
  if (std::bit_cast<uint64_t>(highRate) != std::bit_cast<uint64_t>(p.scratch.highDesignRate))
  {
    p.scratch.highDesignRate = highRate;
    p.scratch.ForgetHighDesign();
  }
  // Whether every control of the chunk is the one the high sections were designed for: the
  // last, which every sample from highWorked on repeats, and each one worked out before it.
  const Pair designed = p.scratch.highDesigned;
  bool steady = SameBits(w.highControl[n - 1], designed);
  for (int k = 0; steady && k < std::min(highWorked, n); ++k)
    steady = SameBits(w.highControl[k], designed);
  LoadStreams<kDecimFirst, kDecimSecond>(p.decimL, p.decimR, w.midFirst, w.midSecond);
  if (highPass)
    steady ? RunSections<true, true>(p, w, n, highRate) : RunSections<true, false>(p, w, n, highRate);
  else
    steady ? RunSections<false, true>(p, w, n, highRate) : RunSections<false, false>(p, w, n, highRate);
}

// The decimator: its fold over the stuffed slots, then the centre tap, which meets the signal
// slot 16 samples back, and the factor 2.
[[gnu::noinline]] void Decimate(Corvalstrip& p, ChunkWork& w, int n)
{
  FoldOddTaps(p.scratch.avx, w.midSecond, kDecimSecond - 1, kDecimSecond - 32, kDecimatorTaps, w.post, n);
  const Pair centre = Both(OSEQ::coeffs[OSEQ::kCentre]);
  for (int i = 0; i < n; ++i)
    w.post[i] = _mm_mul_pd(Both(2.0), _mm_add_pd(w.post[i], _mm_mul_pd(centre, w.midFirst[kDecimFirst + i - 16])));
  StoreStreams<kDecimFirst, kDecimSecond>(p.decimL, p.decimR, w.midFirst, w.midSecond, n);
}

// De-emphasis and the final band-pass, the output trim, and the processed or the dry signal,
// both with the offset taken off again (D, the offset as it stands after each sample's flip).
// The four filters run as a pipeline: in one pass of the loop each works on the sample after
// the one the filter behind it works on, so that their recursions overlap.
[[gnu::noinline]] void PostEmphasis(Corvalstrip& p, const ChunkWork& w, const double* const* in, double* const* out,
                                    int n, bool active, double D)
{
  StereoBiquad low(p.postLowL, p.postLowR), mid(p.postMidL, p.postMidR), high(p.postHighL, p.postHighR),
    band(p.outBandL, p.outBandR);
  // The buffers may be the same ones (processing in place): each dry sample is read before
  // the processed one is written over it.
  const double* dryLeft = in[0];
  const double* dryRight = in[1];
  double* outLeft = out[0];
  double* outRight = out[1];
  const Pair offset[2] = {Both(D), Both(-D)}; // at even and odd samples
  Pair fromLow = _mm_setzero_pd(), fromMid = _mm_setzero_pd(), fromHigh = _mm_setzero_pd();
  auto step = [&]<bool kEdge>(int i) {
    auto runs = [n](int sample) { return !kEdge || (sample >= 0 && sample < n); };
    if (runs(i - 3))
    {
      const int k = i - 3;
      const Pair t = _mm_mul_pd(band.Process(fromHigh), w.trimGain[k]);
      const Pair y = _mm_sub_pd(active ? t : MakePair(dryLeft[k], dryRight[k]), offset[k & 1]);
      _mm_storel_pd(outLeft + k, y);
      _mm_storeh_pd(outRight + k, y);
    }
    if (runs(i - 2))
      fromHigh = high.Process(fromMid);
    if (runs(i - 1))
      fromMid = mid.Process(fromLow);
    if (runs(i))
      fromLow = low.Process(RoundToFloat(w.post[i]));
  };
  for (int i = 0; i < n + 3; ++i)
  {
    if (i >= 3 && i < n)
      step.template operator()<false>(i);
    else
      step.template operator()<true>(i);
  }
  low.Store(p.postLowL, p.postLowR);
  mid.Store(p.postMidL, p.postMidR);
  high.Store(p.postHighL, p.postHighR);
  band.Store(p.outBandL, p.outBandR);
}

} // namespace

void Corvalstrip::SaturatePair(double& xL, double& xR, int character, bool doubled)
{
  auto curve = [character](double u) { return character != 0 ? CurveB(u) : CurveA(u); };

  const double gL1 = driveSmooth.Process(drive.load(relaxed));
  const double uL = (doubled ? xL + xL : xL) * gL1;
  const double cL = curve(uL);
  const double gL2 = driveSmooth.Process(drive.load(relaxed));
  const double gR1 = driveSmooth.Process(drive.load(relaxed));
  const double uR = (doubled ? xR + xR : xR) * gR1;
  const double cR = curve(uR);
  const double gR2 = driveSmooth.Process(drive.load(relaxed));
  xL = cL / gL2;
  xR = cR / gR2;
}

void Corvalstrip::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const ChunkWorkPool::Loan loan;
  if (loan.Get())
  {
    ProcessBlockIn(*loan.Get(), inputs, outputs, nFrames);
    return;
  }
  // Every working area is in use at this moment (more instances process at once than the pool
  // holds areas for): the reference processor, which needs none, gives the same output. It
  // designs the high sections at every sample, which the optimised one then no longer knows.
  PlainProcessBlock(*this, inputs, outputs, nFrames);
  scratch.ForgetHighDesign();
}

void Corvalstrip::ProcessBlockIn(ChunkWork& w, iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const double fs = GetSampleRate();

  // A. Per-block set-up, the designs made again only where their inputs changed.
  SetUpChangedBlock(fs);

  // The "Mic Pre" parameter is read only for the oversampled forms, which alone use it.
  const int32_t subSteps = oversample.load(relaxed);
  const BlockSettings s{active.load(relaxed) != 0,
                        highPass.load(relaxed) != 0,
                        subSteps,
                        subSteps != 0 ? static_cast<int>(GetParam(kMicPre)->Value()) : 0,
                        micPre.load(relaxed) != 0 ? 1 : 0,
                        drive.load(relaxed),
                        trim.load(relaxed),
                        highGain.load(relaxed)};

  // B. The chain, chunk by chunk.
  SmootherSteps driveSteps(driveSmooth, s.drive);
  SmootherSteps trimSteps(trimSmooth, s.trim);
  SmootherSteps highSteps(highSmooth, s.highGain);
  const bool fastOver = s.subSteps == 2 && (s.overCharacter == 0 || s.overCharacter == 1);
  for (int start = 0; start < nFrames; start += kChunk)
  {
    const int n = std::min(kChunk, nFrames - start);
    const double* in[2] = {inputs[0] + start, inputs[1] + start};
    double* out[2] = {outputs[0] + start, outputs[1] + start};

    // 1. The settings' sequences.
    const int highWorked = ChannelSequence(highSteps, w.highControl, n);
    if (fastOver)
      DriveSequence(driveSteps, w, n, 2);
    else if (s.subSteps == 0)
      DriveSequence(driveSteps, w, n, 0);
    ChannelSequence(trimSteps, w.trimGain, n);

    // 2. Anti-denormal offset and pre-emphasis.
    const double firstOffset = antiDenormal;
    antiDenormal = PreEmphasis(*this, w, in, n);

    // 3. The preamp.
    if (s.subSteps == 0)
      BaseRatePreamp(w, n, s.baseCharacter);
    else if (fastOver)
      OversampledPreamp(w, n, s.overCharacter);
    else
      OversampledPreampAnyForm(w, n, s.subSteps, s.overCharacter);

    // 4. The equaliser sections, then 5. back to the base rate.
    Sections(*this, w, n, s.highPass, 2.0 * fs, highWorked);
    Decimate(*this, w, n);

    // 6. De-emphasis, band-pass, trim and the output.
    PostEmphasis(*this, w, in, out, n, s.active, -firstOffset);
  }

  // C. Latency report.
  const int latency = LatencyOfSettings();
  if (latency != GetLatency())
    SetLatency(latency);
}

// The oversampled preamp at two sub-steps per sample in polyphase form. The up-sampling filter's
// first call of a sample meets only second-call samples in its fold (the stuffed zeros, each the
// filter's offset) and the signal at its centre; its second call folds the signal. The
// down-sampling filter's first call folds the saturated second sub-steps; the output of its
// second call is not used, so only its delay line and offset advance.
void Corvalstrip::OversampledPreamp(ChunkWork& w, int n, int character)
{
  constexpr double centre = OSAA::coeffs[OSAA::kCentre];

  // Up-sampling. Two calls per sample flip each filter's offset twice: the first call adds the
  // offset negated, the second as it stood, and the offset ends where it started.
  const Pair upOffset = MakePair(upL.antiDenormal, upR.antiDenormal);
  const Pair upFirstOffset = Negate(upOffset);
  const Pair stuffed = _mm_add_pd(_mm_setzero_pd(), upOffset);
  LoadStreams<kOverFirst, kOverSecond>(upL, upR, w.upFirst, w.upSecond);
  Pair* upFirst = w.upFirst + kOverFirst;
  Pair* upSecond = w.upSecond + kOverSecond;
  for (int i = 0; i < n; ++i)
  {
    upFirst[i] = _mm_add_pd(w.pre[i], upFirstOffset);
    upSecond[i] = stuffed;
  }

  // First calls: when the stuffed stream in the delay line holds nothing but this offset, every
  // first call folds the same values and the fold is the same number.
  bool uniform = true;
  for (int k = 0; k < kOverSecond; ++k)
    uniform = uniform && SameBits(w.upSecond[k], stuffed);
  if (uniform)
    FoldOddTaps(w.upSecond, kOverSecond - 1, kOverSecond - 64, kOversamplingTaps, w.upOutFirst, 1);
  else
    FoldOddTaps(scratch.avx, w.upSecond, kOverSecond - 1, kOverSecond - 64, kOversamplingTaps, w.upOutFirst, n);
  const int foldStep = uniform ? 0 : 1;

  // Second calls.
  FoldOddTaps(scratch.avx, w.upFirst, kOverFirst, kOverFirst - 63, kOversamplingTaps, w.upOutSecond, n);

  // The calls' outputs (each fold, the centre tap and the offset taken off again), doubled and
  // saturated with the first two pairs of drive steps of each sample, straight into the
  // down-sampling filters' streams with their offsets.
  const Pair downOffset = MakePair(downL.antiDenormal, downR.antiDenormal);
  const Pair downFirstOffset = Negate(downOffset);
  LoadStreams<kOverFirst, kOverSecond>(downL, downR, w.downFirst, w.downSecond);
  Pair* downFirst = w.downFirst + kOverFirst;
  Pair* downSecond = w.downSecond + kOverSecond;
  auto firstIn = [&](int i) {
    const Pair y = _mm_sub_pd(_mm_add_pd(w.upOutFirst[foldStep * i], _mm_mul_pd(Both(centre), upFirst[i - 32])),
                              upFirstOffset);
    return _mm_add_pd(y, y);
  };
  auto secondIn = [&](int i) {
    const Pair y = _mm_sub_pd(_mm_add_pd(w.upOutSecond[i], _mm_mul_pd(Both(centre), upSecond[i - 32])), upOffset);
    return _mm_add_pd(y, y);
  };
  auto firstOut = [&](int i, Pair v) { downFirst[i] = _mm_add_pd(v, downFirstOffset); };
  auto secondOut = [&](int i, Pair v) { downSecond[i] = _mm_add_pd(v, downOffset); };
  if (character == 0)
  {
    SaturateRun<0>(firstIn, w.driveGain[0], w.makeUp[0], firstOut, n);
    SaturateRun<0>(secondIn, w.driveGain[1], w.makeUp[1], secondOut, n);
  }
  else
  {
    SaturateRun<1>(firstIn, w.driveGain[0], w.makeUp[0], firstOut, n);
    SaturateRun<1>(secondIn, w.driveGain[1], w.makeUp[1], secondOut, n);
  }
  StoreStreams<kOverFirst, kOverSecond>(upL, upR, w.upFirst, w.upSecond, n);

  // Down-sampling: the first calls' outputs.
  FoldOddTaps(scratch.avx, w.downSecond, kOverSecond - 1, kOverSecond - 64, kOversamplingTaps, w.sat, n);
  for (int i = 0; i < n; ++i)
    w.sat[i] = _mm_sub_pd(_mm_add_pd(w.sat[i], _mm_mul_pd(Both(centre), downFirst[i - 32])), downFirstOffset);
  StoreStreams<kOverFirst, kOverSecond>(downL, downR, w.downFirst, w.downSecond, n);
}

// The oversampled preamp in its general form, sample by sample through the filters' own
// operation: for sub-step counts other than two, and for a "Mic Pre" value that leaves the
// oversampled pairs unsaturated. The base-rate pair's drive steps are taken, its result not
// being heard.
void Corvalstrip::OversampledPreampAnyForm(ChunkWork& w, int n, int subSteps, int character)
{
  for (int i = 0; i < n; ++i)
  {
    double wL = Left(w.pre[i]);
    double wR = Right(w.pre[i]);
    double oL = 0.0;
    double oR = 0.0;
    for (int32_t j = 0; j < subSteps; ++j)
    {
      if (j > 0)
        wL = wR = 0.0;
      wL = upL.process(wL);
      wR = upR.process(wR);
      if (character == 0 || character == 1)
        SaturatePair(wL, wR, character, true);
      wL = downL.process(wL);
      wR = downR.process(wR);
      if (j == 0)
      {
        oL = wL;
        oR = wR;
      }
    }
    for (int k = 0; k < 4; ++k)
      driveSmooth.Process(drive.load(relaxed));
    w.sat[i] = MakePair(oL, oR);
  }
}

void Corvalstrip::OnReset()
{
  for (OSAA* f : {&upL, &upR, &downL, &downR})
    f->Clear();
  decimL.Clear();
  decimR.Clear();

  // Every design is made again by the next block.
  mDesignKnown = false;
  scratch.ForgetHighDesign();

  // The smoothers start on their targets, so the first block after a reset does not glide.
  highSmooth.z = highGain.load(relaxed);
  lowSmooth.z = lowGain.load(relaxed);
  midSmooth.z = midGain.load(relaxed);
  driveSmooth.z = drive.load(relaxed);
  trimSmooth.z = trim.load(relaxed);
}

// A sample far beyond the float range (one a plug-in before this one may send) overflows the
// single-precision colour filters and leaves every recursive filter after it holding NaN, which
// no reset clears: the strip would stay silent. When a block comes out not finite, every
// filter history starts again from zero; the coefficients, smoothers and settings stay.
void Corvalstrip::OnNonFiniteOutput()
{
  for (Biquad* f : {&outBandL, &outBandR, &preLowL, &preLowR, &postLowL, &postLowR, &preMidL, &preMidR, &postMidL,
                    &postMidR, &preHighL, &preHighR, &postHighL, &postHighR})
    f->s1 = f->s2 = 0.0;
  auto clearHistory = [](auto& section) {
    section.x0 = section.y0 = section.x1 = section.x2 = section.y1 = section.y2 = 0.0;
  };
  for (F73* f : {&hpL, &hpR})
    clearHistory(*f);
  for (L73* f : {&lowL, &lowR})
    clearHistory(*f);
  for (M73* f : {&midL, &midR})
    clearHistory(*f);
  for (H73* f : {&highL, &highR})
    clearHistory(*f);
  for (OSAA* f : {&upL, &upR, &downL, &downR})
    f->Clear();
  decimL.Clear();
  decimR.Clear();
}

} // namespace corvalstrip
