#pragma once
// Sound files through libsndfile: reading any file it reads as 32-bit float frames, choosing
// the format of an output, and writing float frames into an output file. 8-, 16- and 24-bit
// output is rounded to the nearest step and clipped at full scale, never wrapped. Uncompressed 16- and
// 24-bit PCM is converted here and moved between file and memory in large pieces; libsndfile
// reads and writes the headers, and converts every other format itself.

#include "Mp3Decoder.h"
#include "PcmWords.h"
#include "SoundIo.h"
#include "SoundTags.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The format to write, and why it is not the input's where the input's would not go.
struct OutputChoice
{
  int format = 0;
  std::string note; // "FLAC cannot hold the input's 32-bit float"; empty where nothing changed unasked
};

// The format to write, from the input's format and the choices given: the input's container
// and sample format unless a container (from FormatFromName) or a bit depth (16, 24, or 32
// for 32-bit float) says otherwise. Where the container cannot hold the input's encoding, its
// plain sample format nearest to what the input decodes to: the input's word length where the
// container holds it, float for a lossy input where the container holds float, else 24-bit
// PCM. Fails with a sentence for what libsndfile cannot write.
bool ChooseOutputFormat(int inputFormat, int channels, int sampleRate, int container, int bits,
                        OutputChoice& choice, std::string& error);

// The extensions of output names that pick a container: ".wav, .flac, .aif, ...".
std::string KnownExtensions();
// Fails, with a sentence, when the output name's extension names a container other than the
// one --format asks for (container; 0 if none), or (with refuseUnknown and no container) names
// no container at all: a file called .mp3 that holds WAV data misleads every program.
bool CheckOutputName(const std::string& path, int container, bool refuseUnknown, std::string& error);
// The container that the output name's extension picks for an input of inputFormat, as
// FormatFromName gives it: 0 (keep the input's) where the name has no extension or an
// unknown one, or where the input's container already fits it.
int ContainerForName(const std::string& path, int inputFormat);

// Whether the format is one of the lossy codecs (Ogg Vorbis, Opus, MP3).
bool IsLossyFormat(int format);

// Bits of the integer word that output is rounded (or dithered) to: 8, 16 or 24, else 0 (float,
// 32-bit and lossy formats, which libsndfile takes to the nearest value itself).
int IntegerWordBits(int format);

// The words of a format that is uncompressed 16- or 24-bit PCM in a container that holds them
// plainly (WAV, WAVEX, RF64, W64, AIFF, CAF, AU), in the byte order of the open file; bytes is
// 0 for any other format.
PcmWords PlainWords(SNDFILE* file, int format);

// The texts a file carries (title, artist, comment, date, ...): libsndfile's string type and
// the text, in libsndfile's order.
using SoundStrings = std::vector<std::pair<int, std::string>>;
// The texts of the sound file open on fd (read through a descriptor of its own, from the start).
SoundStrings ReadStrings(int fd);
// The tags of the sound file open on fd, the same way.
SoundTags ReadTags(int fd);

class InputStream;

class SoundReader
{
public:
  SoundReader() = default;
  ~SoundReader();
  SoundReader(const SoundReader&) = delete;
  SoundReader& operator=(const SoundReader&) = delete;

