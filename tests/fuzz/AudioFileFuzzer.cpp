// The program's audio-file input on arbitrary file contents: the bytes become a file, the
// renderer's reader opens it as it opens a user's file, and what it reads of a mono or stereo
// file at a rate the strip runs at goes through the strip for a few blocks, as a render does.
// Nothing may crash or upset the sanitizers; a file the reader refuses gets its one sentence.

#include "AudioFile.h"
#include "Corvalstrip.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

int gFile = -1; // an anonymous file in memory that holds the bytes of one input at a time
std::string gPath;

[[noreturn]] void Fail(const char* what)
{
  std::fprintf(stderr, "audio file fuzzer: %s\n", what);
  std::abort();
}

constexpr int kBlock = 512;
constexpr int kBlocks = 4;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  gFile = memfd_create("corvalstrip-fuzz-input", MFD_CLOEXEC);
  if (gFile < 0)
    Fail("cannot make the in-memory file");
  gPath = "/proc/self/fd/" + std::to_string(gFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (ftruncate(gFile, 0) != 0 || pwrite(gFile, data, size, 0) != static_cast<ssize_t>(size))
    Fail("cannot write the in-memory file");

  corvalstrip::app::SoundReader reader;
  std::string error;
  if (!reader.Open(gPath, error))
  {
    if (error.empty())
      Fail("a refused file got no sentence");
    return 0;
  }
  (void)corvalstrip::app::DescribeFormat(reader.Format());
  const int channels = reader.Channels();
  if (channels < 1 || channels > 1024)
    Fail("the reader opened a file with an impossible channel count");
  std::vector<float> interleaved(static_cast<size_t>(channels) * kBlock);

  // As a render: only mono and stereo at a rate the strip runs at reach the strip; the reader
  // is read either way.
  std::unique_ptr<corvalstrip::Corvalstrip> strip;
  if (channels <= 2 && static_cast<float>(reader.SampleRate()) > corvalstrip::Corvalstrip::kLowestSampleRate)
  {
    strip.reset(corvalstrip::MakePlug(iplug::InstanceInfo{}));
    strip->SetChannelCount(channels);
    strip->InitialiseProcessing(static_cast<float>(reader.SampleRate()), kBlock);
  }
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c)
  {
    in[c].assign(kBlock, 0.0f);
    out[c].assign(kBlock, 0.0f);
  }
  for (int b = 0; b < kBlocks; ++b)
  {
    const int64_t n = reader.Read(interleaved.data(), kBlock);
    if (n < 0 || n > kBlock)
      Fail("the reader read more frames than asked for");
    if (n == 0)
      break;
    if (!strip)
      continue;
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        in[c][static_cast<size_t>(i)] = interleaved[static_cast<size_t>(i * channels + c)];
    const float* ins[2] = {in[0].data(), in[1].data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    strip->ProcessBuffers(ins, outs, static_cast<int>(n));
  }
  (void)reader.ReadError();
  return 0;
}
