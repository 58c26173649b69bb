#pragma once
// What the sound reader and writer share: the frames they move to and from a file at a time,
// and the turns that libsndfile's opens take.

#include "PcmWords.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace corvalstrip::app {

// Frames moved at a time: plain words in pieces of a fixed size in bytes, else a fixed count.
int64_t FramesPerPiece(const PcmWords& words, int channels);
// Reads up to size bytes at offset into to; returns how many there were (0 at the end).
using ByteReader = std::function<size_t(uint64_t offset, char* to, size_t size)>;
// A reader of a regular file's bytes at positions of its own, and of bytes in memory.
ByteReader DescriptorReader(int fd);
ByteReader MemoryReader(const std::string& bytes);

// Held while a file is opened and the reason for a failed open is read.
std::mutex& OpenMutex();

// libsndfile's reason for the last failure of file (nullptr: of the last open), or "" where it
// has none to give. A codec's own failure reaches libsndfile as -1, a number it has no text for
// and that it would report by printing on standard output, so such numbers are never asked for.
std::string LibraryError(SNDFILE* file);

// libsndfile's text without its "Error : " or "System error : " and its full stop, to stand
// inside a sentence of the program's: "flac decoder lost sync".
std::string PlainLibraryText(std::string text);

// A regular file that libsndfile reads and writes through calls of ours, from and at a position
// of its own, so that the descriptor's offset stays the caller's and every failed system call
// is seen: whatever the codec makes of a failed write, the cause is known (failure, errno).
struct DescriptorIo
{
  int fd = -1;
  sf_count_t position = 0;
  int failure = 0; // errno of the first read or write that failed
  // Bytes read in place of the file's from patchAt on (a header field mended); -1 for none.
  sf_count_t patchAt = -1;
  std::string patch;
};
// The calls, with a DescriptorIo as their user data.
SF_VIRTUAL_IO* DescriptorIoCalls();

} // namespace corvalstrip::app
