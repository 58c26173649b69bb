#include "ChunkWorkPool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

namespace corvalstrip {

namespace {

static_assert(ChunkWorkPool::kAreas <= 64, "one bit of the mask per area");

struct Pool
{
  std::atomic<uint64_t> free{0}; // bit i: area i is made and not lent
  std::atomic<int> live{0};      // instances constructed and not destroyed
  std::atomic<ChunkWork*> areas[ChunkWorkPool::kAreas]{};
};

// Made before any code runs, so the audio thread never meets its first use; the areas stay for
// the life of the process.
constinit Pool pool;

} // namespace

void ChunkWorkPool::Join()
{
  // Every instance that may borrow at the same moment as this one, this one included, finds an
  // area: at most `live` instances process at once.
  const int live = pool.live.fetch_add(1, std::memory_order_relaxed) + 1;
  for (int i = 0; i < std::min(live, kAreas); ++i)
  {
    if (pool.areas[i].load(std::memory_order_acquire))
      continue;
    auto* work = new ChunkWork;
    ChunkWork* none = nullptr;
    if (pool.areas[i].compare_exchange_strong(none, work, std::memory_order_acq_rel))
      pool.free.fetch_or(uint64_t{1} << i, std::memory_order_release);
    else
      delete work; // another construction made this one
  }
}

void ChunkWorkPool::Leave()
{
  pool.live.fetch_sub(1, std::memory_order_relaxed);
}

ChunkWorkPool::Loan::Loan()
{
  // The lowest free area: on a thread that runs one instance after another, always the same.
  uint64_t free = pool.free.load(std::memory_order_relaxed);
  while (free != 0)
  {
    const int i = std::countr_zero(free);
    if (pool.free.compare_exchange_weak(free, free & ~(uint64_t{1} << i), std::memory_order_acquire,
                                        std::memory_order_relaxed))
    {
      mIndex = i;
      mWork = pool.areas[i].load(std::memory_order_relaxed);
      return;
    }
  }
}

ChunkWorkPool::Loan::~Loan()
{
  // What this call wrote in the area is complete before the next borrower sees it free.
  if (mIndex >= 0)
    pool.free.fetch_or(uint64_t{1} << mIndex, std::memory_order_release);
}

} // namespace corvalstrip
