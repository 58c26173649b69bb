#pragma once
// Saved states on disk: the bytes the plug-in's SerializeState writes (100 of them: the
// editor's size and scale, then the eleven parameter values), one file per state.

#include "IByteChunk.h"
#include "IPluginBase.h"
#include "OutputFile.h"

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

// Whether bytes are text, the one rule by which every command tells a preset file from a saved
// state: text holds no zero byte, and a saved state always does (its editor size is a small
// number in four bytes, and every whole-number value ends in zero bytes). A stray control
// character, in a comment say, leaves text text.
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

// A saved state written as a render's outputs are written: made (checked and filled) before
// the render, so that a fault shows before anything is written, and put in place through the
// same atomic path as they are once the render has succeeded; dropped otherwise.
class PendingStateFile
{
public:
  // The plug-in's current state, for path; with noClobber an existing file is refused.
  bool Open(const std::string& path, const iplug::IPluginBase& plug, bool noClobber, std::string& error);
  Step Commit(const StopRequest* stop, std::string& error);
  void Abandon() { mFile.Abandon(); }

private:
  OutputFile mFile;
};

} // namespace corvalstrip::app
