#pragma once
// Saved states on disk: the bytes the plug-in's SerializeState writes (100 of them: the
// editor's size and scale, then the eleven parameter values), one file per state.

#include "IByteChunk.h"
#include "IPluginBase.h"

#include <string>

namespace corvalstrip::app {

// Fewer bytes than this hold no parameter value at all, so such a file cannot be restored.
inline constexpr int kMinStateBytes = 12;
// A file larger than this is something else than a state.
inline constexpr int kMaxStateBytes = 1 << 20;

// Reads the file at path into chunk; refuses, with a sentence, a file that is not a regular
// file or is too short or too long to be a state.
bool ReadStateFile(const std::string& path, iplug::IByteChunk& chunk, std::string& error);

// Writes the plug-in's current state to path, atomically.
bool WriteStateFile(const std::string& path, const iplug::IPluginBase& plug, std::string& error);

} // namespace corvalstrip::app
