// The audio path never allocates, locks or throws. Every way a host runs the strip is watched
// for blocks of every awkward length, mono and stereo, oversampling on and off, with the
// parameters changed between blocks (unwatched, on the host's side) and the host's bypass
// switched now and then: the block processor itself, the processor entry (which resets before
// a longer block and runs blocks longer than its buffers in pieces), the wrapper's processing
// procedure, and the processing procedure the built bundle registers. The watch itself is
// checked first: it must see what it is there to see.

#include "AudioPathHooks.h"

#include "AAXHostSimulator.h"
#include "LoadedBundle.h"
#include "StripHost.h"

#include <gtest/gtest.h>

#ifdef CORVALSTRIP_LV2_BINARY
#include "CorvalstripLV2.h"
#include "support/TestNames.h"

#include <dlfcn.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <map>
#endif

#include <algorithm>
#include <iterator>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using corvalstrip::Corvalstrip;

namespace {

void SkipWithoutAllocationHooks()
{
  if (!AudioPathWatchSeesAllocations())
    GTEST_SKIP() << "this sanitizer runtime refused the allocation hooks, so allocations cannot be "
                    "counted here; the plain build counts them";
}

void* volatile gSink;

// ---- The watch ----------------------------------------------------------------------------

TEST(AudioPathWatch, SeesAnAllocationALockAndAThrowOnTheWatchedThread)
{
  SkipWithoutAllocationHooks();
  std::mutex m;
  AudioPathWatchBegin();
  gSink = new int[16];
  m.lock();
  m.unlock();
  try
  {
    throw std::runtime_error("thrown on purpose");
  }
  catch (const std::exception&)
  {
  }
  const AudioPathCounts counts = AudioPathWatchEnd();
  delete[] static_cast<int*>(gSink);
  EXPECT_GE(counts.allocations, 1);
  EXPECT_GE(counts.locks, 1);
  EXPECT_GE(counts.exceptions, 1);
  EXPECT_GE(counts.throws, 1);
}

TEST(AudioPathWatch, CountsOnlyTheWatchedThread)
{
  SkipWithoutAllocationHooks();
  std::atomic<int> stage{0};
  std::thread other([&] {
    while (stage.load() != 1)
    {
    }
    std::mutex m;
    for (int i = 0; i < 100; ++i)
    {
      gSink = new int[4];
      delete[] static_cast<int*>(gSink);
      m.lock();
      m.unlock();
    }
    stage.store(2);
  });
  AudioPathWatchBegin();
  stage.store(1);
  while (stage.load() != 2)
  {
  }
  const AudioPathCounts counts = AudioPathWatchEnd();
  other.join();
  EXPECT_EQ(counts.allocations, 0);
  EXPECT_EQ(counts.locks, 0);
}

// The watch reaches into a library loaded at run time: making an instance there takes the
// construction lock and allocates, and a save allocates its scratch chunk.
TEST(AudioPathWatch, SeesWhatALoadedBundleDoes)
{
  SkipWithoutAllocationHooks();
  std::shared_ptr<aaxhost::Bundle> bundle = LoadedBundle();
  ASSERT_TRUE(bundle);
  const aaxhost::Effect& effect = bundle->GetDescription().effects.at(0);

  AudioPathWatchBegin();
  AAX_IEffectParameters* params = effect.createParameters();
  const AudioPathCounts made = AudioPathWatchEnd();
  ASSERT_NE(params, nullptr);
  EXPECT_GE(made.allocations, 1);
  EXPECT_GE(made.locks, 1);

  uint32_t size = 0;
  AudioPathWatchBegin();
  params->GetChunkSize(striphost::kChunkID, &size);
  const AudioPathCounts saved = AudioPathWatchEnd();
  EXPECT_EQ(size, 100u);
  EXPECT_GE(saved.allocations, 1);
  params->Release();
}

// ---- The ways in --------------------------------------------------------------------------

enum class Way
{
  kBlockProcessor, // Corvalstrip::ProcessBlock, two channels of doubles
  kEntry,          // the processor entry
  kProcedure,      // the wrapper's processing procedure, in this process
  kBundle,         // the processing procedure registered by the built bundle
  kLV2,            // run of the LV2 plug-in in the built LV2 binary
};

const char* NameOf(Way way)
{
  switch (way)
  {
    case Way::kBlockProcessor: return "block processor";
    case Way::kEntry: return "processor entry";
    case Way::kProcedure: return "processing procedure";
    case Way::kBundle: return "bundle's processing procedure";
    case Way::kLV2: return "LV2 run";
  }
  return "?";
}

// The longest block sent: twice the entry's buffers and a bit, which it runs in three pieces.
constexpr int kLongest = 2 * iplug::kDefaultMaxBlockSize + 17;

// A render record for a component as the bundle describes it, laid out by its fields.
class BundleRecord
{
public:
  BundleRecord(const aaxhost::Component& component, AAX_IEffectParameters& params)
    : mProcess(component.process)
  {
    AAX_CFieldIndex last = 0;
    for (const aaxhost::Field& f : component.fields)
      last = std::max(last, f.index);
    mRecord.assign(static_cast<size_t>(last) + 1, nullptr);
    mBlocks.reserve(component.fields.size());
    for (const aaxhost::Field& f : component.fields)
    {
      void*& slot = mRecord[static_cast<size_t>(f.index)];
      switch (f.kind)
      {
        case AAX_eFieldKind_AudioIn: slot = mInputs; break;
        case AAX_eFieldKind_AudioOut: slot = mOutputs; break;
        case AAX_eFieldKind_AudioBufferLength: slot = &mNumSamples; break;
        case AAX_eFieldKind_Clock: slot = &mClock; break;
        case AAX_eFieldKind_MIDINode: slot = &mTransportPtr; break;
        default:
          mBlocks.emplace_back((f.size + 7) / 8 + 1, 0);
          slot = mBlocks.back().data();
          if (f.kind == AAX_eFieldKind_PrivateData)
          {
            EXPECT_EQ(params.ResetFieldData(f.index, slot, f.size), AAX_SUCCESS);
          }
          break;
      }
    }
  }

