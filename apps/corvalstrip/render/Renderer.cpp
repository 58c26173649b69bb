/*
 * Renders one input file to one output through the strip's processor. RenderFile runs the stages
 * in Render and turns the step they end with into a result. Render checks the input, the names and
 * the format before it opens the output, then sets up the processor and hands over to Play. Play
 * drives a Session block by block, and the Session keeps the frame counts that take the latency
 * back out. The stages share one RenderResult, which gathers levels, counts and warnings as they
 * go. Tags are completed after the writer has closed and before the output is committed.
 */
#include "Renderer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "AtomicFile.h"
#include "AudioFile.h"
#include "ClipCounter.h"
#include "InputStream.h"
#include "OutputFile.h"
#include "SoundIo.h"
#include "Streams.h"
#include "TpdfDither.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sys/stat.h>

namespace corvalstrip::app {

namespace {

// Bits of the integer word that the output's samples are cut to at full scale, 0 for output
// without one (float, lossy).
int FullScaleBits(int format)
{
  // IntegerWordBits leaves 32-bit integer PCM at 0 because it gets no dither, yet such output
  // still clips at full scale, so its 32 bits are added here.
  const int bits = IntegerWordBits(format);
  return bits ? bits : (format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_32 ? 32 : 0;
}

// The output flag matters only for "-", which stands for a different stream on each side.
std::string Shown(const std::string& path, bool output)
{
  return path != "-" ? path : output ? "standard output" : "standard input";
}

std::string Db(double db)
{
  // Silence has no finite level in decibels, so it gets a fixed text rather than a number.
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
  // Takes four frames a turn, and only while four whole frames remain, so the loads stay inside
  // the 2 * n floats of the input. With n = 10 this loop does frames 0 to 7 and the plain loop
  // below does 8 and 9.
  for (; i + 4 <= n; i += 4)
  {
    const __m128 a = _mm_loadu_ps(frames + 2 * i);
    const __m128 b = _mm_loadu_ps(frames + 2 * i + 4);
    // a holds L0 R0 L1 R1 and b holds L2 R2 L3 R3. The even places of both make L0 L1 L2 L3, and
    // the odd places make the right channel.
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
    // The loads are unaligned because Run passes pointers moved on by the dropped frames, which
    // can start at any sample.
    const __m128 l = _mm_loadu_ps(left + i);
    const __m128 r = _mm_loadu_ps(right + i);
    // The low halves give L0 R0 L1 R1 and the high halves L2 R2 L3 R3, which is the frame order of
    // the file.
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
          const ClipCounter& clip, RenderResult& result)
    : mProc(proc)
    , mWriter(writer)
    , mChannels(channels)
    , mResult(result)
    , mClip(clip)
  {
    // The buffers are sized once for the largest block, so no later call may pass more than
    // blockSize frames. Both channels get a buffer even for mono, since Run hands the processor
    // two pointers a side whatever the channel count.
    const auto frames = static_cast<size_t>(blockSize);
    mInterleaved.assign(frames * static_cast<size_t>(channels), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
      mIn[c].assign(frames, 0.0f);
      mOut[c].assign(frames, 0.0f);
    }
    if (dither && wordBits > 0)
      mDither = std::make_unique<TpdfDither>(wordBits);
  }

  // The caller reads the next block straight into this buffer. Run reuses the same buffer for its
  // output, so the input must be filled in again before each call of Process.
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
    // Must come before Run, which writes no more frames than have been counted here. Counted
    // afterwards, the newest block would be held back.
    mInputFrames += n;
    return Run(n, error);
  }

  // Runs a block of silence after the input (the tail that latency held back).
  bool ProcessSilence(std::string& error)
  {
    // mFlushBlock is set by the first Run, so this does nothing useful until Started() is true.
    // The silence is not added to mInputFrames or to the input levels, as it is no part of the
    // input.
    for (int c = 0; c < mChannels; ++c)
      std::fill(mIn[c].begin(), mIn[c].begin() + mFlushBlock, 0.0f);
    return Run(mFlushBlock, error);
  }

  // True while fewer frames were written than read, which after the last input block means that
  // the latency still holds some back.
  bool TailPending() const { return mWritten < mInputFrames; }
  bool Started() const { return mLatency >= 0; }

private:
  // Runs one block and writes the part of it that belongs in the output. Take a compensated
  // latency of 100 and 1000 input frames in blocks of 512. The first block drops 100 and writes
  // 412, the second writes its 488, and one silent block of 512 writes only the 100 still owed,
  // which makes 1000.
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
      // Without compensation nothing is dropped, so each block is written whole and no tail is
      // ever pending.
      mToDrop = mResult.compensated ? mLatency : 0;
      mFlushBlock = n;
    }

