// The allocation counters of the allocation test: every operator new of the process (and,
// outside the sanitizer builds, which own the allocator, every malloc, calloc and realloc) is
// counted while counting is on. Kept in a file of its own so that no caller sees the bodies.

#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

void Note()
{
  if (gCounting.load(std::memory_order_relaxed))
    gAllocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void* operator new(std::size_t size)
{
  Note();
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
  return operator new(size);
}

void* operator new(std::size_t size, std::align_val_t align)
{
  Note();
  const auto a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a))
    return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t align)
{
  return operator new(size, align);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  Note();
  return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  Note();
  return std::malloc(size ? size : 1);
}

void operator delete(void* p) noexcept
{
  std::free(p);
}
void operator delete[](void* p) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  std::free(p);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The C allocator too, through glibc's own entry points.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size)
{
  Note();
  return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size)
{
  Note();
  return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size)
{
  Note();
  return __libc_realloc(p, size);
}
}
#endif

namespace corvalstrip::lv2::test {

void StartCounting()
{
  gAllocations = 0;
  gCounting = true;
}

long StopCounting()
{
  gCounting = false;
  return gAllocations.load();
}

} // namespace corvalstrip::lv2::test
