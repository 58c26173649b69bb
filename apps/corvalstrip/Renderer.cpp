/*
 * Renders sound files block by block through a strip processor and gathers levels, latency and
 * errors for each. RenderAll spreads the tasks over worker threads, gives every file it starts a
 * new strip with the setup applied, and calls RenderFile. That checks the input and the output
 * choice, then feeds a Session, which runs the processor, drops the latency, adds dither and
 * writes. The stop flag is polled between blocks, and a render that sees it returns before the
 * output is committed. The caller's thread meanwhile waits and calls the tick function for
 * progress.
 */
#include "Renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AtomicFile.h"
#include "AudioFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>

namespace corvalstrip::app {

namespace {

// Triangular dither of one step of the output word: the difference of two uniform values,
// from a generator with a fixed seed so that a dithered render is reproducible. The sample
// is rounded to the word here, so the writer's own rounding keeps it exactly.
class TpdfDither
{
public:
  explicit TpdfDither(int bits)
    : mScale(std::ldexp(1.0, bits - 1))
  {
  }

  float Apply(float x)
  {
    // A NaN or an infinity passes through unchanged and draws no noise.
    if (!std::isfinite(x))
      return x;
    // The difference of two values in [0, 1) lies between -1 and 1, small ones being the
    // likeliest. At 16 bits the scale is 32768: a sample of 0.5 with a noise of 0.7 gives 16384.7,
    // which rounds to 16385 and is returned as 16385 / 32768.
    const double noise = Uniform() - Uniform();
    const double q = std::nearbyint(static_cast<double>(x) * mScale + noise);
    return static_cast<float>(std::clamp(q, -mScale, mScale - 1.0) / mScale);
  }

private:
  double Uniform()
  {
    // splitmix64, top 53 bits as a fraction in [0, 1)
    uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // A double's significand holds 53 bits, so the conversion is exact and the largest value stays
    // below 1.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

  double mScale;
  uint64_t mState = 0x436F7276616C7374ull;
};

bool Stopped(const RenderControl& control)
{
  return control.stop && control.stop->load(std::memory_order_relaxed) != 0;
}

std::string Db(double db)
{
  if (std::isinf(db))
    return "-inf";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", db);
  return buf;
}

// Stereo frames (left, right, left, ...) to two channel buffers, and back.
void Deinterleave(const float* frames, float* left, float* right, int n)
{
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4)
  {
    const __m128 a = _mm_loadu_ps(frames + 2 * i);
    const __m128 b = _mm_loadu_ps(frames + 2 * i + 4);
    // Here a holds l0 r0 l1 r1 and b holds l2 r2 l3 r3. Lanes 0 and 2 of both are the left samples
    // in order, lanes 1 and 3 the right ones.
    _mm_storeu_ps(left + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(right + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  }
#endif
  for (; i < n; ++i)
  {
    left[i] = frames[2 * i];
    right[i] = frames[2 * i + 1];
  }
}

void Interleave(const float* left, const float* right, float* frames, int n)
{
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4)
  {
    const __m128 l = _mm_loadu_ps(left + i);
    const __m128 r = _mm_loadu_ps(right + i);
    _mm_storeu_ps(frames + 2 * i, _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(frames + 2 * i + 4, _mm_unpackhi_ps(l, r));
  }
#endif
  for (; i < n; ++i)
  {
    frames[2 * i] = left[i];
    frames[2 * i + 1] = right[i];
  }
}

// The stream side of one render: blocks in, the processor, blocks out (less the samples
// that are dropped for latency), levels on both sides.
class Session
{
public:
  // wordBits: the output's integer word length (8, 16 or 24), 0 for other output, which has no
  // dither.
  Session(iplug::IPlugProcessor& proc, SoundWriter& writer, int channels, int blockSize, int wordBits, bool dither,
          RenderResult& result)
    : mProc(proc)
    , mWriter(writer)
    , mChannels(channels)
    , mResult(result)
  {
    const auto frames = static_cast<size_t>(blockSize);
    mInterleaved.assign(frames * static_cast<size_t>(channels), 0.0f);
    // Both pairs of buffers exist for mono too, since Run hands the processor two pointers in
    // either case.
    for (int c = 0; c < 2; ++c)
    {
      mIn[c].assign(frames, 0.0f);
      mOut[c].assign(frames, 0.0f);
    }
    if (dither && wordBits > 0)
      mDither = std::make_unique<TpdfDither>(wordBits);
  }

  float* ReadBuffer() { return mInterleaved.data(); }

  // Runs n frames of the read buffer through the processor; writes what is due.
  bool Process(int n, std::string& error)
  {
    if (mChannels == 2)
      Deinterleave(mInterleaved.data(), mIn[0].data(), mIn[1].data(), n);
    else
      std::copy_n(mInterleaved.begin(), n, mIn[0].begin());
    for (int c = 0; c < mChannels; ++c)
      mResult.in.Add(mIn[c].data(), n);
    mInputFrames += n;
    return Run(n, error);
  }

  // Runs a block of silence after the input (the tail that latency held back).
  bool ProcessSilence(std::string& error)
  {
    for (int c = 0; c < mChannels; ++c)
      std::fill(mIn[c].begin(), mIn[c].begin() + mFlushBlock, 0.0f);
    return Run(mFlushBlock, error);
  }

  bool TailPending() const { return mWritten < mInputFrames; }
  // mLatency is -1 until the first block has run, so this also tells whether the flush length is
  // set.
  bool Started() const { return mLatency >= 0; }

private:
  bool Run(int n, std::string& error)
  {
    const float* ins[2] = {mIn[0].data(), mIn[1].data()};
    float* outs[2] = {mOut[0].data(), mOut[1].data()};
    mProc.ProcessBuffers(ins, outs, n);

    if (mLatency < 0)
    {
      // The latency is known once the first block has run; the flush keeps to that block's
      // length so that no later block is longer than every earlier one (which would reset).
      mLatency = std::max(mProc.GetLatency(), 0);
      mResult.latency = mLatency;
      mToDrop = mResult.compensated ? mLatency : 0;
      mFlushBlock = n;
    }

    // With 1000 input frames, blocks of 512 and a compensated latency of 100, the first block
    // drops 100 and writes 412, and the second writes its 488. That makes 900, so one block of
    // silence follows, of which 100 frames are written. Without compensation nothing is dropped
    // and each block is written whole.
    const int skip = static_cast<int>(std::min<int64_t>(mToDrop, n));
    mToDrop -= skip;
    const int due = static_cast<int>(std::min<int64_t>(n - skip, mInputFrames - mWritten));
    // The output is measured after the latency is dropped but before dither and the rounding to
    // words, so a peak above full scale still shows.
    for (int c = 0; c < mChannels; ++c)
      mResult.out.Add(mOut[c].data() + skip, due);
    if (mChannels == 2)
      Interleave(mOut[0].data() + skip, mOut[1].data() + skip, mInterleaved.data(), due);
    else
      std::copy_n(mOut[0].begin() + skip, due, mInterleaved.begin());
    if (mDither)
      for (int i = 0; i < due * mChannels; ++i)
        mInterleaved[static_cast<size_t>(i)] = mDither->Apply(mInterleaved[static_cast<size_t>(i)]);
    if (!mWriter.Write(mInterleaved.data(), due, error))
      return false;
    mWritten += due;
    return true;
  }

  iplug::IPlugProcessor& mProc;
  SoundWriter& mWriter;
  int mChannels;
  RenderResult& mResult;
  std::vector<float> mInterleaved;
  std::vector<float> mIn[2];
  std::vector<float> mOut[2];
  std::unique_ptr<TpdfDither> mDither;
  int mLatency = -1;
  int64_t mToDrop = 0;
  int mFlushBlock = 0;
  int64_t mInputFrames = 0;
  int64_t mWritten = 0;
};

// Takes the result as it stands, so that the format, warnings, levels and interrupted flag
// gathered so far stay in the failed one.
RenderResult Fail(RenderResult result, std::string error)
{
  result.ok = false;
  result.error = std::move(error);
  return result;
}

} // namespace

void Levels::Add(float x)
{
  Add(&x, 1);
}

void Levels::Add(const float* x, int64_t n)
{
  // Four running sums and peaks, so that the loop is not one long chain of dependent
  // additions. A sample that is not finite counts as nothing: it is rare, so the block is
  // first measured as if there were none, and measured again with the test only if there was.
  double p[4] = {peak, 0.0, 0.0, 0.0};
  // Lane 0 starts from the totals so far, so the figures after the loops replace the members and
  // are not added to them.
  double s[4] = {sumSquares, 0.0, 0.0, 0.0};
  int64_t i = 0;
#if defined(__SSE2__)
  // The same four sums and peaks in the lanes of two double vectors (sample i + k in sum k);
  // max(a, p) is p < a ? a : p, lane by lane.
  {
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m128d p01 = _mm_loadu_pd(p), p23 = _mm_loadu_pd(p + 2);
    __m128d s01 = _mm_loadu_pd(s), s23 = _mm_loadu_pd(s + 2);
    for (; i + 4 <= n; i += 4)
    {
      const __m128 v = _mm_loadu_ps(x + i);
      // The conversion widens only the low two floats, so the next line first moves the upper two
      // down. In double the square of a float is exact and cannot overflow.
      const __m128d a01 = _mm_and_pd(_mm_cvtps_pd(v), magnitude);
      const __m128d a23 = _mm_and_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), magnitude);
      p01 = _mm_max_pd(a01, p01);
      p23 = _mm_max_pd(a23, p23);
      s01 = _mm_add_pd(s01, _mm_mul_pd(a01, a01));
      s23 = _mm_add_pd(s23, _mm_mul_pd(a23, a23));
    }
    _mm_storeu_pd(p, p01);
    _mm_storeu_pd(p + 2, p23);
    _mm_storeu_pd(s, s01);
    _mm_storeu_pd(s + 2, s23);
  }
#endif
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k)
    {
      const double a = std::fabs(static_cast<double>(x[i + k]));
      p[k] = p[k] < a ? a : p[k];
      s[k] += a * a;
    }
  for (; i < n; ++i)
  {
    const double a = std::fabs(static_cast<double>(x[i]));
    p[0] = p[0] < a ? a : p[0];
    s[0] += a * a;
  }
  const double blockPeak = std::max(std::max(p[0], p[1]), std::max(p[2], p[3]));
  const double blockSum = (s[0] + s[1]) + (s[2] + s[3]);
  // A NaN fails the test p < a and never reaches a peak, but it turns the sum into a NaN; an
  // infinity shows in both.
  if (std::isfinite(blockPeak) && std::isfinite(blockSum))
  {
    peak = blockPeak;
    sumSquares = blockSum;
    samples += n;
    return;
  }
  // The members have not been touched yet, so this second pass starts from the totals before the
  // block and counts nothing twice.
  for (i = 0; i < n; ++i)
  {
    const double v = x[i];
    if (!std::isfinite(v))
      continue;
    peak = std::max(peak, std::fabs(v));
    sumSquares += v * v;
    ++samples;
  }
}

