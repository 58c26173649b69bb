#pragma once
// Sound files through libsndfile: reading any file it reads as 32-bit float frames, choosing
// the format of an output, and writing float frames into an output file. 8-, 16- and 24-bit
// output is rounded to the nearest step and clipped at full scale, never wrapped. Uncompressed 16- and
// 24-bit PCM is converted here and moved between file and memory in large pieces; libsndfile
// reads and writes the headers, and converts every other format itself.

#include "PcmWords.h"

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalstrip::app {

// The container names that --format takes ("wav", "flac", ...), in the order the help lists.
const std::vector<std::string>& FormatNames();
// The libsndfile container (major format, with the codec for Ogg Opus and MP3) of a name; 0 if none.
int FormatFromName(std::string_view name);
// The usual file-name extension of a format ("wav", "aiff", "flac", "ogg", ...).
std::string ExtensionOf(int format);
// "WAV, 24-bit PCM", "FLAC, 16-bit PCM", "Ogg, Vorbis", ...
std::string DescribeFormat(int format);

// The format to write, from the input's format and the choices given: the input's container
// and sample format unless a container (from FormatFromName) or a bit depth (16, 24, or 32
// for 32-bit float) says otherwise. Fails with a sentence for what libsndfile cannot write.
bool ChooseOutputFormat(int inputFormat, int channels, int sampleRate, int container, int bits, int& format,
                        std::string& error);

// Fails, with a sentence, when the output name's extension names a container other than
// the one being written (a file called .flac holding WAV data misleads every program).
bool CheckOutputName(const std::string& path, int format, std::string& error);

// Bits of the integer word that output is rounded (or dithered) to: 8, 16 or 24, else 0 (float,
// 32-bit and lossy formats, which libsndfile takes to the nearest value itself).
int IntegerWordBits(int format);

// The words of a format that is uncompressed 16- or 24-bit PCM in a container that holds them
// plainly (WAV, WAVEX, RF64, W64, AIFF, CAF, AU), in the byte order of the open file; bytes is
// 0 for any other format.
PcmWords PlainWords(SNDFILE* file, int format);

class SoundReader
{
public:
  SoundReader() = default;
  ~SoundReader();
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;

  // Fails with a sentence about the file ("it is not a sound file ...") that names no path.
  bool Open(const std::string& path, std::string& error);
  int64_t Frames() const { return mInfo.frames; }
  int Channels() const { return mInfo.channels; }
  int SampleRate() const { return mInfo.samplerate; }
  int Format() const { return mInfo.format; }
  // Reads frames interleaved frames, fewer only at the end of the file; returns how many were
  // read (0 at the end). The file is read ahead in large pieces.
  int64_t Read(float* interleaved, int64_t frames);
  // Empty, or why the last read stopped early.
  std::string ReadError() const;

private:
  bool ReadAhead();

  int mFd = -1;
  SNDFILE* mFile = nullptr;
  SF_INFO mInfo{};
  PcmWords mWords;           // plain PCM words, converted here; bytes 0: libsndfile converts
  std::vector<float> mAhead; // frames read from the file and not yet handed out (converted)
  std::vector<unsigned char> mAheadWords; // or the same as the file's words
  int64_t mAheadPos = 0;
  int64_t mAheadFrames = 0;
  bool mAtEnd = false;
};

class SoundWriter
{
public:
  SoundWriter() = default;
  ~SoundWriter();
  SoundWriter(const SoundWriter&) = delete;
  SoundWriter& operator=(const SoundWriter&) = delete;

  // Starts a file on fd (which stays open and owned by the caller).
  bool Open(int fd, int format, int channels, int sampleRate, std::string& error);
  // Writes interleaved frames, collected into large pieces before they go to the file; false
  // with a sentence when not all could be written.
  bool Write(const float* interleaved, int64_t frames, std::string& error);
  // Writes what is collected and finishes the file (header, codec flush); false with a
  // sentence on a write error.
  bool Close(std::string& error);

private:
  bool Flush(std::string& error);

  SNDFILE* mFile = nullptr;
  int mChannels = 0;
  int mWordBits = 0;           // 8, 16 or 24 for integer output rounded here, else 0
  PcmWords mWords;             // plain PCM words, converted here; bytes 0: libsndfile converts
  std::vector<float> mPending; // frames collected for the next write (rounded to the word)
  std::vector<unsigned char> mPendingWords; // or the same as the file's words
  int64_t mPieceFrames = 0;    // frames written at a time
  int64_t mPendingFrames = 0;
};

// A whole interleaved signal written to path in format, atomically.
bool WriteSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved, std::string& error);

} // namespace corvalstrip::app