  // Fails with a sentence about the file ("it is not a sound file ...") that names no path.
  bool Open(const std::string& path, std::string& error);
  // The same for a regular file open on fd, which the reader takes (and closes, also on failure).
  bool Open(int fd, std::string& error);
  // The same for an input as it comes, which outlives the reader.
  bool Open(const InputStream& input, std::string& error);
  // The frames there are: for a file cut short, those that are there; for a stream of unknown
  // length a number beyond any file's (see LengthKnown).
  int64_t Frames() const { return mInfo.frames; }
  bool LengthKnown() const;
  // The frames the header promises where it promises more than there are (a file cut short),
  // else Frames(); -1 where nothing is promised (streams of unknown length).
  int64_t DeclaredFrames() const;
  // Whether the promise is a reckoning from the bytes the header promised (a codec whose
  // frames take no fixed number of bytes) rather than its count.
  bool DeclaredFramesReckoned() const { return mDeclaredReckoned; }
  // The stream stops without the mark that ends it: it was cut short at an unknown length.
  // Known once it has been read as far as it goes.
  bool Unfinished() const;
  // The texts it carries as libsndfile knows them, but the name of the program that wrote it.
  SoundStrings Strings() const;
  // Every tag it carries (a FLAC's or an Ogg's Vorbis comments, an MP3's ID3 texts, else the
  // strings), but the name of the program that wrote it.
  SoundTags Tags() const;
  int Channels() const { return mInfo.channels; }
  int SampleRate() const { return mInfo.samplerate; }
  int Format() const { return mInfo.format; }
  // Reads frames interleaved frames, fewer only at the end of the file; returns how many were
  // read (0 at the end). The file is read ahead in large pieces.
  int64_t Read(float* interleaved, int64_t frames);
  // Empty, or why the last read stopped early because the file could not be read (a failing
  // disk or stream).
  std::string ReadError() const;
  // Empty, or why the decoder stopped before the end of what there is (a file damaged or cut
  // within a frame of its codec): what it decoded up to there was read.
  std::string DecodeStop() const;

private:
  bool OpenMp3(int fd, bool seekable, std::string& error);
  bool OpenVirtual(SF_VIRTUAL_IO* calls, void* data, std::string& error);
  bool OpenPipe(int fd, std::string& error);
  bool Opened(std::string& error);
  bool ReadAhead();
  std::string Log() const;
  SoundStrings Mp3Strings() const;

  int mFd = -1;
  DescriptorIo mIo;
  SNDFILE* mFile = nullptr;
  std::unique_ptr<Mp3Decoder> mMp3; // MPEG audio, which libmpg123 decodes for the reader
  SF_INFO mInfo{};
  PcmWords mWords;           // plain PCM words, converted here; bytes 0: libsndfile converts
  std::vector<float> mAhead; // frames read from the file and not yet handed out (converted)
  std::vector<unsigned char> mAheadWords; // or the same as the file's words
  int64_t mAheadPos = 0;
  int64_t mAheadFrames = 0;
  bool mAtEnd = false;
  int64_t mDeclaredFrames = -1;
  bool mDeclaredReckoned = false;
  bool mPlaceholderLength = false; // a stream's header gave the placeholder its writer leaves
  bool mUnfinishedAtOpen = false;
  std::string mFirstBytes; // of a stream, where its tags are read
  const InputStream* mInput = nullptr; // a stream's, whose end says whether it was finished
};

class SoundWriter
{
public:
  SoundWriter() = default;
  ~SoundWriter();
  SoundWriter(const SoundWriter&) = delete;
  SoundWriter& operator=(const SoundWriter&) = delete;

  // Starts a file on fd, a regular file (which stays open and owned by the caller), from its
  // start. compression is libsndfile's compression level, from 0 (the least, the highest
  // quality) to 1, for the codecs that have one; below 0 leaves the codec's default.
  bool Open(int fd, int format, int channels, int sampleRate, std::string& error, double compression = -1.0);
  // Gives the file these texts; the container may hold only some of them (ReadTags says).
  void SetStrings(const SoundStrings& strings);
  // Writes interleaved frames, collected into large pieces before they go to the file; false
  // with a sentence when not all could be written.
  bool Write(const float* interleaved, int64_t frames, std::string& error);
  // Writes what is collected and finishes the file (header, codec flush); false with a
  // sentence on a write error.
  bool Close(std::string& error);

private:
  bool Flush(std::string& error);
  // Why writing failed: the system's reason where a write failed, else libsndfile's.
  std::string Cause(const std::string& library) const;

  DescriptorIo mIo;
  SNDFILE* mFile = nullptr;
  int mChannels = 0;
  int mWordBits = 0;           // 8, 16 or 24 for integer output rounded here, else 0
  PcmWords mWords;             // plain PCM words, converted here; bytes 0: libsndfile converts
  std::vector<float> mPending; // frames collected for the next write (rounded to the word)
  std::vector<unsigned char> mPendingWords; // or the same as the file's words
  int64_t mPieceFrames = 0;    // frames written at a time
  int64_t mPendingFrames = 0;
};

// A whole interleaved signal written to path in format, as OutputFile writes.
bool WriteSoundFile(const std::string& path, int format, int channels, int sampleRate,
                    const std::vector<float>& interleaved, std::string& error);

} // namespace corvalstrip::app
