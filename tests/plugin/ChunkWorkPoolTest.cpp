// The block processors of all instances work in areas lent by one pool. Instances running at
// the same moment on several threads each get an area of their own and sound as the reference
// processor does; when every area is lent, a block still gives the reference output, and so do
// the blocks after it.

#include "ChunkWork.h"
#include "ReferenceTwins.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvalstrip::ChunkWorkPool;

using Twins = corvalstrip::test::ReferenceTwins;

TEST(ChunkWorkPool, InstancesOnSeveralThreadsAtOnceSoundAsTheReference)
{
  constexpr int kThreads = 4;
  constexpr int kPerThread = 6;
  std::vector<std::unique_ptr<Twins>> twins;
  for (int i = 0; i < kThreads * kPerThread; ++i)
    twins.push_back(std::make_unique<Twins>(48000.0f, i % 2));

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
    Twins twins(48000.0f, oversampling);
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
