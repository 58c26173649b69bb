#pragma once
// What the optimised block processor keeps of its own from block to block, beside the filters'
// state: its choice of folds and what it last designed the high sections for. The working
// memory of a call is not here but in an area the instances share (ChunkWork.h); an instance
// takes its part in the pool of those areas as long as it lives.

#include "ChunkWork.h"
#include "HalfBandFold.h"
#include "Stereo.h"

namespace corvalstrip {

struct ProcessScratch
{
  ProcessScratch() { ChunkWorkPool::Join(); }
  ~ProcessScratch() { ChunkWorkPool::Leave(); }
  ProcessScratch(const ProcessScratch&) = delete;
  ProcessScratch& operator=(const ProcessScratch&) = delete;

  // Whether the half-band folds run with AVX vectors (chosen once, from the processor).
  bool avx = CpuHasAvx();

  // The control positions and rate the high sections were last designed for; a new design is
  // made only when one of them changes.
  Pair highDesigned = _mm_set1_pd(__builtin_nan(""));
  double highDesignRate = __builtin_nan("");

  // Forgets the high sections' design, so that the next block makes it again.
  void ForgetHighDesign() { highDesigned = _mm_set1_pd(__builtin_nan("")); }
};

} // namespace corvalstrip
