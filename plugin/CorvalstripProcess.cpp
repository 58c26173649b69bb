// The block processor: coefficients from the settings once per block, each design made again
// only when its inputs changed (the high shelf whenever its smoothed control moves), then the
// strip stage by stage over chunks of the block in a working area borrowed for the call, and the
// latency report. A stereo insert runs both channels at once, in the lanes of a vector; a mono
// insert, whose second input is silent and whose second output is never heard, runs the left
// channel alone (Stereo.h), every smoother still stepping for both channels as the chain steps
// them, since the left channel's gains are steps of the same smoothers.
//
// Running a stage over a whole chunk before the next one, or several stages interleaved in one
// loop (RunPipeline), changes nothing in the arithmetic: every filter sees the same samples in
// the same order, and the smoother sequences, which depend on the settings alone, are worked out
// first in the order the chain steps them.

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

  // Two steps, the first for the left channel, the second for the right, as the lanes of V.
  template <class V>
  V NextPair()
  {
    const double l = Next();
    return Lanes<V>(l, Next());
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
template <class V>
struct PairSteps
{
  V drive;
  V makeUp;
};

template <class V>
inline PairSteps<V> NextPairSteps(SmootherSteps& steps)
{
  const double l1 = steps.Next();
  const double l2 = steps.Next();
  const double r1 = steps.Next();
  const double r2 = steps.Next();
  return {Lanes<V>(l1, r1), Lanes<V>(l2, r2)};
}

// The input channels' samples at i as the lanes of V.
template <class V>
inline V LoadLanes(const double* left, [[maybe_unused]] const double* right, int i)
{
  if constexpr (kStereo<V>)
    return MakePair(left[i], right[i]);
  else
    return left[i];
}

// The library's tanh, and its atan with the small arguments taken as they are (Saturation.h),
// on every lane, one lane at a time.
inline Pair Tanh(Pair u)
{
  return MakePair(std::tanh(Left(u)), std::tanh(Right(u)));
}

inline double Tanh(double u)
{
  return std::tanh(u);
}

inline Pair AtanLanes(Pair u)
{
  return MakePair(Atan(Left(u)), Atan(Right(u)));
}

inline double AtanLanes(double u)
{
  return Atan(u);
}

// Curve A or B on every lane: the powers and the weighted sum as lane-wise operations.
template <int kCharacter, class V>
[[gnu::always_inline]] inline V Curve(V u)
{
  if constexpr (kCharacter == 0)
  {
    // tanh(u) - (0.1 tanh(u^3) + (-0.6) tanh(u^4))
    const V u2 = u * u;
    const V u3 = u2 * u;
    const V u4 = u3 * u;
    return Tanh(u) - (0.1 * Tanh(u3) + (-0.6) * Tanh(u4));
  }
  else
  {
    // (tanh(u) - (0.05 tanh(u^2) + 0.7 tanh(u^3))) + 0.6 atan(u^7)
    const V u2 = u * u;
    const V u3 = u * u2;
    const V u7 = u3 * u * u * u * u;
    return (Tanh(u) - (0.05 * Tanh(u2) + 0.7 * Tanh(u3))) + 0.6 * AtanLanes(u7);
  }
}

// The curve as the saturation's runs take it.
template <int kCharacter, class V>
inline constexpr auto CurveOf = [](V u) { return Curve<kCharacter>(u); };

// Loads the delay lines of a left and a right half-band filter (OSAA or OSEQ, at two calls per
// sample), or of the left one alone, as their two polyphase streams of kFirst and kSecond
// samples, oldest first: the samples at odd places of the line, which the folds of the coming
// second calls meet, and those at even places, which the first calls' folds meet. The odd
// places hold the signal, the even ones the stuffed zeros. In stereo each pair of neighbouring
// places of a line is moved as one vector.
template <int kFirst, int kSecond, class V, class Filter>
void LoadStreams(const Filter& l, const Filter& r, V* first, V* second)
{
  static_assert(kSecond == kFirst + 1 && static_cast<int>(Filter::kTaps) == kFirst + kSecond);
  for (int m = 0; m < kFirst; ++m)
  {
    if constexpr (kStereo<V>)
    {
      const Pair left = _mm_loadu_pd(l.buffer.data() + 2 * m); // places 2m, 2m + 1
      const Pair right = _mm_loadu_pd(r.buffer.data() + 2 * m);
      second[kSecond - 1 - m] = _mm_unpacklo_pd(left, right);
      first[kFirst - 1 - m] = _mm_unpackhi_pd(left, right);
    }
    else
    {
      second[kSecond - 1 - m] = l.buffer[2 * m];
      first[kFirst - 1 - m] = l.buffer[2 * m + 1];
    }
  }
  second[0] = Lanes<V>(l.buffer[2 * kFirst], r.buffer[2 * kFirst]);
}

// Stores the streams back after n samples (2n calls).
template <int kFirst, int kSecond, class V, class Filter>
void StoreStreams(Filter& l, Filter& r, const V* first, const V* second, int n)
{
  static_assert(kSecond == kFirst + 1 && static_cast<int>(Filter::kTaps) == kFirst + kSecond);
  for (int m = 0; m < kFirst; ++m)
  {
    const V even = second[kSecond + n - 1 - m];
    const V odd = first[kFirst + n - 1 - m];
    if constexpr (kStereo<V>)
    {
      _mm_storeu_pd(l.buffer.data() + 2 * m, _mm_unpacklo_pd(even, odd));
      _mm_storeu_pd(r.buffer.data() + 2 * m, _mm_unpackhi_pd(even, odd));
    }
    else
    {
      l.buffer[2 * m] = even;
      l.buffer[2 * m + 1] = odd;
    }
  }
  const V last = second[n];
  l.buffer[2 * kFirst] = Left(last);
  if constexpr (kStereo<V>)
    r.buffer[2 * kFirst] = Right(last);
}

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
template <class V>
[[gnu::noinline]] void DriveSequence(SmootherSteps& steps, const ChunkLanes<V>& w, int n, int subSteps)
{
  const int kept = std::max(subSteps, 1);
  int i = 0;
  for (; i < n && !steps.Settled(); ++i)
  {
    for (int j = 0; j < kept; ++j)
    {
      const PairSteps<V> g = NextPairSteps<V>(steps);
      w.driveGain[j][i] = g.drive;
      w.makeUp[j][i] = g.makeUp;
    }
    if (subSteps > 0)
      NextPairSteps<V>(steps);
  }
  // Settled (or done): every further step gives the same value.
  const V g = Splat<V>(steps.Value());
  for (int j = 0; j < kept; ++j)
    for (int k = i; k < n; ++k)
      w.driveGain[j][k] = w.makeUp[j][k] = g;
}

// Two steps per sample (left, then right), as the trim and the high shelf take them. Returns
// how many samples' steps were worked out: every later sample's pair is the last one's.
template <class V>
int ChannelSequence(SmootherSteps& steps, V* out, int n)
{
  int i = 0;
  for (; i < n && !steps.Settled(); ++i)
    out[i] = steps.NextPair<V>();
  const int worked = i;
  const V g = Splat<V>(steps.Value());
  for (; i < n; ++i)
    out[i] = g;
  return worked;
}

// Stages of a chunk run as one pipeline: in one pass of the loop each stage works on a sample
// that the stages before it have finished (kDepth: how many samples a stage's output lags its
// input), so that the recursions of different stages overlap instead of each stage's loop
// waiting on its own. Every stage still sees its samples in order and does the same operations
// on them; the passes at the pipeline's ends (kEdge) run only the steps whose samples lie in the
// chunk. On music the preamp's curves stay a pass of their own: their library calls in a
// pipeline's loop would leave no filter state in a register across them, which costs more than
// the overlap gains.
template <class... Stages>
[[gnu::noinline]] void RunPipeline(int n, const Stages&... given)
{
  // The stages are copied in: the copies' fields are this loop's own, which lets them live in
  // registers (the arrays the stages write could, for all the compiler knows, overlap objects
  // it is handed by reference).
  auto run = [n](Stages... stages) {
    constexpr int kDepth = (0 + ... + Stages::kDepth);
    auto pass = [&]<bool kEdge>(int i) {
      int lag = 0;
      ((stages.template Step<kEdge>(i - lag, n), lag += Stages::kDepth), ...);
    };
    for (int i = 0; i < n + kDepth; ++i)
    {
      if (i >= kDepth && i < n)
        pass.template operator()<false>(i);
      else
        pass.template operator()<true>(i);
    }
    (stages.Finish(), ...);
  };
  run(given...);
}

// Whether a step of a pipeline pass works on `sample`: always in the passes between the ends.
template <bool kEdge>
[[gnu::always_inline]] inline bool Runs(int sample, int n)
{
  return !kEdge || (sample >= 0 && sample < n);
}

// The anti-denormal offset (the same for both channels, its sign flipping every sample) and
// the pre-emphasis, in single precision between the sections, itself a pipeline of its three
// filters like the de-emphasis.
template <class V>
struct PreEmphasisStage
{
  static constexpr int kDepth = 2;

  PreEmphasisStage(Corvalstrip& p, const ChunkLanes<V>& w, const double* const* in)
    : strip(p), low(p.preLowL, p.preLowR), mid(p.preMidL, p.preMidR), high(p.preHighL, p.preHighR), pre(w.pre),
      left(in[0]), right(in[1]), offset{Splat<V>(p.antiDenormal), Splat<V>(-p.antiDenormal)} // even, odd samples
  {
  }

  template <bool kEdge>
  [[gnu::always_inline]] void Step(int i, int n)
  {
    if (Runs<kEdge>(i - 2, n))
      pre[i - 2] = high.Process(fromMid);
    if (Runs<kEdge>(i - 1, n))
      fromMid = mid.Process(fromLow);
    if (Runs<kEdge>(i, n))
      fromLow = low.Process(RoundToFloat(LoadLanes<V>(left, right, i) - offset[i & 1]));
  }

  void Finish() const
  {
    low.Store(strip.preLowL, strip.preLowR);
    mid.Store(strip.preMidL, strip.preMidR);
    high.Store(strip.preHighL, strip.preHighR);
  }

  Corvalstrip& strip;
  BiquadLanes<V> low, mid, high;
  V* pre;
  // Only read (the output buffers may be these ones: a pipeline reads each sample here before
  // the stage at its end writes that sample's output).
  const double* left;
  const double* right;
  V offset[2];
  V fromLow = Splat<V>(0.0), fromMid = Splat<V>(0.0);
};

// The preamp without oversampling as a stage of a pipeline, sample by sample: an argument that
// is bit for bit the one two samples before gives that sample's curve value again (on silence
// the offset's alternating sign repeats every argument two samples later), the values
// SaturateRun gives.
template <int kCharacter, class V>
struct BaseRateCurveStage
{
  static constexpr int kDepth = 0;

  explicit BaseRateCurveStage(const ChunkLanes<V>& w)
    : pre(w.pre), drive(w.driveGain[0]), makeUp(w.makeUp[0]), sat(w.sat)
  {
  }

  template <bool kEdge>
  [[gnu::always_inline]] void Step(int i, int n)
  {
    if (!Runs<kEdge>(i, n))
      return;
    const V u = pre[i] * drive[i];
    const V value = i >= 2 && SameBits(u, argument[1]) ? value2 : Curve<kCharacter>(u);
    argument[1] = argument[0];
    argument[0] = u;
    value2 = value1;
    value1 = value;
    sat[i] = value / makeUp[i];
  }

  void Finish() const {}

  const V* pre;
  const V* drive;
  const V* makeUp;
  V* sat;
  V argument[2] = {}; // one and two samples before
  V value1 = {}, value2 = {};
};

// Whether every input sample of the chunk is zero.
inline bool SilentInput(const double* in, int n)
{
  for (int i = 0; i < n; ++i)
    if (in[i] != 0.0)
      return false;
  return true;
}

// The preamp without oversampling: the base-rate form on the pre-emphasised signal.
template <class V>
[[gnu::noinline]] void BaseRatePreamp(const ChunkLanes<V>& w, int n, int character)
{
  auto input = [&w](int i) { return w.pre[i]; };
  auto output = [&w](int i, V v) { w.sat[i] = v; };
  if (character == 0)
    SaturateRun(CurveOf<0, V>, input, w.driveGain[0], w.makeUp[0], output, n);
  else
    SaturateRun(CurveOf<1, V>, input, w.driveGain[0], w.makeUp[0], output, n);
}

// The high sections' design as the lanes of V. A mono block designs the left section alone, so
// the right one's design is forgotten: a stereo block after it makes that one again.
template <class V>
inline V HighDesigned(const ProcessScratch& s)
{
  if constexpr (kStereo<V>)
    return s.highDesigned;
  else
    return Left(s.highDesigned);
}

template <class V>
inline void SetHighDesigned(ProcessScratch& s, V designed)
{
  if constexpr (kStereo<V>)
    s.highDesigned = designed;
  else
    s.highDesigned = MakePair(designed, __builtin_nan(""));
}

// High-pass (skipped at "OFF", so that its history stays as it was), low shelf, then the mid
// and high sections at twice the rate: the inverted signal, then a stuffed zero; a pipeline like
// the colour filters'. The high sections are designed afresh only when their smoothed control
// moved: a design depends on nothing else, so an unchanged control gives the coefficients they
// already hold. kHighSteady: every sample's control is the one they were designed for, so no
// sample of the chunk makes a design and none is compared.
template <bool kHighPass, bool kHighSteady, class V>
struct SectionsStage
{
  static constexpr int kDepth = 3;
  // Whether a sample of the chunk may design the high sections again. The design is a call,
  // which leaves no filter state of the loop in a register: a pipeline that does it ends with
  // the sections, and the stages after them run as passes of their own.
  static constexpr bool kRedesigns = !kHighSteady;

  SectionsStage(Corvalstrip& p, const ChunkLanes<V>& w, double highRate)
    : strip(p), hp(p.hpL, p.hpR), low(p.lowL, p.lowR), mid(p.midL, p.midR), high(p.highL, p.highR),
      designed(HighDesigned<V>(p.scratch)), sat(w.sat), highControl(w.highControl),
      first(w.midFirst + kDecimFirst), second(w.midSecond + kDecimSecond), highRate(highRate)
  {
  }

  template <bool kEdge>
  [[gnu::always_inline]] void Step(int i, int n)
  {
    if (Runs<kEdge>(i - 3, n))
    {
      const int k = i - 3;
      if (!kHighSteady && !SameBits(highControl[k], designed)) [[unlikely]]
      {
        designed = highControl[k];
        strip.highL.Calc(highRate, Left(designed));
        if constexpr (kStereo<V>)
          strip.highR.Calc(highRate, Right(designed));
        high.Design(strip.highL, strip.highR);
      }
      first[k] = high.Process(fromMid1);
      second[k] = high.Process(fromMid2);
    }
    if (Runs<kEdge>(i - 2, n))
    {
      fromMid1 = mid.Process(Negate(fromLow));
      fromMid2 = mid.Process(Splat<V>(0.0));
    }
    if (Runs<kEdge>(i - 1, n))
      fromLow = low.Process(fromHp);
    if (Runs<kEdge>(i, n))
      fromHp = kHighPass ? hp.Process(sat[i]) : sat[i];
  }

  void Finish() const
  {
    Corvalstrip& p = strip;
    SetHighDesigned(p.scratch, designed);
    if (kHighPass)
      hp.Store(p.hpL, p.hpR);
    low.Store(p.lowL, p.lowR);
    mid.Store(p.midL, p.midR);
    high.Store(p.highL, p.highR);
  }

  Corvalstrip& strip;
  SectionLanes<V> hp, low, mid, high;
  V designed;
  const V* sat;
  const V* highControl;
  V* first;
  V* second;
  double highRate;
  V fromHp = Splat<V>(0.0), fromLow = Splat<V>(0.0), fromMid1 = Splat<V>(0.0), fromMid2 = Splat<V>(0.0);
};

// Runs `chain(sections)` with the sections' stage for this chunk, between the decimator's
// streams loaded from its filters and stored back. highWorked: how many of the chunk's
// high-shelf controls were worked out step by step (the later ones all equal the last).
template <class V, class Chain>
void WithSections(Corvalstrip& p, const ChunkLanes<V>& w, int n, bool highPass, double highRate, int highWorked,
                  Chain chain)
{
  if (std::bit_cast<uint64_t>(highRate) != std::bit_cast<uint64_t>(p.scratch.highDesignRate))
  {
    p.scratch.highDesignRate = highRate;
    p.scratch.ForgetHighDesign();
  }
  // Whether every control of the chunk is the one the high sections were designed for: the
  // last, which every sample from highWorked on repeats, and each one worked out before it.
  const V designed = HighDesigned<V>(p.scratch);
  bool steady = SameBits(w.highControl[n - 1], designed);
  for (int k = 0; steady && k < std::min(highWorked, n); ++k)
    steady = SameBits(w.highControl[k], designed);
  LoadStreams<kDecimFirst, kDecimSecond>(p.decimL, p.decimR, w.midFirst, w.midSecond);
  auto run = [&]<bool kHighPass, bool kHighSteady>() {
    SectionsStage<kHighPass, kHighSteady, V> sections(p, w, highRate);
    chain(sections);
  };
  if (highPass)
    steady ? run.template operator()<true, true>() : run.template operator()<true, false>();
  else
    steady ? run.template operator()<false, true>() : run.template operator()<false, false>();
  StoreStreams<kDecimFirst, kDecimSecond>(p.decimL, p.decimR, w.midFirst, w.midSecond, n);
}

// The decimator eight outputs at a time: the folds of a group of eight side by side
// (HalfBandFold.h), once the group's last slots are in, then the centre taps; the chunk's last
// group may be shorter. A stage after it lags seven samples, so that every output it meets is
// made.
template <class V>
struct DecimatorStage
{
  static constexpr int kGroup = 8;
  static constexpr int kDepth = kGroup - 1;

  explicit DecimatorStage(const ChunkLanes<V>& w)
    : first(w.midFirst), second(w.midSecond), post(w.post)
  {
  }

  template <bool kEdge>
  [[gnu::always_inline]] void Step(int i, int n)
  {
    if (!Runs<kEdge>(i, n) || ((i & (kGroup - 1)) != kGroup - 1 && i != n - 1))
      return;
    const int from = i & ~(kGroup - 1);
    const int count = i + 1 - from;
    FoldOddTaps(second, kDecimSecond - 1 + from, kDecimSecond - 32 + from, kDecimatorTaps, post + from, count);
    for (int k = from; k <= i; ++k)
      post[k] = Splat<V>(2.0) * (post[k] + Splat<V>(OSEQ::coeffs[OSEQ::kCentre]) * first[kDecimFirst + k - 16]);
  }

  void Finish() const {}

  const V* first;
  const V* second;
  V* post;
};

// The decimator as a pass of its own over the chunk, with the wider vectors where the processor
// has them: the same folds, then the centre taps.
template <class V>
[[gnu::noinline]] void Decimate(Corvalstrip& p, const ChunkLanes<V>& w, int n)
{
  FoldOddTaps(p.scratch.avx, w.midSecond, kDecimSecond - 1, kDecimSecond - 32, kDecimatorTaps, w.post, n);
  for (int i = 0; i < n; ++i)
    w.post[i] = Splat<V>(2.0) * (w.post[i] + Splat<V>(OSEQ::coeffs[OSEQ::kCentre]) * w.midFirst[kDecimFirst + i - 16]);
}

// De-emphasis and the final band-pass, the output trim, and the processed or the dry signal,
// both with the offset taken off again (D, the offset as it stands after each sample's flip).
// The four filters run as a pipeline: in one pass each works on the sample after the one the
// filter behind it works on, so that their recursions overlap.
template <class V>
struct PostEmphasisStage
{
  static constexpr int kDepth = 3;

  PostEmphasisStage(Corvalstrip& p, const ChunkLanes<V>& w, const double* const* in, double* const* out,
                    bool active, double D)
    : strip(p), low(p.postLowL, p.postLowR), mid(p.postMidL, p.postMidR), high(p.postHighL, p.postHighR),
      band(p.outBandL, p.outBandR), post(w.post), trimGain(w.trimGain), dryLeft(in[0]), dryRight(in[1]),
      outLeft(out[0]), outRight(out[1]), offset{Splat<V>(D), Splat<V>(-D)}, active(active) // even, odd samples
  {
  }

  template <bool kEdge>
  [[gnu::always_inline]] void Step(int i, int n)
  {
    if (Runs<kEdge>(i - 3, n))
    {
      // The buffers may be the same ones (processing in place): each dry sample is read before
      // the processed one is written over it.
      const int k = i - 3;
      const V t = band.Process(fromHigh) * trimGain[k];
      StoreLanes((active ? t : LoadLanes<V>(dryLeft, dryRight, k)) - offset[k & 1], outLeft, outRight, k);
    }
    if (Runs<kEdge>(i - 2, n))
      fromHigh = high.Process(fromMid);
    if (Runs<kEdge>(i - 1, n))
      fromMid = mid.Process(fromLow);
    if (Runs<kEdge>(i, n))
      fromLow = low.Process(RoundToFloat(post[i]));
  }

  void Finish() const
  {
    low.Store(strip.postLowL, strip.postLowR);
    mid.Store(strip.postMidL, strip.postMidR);
    high.Store(strip.postHighL, strip.postHighR);
    band.Store(strip.outBandL, strip.outBandR);
  }

  Corvalstrip& strip;
  BiquadLanes<V> low, mid, high, band;
  const V* post;
  const V* trimGain;
  const double* dryLeft;
  const double* dryRight;
  double* outLeft;
  double* outRight;
  V offset[2];
  bool active;
  V fromLow = Splat<V>(0.0), fromMid = Splat<V>(0.0), fromHigh = Splat<V>(0.0);
};

// The stages `before` the sections (if any), the sections, then the decimator and the
// de-emphasis with the output, as one pipeline; or, when the sections may be designed again
// within the chunk, the pipeline ending with them and passes of their own for the rest.
template <class V, class Sections, class... Before>
void SectionsToOutput(Corvalstrip& p, const ChunkLanes<V>& w, int n, const PostEmphasisStage<V>& post,
                      const Sections& sections, const Before&... before)
{
  if constexpr (Sections::kRedesigns)
  {
    RunPipeline(n, before..., sections);
    Decimate(p, w, n);
    RunPipeline(n, post);
  }
  else
    RunPipeline(n, before..., sections, DecimatorStage<V>(w), post);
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

void Corvalstrip::SaturateLeft(double& xL, int character, bool doubled)
{
  auto curve = [character](double u) { return character != 0 ? CurveB(u) : CurveA(u); };

  const double gL1 = driveSmooth.Process(drive.load(relaxed));
  const double uL = (doubled ? xL + xL : xL) * gL1;
  const double cL = curve(uL);
  const double gL2 = driveSmooth.Process(drive.load(relaxed));
  driveSmooth.Process(drive.load(relaxed)); // the right channel's drive
  driveSmooth.Process(drive.load(relaxed)); // and its make-up
  xL = cL / gL2;
}

void Corvalstrip::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const ChunkWorkPool::Loan loan;
  if (loan.Get())
  {
    ProcessBlockIn<Pair>(*loan.Get(), inputs, outputs, nFrames);
    return;
  }
  // Every working area is in use at this moment (more instances process at once than the pool
  // holds areas for): the reference processor, which needs none, gives the same output. It
  // designs the high sections at every sample, which the optimised one then no longer knows.
  PlainProcessBlock(*this, inputs, outputs, nFrames);
  scratch.ForgetHighDesign();
}

void Corvalstrip::ProcessMonoBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const ChunkWorkPool::Loan loan;
  if (loan.Get())
  {
    ProcessBlockIn<double>(*loan.Get(), inputs, outputs, nFrames);
    return;
  }
  PlainProcessBlock(*this, inputs, outputs, nFrames, 1);
  scratch.ForgetHighDesign();
}

