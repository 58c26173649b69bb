#ifndef CORVALSTRIP_AUDIO_PATH_HOOKS_H
#define CORVALSTRIP_AUDIO_PATH_HOOKS_H
/* Counts what the calling thread does between Begin and End: heap allocations (every entry
 * point of the allocator), mutex and read-write lock acquisitions (tries included), and C++
 * exceptions made and thrown. Only one thread is watched at a time. */

#ifdef __cplusplus
extern "C" {
#endif

struct AudioPathCounts
{
  long long allocations;
  long long locks;
  long long exceptions; /* exception objects made */
  long long throws;
};

void AudioPathWatchBegin(void);
struct AudioPathCounts AudioPathWatchEnd(void);
/* Whether allocations are seen in this build: 0 when a sanitizer runtime refused the hooks. */
int AudioPathWatchSeesAllocations(void);

#ifdef __cplusplus
}
#endif

#endif
