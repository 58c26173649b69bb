/* What the calling thread does while it is watched: heap allocations, mutex locks and C++
 * throws. The program replaces the C library's allocator entry points and the mutex and
 * exception functions with these, which count and pass the call on; in a sanitizer build,
 * whose runtime owns the allocator, the runtime's allocation hooks count instead. The binary
 * is linked with its symbols exported, so code in libraries it loads later (the plug-in
 * bundles) reaches these too. */

#define _GNU_SOURCE
#include "AudioPathHooks.h"

#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stddef.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WATCH_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define WATCH_SANITIZER_ALLOCATOR 1
#endif
#endif

static _Thread_local int tWatched;
static atomic_llong gAllocations;
static atomic_llong gLocks;
static atomic_llong gThrows;
static atomic_llong gExceptions;
static int gAllocatorHooked;

static void Note(atomic_llong* counter)
{
  if (tWatched)
    atomic_fetch_add_explicit(counter, 1, memory_order_relaxed);
}

void AudioPathWatchBegin(void)
{
  atomic_store(&gAllocations, 0);
  atomic_store(&gLocks, 0);
  atomic_store(&gThrows, 0);
  atomic_store(&gExceptions, 0);
  tWatched = 1;
}

struct AudioPathCounts AudioPathWatchEnd(void)
{
  tWatched = 0;
  struct AudioPathCounts counts;
  counts.allocations = atomic_load(&gAllocations);
  counts.locks = atomic_load(&gLocks);
  counts.throws = atomic_load(&gThrows);
  counts.exceptions = atomic_load(&gExceptions);
  return counts;
}

int AudioPathWatchSeesAllocations(void)
{
  return gAllocatorHooked;
}

/* ---- Allocations ------------------------------------------------------------------------ */

#ifdef WATCH_SANITIZER_ALLOCATOR

int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));

static void OnMalloc(const volatile void* p, size_t size)
{
  (void)p;
  (void)size;
  Note(&gAllocations);
}

static void OnFree(const volatile void* p)
{
  (void)p;
}

__attribute__((constructor)) static void HookAllocator(void)
{
  gAllocatorHooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}

#else

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

void* malloc(size_t size)
{
  Note(&gAllocations);
  return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
  Note(&gAllocations);
  return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size)
{
  Note(&gAllocations);
  return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
  Note(&gAllocations);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
  Note(&gAllocations);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
  Note(&gAllocations);
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
    return EINVAL;
  void* p = __libc_memalign(alignment, size);
  if (!p)
    return ENOMEM;
  *out = p;
  return 0;
}

void free(void* p)
{
  __libc_free(p);
}

__attribute__((constructor)) static void HookAllocator(void)
{
  gAllocatorHooked = 1;
}

#endif

/* ---- Locks and throws ------------------------------------------------------------------- */

/* The next definition in the search order: the C library's, or a sanitizer runtime's, which
 * passes it on in turn. Looked up once, on first use. */
static void* Next(const char* name, void* _Atomic* slot)
{
  void* f = atomic_load_explicit(slot, memory_order_acquire);
  if (!f)
  {
    f = dlsym(RTLD_NEXT, name);
    atomic_store_explicit(slot, f, memory_order_release);
  }
  return f;
}

typedef int (*MutexFunc)(pthread_mutex_t*);
typedef int (*TimedMutexFunc)(pthread_mutex_t*, const struct timespec*);
typedef int (*RwLockFunc)(pthread_rwlock_t*);
typedef void* (*AllocateExceptionFunc)(size_t);
typedef void (*ThrowFunc)(void*, void*, void (*)(void*));

static void* _Atomic gNextLock;
static void* _Atomic gNextTryLock;
static void* _Atomic gNextTimedLock;
static void* _Atomic gNextReadLock;
static void* _Atomic gNextWriteLock;
static void* _Atomic gNextAllocateException;
static void* _Atomic gNextThrow;

int pthread_mutex_lock(pthread_mutex_t* m)
{
  Note(&gLocks);
  return ((MutexFunc)Next("pthread_mutex_lock", &gNextLock))(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m)
{
  Note(&gLocks);
  return ((MutexFunc)Next("pthread_mutex_trylock", &gNextTryLock))(m);
}

int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* until)
{
  Note(&gLocks);
  return ((TimedMutexFunc)Next("pthread_mutex_timedlock", &gNextTimedLock))(m, until);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
  Note(&gLocks);
  return ((RwLockFunc)Next("pthread_rwlock_rdlock", &gNextReadLock))(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
  Note(&gLocks);
  return ((RwLockFunc)Next("pthread_rwlock_wrlock", &gNextWriteLock))(l);
}

void* __cxa_allocate_exception(size_t size)
{
  Note(&gExceptions);
  return ((AllocateExceptionFunc)Next("__cxa_allocate_exception", &gNextAllocateException))(size);
}

__attribute__((noreturn)) void __cxa_throw(void* object, void* type, void (*destroy)(void*))
{
  Note(&gThrows);
  ((ThrowFunc)Next("__cxa_throw", &gNextThrow))(object, type, destroy);
  __builtin_unreachable();
}
