#pragma once
// Working memory of the block processor within one call. A block runs in chunks of up to kChunk
// samples, stage by stage: each stage takes the whole chunk from the one before. The half-band
// filters' histories are laid out here as their two polyphase streams, history first, then the
// chunk's new samples, loaded from the filters at the start of a chunk and stored back at its
// end. Nothing here outlives the call, so the instances of a process share these areas
// (ChunkWorkPool) instead of each keeping one.

#include "HalfBandFold.h"
#include "SharedAreas.h"
#include "Stereo.h"

namespace corvalstrip {

struct ChunkWork
{
  static constexpr int kChunk = 256;

  // OSAA at two calls per sample: the first call's samples (the signal) and the second's (the
  // stuffed zeros). The filter reaches 63 samples back in the first stream and 64 in the
  // second, and its delay line holds 64 and 65.
  static constexpr int kOverHistFirst = 64;
  static constexpr int kOverHistSecond = 65;
  // OSEQ: the first (signal) and second (stuffed) doubled-rate samples of each call; its delay
  // line holds 32 and 33 of them.
  static constexpr int kDecimHistFirst = 32;
  static constexpr int kDecimHistSecond = 33;

  // Room left after each array, so that the arrays do not start at the same place of a 4 KB
  // page: a stage that walks several of them side by side would otherwise find their lines
  // competing for the same few sets of the first-level cache.
  static constexpr int kPad = 32;

  Pair pre[kChunk + kPad];  // pre-emphasis output
  Pair sat[kChunk + kPad];  // preamp output, at the base rate
  Pair post[kChunk + kPad]; // decimator output

  Pair upFirst[kOverHistFirst + kChunk + kPad]; // up-sampling filters' input streams
  Pair upSecond[kOverHistSecond + kChunk + kPad];
  Pair upOutFirst[kChunk + kPad]; // their outputs at the two calls
  Pair upOutSecond[kChunk + kPad];
  Pair downFirst[kOverHistFirst + kChunk + kPad]; // down-sampling filters' input streams
  Pair downSecond[kOverHistSecond + kChunk + kPad];

  Pair midFirst[kDecimHistFirst + kChunk + kPad]; // the high sections' outputs, signal and stuffed zero
  Pair midSecond[kDecimHistSecond + kChunk + kPad];

  // Drive steps of the saturated pairs (up to two per sample), as the drive and the make-up
  // divisor of each channel; the trim and high-shelf steps of each sample, left and right.
  Pair driveGain[2][kChunk + kPad];
  Pair makeUp[2][kChunk + kPad];
  Pair trimGain[kChunk + kPad];
  Pair highControl[kChunk + kPad];
};

// An area's arrays as the lanes of V (Stereo.h): in stereo its pairs; in mono the doubles of each
// array from its start, one per sample (half of the array's room).
template <class V>
struct ChunkLanes
{
  explicit ChunkLanes(ChunkWork& w)
    : pre(As(w.pre)), sat(As(w.sat)), post(As(w.post)), upFirst(As(w.upFirst)), upSecond(As(w.upSecond)),
      upOutFirst(As(w.upOutFirst)), upOutSecond(As(w.upOutSecond)), downFirst(As(w.downFirst)),
      downSecond(As(w.downSecond)), midFirst(As(w.midFirst)), midSecond(As(w.midSecond)),
      driveGain{As(w.driveGain[0]), As(w.driveGain[1])}, makeUp{As(w.makeUp[0]), As(w.makeUp[1])},
      trimGain(As(w.trimGain)), highControl(As(w.highControl))
  {
  }

  static V* As(Pair* array)
  {
    if constexpr (kStereo<V>)
      return array;
    else
      return reinterpret_cast<double*>(array);
  }

  V* pre;
  V* sat;
  V* post;
  V* upFirst;
  V* upSecond;
  V* upOutFirst;
  V* upOutSecond;
  V* downFirst;
  V* downSecond;
  V* midFirst;
  V* midSecond;
  V* driveGain[2];
  V* makeUp[2];
  V* trimGain;
  V* highControl;
};

// The areas, lent per call to the block processors of all instances.
using ChunkWorkPool = iplug::SharedAreas<ChunkWork>;

} // namespace corvalstrip
