// The strip treated as plug-in validators and busy sessions treat it, all at once: audio in
// blocks of every awkward length at every common rate, mono and stereo, through the processor
// entry and the wrapper's processing procedure, with the instance re-initialised between
// segments; every parameter automated from a second thread as a host and as an editor would,
// with normalised values at and beyond the ends; state saved, restored (whole, cut short,
// over-long, garbage) and compared from a third; the editor opened, drawn, dragged and closed
// headless from a fourth. The run lasts CORVALSTRIP_STRESS_SECONDS of wall time (3 by default),
// so it stays short under the sanitizers too.

#include "StripHost.h"

#include "IGraphics.h"
#include "SameBits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using corvalstrip::Corvalstrip;
using striphost::kChunkID;

namespace {

constexpr double kDefaultSeconds = 3.0;

double StressSeconds()
{
  const char* text = std::getenv("CORVALSTRIP_STRESS_SECONDS");
  if (!text || !*text)
    return kDefaultSeconds;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (*end != '\0' || !std::isfinite(seconds) || !(seconds > 0.0))
  {
    ADD_FAILURE() << "CORVALSTRIP_STRESS_SECONDS must be a number of seconds above 0, not \"" << text << "\"";
    return kDefaultSeconds;
  }
  return seconds;
}

using Rng = std::mt19937_64;

double Uniform(Rng& rng, double lo, double hi)
{
  return std::uniform_real_distribution<double>(lo, hi)(rng);
}

int Below(Rng& rng, int n)
{
  return static_cast<int>(rng() % static_cast<uint64_t>(n));
}

template <class T, size_t N>
T OneOf(Rng& rng, const T (&items)[N])
{
  return items[rng() % N];
}

std::vector<int> PrimesUpTo(int n)
{
  std::vector<bool> composite(static_cast<size_t>(n) + 1, false);
  std::vector<int> primes;
  for (int i = 2; i <= n; ++i)
  {
    if (composite[static_cast<size_t>(i)])
      continue;
    primes.push_back(i);
    for (int j = 2 * i; j <= n; j += i)
      composite[static_cast<size_t>(j)] = true;
  }
  return primes;
}

// Block lengths as hosts and validators send them: empty blocks, single samples, primes, the
// usual powers of two, anything up to the longest block the entry holds buffers for, and now
// and then a longer one, which the entry runs in pieces.
int PickBlockLength(Rng& rng, const std::vector<int>& primes)
{
  constexpr int kMax = iplug::kDefaultMaxBlockSize;
  const int kind = Below(rng, 20);
  if (kind == 0)
    return 0;
  if (kind == 1)
    return 1;
  if (kind < 10)
    return primes[static_cast<size_t>(Below(rng, static_cast<int>(primes.size())))];
  if (kind < 12)
    return OneOf(rng, {512, 4096, 8192});
  if (kind == 12)
    return kMax + primes[static_cast<size_t>(Below(rng, static_cast<int>(primes.size())))];
  return Below(rng, kMax + 1);
}

// One block of test signal, all within [-1, 1]: noise, full-scale squares, sines, clicks,
// steps, the Nyquist pattern, silence.
void FillSignal(Rng& rng, float* x, int n, int kind, double& phase)
{
  const double step = Uniform(rng, 0.0005, 0.5);
  for (int i = 0; i < n; ++i)
  {
    double v = 0.0;
    switch (kind)
    {
      case 0: v = Uniform(rng, -1.0, 1.0); break;
      case 1: v = std::fmod(phase, 1.0) < 0.5 ? 1.0 : -1.0; break;
      case 2: v = std::sin(2.0 * 3.141592653589793 * phase); break;
      case 3: v = Below(rng, 97) == 0 ? (Below(rng, 2) ? 1.0 : -1.0) : 0.0; break;
      case 4: v = std::fmod(phase, 1.0) < 0.5 ? 1.0 : 0.0; break;
      case 5: v = (i % 2) ? 1.0 : -1.0; break;
      default: v = 0.0; break;
    }
    phase += step;
    x[i] = static_cast<float>(v);
  }
  phase = std::fmod(phase, 1.0);
}

constexpr int kSignalKinds = 7;

// The first few problems seen, for the report; more are only counted.
class Problems
{
public:
  void Add(const std::string& what)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (++mCount <= 5)
      mFirst += "  " + what + "\n";
  }
  int Count() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCount;
  }
  std::string First() const
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFirst;
  }