template <class V>
void Corvalstrip::ProcessBlockIn(ChunkWork& area, iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const ChunkLanes<V> w(area);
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
    const double* in[2] = {inputs[0] + start, kStereo<V> ? inputs[1] + start : nullptr};
    double* out[2] = {outputs[0] + start, kStereo<V> ? outputs[1] + start : nullptr};

    // 1. The settings' sequences.
    const int highWorked = ChannelSequence(highSteps, w.highControl, n);
    if (fastOver)
      DriveSequence(driveSteps, w, n, 2);
    else if (s.subSteps == 0)
      DriveSequence(driveSteps, w, n, 0);
    ChannelSequence(trimSteps, w.trimGain, n);

    // 2. Anti-denormal offset and pre-emphasis, 3. the preamp, 4. the equaliser sections, 5. back
    // to the base rate, 6. de-emphasis, band-pass, trim and the output.
    const PreEmphasisStage<V> pre(*this, w, in);
    const PostEmphasisStage<V> post(*this, w, in, out, s.active, -antiDenormal);
    if (n & 1)
      antiDenormal = -antiDenormal;
    if (!kStereo<V> && s.subSteps == 0 && SilentInput(in[0], n))
    {
      // On digital silence the curves are seldom evaluated (their arguments repeat): a mono
      // insert's whole chain is one pipeline. (In stereo, with twice the state to keep, the
      // passes below are the cheaper.)
      WithSections(*this, w, n, s.highPass, 2.0 * fs, highWorked, [&](const auto& sections) {
        if (s.baseCharacter == 0)
          SectionsToOutput(*this, w, n, post, sections, pre, BaseRateCurveStage<0, V>(w));
        else
          SectionsToOutput(*this, w, n, post, sections, pre, BaseRateCurveStage<1, V>(w));
      });
      continue;
    }
    RunPipeline(n, pre);
    if (s.subSteps == 0)
      BaseRatePreamp(w, n, s.baseCharacter);
    else if (fastOver)
      OversampledPreamp(w, n, s.overCharacter);
    else
      OversampledPreampAnyForm(w, n, s.subSteps, s.overCharacter);
    WithSections(*this, w, n, s.highPass, 2.0 * fs, highWorked,
                 [&](const auto& sections) { SectionsToOutput(*this, w, n, post, sections); });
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
template <class V>
void Corvalstrip::OversampledPreamp(const ChunkLanes<V>& w, int n, int character)
{
  constexpr double centre = OSAA::coeffs[OSAA::kCentre];

  // Up-sampling. Two calls per sample flip each filter's offset twice: the first call adds the
  // offset negated, the second as it stood, and the offset ends where it started.
  const V upOffset = Lanes<V>(upL.antiDenormal, upR.antiDenormal);
  const V upFirstOffset = Negate(upOffset);
  const V stuffed = Splat<V>(0.0) + upOffset;
  LoadStreams<kOverFirst, kOverSecond>(upL, upR, w.upFirst, w.upSecond);
  V* upFirst = w.upFirst + kOverFirst;
  V* upSecond = w.upSecond + kOverSecond;
  for (int i = 0; i < n; ++i)
  {
    upFirst[i] = w.pre[i] + upFirstOffset;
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
  const V downOffset = Lanes<V>(downL.antiDenormal, downR.antiDenormal);
  const V downFirstOffset = Negate(downOffset);
  LoadStreams<kOverFirst, kOverSecond>(downL, downR, w.downFirst, w.downSecond);
  V* downFirst = w.downFirst + kOverFirst;
  V* downSecond = w.downSecond + kOverSecond;
  auto firstIn = [&](int i) {
    const V y = w.upOutFirst[foldStep * i] + centre * upFirst[i - 32] - upFirstOffset;
    return y + y;
  };
  auto secondIn = [&](int i) {
    const V y = w.upOutSecond[i] + centre * upSecond[i - 32] - upOffset;
    return y + y;
  };
  auto firstOut = [&](int i, V v) { downFirst[i] = v + downFirstOffset; };
  auto secondOut = [&](int i, V v) { downSecond[i] = v + downOffset; };
  if (character == 0)
  {
    SaturateRun(CurveOf<0, V>, firstIn, w.driveGain[0], w.makeUp[0], firstOut, n);
    SaturateRun(CurveOf<0, V>, secondIn, w.driveGain[1], w.makeUp[1], secondOut, n);
  }
  else
  {
    SaturateRun(CurveOf<1, V>, firstIn, w.driveGain[0], w.makeUp[0], firstOut, n);
    SaturateRun(CurveOf<1, V>, secondIn, w.driveGain[1], w.makeUp[1], secondOut, n);
  }
  StoreStreams<kOverFirst, kOverSecond>(upL, upR, w.upFirst, w.upSecond, n);

  // Down-sampling: the first calls' outputs.
  FoldOddTaps(scratch.avx, w.downSecond, kOverSecond - 1, kOverSecond - 64, kOversamplingTaps, w.sat, n);
  for (int i = 0; i < n; ++i)
    w.sat[i] = w.sat[i] + centre * downFirst[i - 32] - downFirstOffset;
  StoreStreams<kOverFirst, kOverSecond>(downL, downR, w.downFirst, w.downSecond, n);
}

// The oversampled preamp in its general form, sample by sample through the filters' own
// operation: for sub-step counts other than two, and for a "Mic Pre" value that leaves the
// oversampled pairs unsaturated. The base-rate pair's drive steps are taken, its result not
// being heard.
template <class V>
void Corvalstrip::OversampledPreampAnyForm(const ChunkLanes<V>& w, int n, int subSteps, int character)
{
  const bool saturates = character == 0 || character == 1;
  for (int i = 0; i < n; ++i)
  {
    double wL = Left(w.pre[i]);
    double wR = 0.0;
    if constexpr (kStereo<V>)
      wR = Right(w.pre[i]);
    double oL = 0.0;
    double oR = 0.0;
    for (int32_t j = 0; j < subSteps; ++j)
    {
      if (j > 0)
        wL = wR = 0.0;
      wL = upL.process(wL);
      if constexpr (kStereo<V>)
        wR = upR.process(wR);
      if (saturates)
        kStereo<V> ? SaturatePair(wL, wR, character, true) : SaturateLeft(wL, character, true);
      wL = downL.process(wL);
      if constexpr (kStereo<V>)
        wR = downR.process(wR);
      if (j == 0)
      {
        oL = wL;
        oR = wR;
      }
    }
    for (int k = 0; k < 4; ++k)
      driveSmooth.Process(drive.load(relaxed));
    w.sat[i] = Lanes<V>(oL, oR);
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
