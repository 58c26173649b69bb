/*
 * Reads, checks and writes saved plug-in states as raw bytes. For reading, ReadRegularFile fetches
 * the bytes, StateFromBytes tests their size and kind, and Damage judges the values; the caller's
 * chunk is replaced only when all have passed. The layout assumed is 12 bytes of editor width,
 * height and scale, then one 8-byte double per parameter in index order, and it must match what
 * SerializeState writes. WriteStateFile writes in one call, while PendingStateFile is filled by
 * Open and put in place by Commit.
 */
#include "StateFile.h"

#include "AtomicFile.h"
#include "ParamTable.h"
#include "Settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// The shortest decimal text that reads back as v; "not a number" for NaN.
std::string Number(double v)
{
  if (std::isnan(v))
    return "not a number";
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc{} ? std::string(buf, end) : std::string("?");
}

// The 100 in the sentence is 12 + 11 * 8 and is written out, so it has to change with the number
// of parameters.
std::string SizeRefusal(const std::string& path, int64_t size)
{
  return "the state file " + path + " holds " + std::to_string(size) +
         " bytes, which is not a saved state (a state holds 100 bytes, and at least " +
         std::to_string(kMinStateBytes) + " are needed)";
}

// What is wrong with the values in chunk (those whose 8 bytes are all there), or "".
std::string Damage(const iplug::IByteChunk& chunk)
{
  // The three reads are not checked because StateFromBytes has already refused anything shorter
  // than 12 bytes.
  int32_t width = 0;
  int32_t height = 0;
  float scale = 0.0f;
  chunk.Get(&width, 0);
  chunk.Get(&height, 4);
  chunk.Get(&scale, 8);
  if (width < 0 || height < 0)
    return "its editor size is " + std::to_string(width) + " x " + std::to_string(height) +
           ", and a size is never below zero";
  // Written as a negation so that NaN, for which every comparison is false, is refused too;
  // isfinite catches infinity.
  if (!(scale >= 0.0f) || !std::isfinite(scale))
    return "its editor scale is " + Number(scale) + ", and a scale is a number from zero up";
  for (int i = 0; i < kNumParams; ++i)
  {
    double v = 0.0;
    // Values lie at offsets 12, 20 and so on up to 92. A short state simply ends the loop: one of
    // 40 bytes has its first three values checked and is not called damaged for lacking the rest.
    if (chunk.Get(&v, kMinStateBytes + 8 * i) < 0)
      break;
    const ParamSpec& row = kParamTable[static_cast<size_t>(i)];
    // NaN needs its own test, since it would pass both range comparisons.
    if (std::isnan(v) || v < row.min || v > row.max || (row.isInt && v != std::floor(v)))
      return "it gives \"" + std::string(row.name) + "\" the value " + Number(v) + ", and \"" + row.name +
             "\" takes " + AcceptedValues(i);
  }
  return "";
}

} // namespace

// A file longer than maxBytes is not a failure here: the result is true with bytes empty, so
// callers must compare size with maxBytes themselves.
bool ReadRegularFile(const std::string& path, const std::string& what, int64_t maxBytes, std::string& bytes,
                     int64_t& size, std::string& error)
{
  // Non-blocking, so that a pipe given by mistake is refused instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
  {
    error = "cannot open " + what + " " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // path is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
  {
    close(fd);
    error = what + " " + path + " is not a regular file";
    return false;
  }
  size = st.st_size;
  bytes.clear();
  if (size > maxBytes)
  {
    close(fd);
    return true;
  }

  std::string read(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < read.size())
  {
    // read may deliver less than was asked for, so the loop goes on until the length seen by fstat
    // is reached.
    const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      // errno is saved before close, which may change it. A result of 0 means that the file became
      // shorter after its size was taken.
      const int err = n < 0 ? errno : 0;
      close(fd);
      error = "cannot read " + what + " " + path + ": " + (err ? std::strerror(err) : "it changed while read");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  bytes = std::move(read);
  return true;
}

bool IsText(const std::string& bytes)
{
  return bytes.find('\0') == std::string::npos;
}

bool StateFromBytes(const std::string& path, const std::string& bytes, iplug::IByteChunk& chunk, std::string& error)
{
  const auto size = static_cast<int64_t>(bytes.size());
  // Tested first so that an empty file, which IsText would call text, is reported by its size. It
  // also keeps the cast to int below in range.
  if (size < kMinStateBytes || size > kMaxStateBytes)
  {
    error = SizeRefusal(path, size);
    return false;
  }
  if (IsText(bytes))
  {
    error = "the state file " + path + " is text, not a saved state (a preset file is loaded with --preset)";
    return false;
  }
  iplug::IByteChunk read;
  read.PutBytes(bytes.data(), static_cast<int>(size));
  const std::string damage = Damage(read);
  if (!damage.empty())
  {
    error = "the state file " + path + " is damaged: " + damage;
    return false;
  }
  chunk = std::move(read);
  return true;
}

bool ReadStateFile(const std::string& path, iplug::IByteChunk& chunk, std::string& error)
{
  std::string bytes;
  int64_t size = 0;
  if (!ReadRegularFile(path, "the state file", kMaxStateBytes, bytes, size, error))
    return false;
  // Without this test an overlong file would arrive as empty bytes and be reported as holding 0
  // bytes.
  if (size > kMaxStateBytes)
  {
    error = SizeRefusal(path, size);
    return false;
  }
  return StateFromBytes(path, bytes, chunk, error);
}

bool WriteStateFile(const std::string& path, const iplug::IPluginBase& plug, std::string& error)
{
  iplug::IByteChunk chunk;
  plug.SerializeState(chunk);
  return WriteFileAtomically(path, chunk.GetData(), static_cast<size_t>(chunk.Size()), error);
}

// The state is captured here, so parameter changes made between Open and Commit are not in the
// file. If writing fails the output is abandoned, leaving nothing to commit.
bool PendingStateFile::Open(const std::string& path, const iplug::IPluginBase& plug, bool noClobber,
                            std::string& error)
{
  OutputOptions options;
  options.noClobber = noClobber;
  if (!mFile.Open(path, options, error))
    return false;
  iplug::IByteChunk chunk;
  plug.SerializeState(chunk);
  if (!WriteWhole(mFile.Fd(), chunk.GetData(), static_cast<size_t>(chunk.Size()), error))
  {
    error = "cannot write " + path + ": " + error;
    mFile.Abandon();
    return false;
  }
  return true;
}

Step PendingStateFile::Commit(const StopRequest* stop, std::string& error)
{
  return mFile.Commit(stop, error);
}

} // namespace corvalstrip::app