private:
  mutable std::mutex mMutex;
  int mCount = 0;
  std::string mFirst;
};

struct Tally
{
  std::atomic<int64_t> blocks{0};
  std::atomic<int64_t> renderBlocks{0}; // of them through the processing procedure
  std::atomic<int64_t> frames{0};
  std::atomic<int64_t> segments{0};
  std::atomic<int64_t> changes{0};
  std::atomic<int64_t> saves{0};
  std::atomic<int64_t> compares{0};
  std::atomic<int64_t> restores{0};
  std::atomic<int64_t> editorOpens{0};
  std::atomic<int64_t> editorFrames{0};
};

// ---- The audio thread ---------------------------------------------------------------------

class AudioThread
{
public:
  AudioThread(striphost::Strip& strip, Tally& tally, Problems& problems)
    : mStrip(strip)
    , mTally(tally)
    , mProblems(problems)
    , mRecord(*strip.plug)
    , mPrimes(PrimesUpTo(iplug::kDefaultMaxBlockSize))
  {
    constexpr size_t kLongest = 2 * iplug::kDefaultMaxBlockSize;
    for (int c = 0; c < 2; ++c)
    {
      mIn[c].assign(kLongest, 0.0f);
      mOut[c].assign(kLongest, 0.0f);
    }
  }