  void Render(const float* const* inputs, float* const* outputs, int nChannels, int nFrames)
  {
    for (int c = 0; c < nChannels; ++c)
    {
      mInputs[c] = const_cast<float*>(inputs[c]);
      mOutputs[c] = outputs[c];
    }
    mNumSamples = nFrames;
    void* const records[1] = {mRecord.data()};
    mProcess(records, records + 1);
    mClock += nFrames;
  }

private:
  struct Transport final : AAX_ITransport
  {
    AAX_CBoolean IsPlaying() const override { return 1; }
    int64_t GetSamplePosition() const override { return 0; }
  };

  AAX_CProcessProc mProcess;
  std::vector<void*> mRecord;
  std::vector<std::vector<uint64_t>> mBlocks;
  float* mInputs[2] = {};
  float* mOutputs[2] = {};
  int32_t mNumSamples = 0;
  AAX_CTimestamp mClock = 0;
  Transport mTransport;
  AAX_ITransport* mTransportPtr = &mTransport;
};

#ifdef CORVALSTRIP_LV2_BINARY
// The LV2 binary, loaded once as a host loads it, and one of its plug-ins instantiated with a
// URID map, every port connected to buffers made here.
class LV2Path
{
public:
  explicit LV2Path(int channels)
    : mChannels(channels)
  {
    const LV2_Descriptor* d = Find(corvalstrip::lv2::kVariants[channels - 1].uri);
    EXPECT_NE(d, nullptr) << "no such plug-in in " << CORVALSTRIP_LV2_BINARY;
    if (!d)
      return;
    mMap.handle = this;
    mMap.map = &LV2Path::Map;
    const LV2_Feature mapFeature{LV2_URID__map, &mMap};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    mHandle = d->instantiate(d, 48000.0, CORVALSTRIP_LV2_BUNDLE_DIR, features);
    EXPECT_NE(mHandle, nullptr);
    if (!mHandle)
      return;
    mDescriptor = d;
    for (int i = 0; i < corvalstrip::kNumParams; ++i)
      mControls[static_cast<size_t>(i)] = static_cast<float>(corvalstrip::kParamTable[static_cast<size_t>(i)].defaultValue);
    mControls[corvalstrip::lv2::kEnabledPort] = 1.0f;
    for (uint32_t port = 0; port <= corvalstrip::lv2::kLatencyPort; ++port)
      d->connect_port(mHandle, port, &mControls[port]);
    for (int c = 0; c < channels; ++c)
    {
      mIn[c].assign(kLongest, 0.0f);
      mOut[c].assign(kLongest, 0.0f);
      for (int i = 0; i < kLongest; ++i)
        mIn[c][static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(0.01 * i * (c + 1)));
      d->connect_port(mHandle, corvalstrip::lv2::AudioInPort(c), mIn[c].data());
      d->connect_port(mHandle, corvalstrip::lv2::AudioOutPort(c, channels), mOut[c].data());
    }
    d->activate(mHandle);
  }
  ~LV2Path()
  {
    if (mDescriptor)
    {
      mDescriptor->deactivate(mHandle);
      mDescriptor->cleanup(mHandle);
    }
  }
  LV2Path(const LV2Path&) = delete;
  LV2Path& operator=(const LV2Path&) = delete;

