// What the sound reader and writer share: the size of the pieces they move, and the one lock
// around libsndfile's opens.

#include "SoundIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// Frames converted by libsndfile at a time (it moves them to and from the file in pieces of its
// own), and bytes of plain words moved at a time: few enough system calls, and pieces of the
// file's pages large enough, that reading and writing cost little beside the processing.
constexpr int64_t kIoFrames = 16384;
constexpr int64_t kIoBytes = int64_t{1} << 18;

} // namespace

int64_t FramesPerPiece(const PcmWords& words, int channels)
{
  return words.bytes ? std::max<int64_t>(1, kIoBytes / (int64_t{words.bytes} * channels)) : kIoFrames;
}

// libsndfile keeps the reason for a failed open in one process-wide place, so opens (and
// the reading of that reason) take turns.
std::mutex& OpenMutex()
{
  static std::mutex m;
  return m;
}

ByteReader DescriptorReader(int fd)
{
  return [fd](uint64_t offset, char* to, size_t size) -> size_t {
    size_t done = 0;
    while (done < size)
    {
      const ssize_t n = pread(fd, to + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    return done;
  };
}

ByteReader MemoryReader(const std::string& bytes)
{
  return [&bytes](uint64_t offset, char* to, size_t size) -> size_t {
    if (offset >= bytes.size())
      return 0;
    const size_t n = std::min<size_t>(size, bytes.size() - static_cast<size_t>(offset));
    std::memcpy(to, bytes.data() + offset, n);
    return n;
  };
}

std::string LibraryError(SNDFILE* file)
{
  const int number = sf_error(file);
  if (number <= SF_ERR_NO_ERROR)
    return {};
  const char* text = sf_strerror(file);
  return text ? text : std::string();
}

std::string PlainLibraryText(std::string text)
{
  for (const char* prefix : {"System error : ", "Error : "})
    if (text.rfind(prefix, 0) == 0)
      text.erase(0, std::strlen(prefix));
  while (!text.empty() && (text.back() == '.' || text.back() == ' '))
    text.pop_back();
  return text;
}

namespace {

DescriptorIo& Io(void* user)
{
  return *static_cast<DescriptorIo*>(user);
}

sf_count_t IoLength(void* user)
{
  struct stat st{};
  if (fstat(Io(user).fd, &st) != 0)
  {
    Io(user).failure = Io(user).failure ? Io(user).failure : errno;
    return -1;
  }
  return st.st_size;
}

sf_count_t IoSeek(sf_count_t offset, int whence, void* user)
{
  DescriptorIo& io = Io(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR)
    base = io.position;
  else if (whence == SEEK_END && (base = IoLength(user)) < 0)
    return -1;
  if (base + offset < 0)
    return -1;
  io.position = base + offset;
  return io.position;
}

sf_count_t IoRead(void* to, sf_count_t bytes, void* user)
{
  DescriptorIo& io = Io(user);
  sf_count_t done = 0;
  while (done < bytes)
  {
    const ssize_t n = pread(io.fd, static_cast<char*>(to) + done, static_cast<size_t>(bytes - done), io.position);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      io.failure = io.failure ? io.failure : errno;
    if (n <= 0)
      break;
    done += n;
    io.position += n;
  }
  const sf_count_t from = io.position - done;
  if (io.patchAt >= 0 && done > 0)
    for (size_t i = 0; i < io.patch.size(); ++i)
    {
      const sf_count_t at = io.patchAt + static_cast<sf_count_t>(i) - from;
      if (at >= 0 && at < done)
        static_cast<char*>(to)[at] = io.patch[i];
    }
  return done;
}

sf_count_t IoWrite(const void* from, sf_count_t bytes, void* user)
{
  DescriptorIo& io = Io(user);
  sf_count_t done = 0;
  while (done < bytes)
  {
    const ssize_t n = pwrite(io.fd, static_cast<const char*>(from) + done, static_cast<size_t>(bytes - done),
                             io.position);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
    {
      io.failure = io.failure ? io.failure : (n < 0 ? errno : EIO);
      break;
    }
    done += n;
    io.position += n;
  }
  return done;
}

sf_count_t IoTell(void* user)
{
  return Io(user).position;
}

} // namespace

SF_VIRTUAL_IO* DescriptorIoCalls()
{
  static SF_VIRTUAL_IO calls{IoLength, IoSeek, IoRead, IoWrite, IoTell};
  return &calls;
}

} // namespace corvalstrip::app