  void Run(std::chrono::steady_clock::time_point deadline)
  {
    Rng rng(0x5eed0001);
    static constexpr float kRates[] = {22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
    while (std::chrono::steady_clock::now() < deadline)
    {
      // A new segment: the host stops audio, sets the layout and rate, and starts again.
      mPreviousRate = mRate;
      mRate = OneOf(rng, kRates);
      mChannels = 1 + Below(rng, 2);
      mStrip.plug->SetChannelCount(mChannels);
      mStrip.plug->InitialiseProcessing(mRate, iplug::kDefaultMaxBlockSize);
      mTally.segments.fetch_add(1);
      mSegmentFrames = 0;
      const int kind = Below(rng, kSignalKinds);
      const int blocks = 4 + Below(rng, 40);
      for (int b = 0; b < blocks && std::chrono::steady_clock::now() < deadline; ++b)
        Block(rng, PickBlockLength(rng, mPrimes), kind);
    }
  }

  // One block of the given length through the processor entry, checked.
  void Block(Rng& rng, int n, int kind)
  {
    for (int c = 0; c < mChannels; ++c)
    {
      FillSignal(rng, mIn[c].data(), n, kind, mPhase[c]);
      // Now and then a host hands over what an earlier plug-in made of the signal.
      if (n > 0 && Below(rng, 10) == 0)
        for (int k = Below(rng, 4); k >= 0; --k)
          mIn[c][static_cast<size_t>(Below(rng, n))] = OneOf(
            rng, {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::signaling_NaN()});
    }

    // Hosts process in place as often as not.
    const bool inPlace = Below(rng, 4) == 0;
    const float* ins[2] = {mIn[0].data(), mIn[1].data()};
    float* outs[2] = {mOut[0].data(), mOut[1].data()};
    if (inPlace)
      for (int c = 0; c < mChannels; ++c)
      {
        std::copy(mIn[c].begin(), mIn[c].begin() + n, mOut[c].begin());
        ins[c] = outs[c];
      }

    const bool throughRender = Below(rng, 2) == 0;
    if (throughRender)
    {
      // The record holds exactly as many channel pointers as the host has channels.
      mRecord.Render(ins, outs, mChannels, n);
      mTally.renderBlocks.fetch_add(1);
    }
    else
    {
      mStrip.plug->ProcessBuffers(ins, outs, n);
    }

    Check(n, throughRender);
    mSegmentFrames += n;
    mTally.blocks.fetch_add(1);
    mTally.frames.fetch_add(n);
  }

  int Channels() const { return mChannels; }

private:
  void Check(int n, bool throughRender)
  {
    for (int c = 0; c < mChannels; ++c)
      for (int i = 0; i < n; ++i)
      {
        const float x = mIn[c][static_cast<size_t>(i)];
        const float y = mOut[c][static_cast<size_t>(i)];
        // Settings and rates change under the signal here, so the output is held to the
        // ceiling of the transients that coefficients changed under a running history give.
        const bool bounded = std::isfinite(y) && std::fabs(y) < striphost::kTransientBound;
        // While the host's own bypass is on, its input passes unchanged, whatever it holds.
        const bool passedThrough = iplug::SameBits(x, y);
        if (!bounded && !(passedThrough && !std::isfinite(x)))
        {
          mProblems.Add("output " + std::to_string(y) + " for input " + std::to_string(x) + " at sample " +
                        std::to_string(i) + " of a block of " + std::to_string(n) + " at " + std::to_string(mRate) +
                        " Hz, channel " + std::to_string(c) + " of " + std::to_string(mChannels) +
                        (throughRender ? ", through the processing procedure" : ", through the entry") +
                        "; " + std::to_string(mSegmentFrames + i) + " frames after a reset that followed " +
                        std::to_string(mPreviousRate) + " Hz");
          return;
        }
      }
    const int latency = mStrip.plug->GetLatency();
    const int reported = mStrip.controller.latency.load();
    if (!striphost::IsStripLatency(latency) || !striphost::IsStripLatency(reported))
      mProblems.Add("latency " + std::to_string(latency) + ", reported " + std::to_string(reported));
  }

  striphost::Strip& mStrip;
  Tally& mTally;
  Problems& mProblems;
  striphost::RenderRecord mRecord;
  std::vector<int> mPrimes;
  std::vector<float> mIn[2];
  std::vector<float> mOut[2];
  double mPhase[2] = {0.0, 0.25};
  float mRate = 48000.0f;
  float mPreviousRate = 48000.0f; // the rate of the segment before this one
  int64_t mSegmentFrames = 0;
  int mChannels = 2;
};

// ---- Automation ---------------------------------------------------------------------------

// Values at the ends, in between and far outside, and values that are no numbers at all.
constexpr double kNormalised[] = {0.0,
                                  1.0,
                                  0.5,
                                  0.999999,
                                  1e-300,
                                  -0.25,
                                  1.25,
                                  -1e300,
                                  1e300,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};

void Automate(Corvalstrip& plug, const std::atomic<bool>& stop, Tally& tally)
{
  Rng rng(0x5eed0002);
  const std::string bypassID = plug.MasterBypassID();
  while (!stop.load())
  {
    // Mostly the strip's own parameters, sometimes indices that name none.
    const int idx = Below(rng, 12) ? Below(rng, corvalstrip::kNumParams) : OneOf(rng, {-1, 11, 12, 1000, -2147483647});
    const double n = Below(rng, 3) ? Uniform(rng, 0.0, 1.0) : OneOf(rng, kNormalised);
    switch (Below(rng, 3))
    {
      case 0: plug.SetParameterValue(idx, n); break;
      case 1: plug.SendParameterValueFromUI(idx, n); break;
      default: plug.SetParameterNormalizedValue(iplug::IPlugAAX::HostParamID(idx).c_str(), n); break;
    }
    // The host's own bypass, now and then.
    if (Below(rng, 64) == 0)
      plug.SetParameterNormalizedValue(bypassID.c_str(), Below(rng, 2));
    tally.changes.fetch_add(1);
  }
}

// ---- State --------------------------------------------------------------------------------

std::vector<uint8_t> RecordOf(AAX_CTypeID id, const std::vector<uint8_t>& data)
{
  std::vector<uint8_t> record(AAX_kChunkHeaderSize + data.size(), 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  chunk->fSize = static_cast<int32_t>(data.size());
  chunk->fChunkID = id;
  if (!data.empty())
    std::memcpy(AAX_ChunkData(chunk), data.data(), data.size());
  return record;
}

std::vector<uint8_t> DataOf(const std::vector<uint8_t>& record)
{
  const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
  return std::vector<uint8_t>(AAX_ChunkData(chunk), AAX_ChunkData(chunk) + chunk->fSize);
}

// Bytes a damaged session might hold: noise, with numbers that are no numbers, infinities,
// huge and negative editor words, in the places a reader looks.
std::vector<uint8_t> Garbage(Rng& rng)
{
  std::vector<uint8_t> bytes(static_cast<size_t>(Below(rng, 257)));
  for (uint8_t& b : bytes)
    b = static_cast<uint8_t>(rng());
  constexpr double kNasty[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               -0.0,
                               1e308,
                               -1e308,
                               4.9e-324,
                               2.5,
                               -7.0};
  for (size_t pos = 12; pos + 8 <= bytes.size(); pos += 8)
    if (Below(rng, 2))
    {
      const double v = OneOf(rng, kNasty);
      std::memcpy(bytes.data() + pos, &v, 8);
    }
  if (bytes.size() >= 12 && Below(rng, 2))
  {
    const int32_t w = OneOf(rng, {0, -1, 248, 2147483647, -2147483647});
    const int32_t h = OneOf(rng, {0, -662, 662, 2147483647});
    const float s = OneOf(rng, {0.0f, 1.0f, 1.5f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity()});
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    std::memcpy(bytes.data() + 8, &s, 4);
  }
  return bytes;
}

void ExerciseState(Corvalstrip& plug, const std::atomic<bool>& stop, Tally& tally, Problems& problems)
{
  Rng rng(0x5eed0003);
  std::vector<uint8_t> saved = RecordOf(kChunkID, std::vector<uint8_t>(100, 0));
  while (!stop.load())
  {
    const int kind = Below(rng, 8);
    if (kind == 0)
    {
      uint32_t size = 0;
      plug.GetChunkSize(kChunkID, &size);
      std::vector<uint8_t> record = RecordOf(kChunkID, std::vector<uint8_t>(size, 0));
      const AAX_Result r = plug.GetChunk(kChunkID, reinterpret_cast<AAX_SPlugInChunk*>(record.data()));
      const int32_t written = reinterpret_cast<const AAX_SPlugInChunk*>(record.data())->fSize;
      if (r != AAX_SUCCESS || size != 100 || written != 100)
        problems.Add("a save gave result " + std::to_string(r) + ", size " + std::to_string(size) + ", wrote " +
                     std::to_string(written));
      else
        saved = record;
      tally.saves.fetch_add(1);
      continue;
    }
    if (kind == 1)
    {
      // Compared: the last save, one cut short, noise, another chunk's ID.
      std::vector<uint8_t> record = saved;
      switch (Below(rng, 4))
      {
        case 0: break;
        case 1:
        {
          std::vector<uint8_t> data = DataOf(saved);
          data.resize(static_cast<size_t>(Below(rng, 100)));
          record = RecordOf(kChunkID, data);
          break;
        }
        case 2: record = RecordOf(kChunkID, Garbage(rng)); break;
        default: reinterpret_cast<AAX_SPlugInChunk*>(record.data())->fChunkID = AAX_FourCC("Othr"); break;
      }
      AAX_CBoolean equal = 7;
      const AAX_Result r = plug.CompareActiveChunk(reinterpret_cast<const AAX_SPlugInChunk*>(record.data()), &equal);
      if (r != AAX_SUCCESS || (equal != 0 && equal != 1))
        problems.Add("a compare gave result " + std::to_string(r) + ", flag " + std::to_string(equal));
      tally.compares.fetch_add(1);
      continue;
    }

    // Restores: the last save as it was, cut short, with bytes after it, noise, the wrong ID.
    std::vector<uint8_t> data = DataOf(saved);
    AAX_CTypeID id = kChunkID;
    switch (kind)
    {
      case 2: break;
      case 3: data.resize(static_cast<size_t>(Below(rng, 100))); break;
      case 4:
        for (int k = 1 + Below(rng, 200); k > 0; --k)
          data.push_back(static_cast<uint8_t>(rng()));
        break;
      case 5:
      case 6: data = Garbage(rng); break;
      default: id = OneOf(rng, {AAX_FourCC("Othr"), AAX_CTypeID{0}}); break;
    }
    const std::vector<uint8_t> record = RecordOf(id, data);
    const AAX_Result r = plug.SetChunk(id, reinterpret_cast<const AAX_SPlugInChunk*>(record.data()));
    const AAX_Result expected = id == kChunkID ? AAX_SUCCESS : AAX_ERROR_INVALID_CHUNK_ID;
    if (r != expected)
      problems.Add("a restore of " + std::to_string(data.size()) + " bytes gave " + std::to_string(r));
    if (!striphost::AllValuesInRange(plug))
      problems.Add("a restore of " + std::to_string(data.size()) + " bytes left a value out of its range");
    if (id == kChunkID)
      tally.restores.fetch_add(1);
  }
}

// ---- The editor ---------------------------------------------------------------------------

void ExerciseEditor(Corvalstrip& plug, const std::atomic<bool>& stop, Tally& tally, Problems& problems)
{
  Rng rng(0x5eed0004);
  const iplug::igraphics::IMouseMod left{true};
  while (!stop.load())
  {
    plug.OpenWindow(nullptr);
    iplug::igraphics::IGraphics* g = plug.GetUI();
    if (!g)
    {
      problems.Add("the editor did not open");
      return;
    }
    tally.editorOpens.fetch_add(1);
    for (int f = 1 + Below(rng, 4); f > 0 && !stop.load(); --f)
    {
      // A user drags one of the knobs or clicks a switch between frames.
      if (g->NControls() > 0 && Below(rng, 2))
      {
        const iplug::igraphics::IRECT r = g->GetControl(Below(rng, g->NControls()))->GetRECT();
        const float dy = static_cast<float>(Uniform(rng, -40.0, 40.0));
        g->OnMouseDown(r.MW(), r.MH(), left);
        g->OnMouseDrag(r.MW(), r.MH() + dy, 0.0f, dy, left);
        g->OnMouseUp(r.MW(), r.MH() + dy, left);
      }
      g->OnFrame();
      if (Below(rng, 4) == 0)
        g->Draw();
      tally.editorFrames.fetch_add(1);
    }
    plug.CloseWindow();
  }
}

// ---- The run ------------------------------------------------------------------------------

TEST(Stress, AudioAutomationStateAndEditorAtOnceKeepTheStripSoundAndLoseNoSetting)
{
  const double seconds = StressSeconds();
  striphost::Strip strip(48000.0f);
  ASSERT_EQ(strip.initResult, AAX_SUCCESS);
  Corvalstrip& plug = *strip.plug;

  // The editor finds the strip's own artwork, and nothing of the user's.
  auto make = plug.mMakeGraphicsFunc;
  plug.mMakeGraphicsFunc = [make] {
    iplug::igraphics::IGraphics* g = make();
    g->SetResourcesPath(CORVALSTRIP_RESOURCES);
    g->SetSharedResourcesPath(std::string(CORVALSTRIP_RESOURCES) + "/no-shared-resources");
    return g;
  };

  Tally tally;
  Problems problems;
  AudioThread audio(strip, tally, problems);
  std::atomic<bool> stop{false};
  std::thread automation([&] { Automate(plug, stop, tally); });
  std::thread state([&] { ExerciseState(plug, stop, tally, problems); });
  std::thread editor([&] { ExerciseEditor(plug, stop, tally, problems); });

  const auto start = std::chrono::steady_clock::now();
  audio.Run(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  // Every restore counted so far happened while audio ran.
  const int64_t restoresUnderLoad = tally.restores.load();
  stop.store(true);
  automation.join();
  state.join();
  editor.join();

  EXPECT_EQ(problems.Count(), 0) << problems.First();
  EXPECT_EQ(strip.controller.unexpectedReports.load(), 0) << "a latency other than 0, 16 or 80 was reported";
  EXPECT_GT(tally.blocks.load(), 0);
  EXPECT_GT(restoresUnderLoad, 0) << "no restore ran while audio ran";
  EXPECT_GT(tally.changes.load(), 0);
  EXPECT_GT(tally.editorOpens.load(), 0);

  // Settings at rest: one more block brings the report in line with them.
  plug.SetParameterNormalizedValue(plug.MasterBypassID().c_str(), 0.0);
  Rng rng(1);
  audio.Block(rng, 64, 0);
  const int32_t expected = striphost::LatencyOfSettings(plug);
  EXPECT_EQ(plug.GetLatency(), expected);
  EXPECT_EQ(strip.controller.latency.load(), expected);

  // A save now holds every value exactly as the instance has it.
  uint32_t size = 0;
  ASSERT_EQ(plug.GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  ASSERT_EQ(size, 100u);
  std::vector<uint8_t> record = RecordOf(kChunkID, std::vector<uint8_t>(size, 0));
  ASSERT_EQ(plug.GetChunk(kChunkID, reinterpret_cast<AAX_SPlugInChunk*>(record.data())), AAX_SUCCESS);
  striphost::Strip fresh(48000.0f);
  ASSERT_EQ(fresh.plug->SetChunk(kChunkID, reinterpret_cast<const AAX_SPlugInChunk*>(record.data())), AAX_SUCCESS);
  for (int i = 0; i < corvalstrip::kNumParams; ++i)
    EXPECT_EQ(std::bit_cast<uint64_t>(fresh.plug->GetParam(i)->Value()), std::bit_cast<uint64_t>(plug.GetParam(i)->Value()))
      << plug.GetParam(i)->GetName() << ": restored " << fresh.plug->GetParam(i)->Value() << ", saved from "
      << plug.GetParam(i)->Value();
  EXPECT_EQ(fresh.plug->GetEditorWidth(), plug.GetEditorWidth());
  EXPECT_EQ(fresh.plug->GetEditorHeight(), plug.GetEditorHeight());
  EXPECT_EQ(std::bit_cast<uint32_t>(fresh.plug->GetEditorScale()), std::bit_cast<uint32_t>(plug.GetEditorScale()));
  AAX_CBoolean equal = 0;
  ASSERT_EQ(plug.CompareActiveChunk(reinterpret_cast<const AAX_SPlugInChunk*>(record.data()), &equal), AAX_SUCCESS);
  EXPECT_EQ(equal, 1);

  std::printf("stress: %.1f s; %lld blocks processed (%lld through the processing procedure), %lld frames, "
              "%lld segments; %lld restores under load, %lld saves, %lld compares; %lld parameter changes; "
              "editor opened %lld times, %lld frames\n",
              seconds, static_cast<long long>(tally.blocks.load()), static_cast<long long>(tally.renderBlocks.load()),
              static_cast<long long>(tally.frames.load()), static_cast<long long>(tally.segments.load()),
              static_cast<long long>(restoresUnderLoad), static_cast<long long>(tally.saves.load()),
              static_cast<long long>(tally.compares.load()), static_cast<long long>(tally.changes.load()),
              static_cast<long long>(tally.editorOpens.load()), static_cast<long long>(tally.editorFrames.load()));
  RecordProperty("blocks_processed", std::to_string(tally.blocks.load()));
  RecordProperty("restores_under_load", std::to_string(restoresUnderLoad));
  RecordProperty("parameter_changes", std::to_string(tally.changes.load()));
  RecordProperty("editor_opens", std::to_string(tally.editorOpens.load()));
}

} // namespace
