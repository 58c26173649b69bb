#pragma once
// Shared types and constants of the plug-in framework layer.

namespace iplug {

// The sample type the block processor works in; hosts hand over 32-bit floats.
using sample = double;

// Where a parameter change came from.
enum EParamSource
{
  kReset,
  kHost,
  kPresetRecall,
  kUI,
  kDelegate,
  kRecompile,
  kUnknown,
};

// The block length up to which the processor never resets before a block.
inline constexpr int kDefaultBlockSize = 512;

// The block length the processor entry holds buffers for from the start, so that
// no host block up to this length makes the audio thread allocate.
inline constexpr int kDefaultMaxBlockSize = 8192;

} // namespace iplug
