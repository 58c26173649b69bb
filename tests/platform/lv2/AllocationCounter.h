#pragma once
// Counting the allocations of a stretch of code (AllocationCounter.cpp replaces the allocator).

namespace corvalstrip::lv2::test {

// Whether malloc and its companions are counted too (not in the sanitizer builds, whose
// runtime owns the C allocator); operator new always is.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
inline constexpr bool kCountsMalloc = true;
#else
inline constexpr bool kCountsMalloc = false;
#endif

void StartCounting();
// The allocations since StartCounting.
long StopCounting();

} // namespace corvalstrip::lv2::test
