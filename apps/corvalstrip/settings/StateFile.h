#pragma once
// Saved states on disk: the bytes the plug-in's SerializeState writes (100 of them: the
// editor's size and scale, then the eleven parameter values), one file per state.

#include "IByteChunk.h"
#include "IPluginBase.h"

#include <cstdint>
#include <string>

namespace corvalstrip::app {

// Fewer bytes than this hold no parameter value at all, so such a file cannot be restored.
inline constexpr int kMinStateBytes = 12;
// A file larger than this is something else than a state.
inline constexpr int kMaxStateBytes = 1 << 20;

// Opens path without waiting on a pipe, refuses (with a sentence that calls it what) anything
// but a regular file, and reads it whole unless it holds more than maxBytes; size is its length
// either way (bytes stays empty when it is too long).
bool ReadRegularFile(const std::string& path, const std::string& what, int64_t maxBytes, std::string& bytes,
                     int64_t& size, std::string& error);

// Whether bytes are lines of text (no control characters but tabs and line ends), as a preset
// file is; a saved state never is (its editor words and whole-number values hold zero bytes).
bool IsText(const std::string& bytes);

// The bytes of the state file at path as a state: refuses, with a sentence, a text file, one
// too short or too long to be a state, and a damaged one: a value that no parameter of the
// strip can hold (not a number, out of its range, a fraction for a whole-number parameter) or
// an editor size or scale below zero.
bool StateFromBytes(const std::string& path, const std::string& bytes, iplug::IByteChunk& chunk, std::string& error);

// Reads the state file at path into chunk, as StateFromBytes checks it; refuses a file that is
// not a regular file.
bool ReadStateFile(const std::string& path, iplug::IByteChunk& chunk, std::string& error);

// Writes the plug-in's current state to path, atomically.
bool WriteStateFile(const std::string& path, const iplug::IPluginBase& plug, std::string& error);

} // namespace corvalstrip::app