    // A latency longer than the block is dropped over several blocks: 700 frames with blocks of
    // 512 take 512 from the first and 188 from the second. A block that is dropped whole has 0
    // frames due.
    const int skip = static_cast<int>(std::min<int64_t>(mToDrop, n));
    mToDrop -= skip;
    // The second bound cuts the last silent block, so that the output ends at the input's length.
    const int due = static_cast<int>(std::min<int64_t>(n - skip, mInputFrames - mWritten));
    // Levels are taken before dither and before the writer cuts anything, so the output peak can
    // lie above full scale and tell by how much it was exceeded.
    for (int c = 0; c < mChannels; ++c)
      mResult.out.Add(mOut[c].data() + skip, due);
    if (mChannels == 2)
      Interleave(mOut[0].data() + skip, mOut[1].data() + skip, mInterleaved.data(), due);
    else
      std::copy_n(mOut[0].begin() + skip, due, mInterleaved.begin());
    // The dither counts the clipped samples itself, so the separate count runs only without it;
    // doing both would count a sample twice. That count is also skipped while the peak so far says
    // that nothing can have clipped.
    if (mDither)
      for (int i = 0; i < due * mChannels; ++i)
        mInterleaved[static_cast<size_t>(i)] = mDither->Apply(mInterleaved[static_cast<size_t>(i)], mResult.clipped);
    else if (mClip.MayClip(mResult.out.peak))
      mResult.clipped += mClip.Count(mInterleaved.data(), static_cast<size_t>(due * mChannels));
    if (!mWriter.Write(mInterleaved.data(), due, error))
      return false;
    // Advanced only after a write that succeeded, since both the tail check and the length limit
    // rest on it.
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
  ClipCounter mClip;
  // -1 until the first block has run. Zero cannot serve as the mark, because it is a valid
  // latency.
  int mLatency = -1;
  // Output frames still to be thrown away at the start; it only falls once the first block has set
  // it.
  int64_t mToDrop = 0;
  int mFlushBlock = 0;
  int64_t mInputFrames = 0;
  int64_t mWritten = 0;
};

// Takes the result by value and changes just these two fields, so warnings, levels and counts
// gathered before the failure stay in it.
RenderResult Fail(RenderResult result, std::string error)
{
  result.ok = false;
  result.error = std::move(error);
  return result;
}

} // namespace