double Levels::PeakDb() const
{
  // Zero has no logarithm, so silence gives minus infinity, which Db prints as -inf. A peak of 0.5
  // gives about -6.0.
  return peak > 0.0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

double Levels::RmsDb() const
{
  const double meanSquare = samples > 0 ? sumSquares / static_cast<double>(samples) : 0.0;
  // The factor is 10 and not 20 because the mean is already of squares: 0.25 gives about -6.0, as
  // a steady level of 0.5 should.
  return meanSquare > 0.0 ? 10.0 * std::log10(meanSquare) : -std::numeric_limits<double>::infinity();
}

// The caller sets the parameters of proc beforehand. The checks on the input and the options come
// first, so a file they refuse never gets as far as creating an output.
RenderResult RenderFile(iplug::IPlugProcessor& proc, const std::string& in, const std::string& out,
                        const RenderOptions& options, const RenderControl& control)
{
  RenderResult result;
  result.compensated = options.compensate;

  if (SameFile(in, out))
    return Fail(result, "the output " + out + " is this input file itself; choose another output name");

  SoundReader reader;
  std::string error;
  if (!reader.Open(in, error))
    return Fail(result, error);
  result.channels = reader.Channels();
  result.sampleRate = reader.SampleRate();
  if (result.channels != 1 && result.channels != 2)
    return Fail(result, "it has " + std::to_string(result.channels) +
                          " channels; only mono and stereo files can be rendered");
  if (!proc.SupportsSampleRate(result.sampleRate))
  {
    char lowest[32];
    std::snprintf(lowest, sizeof lowest, "%.0f", proc.LowestSampleRate());
    return Fail(result, "it has a sample rate of " + std::to_string(result.sampleRate) +
                          " Hz; the strip runs only at rates above " + lowest + " Hz");
  }
  if (options.blockSize < kMinBlockSize || options.blockSize > kMaxBlockSize)
    return Fail(result, "the block size must be from " + std::to_string(kMinBlockSize) + " to " +
                          std::to_string(kMaxBlockSize));

  if (!ChooseOutputFormat(reader.Format(), result.channels, result.sampleRate, options.container, options.bits,
                          result.format, error) ||
      !CheckOutputName(out, result.format, error))
    return Fail(result, error);
  const int wordBits = IntegerWordBits(result.format);
  if (options.dither && wordBits == 0)
    result.warnings.push_back("--dither has no effect on " + DescribeFormat(result.format) + " output");

  AtomicFile file;
  if (!file.Create(out, error))
    return Fail(result, error);
  SoundWriter writer;
  if (!writer.Open(file.Fd(), result.format, result.channels, result.sampleRate, error))
    return Fail(result, "cannot write " + out + ": " + error);

  // A count near the top of the integer range is not taken for a real length. The total is then
  // not stored.
  if (control.progress && reader.Frames() > 0 && reader.Frames() < std::numeric_limits<int64_t>::max() / 2)
    control.progress->total.store(reader.Frames(), std::memory_order_relaxed);

  // As a host starts a session: the channel layout, then the rate and block size, whose
  // reset now sees the parameters that were set before.
  proc.SetChannelCount(result.channels);
  proc.InitialiseProcessing(static_cast<float>(result.sampleRate), options.blockSize);

  Session session(proc, writer, result.channels, options.blockSize, wordBits, options.dither, result);
  int64_t n = 0;
  // A return of 0 or less ends the loop, at the end of the file as well as on an error; ReadError
  // tells them apart below. The stop flag is looked at before that, so an interrupted render is
  // reported as interrupted.
  while ((n = reader.Read(session.ReadBuffer(), options.blockSize)) > 0)
  {
    if (Stopped(control))
      break;
    if (!session.Process(static_cast<int>(n), error))
      return Fail(result, "cannot write " + out + ": " + error);
    result.frames += n;
    if (control.progress)
      control.progress->done.store(result.frames, std::memory_order_relaxed);
  }
  if (Stopped(control))
  {
    result.interrupted = true;
    return Fail(result, "interrupted; " + out + " was not written");
  }
  const std::string readError = reader.ReadError();
  if (!readError.empty())
    return Fail(result, "cannot read it to the end: " + readError);

  // Each pass runs one block of silence until as many frames have been written as were read. If
  // the latency is longer than the input, the first passes only drop samples.
  while (options.compensate && session.Started() && session.TailPending())
  {
    if (Stopped(control))
    {
      result.interrupted = true;
      return Fail(result, "interrupted; " + out + " was not written");
    }
    if (!session.ProcessSilence(error))
      return Fail(result, "cannot write " + out + ": " + error);
  }

  // Closed before the commit, so that an error in finishing the file still ends the render without
  // one. The stop flag gets a last look between the two.
  if (!writer.Close(error))
    return Fail(result, "cannot write " + out + ": " + error);
  if (Stopped(control))
  {
    result.interrupted = true;
    return Fail(result, "interrupted; " + out + " was not written");
  }
  if (!file.Commit(error))
    return Fail(result, error);

  result.nonFinite = proc.GetNonFiniteInputCount();
  if (result.frames == 0)
    result.warnings.push_back("it holds no audio frames, so " + out + " holds none either");
  result.ok = true;
  return result;
}

std::string Summary(const RenderResult& r, const std::string& in, const std::string& out)
{
  std::string s = in + " -> " + out + ": " + std::to_string(r.frames) + " frames at " +
                  std::to_string(r.sampleRate) + " Hz, " + (r.channels == 1 ? "mono" : "stereo") + ", " +
                  DescribeFormat(r.format) + "; latency " + std::to_string(r.latency) + " samples" +
                  (r.compensated ? " (compensated)" : " (not compensated)") + "; in: peak " +
                  Db(r.in.PeakDb()) + " dBFS, RMS " + Db(r.in.RmsDb()) + " dBFS; out: peak " + Db(r.out.PeakDb()) +
                  " dBFS, RMS " + Db(r.out.RmsDb()) + " dBFS";
  if (r.nonFinite > 0)
    s += "; " + std::to_string(r.nonFinite) + " non-finite input sample" + (r.nonFinite == 1 ? "" : "s") +
         " replaced by 0";
  return s;
}

std::vector<RenderResult> RenderAll(const std::vector<RenderTask>& tasks, const StripSetup& setup,
                                    const RenderOptions& options, int jobs, const StripFactory& makeStrip,
                                    const std::atomic<int>* stop, std::vector<RenderProgress>& progress,
                                    const std::function<void()>& tick)
{
  // One slot for each task, in the same order. The atomic counter gives each index to a single
  // worker, so the slots are filled without a lock and read after the joins.
  std::vector<RenderResult> results(tasks.size());
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable allDone;
  size_t finished = 0;

  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < tasks.size(); i = next.fetch_add(1))
    {
      RenderResult& result = results[i];
      // After a stop the remaining tasks are still claimed and marked, so that finished reaches
      // tasks.size() and the wait below can end.
      if (stop && stop->load(std::memory_order_relaxed) != 0)
      {
        result.interrupted = true;
        result.error = "interrupted before it started";
      }
      else
      {
        // An exception that left the thread's function would end the whole program; caught here,
        // it costs only this file.
        try
        {
          std::unique_ptr<Corvalstrip> strip = makeStrip();
          ApplySetup(*strip, setup);
          result = RenderFile(*strip, tasks[i].in, tasks[i].out, options, {stop, &progress[i]});
        }
        catch (const std::exception& e)
        {
          result = RenderResult{};
          result.error = std::string("cannot be rendered: ") + e.what();
        }
      }
      progress[i].finished.store(true, std::memory_order_relaxed);
      // The count changes under the lock, so the waiting thread cannot test an old value and then
      // miss the notice.
      std::lock_guard<std::mutex> lock(mutex);
      ++finished;
      allDone.notify_all();
    }
  };

  // There are no more threads than tasks: 8 jobs for 3 files start 3. With no tasks one thread
  // starts and finds nothing to do, and the wait returns at once.
  const size_t threads = std::clamp<size_t>(static_cast<size_t>(std::max(jobs, 1)), 1, std::max<size_t>(tasks.size(), 1));
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t)
    workers.emplace_back(work);

  {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested first and again at each notice, so the body runs only when 100 ms
    // pass with work left. A run shorter than that never calls tick.
    while (!allDone.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished == tasks.size(); }))
    {
      if (tick)
      {
        // Released while tick runs, so that workers can report a finished file without waiting for
        // it.
        lock.unlock();
        tick();
        lock.lock();
      }
    }
  }
  for (std::thread& w : workers)
    w.join();
  return results;
}

} // namespace corvalstrip::app
