#include "AAXLibrary.h"

#include <atomic>

namespace {

// The only process-wide state of the library: how many of its objects are alive.
std::atomic<int>& LiveCount()
{
  static std::atomic<int> sCount{0};
  return sCount;
}

} // namespace

AAXLiveObject::AAXLiveObject() { LiveCount().fetch_add(1, std::memory_order_relaxed); }
AAXLiveObject::AAXLiveObject(const AAXLiveObject&) { LiveCount().fetch_add(1, std::memory_order_relaxed); }
AAXLiveObject::~AAXLiveObject() { LiveCount().fetch_sub(1, std::memory_order_acq_rel); }
int AAXLiveObject::Count() { return LiveCount().load(std::memory_order_acquire); }
