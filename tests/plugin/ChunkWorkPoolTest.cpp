// The block processors of all instances work in areas lent by one pool. Instances running at
// the same moment on several threads each get an area of their own and sound as the reference
// processor does; when every area is lent, a block still gives the reference output, and so do
// the blocks after it.

#include "ChunkWork.h"
#include "Corvalstrip.h"
#include "PlainBlockProcessor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvalstrip::ChunkWorkPool;
using corvalstrip::Corvalstrip;

// An optimised instance and a reference one, driven alike.
class Twins
{
public:
  explicit Twins(int oversampling)
  {
    {
      std::lock_guard<std::mutex> lock(corvalstrip::ConstructionMutex());
      mFast = std::make_unique<Corvalstrip>(iplug::InstanceInfo{});
      mPlain = std::make_unique<corvalstrip::PlainCorvalstrip>(iplug::InstanceInfo{});
    }
    const std::pair<int, double> busy[] = {
      {corvalstrip::kHighPass, 2},   {corvalstrip::kLowFreq, 2},     {corvalstrip::kLowGain, 4},
      {corvalstrip::kMidFreq, 3},    {corvalstrip::kMidGain, -3},    {corvalstrip::kHighGain, 5},
      {corvalstrip::kPreampGain, 6}, {corvalstrip::kOutputTrim, -2}, {corvalstrip::kOversampling, double(oversampling)}};
    for (auto [idx, v] : busy)
      Set(idx, v);
    mFast->InitialiseProcessing(48000.0f);
    mPlain->InitialiseProcessing(48000.0f);
  }

  void Set(int idx, double v)
  {
    for (Corvalstrip* p : {mFast.get(), mPlain.get()})
    {
      p->GetParam(idx)->Set(v);
      p->OnParamChange(idx);
    }
  }

  // One block of noise through both; the first sample where they differ, or -1.
  int Block(std::mt19937& rng, int n)
  {
    std::uniform_real_distribution<double> noise(-0.8, 0.8);
    std::vector<double> in[2], out[2][2];
    for (auto& c : in)
      for (int i = 0; i < n; ++i)
        c.push_back(static_cast<float>(noise(rng)));
    Corvalstrip* plugs[2] = {mFast.get(), mPlain.get()};
    for (int k = 0; k < 2; ++k)
    {
      out[k][0].assign(static_cast<size_t>(n), 0.0);
      out[k][1].assign(static_cast<size_t>(n), 0.0);
      double* ins[2] = {in[0].data(), in[1].data()};
      double* outs[2] = {out[k][0].data(), out[k][1].data()};
      plugs[k]->ProcessBlock(ins, outs, n);
    }
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < n; ++i)
        if (std::bit_cast<uint64_t>(out[0][c][i]) != std::bit_cast<uint64_t>(out[1][c][i]))
          return i;
    return -1;
  }

private:
  std::unique_ptr<Corvalstrip> mFast, mPlain;
};

TEST(ChunkWorkPool, InstancesOnSeveralThreadsAtOnceSoundAsTheReference)
{
  constexpr int kThreads = 4;
  constexpr int kPerThread = 6;
  std::vector<std::unique_ptr<Twins>> twins;
  for (int i = 0; i < kThreads * kPerThread; ++i)
    twins.push_back(std::make_unique<Twins>(i % 2));

  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::mt19937 rng(static_cast<unsigned>(t + 1));
      for (int b = 0; b < 120 && failures[t].empty(); ++b)
        for (int k = 0; k < kPerThread; ++k)
        {
          Twins& twin = *twins[static_cast<size_t>(t * kPerThread + k)];
          twin.Set(corvalstrip::kLowGain, b % 3 == 0 ? 4.0 : -2.0);
          const int n = 1 + (b * 29 + k * 7) % 64;
          if (const int at = twin.Block(rng, n); at >= 0)
          {
            failures[t] = "instance " + std::to_string(k) + ", block " + std::to_string(b) + ", sample " +
                          std::to_string(at);
            break;
          }
        }
    });
  for (std::thread& t : threads)
    t.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(failures[t], "") << "thread " << t;
}

TEST(ChunkWorkPool, BlocksWhileEveryAreaIsLentAndAfterGiveTheReferenceOutput)
{
  for (int oversampling : {0, 1})
  {
    SCOPED_TRACE(oversampling ? "oversampled" : "not oversampled");
    Twins twins(oversampling);
    std::mt19937 rng(3);
    auto blocks = [&](int count, const char* when) {
      for (int b = 0; b < count; ++b)
      {
        twins.Set(corvalstrip::kHighGain, b % 2 ? 5.0 : -4.0);
        twins.Set(corvalstrip::kMidGain, b % 5 ? -3.0 : 2.0);
        const int at = twins.Block(rng, 1 + (b * 37) % 64);
        ASSERT_EQ(at, -1) << when << ", block " << b;
      }
    };
    blocks(20, "before");
    {
      std::vector<std::unique_ptr<ChunkWorkPool::Loan>> loans;
      do
        loans.push_back(std::make_unique<ChunkWorkPool::Loan>());
      while (loans.back()->Get());
      blocks(20, "every area lent");
    }
    blocks(20, "after");
  }
}

} // namespace