  bool Ready() const { return mDescriptor != nullptr; }
  // A port takes the parameter's own units; a normalised value maps onto the range as given.
  void Set(int idx, double normalized)
  {
    const corvalstrip::ParamSpec& param = corvalstrip::kParamTable[static_cast<size_t>(idx)];
    mControls[static_cast<size_t>(idx)] = static_cast<float>(param.min + normalized * (param.max - param.min));
  }
  void SetHostBypass(bool on) { mControls[corvalstrip::lv2::kEnabledPort] = on ? 0.0f : 1.0f; }
  void Block(int n) { mDescriptor->run(mHandle, static_cast<uint32_t>(n)); }

private:
  static const LV2_Descriptor* Find(const char* uri)
  {
    static void* library = dlopen(CORVALSTRIP_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    if (!library)
      return nullptr;
    const auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
    for (uint32_t i = 0; entry && entry(i); ++i)
      if (std::string(entry(i)->URI) == uri)
        return entry(i);
    return nullptr;
  }
  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri)
  {
    auto& ids = static_cast<LV2Path*>(handle)->mIds;
    return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
  }

  int mChannels;
  std::map<std::string, LV2_URID> mIds;
  LV2_URID_Map mMap{};
  const LV2_Descriptor* mDescriptor = nullptr;
  LV2_Handle mHandle = nullptr;
  float mControls[corvalstrip::lv2::kLatencyPort + 1] = {};
  std::vector<float> mIn[2], mOut[2];
};
#endif

// One strip reached one way, with every buffer made in advance.
class AudioPath
{
public:
  AudioPath(Way way, int channels, bool oversampling)
    : mWay(way)
    , mChannels(channels)
  {
    for (int c = 0; c < 2; ++c)
    {
      mIn[c].assign(kLongest, 0.0f);
      mOut[c].assign(kLongest, 0.0f);
      mInD[c].assign(kLongest, 0.0);
      mOutD[c].assign(kLongest, 0.0);
      for (int i = 0; i < kLongest; ++i)
      {
        mIn[c][static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(0.01 * i * (c + 1)));
        mInD[c][static_cast<size_t>(i)] = mIn[c][static_cast<size_t>(i)];
      }
    }
    const uint32_t format = channels == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo;
    if (way == Way::kLV2)
    {
#ifdef CORVALSTRIP_LV2_BINARY
      mLV2 = std::make_unique<LV2Path>(channels);
      if (!mLV2->Ready())
        return;
#endif
    }
    else if (way == Way::kBundle)
    {
      std::string error;
      mHosted = aaxhost::Instance::Create(LoadedBundle(), 0, channels - 1, 48000.0f, iplug::kDefaultMaxBlockSize, error);
      EXPECT_TRUE(mHosted) << error;
      if (!mHosted)
        return;
      mBundleRecord = std::make_unique<BundleRecord>(
        LoadedBundle()->GetDescription().effects.at(0).components.at(static_cast<size_t>(channels - 1)),
        mHosted->Parameters());
    }
    else
    {
      mStrip = std::make_unique<striphost::Strip>(48000.0f, format);
      EXPECT_EQ(mStrip->initResult, AAX_SUCCESS);
      mRecord = std::make_unique<striphost::RenderRecord>(*mStrip->plug);
    }
    Set(corvalstrip::kOversampling, oversampling ? 1.0 : 0.0);
  }

