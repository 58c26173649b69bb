#pragma once
// A request to stop, as a signal makes it: the signal's number, and a descriptor that becomes
// readable once the request is raised, so that a wait for a pipe, a FIFO or a device ends on it
// as surely as on its own event. Raising is safe inside a signal handler (a relaxed lock-free
// store and one write to a non-blocking pipe); the pipe is never drained, so every waiter, on
// any thread, sees it.

#include <atomic>

namespace corvalstrip::app {

class StopRequest
{
public:
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Records sig (a later request replaces an earlier one's number) and wakes every waiter.
  void Raise(int sig) noexcept;
  // The signal that asked to stop, or 0.
  int Signal() const noexcept { return mSignal.load(std::memory_order_relaxed); }
  bool Raised() const noexcept { return Signal() != 0; }
  // Readable once raised; -1 when no pipe could be made (waits then look at the flag often).
  int WaitFd() const noexcept { return mPipe[0]; }

private:
  std::atomic<int> mSignal{0};
  int mPipe[2] = {-1, -1};
};

static_assert(std::atomic<int>::is_always_lock_free);

inline bool Stopped(const StopRequest* stop)
{
  return stop && stop->Raised();
}

} // namespace corvalstrip::app
