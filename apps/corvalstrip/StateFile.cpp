/*
 * Moves a plug-in's saved state between memory and a file. Reading checks the kind and size of the
 * opened file, gathers its bytes in a local chunk and hands that over only when complete, so a
 * failed read leaves the caller's chunk alone. Writing serialises the state and leaves the file
 * work to WriteFileAtomically.
 */
#include "StateFile.h"

#include "AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

bool ReadStateFile(const std::string& path, iplug::IByteChunk& chunk, std::string& error)
{
  // Non-blocking, so that a pipe given by mistake is refused instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
  {
    error = "cannot open the state file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st{};
  // Asks about the open descriptor, not the path, so the file checked is the file read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
  {
    close(fd);
    error = "the state file " + path + " is not a regular file";
    return false;
  }
  if (st.st_size < kMinStateBytes || st.st_size > kMaxStateBytes)
  {
    close(fd);
    error = "the state file " + path + " holds " + std::to_string(st.st_size) +
            " bytes, which is not a saved state (a state holds 100 bytes, and at least " +
            std::to_string(kMinStateBytes) + " are needed)";
    return false;
  }

  const int size = static_cast<int>(st.st_size);
  iplug::IByteChunk bytes;
  bytes.Resize(size);
  int done = 0;
  // read may return fewer bytes than asked, so it continues from done.
  while (done < size)
  {
    const ssize_t n = read(fd, bytes.GetData() + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      // Saved before close, which may change errno; 0 means the file ended early.
      const int err = n < 0 ? errno : 0;
      close(fd);
      error = "cannot read the state file " + path + ": " + (err ? std::strerror(err) : "it changed while read");
      return false;
    }
    done += static_cast<int>(n);
  }
  close(fd);
  chunk = std::move(bytes);
  return true;
}

bool WriteStateFile(const std::string& path, const iplug::IPluginBase& plug, std::string& error)
{
  iplug::IByteChunk chunk;
  plug.SerializeState(chunk);
  return WriteFileAtomically(path, chunk.GetData(), static_cast<size_t>(chunk.Size()), error);
}

} // namespace corvalstrip::app