  bool Ready() const
  {
#ifdef CORVALSTRIP_LV2_BINARY
    if (mLV2)
      return mLV2->Ready();
#endif
    return mHosted || mStrip;
  }
  bool TakesLongBlocks() const { return mWay != Way::kBlockProcessor; }
  bool HasHostBypass() const { return mWay != Way::kBlockProcessor; }

  // A normalised value from the host, outside the audio callback.
  void Set(int idx, double normalized)
  {
#ifdef CORVALSTRIP_LV2_BINARY
    if (mLV2)
      return mLV2->Set(idx, normalized);
#endif
    if (mHosted)
      mHosted->SetParameter(iplug::IPlugAAX::HostParamID(idx), normalized);
    else
      mStrip->plug->SetParameterValue(idx, normalized);
  }

  void SetHostBypass(bool on)
  {
#ifdef CORVALSTRIP_LV2_BINARY
    if (mLV2)
      return mLV2->SetHostBypass(on);
#endif
    if (mHosted)
      mHosted->SetParameter(mHosted->MasterBypassID(), on ? 1.0 : 0.0);
    else
      mStrip->plug->SetParameterNormalizedValue(mStrip->plug->MasterBypassID().c_str(), on ? 1.0 : 0.0);
  }

  // One block, the audio callback's part of the work.
  void Block(int n)
  {
    const float* ins[2] = {mIn[0].data(), mIn[1].data()};
    float* outs[2] = {mOut[0].data(), mOut[1].data()};
    switch (mWay)
    {
      case Way::kBlockProcessor:
      {
        double* insD[2] = {mInD[0].data(), mInD[1].data()};
        double* outsD[2] = {mOutD[0].data(), mOutD[1].data()};
        mStrip->plug->ProcessBlock(insD, outsD, n);
        break;
      }
      case Way::kEntry: mStrip->plug->ProcessBuffers(ins, outs, n); break;
      case Way::kProcedure: mRecord->Render(ins, outs, mChannels, n); break;
      case Way::kBundle: mBundleRecord->Render(ins, outs, mChannels, n); break;
      case Way::kLV2:
#ifdef CORVALSTRIP_LV2_BINARY
        mLV2->Block(n);
#endif
        break;
    }
  }

private:
  Way mWay;
  int mChannels;
  std::vector<float> mIn[2], mOut[2];
  std::vector<double> mInD[2], mOutD[2];
  std::unique_ptr<striphost::Strip> mStrip;
  std::unique_ptr<striphost::RenderRecord> mRecord;
  std::unique_ptr<aaxhost::Instance> mHosted;
  std::unique_ptr<BundleRecord> mBundleRecord;
#ifdef CORVALSTRIP_LV2_BINARY
  std::unique_ptr<LV2Path> mLV2;
#endif
};

struct PathCase
{
  Way way;
  int channels;
  bool oversampling;
};

void PrintTo(const PathCase& c, std::ostream* os)
{
  *os << NameOf(c.way) << ", " << (c.channels == 1 ? "mono" : "stereo") << ", oversampling "
      << (c.oversampling ? "on" : "off");
}

class AudioPathCase : public testing::TestWithParam<PathCase>
{
};

TEST_P(AudioPathCase, NeverAllocatesLocksOrThrows)
{
  SkipWithoutAllocationHooks();
  const PathCase& c = GetParam();
  AudioPath path(c.way, c.channels, c.oversampling);
  ASSERT_TRUE(path.Ready());

  // Empty and single-sample blocks, primes, the usual powers of two, the longest the entry
  // holds buffers for, and beyond; the longer ones make the entry reset first.
  std::vector<int> sizes = {0, 1, 2, 3, 5, 7, 11, 13, 31, 127, 509, 512, 521, 1021, 2039, 4093, 4096, 8191, 8192};
  if (path.TakesLongBlocks())
    sizes.push_back(kLongest);

  // Host-side changes between blocks: every parameter but the oversampling switch, at the
  // ends, in between and beyond.
  constexpr double kValues[] = {0.0, 1.0, 0.37, 0.5, -1.0, 2.0};
  long long blocks = 0, frames = 0;
  AudioPathCounts total{};
  int step = 0;
  for (int round = 0; round < 2; ++round)
    for (int n : sizes)
    {
      const int idx = step % (corvalstrip::kNumParams - 1); // all but kOversampling, the last
      path.Set(idx, kValues[step % std::size(kValues)]);
      if (path.HasHostBypass())
        path.SetHostBypass(step % 9 == 4);
      ++step;

      AudioPathWatchBegin();
      path.Block(n);
      const AudioPathCounts counts = AudioPathWatchEnd();

      EXPECT_EQ(counts.allocations, 0) << "a block of " << n;
      EXPECT_EQ(counts.locks, 0) << "a block of " << n;
      EXPECT_EQ(counts.throws + counts.exceptions, 0) << "a block of " << n;
      total.allocations += counts.allocations;
      total.locks += counts.locks;
      total.throws += counts.throws + counts.exceptions;
      ++blocks;
      frames += n;
    }

  std::printf("audio path, %s, %s, oversampling %s: %lld blocks, %lld frames: %lld allocations, %lld mutex locks, "
              "%lld throws\n",
              NameOf(c.way), c.channels == 1 ? "mono" : "stereo", c.oversampling ? "on" : "off", blocks, frames,
              total.allocations, total.locks, total.throws);
  RecordProperty("audio_path_allocations", std::to_string(total.allocations));
  RecordProperty("audio_path_locks", std::to_string(total.locks));
  RecordProperty("audio_path_throws", std::to_string(total.throws));
}

INSTANTIATE_TEST_SUITE_P(Table, AudioPathCase,
                         testing::Values(PathCase{Way::kBlockProcessor, 2, false}, PathCase{Way::kBlockProcessor, 2, true},
                                         PathCase{Way::kEntry, 1, false}, PathCase{Way::kEntry, 1, true},
                                         PathCase{Way::kEntry, 2, false}, PathCase{Way::kEntry, 2, true},
                                         PathCase{Way::kProcedure, 1, false}, PathCase{Way::kProcedure, 1, true},
                                         PathCase{Way::kProcedure, 2, false}, PathCase{Way::kProcedure, 2, true},
                                         PathCase{Way::kBundle, 1, false}, PathCase{Way::kBundle, 1, true},
                                         PathCase{Way::kBundle, 2, false}, PathCase{Way::kBundle, 2, true}), corvalstrip::test::PrintedName{});

#ifdef CORVALSTRIP_LV2_BINARY
// The watch reaches into the LV2 binary too: instantiation takes the construction lock and
// allocates.
TEST(AudioPathWatch, SeesWhatTheLV2BinaryDoes)
{
  SkipWithoutAllocationHooks();
  AudioPathWatchBegin();
  auto path = std::make_unique<LV2Path>(2);
  const AudioPathCounts counts = AudioPathWatchEnd();
  ASSERT_TRUE(path->Ready());
  EXPECT_GE(counts.allocations, 1);
  EXPECT_GE(counts.locks, 1);
}

INSTANTIATE_TEST_SUITE_P(LV2, AudioPathCase,
                         testing::Values(PathCase{Way::kLV2, 1, false}, PathCase{Way::kLV2, 1, true},
                                         PathCase{Way::kLV2, 2, false}, PathCase{Way::kLV2, 2, true}), corvalstrip::test::PrintedName{});
#endif

} // namespace
