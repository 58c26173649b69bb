#pragma once
// The working areas (ChunkWork) of the block processors of every instance in the process. A
// block borrows one for the length of the call and gives it back, so the instances that a host
// runs one after the other on a thread all work in the same area, which stays in the cache,
// instead of each in its own. Borrowing and giving back are each one atomic operation on a mask
// of the free areas: nothing allocates, locks or waits on the audio thread. The areas are made
// on the host thread as instances are constructed, one for every live instance up to kAreas,
// and kept for later instances; so a free area exists for every call as long as no more than
// kAreas instances process at the same moment.

#include "ChunkWork.h"

namespace corvalstrip {

class ChunkWorkPool
{
public:
  static constexpr int kAreas = 64;

  // Host thread: an instance's construction and destruction.
  static void Join();
  static void Leave();

  // An area for the length of a call, given back when the loan goes; none (nullptr) when every
  // area is lent at this moment.
  class Loan
  {
  public:
    Loan();
    ~Loan();
    Loan(const Loan&) = delete;
    Loan& operator=(const Loan&) = delete;

    ChunkWork* Work() const { return mWork; }

  private:
    int mIndex = -1;
    ChunkWork* mWork = nullptr;
  };
};

} // namespace corvalstrip
