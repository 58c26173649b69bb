#pragma once
// Offline rendering: a sound file played through the strip as a host plays a session, block
// by block through the processor entry, and written to a new file. The instance is set up
// before its first reset (settings act from the first sample, without a glide); the latency
// it reports after the first block is taken back out by default, so that the output lines up
// with the input and is as long as it.

#include "Corvalstrip.h"
#include "InputStream.h"
#include "Levels.h"
#include "StopRequest.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalstrip::app {

struct RenderOptions
{
  int blockSize = 512;   // host block size; the strip updates its coefficients once per block
  bool compensate = true; // drop the reported latency from the start, flush the tail with silence
  int container = 0;     // FormatFromName of the output container; 0 keeps the input's
  int bits = 0;          // 16, 24 or 32 (float); 0 keeps the input's sample format
  bool dither = false;   // TPDF dither at the output word length (8-, 16- and 24-bit output)
  double quality = -1.0; // of lossy output (Ogg Vorbis, Opus, MP3), 0 to 10; below 0 the codec's default
  int compression = -1;  // of FLAC output, 0 to 8; below 0 the codec's default
  bool noClobber = false; // refuse to replace an existing output file
  bool refuseUnknownExtension = true; // false where the output's name was made from the input's
};

inline constexpr double kMaxQuality = 10.0;
inline constexpr int kMaxCompression = 8;

inline constexpr int kMinBlockSize = 1;
inline constexpr int kMaxBlockSize = 65536;

// How far one render has come, in input frames; read from another thread.
struct RenderProgress
{
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> total{0}; // 0 while unknown
  std::atomic<int> sampleRate{0}; // 0 while unknown
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  InputProgress input; // a stream kept whole before it is read
};

struct RenderControl
{
  const StopRequest* stop = nullptr; // once raised, the output is abandoned
  RenderProgress* progress = nullptr;
};

struct RenderResult
{
  bool ok = false;
  bool interrupted = false;
  std::string error; // what went wrong, said of the input ("cannot open it: ...")
  std::vector<std::string> warnings; // said of the input, as error is
  int64_t frames = 0; // input frames = output frames
  int channels = 0;
  int sampleRate = 0;
  int format = 0; // of the output
  std::string formatNote; // why its sample format is not the input's, where it was not asked for
  int latency = 0; // reported after the first block
  bool compensated = false;
  Levels in;
  Levels out;
  uint64_t nonFinite = 0; // input samples the processor entry replaced by 0
  uint64_t clipped = 0;   // output samples cut at full scale of an integer word, or beyond it in lossy output
};

// Renders the file in into the file out through proc. proc's parameters are already set as
// the session wants them; this sets its channel count and initialises it, so its first reset
// sees them. in and out are what InputStream and OutputFile take ("-" for the standard streams,
// FIFOs, devices, files); a file out appears when complete, and may not be the input itself.
// The output's container is options.container, else the one its name's extension picks, else
// the input's. A stop ends the render, and leaves no output file, at whatever stage it comes.
RenderResult RenderFile(iplug::IPlugProcessor& proc, const std::string& in, const std::string& out,
                        const RenderOptions& options, const RenderControl& control = {});

// The closing line of a render: format, latency, levels in and out, replaced samples.
std::string Summary(const RenderResult& result, const std::string& in, const std::string& out);

} // namespace corvalstrip::app