namespace {

// The input's tags that the output's container did not keep, in one warning.
void NoteLostTags(const SoundTags& given, int outputFd, int format, RenderResult& result)
{
  if (given.empty())
    return;
  // Reads the tags back from the written output rather than predicting what the format can hold,
  // so this must run after the tags were written and while the descriptor is still open.
  const SoundTags kept = ReadTags(outputFd);
  std::vector<std::string> lost;
  for (const SoundTag& tag : given)
  {
    // A tag counts as kept only when both name and value match. If ARTIST was given as A and B and
    // only A came back, the warning names ARTIST=B, as ARTIST alone would suggest that both were
    // lost.
    const auto same = [&](const SoundTag& k) { return SameTagName(k.name, tag.name) && k.value == tag.value; };
    const auto named = [&](const SoundTag& k) { return SameTagName(k.name, tag.name); };
    if (std::any_of(kept.begin(), kept.end(), same))
      continue;
    // A name that kept another of its values is told by the value that was lost.
    std::string name = TagNameInCapitals(tag.name);
    if (std::any_of(kept.begin(), kept.end(), named))
      name += "=" + tag.value;
    // Several lost values of one name, with none kept, give the same text and are listed once.
    if (std::find(lost.begin(), lost.end(), name) == lost.end())
      lost.push_back(name);
  }
  if (lost.empty())
    return;
  std::string names;
  // Joins the names as in "A, B and C".
  for (size_t i = 0; i < lost.size(); ++i)
    names += (i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
  result.warnings.push_back(lost.size() == 1 ? "its tag " + names + " was not copied: " + DescribeFormat(format) +
                                                 " output cannot hold it"
                                             : "its tags " + names + " were not copied: " + DescribeFormat(format) +
                                                 " output cannot hold them");
}

void NoteFindings(const SoundReader& reader, iplug::IPlugProcessor& proc, const std::string& out,
                  RenderResult& result)
{
  const int64_t declared = reader.DeclaredFrames();
  const std::string decodeStop = reader.DecodeStop();
  // At most one of these three warnings is given, the most exact first: a count that falls short,
  // then a missing end mark, then a decoder that gave up. The render still counts as done, with
  // the frames that could be read.
  if (declared > result.frames)
    result.warnings.push_back("it is shorter than its header says: " +
                              std::string(reader.DeclaredFramesReckoned() ? "about " : "") + std::to_string(declared) +
                              " frames expected, " + std::to_string(result.frames) +
                              " read; the frames that are there were rendered");
  else if (reader.Unfinished())
    result.warnings.push_back("its stream ends without its closing mark, so it is probably cut short; the " +
                              std::to_string(result.frames) + " frames read were rendered");
  else if (!decodeStop.empty())
    result.warnings.push_back("its decoder stopped after " + std::to_string(result.frames) + " frames (" +
                              PlainLibraryText(decodeStop) +
                              "), so it is damaged or cut short; the frames decoded were rendered");
  result.nonFinite = proc.GetNonFiniteInputCount();
  if (result.nonFinite > 0)
    result.warnings.push_back(std::to_string(result.nonFinite) + " non-finite input sample" +
                              (result.nonFinite == 1 ? " (NaN or infinite) was" : "s (NaN or infinite) were") +
                              " replaced by silence");
  const std::string peak = std::string("peak ") + (result.out.PeakDb() > 0.0 ? "+" : "") + Db(result.out.PeakDb()) +
                           " dBFS";
  const std::string samples = std::to_string(result.clipped) + " sample" + (result.clipped == 1 ? "" : "s");
  // Lossy output stores no integer word, so the samples are not cut here but in the decoder. The
  // peak in decibels is therefore also the amount to turn down: at +1.5 dBFS the advice is 1.5 dB.
  if (result.clipped > 0 && IsLossyFormat(result.format))
    result.warnings.push_back(samples + " above full scale in the " + DescribeFormat(result.format) + " output (" +
                              peak + "), which its decoders will clip; lower the output trim by " +
                              Db(result.out.PeakDb()) + " dB to keep them");
  else if (result.clipped > 0)
    result.warnings.push_back(samples + " clipped at full scale in the " +
                              std::to_string(FullScaleBits(result.format)) + "-bit output (" + peak + ")");
  if (result.frames == 0)
    result.warnings.push_back("it holds no audio frames, so " + Shown(out, true) + " holds none either");
}

bool CheckInput(const SoundReader& reader, const iplug::IPlugProcessor& proc, const RenderOptions& options,
                RenderResult& result, std::string& error)
{
  // Stored before the checks, so that a refused input still reports its channels and rate.
  result.channels = reader.Channels();
  result.sampleRate = reader.SampleRate();
  if (result.channels != 1 && result.channels != 2)
  {
    error = "it has " + std::to_string(result.channels) + " channels; only mono and stereo files can be rendered";
    return false;
  }
  if (!proc.SupportsSampleRate(result.sampleRate))
  {
    char range[96];
    std::snprintf(range, sizeof range, "above %.0f Hz, up to %.0f Hz", proc.LowestSampleRate(),
                  iplug::IPlugProcessor::kHighestSampleRate);
    error = "it has a sample rate of " + std::to_string(result.sampleRate) + " Hz; the strip runs only at rates " +
            range;
    return false;
  }
  // The block size sets the length of the Session's buffers and of each read, so a value outside
  // the range has to be refused before either is made.
  if (options.blockSize < kMinBlockSize || options.blockSize > kMaxBlockSize)
  {
    error = "the block size must be from " + std::to_string(kMinBlockSize) + " to " + std::to_string(kMaxBlockSize);
    return false;
  }
  return true;
}

// libsndfile's compression level for --quality (lossy output) and --compression (FLAC),
// each a straight line over its range; -1 for the codec's default. A setting that the output
// has no use for gets a warning.
double CompressionLevel(const RenderOptions& options, RenderResult& result)
{
  const bool lossy = IsLossyFormat(result.format);
  const bool flac = (result.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC;
  if (options.quality >= 0.0 && !lossy)
    result.warnings.push_back("--quality has no effect on " + DescribeFormat(result.format) +
                              " output; it sets Ogg Vorbis, Opus and MP3 output");
  if (options.compression >= 0 && !flac)
    result.warnings.push_back("--compression has no effect on " + DescribeFormat(result.format) +
                              " output; it sets FLAC output");
  // LAME's variable bitrate takes ten times the level as its quality, which must stay below 10.
  const double highest = (result.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ? 0.999 : 1.0;
  // libsndfile's level runs the other way from quality, with 0 the best and 1 the smallest.
  // Quality 10 gives 0.0, 7 gives 0.3, and 0 gives 1.0 or the cap.
  if (lossy && options.quality >= 0.0)
    return std::min(1.0 - options.quality / kMaxQuality, highest);
  // Here the direction is the same: compression 8 gives 1.0 and 4 gives 0.5.
  if (flac && options.compression >= 0)
    return static_cast<double>(options.compression) / kMaxCompression;
  return -1.0;
}

// The input block by block through the session into out, then the tail that latency held back.
Step Play(Session& session, SoundReader& reader, const InputStream& input, const std::string& out,
          const RenderOptions& options, const RenderControl& control, RenderResult& result, std::string& error)
{
  // Puts the output's name in front of the writer's message, since errors are otherwise read as
  // being about the input.
  auto cannotWrite = [&] {
    error = "cannot write " + Shown(out, true) + ": " + error;
    return Step::kFailed;
  };
  int64_t n = 0;
  // The loop ends on 0 or less, which does not tell the end of the input from a failure. The two
  // checks after it do that, and must come before the tail is flushed.
  while ((n = reader.Read(session.ReadBuffer(), options.blockSize)) > 0)
  {
    if (Stopped(control.stop))
      return Step::kStopped;
    if (!session.Process(static_cast<int>(n), error))
      return cannotWrite();
    result.frames += n;
    // Relaxed order is enough, because the reading thread takes this number by itself and no other
    // data is published through it.
    if (control.progress)
      control.progress->done.store(result.frames, std::memory_order_relaxed);
  }
  if (const std::string readError = reader.ReadError(); !readError.empty())
  {
    error = "cannot read it to the end: " + readError;
    return Step::kFailed;
  }
  // A stop can itself cut the input short, so a failure seen after one is not reported as an
  // error; a later check returns kStopped instead.
  if (std::string failure = input.Failure(); !failure.empty() && !Stopped(control.stop))
  {
    error = std::move(failure);
    return Step::kFailed;
  }
  // Started() is false for an input without frames, where no block has set the flush length. Each
  // turn first uses up what is left to drop and then writes, until the output is as long as the
  // input.
  while (options.compensate && session.Started() && session.TailPending())
  {
    if (Stopped(control.stop))
      return Step::kStopped;
    if (!session.ProcessSilence(error))
      return cannotWrite();
  }
  return Step::kDone;
}

// The render, stage by stage; every stage that sees a stop returns kStopped, which RenderFile
// reports in one way whatever the stage.
Step Render(iplug::IPlugProcessor& proc, const std::string& in, const std::string& out, const RenderOptions& options,
            const RenderControl& control, OutputFile& output, RenderResult& result, std::string& error)
{
  if (Stopped(control.stop))
    return Step::kStopped;
  // Checked before anything is opened. The standard streams are left out because "-" is not a path
  // that could be compared.
  if (in != "-" && out != "-" && SameFile(in, out))
  {
    error = "the output " + out + " is this input file itself; choose another output name";
    return Step::kFailed;
  }

  // Declared before the reader, so it is destroyed after it.
  InputStream input;
  if (const Step opened = input.Open(in, control.stop, control.progress ? &control.progress->input : nullptr, error);
      opened != Step::kDone)
    return opened;
  SoundReader reader;
  if (!reader.Open(input, error))
    return Stopped(control.stop) ? Step::kStopped : Step::kFailed;
  if (!CheckInput(reader, proc, options, result, error))
    return Step::kFailed;

  // The option wins over the output's name, which in turn comes before the input's own container.
  const int container = options.container ? options.container : ContainerForName(out, reader.Format());
  OutputChoice choice;
  if (!CheckOutputName(out, options.container, options.refuseUnknownExtension, error) ||
      !ChooseOutputFormat(reader.Format(), result.channels, result.sampleRate, container, options.bits, choice, error))
    return Step::kFailed;
  result.format = choice.format;
  result.formatNote = choice.note;
  const int wordBits = IntegerWordBits(result.format);
  if (options.dither && wordBits == 0)
    result.warnings.push_back("--dither has no effect on " + DescribeFormat(result.format) + " output");
  const double compression = CompressionLevel(options, result);

  OutputOptions outputOptions;
  outputOptions.noClobber = options.noClobber;
  // Opened only now, so that a refused input, name or format ends the render before the output is
  // touched.
  if (!output.Open(out, outputOptions, error))
    return Step::kFailed;
  result.warnings.insert(result.warnings.end(), output.Notes().begin(), output.Notes().end());
  SoundWriter writer;
  if (!writer.Open(output.Fd(), result.format, result.channels, result.sampleRate, error, compression))
  {
    error = "cannot write " + Shown(out, true) + ": " + error;
    return Step::kFailed;
  }
  // libsndfile writes the texts it knows wherever the container has a place for them; the
  // Vorbis comments of FLAC and Ogg output and an MP3's ID3v2 tag then get every tag.
  const SoundTags tags = reader.Tags();
  // Set before the first audio is written, because some containers can hold these texts only ahead
  // of the data.
  writer.SetStrings(reader.Strings());

  if (control.progress)
  {
    // total stays 0, meaning unknown, when the length is not certain.
    if (reader.Frames() > 0 && reader.LengthKnown())
      control.progress->total.store(reader.Frames(), std::memory_order_relaxed);
    control.progress->sampleRate.store(result.sampleRate, std::memory_order_relaxed);
  }

  // As a host starts a session: the channel layout, then the rate and block size, whose
  // reset now sees the parameters that were set before.
  proc.SetChannelCount(result.channels);
  proc.InitialiseProcessing(static_cast<float>(result.sampleRate), options.blockSize);

  const ClipCounter clip =
    IsLossyFormat(result.format) ? ClipCounter::BeyondFullScale() : ClipCounter(FullScaleBits(result.format));
  Session session(proc, writer, result.channels, options.blockSize, wordBits, options.dither, clip, result);
  if (const Step played = Play(session, reader, input, out, options, control, result, error); played != Step::kDone)
    return played;
  // Closing completes the headers and the encoder's last data, so the size check and the tag
  // rewrite below must wait for it. The descriptor belongs to output and is used further.
  if (!writer.Close(error))
  {
    error = "cannot write " + Shown(out, true) + ": " + error;
    return Step::kFailed;
  }
  // Catches a stop that ended the input early when no tail was left to flush, which Play returns
  // as done.
  if (Stopped(control.stop))
    return Step::kStopped;
  // libsndfile writes nothing at all of FLAC and MP3 without frames: no header to hold tags.
  struct stat written{};
  const bool empty = fstat(output.Fd(), &written) == 0 && written.st_size == 0;
  if (!tags.empty() && !empty && HoldsAnyTag(result.format) &&
      !RewriteComments(output.Fd(), result.format, tags, error))
  {
    error = "cannot write " + Shown(out, true) + ": " + error;
    return Step::kFailed;
  }
  // Runs even when the rewrite was skipped, so that tags lost to an empty output or an unsuitable
  // format are still told.
  NoteLostTags(tags, output.Fd(), result.format, result);
  // The output takes its final place only here, after its last change; a stop can still turn the
  // commit down.
  if (const Step committed = output.Commit(control.stop, error); committed != Step::kDone)
    return committed;
  NoteFindings(reader, proc, out, result);
  return Step::kDone;
}

} // namespace

RenderResult RenderFile(iplug::IPlugProcessor& proc, const std::string& in, const std::string& out,
                        const RenderOptions& options, const RenderControl& control)
{
  RenderResult result;
  result.compensated = options.compensate;
  // Lives outside Render so that a stopped output can still be abandoned and asked about
  // afterwards.
  OutputFile output;
  std::string error;
  switch (Render(proc, in, out, options, control, output, result, error))
  {
    case Step::kDone: result.ok = true; return result;
    case Step::kFailed: return Fail(std::move(result), std::move(error));
    case Step::kStopped: break;
  }
  // Reached only by a stop, as the other two steps have returned. Partial() then picks the
  // message, because data already passed to a reader cannot be taken back.
  output.Abandon();
  result.interrupted = true;
  return Fail(std::move(result), output.Partial()
                                   ? "interrupted while " + Shown(out, true) + " was being written; its reader got part of it"
                                   : "interrupted; " + Shown(out, true) + " was not written");
}

std::string Summary(const RenderResult& r, const std::string& in, const std::string& out)
{
  // Uses only what the result holds. The format note appears in brackets only where there is one,
  // and a silent side shows "-inf dBFS".
  std::string s = in + " -> " + out + ": " + std::to_string(r.frames) + " frames at " +
                  std::to_string(r.sampleRate) + " Hz, " + (r.channels == 1 ? "mono" : "stereo") + ", " +
                  DescribeFormat(r.format) + (r.formatNote.empty() ? "" : " (" + r.formatNote + ")") + "; latency " +
                  std::to_string(r.latency) + " samples" +
                  (r.compensated ? " (compensated)" : " (not compensated)") + "; in: peak " +
                  Db(r.in.PeakDb()) + " dBFS, RMS " + Db(r.in.RmsDb()) + " dBFS; out: peak " + Db(r.out.PeakDb()) +
                  " dBFS, RMS " + Db(r.out.RmsDb()) + " dBFS";
  return s;
}

} // namespace corvalstrip::app
