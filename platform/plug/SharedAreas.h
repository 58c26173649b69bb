#pragma once
// Working memory that lives only within one audio call, shared by every instance in the
// process instead of kept by each. A call borrows an area and gives it back when it ends, so
// the instances that a host runs one after the other on a thread all work in the same area,
// which stays in the cache. Borrowing and giving back are each one atomic operation on a mask
// of the free areas: nothing allocates, locks or waits on the audio thread. The areas are made
// on a host thread as instances are constructed, one for every live instance up to kAreas, kept
// for later instances and freed with the last one; so a free area exists for every call as long
// as no more than kAreas instances process at the same moment. A call that finds none has to
// make do without (each user says how).

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>

namespace iplug {

template <class Area, int kAreas = 64>
class SharedAreas
{
  static_assert(kAreas > 0 && kAreas <= 64, "one bit of the mask per area");

public:
  // Host thread: an instance's construction (before its first call) and destruction.
  static void Join() { Make(sPool.live.fetch_add(1, std::memory_order_acq_rel) + 1); }

  static void Leave()
  {
    if (sPool.live.fetch_sub(1, std::memory_order_acq_rel) != 1)
      return;
    // The last instance is gone, so nothing borrows any more: the areas go too (a host that
    // unloads the binary keeps none of its memory), each taken out of the mask before it is
    // freed. An instance made meanwhile on another thread gets its areas made again.
    for (int i = 0; i < kAreas; ++i)
    {
      const uint64_t bit = uint64_t{1} << i;
      if (sPool.free.fetch_and(~bit, std::memory_order_acquire) & bit)
        delete sPool.areas[i].exchange(nullptr, std::memory_order_acq_rel);
    }
    Make(sPool.live.load(std::memory_order_acquire));
  }

  // An area for the length of a call, given back when the loan goes; none (nullptr) when every
  // area is lent at this moment.
  class Loan
  {
  public:
    Loan()
    {
      // The lowest free area: on a thread that runs one instance after another, always the same.
      uint64_t free = sPool.free.load(std::memory_order_relaxed);
      while (free != 0)
      {
        const int i = std::countr_zero(free);
        if (sPool.free.compare_exchange_weak(free, free & ~(uint64_t{1} << i), std::memory_order_acquire,
                                             std::memory_order_relaxed))
        {
          mIndex = i;
          mArea = sPool.areas[i].load(std::memory_order_relaxed);
          return;
        }
      }
    }

    ~Loan()
    {
      // What this call wrote in the area is complete before the next borrower sees it free.
      if (mIndex >= 0)
        sPool.free.fetch_or(uint64_t{1} << mIndex, std::memory_order_release);
    }

    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;

    Area* Get() const { return mArea; }

  private:
    int mIndex = -1;
    Area* mArea = nullptr;
  };

private:
  // Every instance that may borrow at the same moment as another, that one included, finds an
  // area: at most `live` instances process at once.
  static void Make(int live)
  {
    for (int i = 0; i < std::min(live, kAreas); ++i)
    {
      if (sPool.areas[i].load(std::memory_order_acquire))
        continue;
      Area* area = new Area;
      Area* none = nullptr;
      if (sPool.areas[i].compare_exchange_strong(none, area, std::memory_order_acq_rel))
        sPool.free.fetch_or(uint64_t{1} << i, std::memory_order_release);
      else
        delete area; // another construction made this one
    }
  }

  struct Pool
  {
    std::atomic<uint64_t> free{0}; // bit i: area i is made and not lent
    std::atomic<int> live{0};      // instances constructed and not destroyed
    std::atomic<Area*> areas[kAreas]{};
  };

  // Initialised before any code runs, so the audio thread never meets its first use; the areas
  // stay for the life of the process.
  static constinit inline Pool sPool{};
};

} // namespace iplug
