#pragma once
// Uncompressed 16- and 24-bit PCM words as a file holds them (two or three bytes each, little-
// or big-endian) to and from 32-bit float samples. Reading is exact: a word w of b bits becomes
// w / 2^(b-1). Writing takes each sample to the nearest step of the word (ties to the even step),
// keeps it within the word's range (full scale and beyond become the largest word, never a
// wrapped one) and writes 0 for a NaN.

#include <cstddef>

namespace corvalstrip::app {

struct PcmWords
{
  int bytes = 0; // 2 or 3
  bool bigEndian = false;

  int Bits() const { return 8 * bytes; }
};

// n samples from the n words at in; reads no byte beyond them.
void DecodePcm(const PcmWords& words, const unsigned char* in, float* out, size_t n);
// n samples to n words at out; writes no byte beyond them.
void EncodePcm(const PcmWords& words, const float* in, unsigned char* out, size_t n);
// Each sample taken to its word of bits (8, 16 or 24) as EncodePcm takes it, and left as the
// float of that word: a step that any later conversion to the word keeps exactly.
void RoundToWord(float* x, size_t n, int bits);

} // namespace corvalstrip::app
