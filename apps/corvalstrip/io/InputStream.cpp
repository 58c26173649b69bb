// The input of a render as it comes: regular files where they lie, streams recognised from
// their first bytes and then relayed, viewed or kept, by what their format needs.

#include "InputStream.h"

#include "Mp3Decoder.h"
#include "SoundIo.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

constexpr size_t kPiece = 1 << 16;
// The first bytes of a stream that are looked at: most headers lie within the first 64 KiB;
// where libsndfile has read to the end of them without knowing the format (a long ID3 tag, a
// FLAC picture), more are taken, up to 16 MiB, before the stream is refused.
constexpr size_t kFirstLook = 1 << 16;
constexpr size_t kLongestLook = 1 << 24;
// What a relay keeps of the stream's end, enough for its last page or header.
constexpr size_t kLastKept = 1 << 16;
// What a forward view keeps of the stream's start, to read again.
constexpr size_t kForwardKept = 1 << 20;
// Where the stop request has no pipe, its flag is looked at this often.
constexpr int kFlagPollMs = 100;
// The length a stream of unknown length is given where libsndfile asks for one: far beyond any
// file, and far from overflowing the sums libsndfile makes with it.
constexpr sf_count_t kStreamLength = sf_count_t{1} << 62;

// Waits until fd has the events, or until stop or quit (a descriptor that becomes readable;
// -1 for none) is raised: true when fd is ready (or its other end has gone).
bool Ready(int fd, short events, const StopRequest* stop, int quit)
{
  const int stopFd = stop ? stop->WaitFd() : -1;
  for (;;)
  {
    if (Stopped(stop))
      return false;
    pollfd fds[3] = {{fd, events, 0}, {stopFd, POLLIN, 0}, {quit, POLLIN, 0}};
    const int ready = poll(fds, 3, stop && stopFd < 0 ? kFlagPollMs : -1);
    if (ready < 0 && errno != EINTR)
      return true; // the read or write that follows says what is wrong
    if (Stopped(stop) || (ready > 0 && fds[2].revents != 0))
      return false;
    if (ready > 0 && fds[0].revents != 0)
      return true;
  }
}

// Reads what is there of the stream (waiting for it): the bytes read, 0 at its end or on a
// stop, -1 with errno on a failure.
ssize_t ReadSome(int fd, char* to, size_t size, const StopRequest* stop, int quit = -1)
{
  for (;;)
  {
    if (!Ready(fd, POLLIN, stop, quit))
      return 0;
    const ssize_t n = read(fd, to, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    return n;
  }
}

// --- Recognising a stream from its first bytes ---

struct Bytes
{
  const std::string* bytes;
  sf_count_t length; // what libsndfile is told
  sf_count_t position = 0;
  bool readToEnd = false; // it asked for bytes beyond those there are
};

Bytes& Of(void* user)
{
  return *static_cast<Bytes*>(user);
}

SF_VIRTUAL_IO gBytesCalls{
  [](void* user) -> sf_count_t { return Of(user).length; },
  [](sf_count_t offset, int whence, void* user) -> sf_count_t {
    Bytes& b = Of(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? b.position : b.length;
    if (base + offset < 0)
      return -1;
    b.position = base + offset;
    return b.position;
  },
  [](void* to, sf_count_t size, void* user) -> sf_count_t {
    Bytes& b = Of(user);
    const auto there = static_cast<sf_count_t>(b.bytes->size());
    if (b.position + size > there)
      b.readToEnd = true;
    const sf_count_t n = std::clamp<sf_count_t>(there - b.position, 0, size);
    if (n > 0)
      std::memcpy(to, b.bytes->data() + b.position, static_cast<size_t>(n));
    b.position += n;
    return n;
  },
  [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
  [](void* user) -> sf_count_t { return Of(user).position; },
};

enum class Recognised
{
  kYes,
  kNo,
  kNeedsMore, // libsndfile read to the end of the bytes without knowing them
};

// The format of a stream that begins with bytes (all of it where whole), as libsndfile sees it.
// A stream of unknown length is told to be endless first, so that a header's lengths beyond
// the bytes look right; some readers (MP3) want the length there is.
Recognised Recognise(const std::string& bytes, bool whole, int& format, std::string& why)
{
  // MPEG audio is known by its frames, so that libsndfile's decoder, which is not quiet, never
  // sees it.
  const MpegStart mpeg = MpegAtStart(MemoryReader(bytes));
  if (mpeg.layer > 0)
  {
    format = SF_FORMAT_MPEG | (mpeg.layer == 1   ? SF_FORMAT_MPEG_LAYER_I
                               : mpeg.layer == 2 ? SF_FORMAT_MPEG_LAYER_II
                                                 : SF_FORMAT_MPEG_LAYER_III);
    return Recognised::kYes;
  }
  if (mpeg.needsMore && !whole)
    return Recognised::kNeedsMore;
  if (mpeg.syncOnly)
  {
    why = kNoMpegFrames;
    return Recognised::kNo;
  }
  std::lock_guard<std::mutex> lock(OpenMutex());
  bool readToEnd = false;
  for (const sf_count_t length : {whole ? static_cast<sf_count_t>(bytes.size()) : kStreamLength,
                                  static_cast<sf_count_t>(bytes.size())})
  {
    Bytes b{&bytes, length};
    SF_INFO info{};
    if (SNDFILE* file = sf_open_virtual(&gBytesCalls, SFM_READ, &info, &b))
    {
      sf_close(file);
      format = info.format;
      return Recognised::kYes;
    }
    why = LibraryError(nullptr);
    readToEnd = readToEnd || b.readToEnd;
  }
  return readToEnd && !whole ? Recognised::kNeedsMore : Recognised::kNo;
}

} // namespace

InputStream::Kind StreamKind(int format)
{
  const int sub = format & SF_FORMAT_SUBMASK;
  const bool plain = sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 ||
                     sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_PCM_32 || sub == SF_FORMAT_FLOAT ||
                     sub == SF_FORMAT_DOUBLE || sub == SF_FORMAT_ULAW || sub == SF_FORMAT_ALAW;
  switch (format & SF_FORMAT_TYPEMASK)
  {
    // Uncompressed: the codecs read from a pipe make up the blocks a stream cut short lacks.
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_AIFF:
    case SF_FORMAT_W64:
    case SF_FORMAT_AU: return plain ? InputStream::Kind::kPipe : InputStream::Kind::kCopy;
    case SF_FORMAT_OGG:
      return sub == SF_FORMAT_VORBIS || sub == SF_FORMAT_OPUS ? InputStream::Kind::kPipe : InputStream::Kind::kCopy;
    case SF_FORMAT_MPEG: return InputStream::Kind::kPipe;
    // libsndfile's reader from a pipe loses the bytes it looked at to recognise the stream, but
    // the FLAC reader reads on from its start without going back.
    case SF_FORMAT_FLAC: return InputStream::Kind::kForward;
    default: return InputStream::Kind::kCopy;
  }
}

// --- A stream relayed into a pipe of the program's own ---

// The bytes looked at first, then the rest of the stream as it comes, written into a pipe whose
// other end libsndfile reads as the pipe it is. The relay ends at the stream's end (and closes
// the pipe, which libsndfile reads as the end), on a stop (likewise), or when told to quit.
struct InputStream::Relay
{
  int source = -1;
  bool ownSource = false;
  int writeEnd = -1;
  int quit[2] = {-1, -1};
  const StopRequest* stop = nullptr;
  std::string first;
  std::thread thread;
  std::mutex mutex;
  std::string failure;
  std::string last; // the stream's last bytes relayed, for what its end says

  ~Relay()
  {
    if (quit[1] >= 0)
    {
      const char byte = 1;
      (void)!write(quit[1], &byte, 1);
    }
    if (thread.joinable())
      thread.join();
    for (int fd : {writeEnd, quit[0], quit[1]})
      if (fd >= 0)
        close(fd);
    if (ownSource)
      close(source);
  }

  // Writes the bytes into the pipe; false once the reader has gone or the relay must end.
  bool Pass(const char* data, size_t size)
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      last.append(data, size);
      if (last.size() > 2 * kLastKept)
        last.erase(0, last.size() - kLastKept);
    }
    while (size > 0)
    {
      if (!Ready(writeEnd, POLLOUT, stop, quit[0]))
        return false;
      const ssize_t n = write(writeEnd, data, size);
      if (n < 0 && (errno == EINTR || errno == EAGAIN))
        continue;
      if (n <= 0)
        return false; // the reader has gone (EPIPE): it has what it wants
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  void Run()
  {
    // A reader that goes makes the write fail, rather than end the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    if (Pass(first.data(), first.size()))
    {
      std::vector<char> buffer(kPiece);
      for (;;)
      {
        const ssize_t n = ReadSome(source, buffer.data(), buffer.size(), stop, quit[0]);
        if (n < 0)
        {
          std::lock_guard<std::mutex> lock(mutex);
          failure = std::string("cannot read it: ") + std::strerror(errno);
        }
        if (n <= 0 || !Pass(buffer.data(), static_cast<size_t>(n)))
          break;
      }
    }
    close(writeEnd);
    writeEnd = -1;
  }
};

// --- A stream read through a view that goes back only within its first bytes ---

struct InputStream::Forward
{
  int source = -1;
  bool ownSource = false;
  const StopRequest* stop = nullptr;
  std::string kept;        // the stream's first bytes, up to kForwardKept
  sf_count_t position = 0; // of the reader in the stream
  sf_count_t got = 0;      // bytes taken from the stream
  bool ended = false;
  std::string failure;

  ~Forward()
  {
    if (ownSource)
      close(source);
  }

  sf_count_t Read(char* to, sf_count_t size)
  {
    sf_count_t done = 0;
    while (done < size)
    {
      const auto keptSize = static_cast<sf_count_t>(kept.size());
      if (position < keptSize)
      {
        const sf_count_t n = std::min(size - done, keptSize - position);
        std::memcpy(to + done, kept.data() + position, static_cast<size_t>(n));
        done += n;
        position += n;
        continue;
      }
      if (position < got)
      {
        failure = "cannot read it: its reader went back further than a stream allows";
        break;
      }
      if (ended)
        break;
      const ssize_t n = ReadSome(source, to + done, static_cast<size_t>(size - done), stop);
      if (n < 0)
        failure = std::string("cannot read it: ") + std::strerror(errno);
      if (n <= 0)
      {
        ended = true;
        break;
      }
      if (static_cast<sf_count_t>(kept.size()) == got && kept.size() < kForwardKept)
        kept.append(to + done, std::min(static_cast<size_t>(n), kForwardKept - kept.size()));
      got += n;
      position += n;
      done += n;
    }
    return done;
  }

  sf_count_t Seek(sf_count_t offset, int whence)
  {
    if (whence == SEEK_END)
      return -1;
    const sf_count_t target = (whence == SEEK_CUR ? position : 0) + offset;
    if (target < 0 || (target < got && target > static_cast<sf_count_t>(kept.size())))
      return -1;
    if (target <= got)
    {
      position = target;
      return position;
    }
    // Forward by reading and dropping what lies between.
    position = got;
    std::vector<char> scratch(kPiece);
    while (position < target && !ended)
      Read(scratch.data(), std::min<sf_count_t>(target - position, static_cast<sf_count_t>(scratch.size())));
    return position;
  }
};

namespace {

InputStream::Forward& ForwardOf(void* user)
{
  return *static_cast<InputStream::Forward*>(user);
}

SF_VIRTUAL_IO gForwardCalls{
  [](void*) -> sf_count_t { return kStreamLength; },
  [](sf_count_t offset, int whence, void* user) { return ForwardOf(user).Seek(offset, whence); },
  [](void* to, sf_count_t size, void* user) { return ForwardOf(user).Read(static_cast<char*>(to), size); },
  [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
  [](void* user) { return ForwardOf(user).position; },
};

} // namespace

// --- The input ---

InputStream::InputStream() = default;

InputStream::~InputStream()
{
  // The reader is gone: the relay's next write fails, and its quit ends any wait of its own.
  if (mFd >= 0)
    close(mFd);
  mRelay.reset();
  mForward.reset();
}

SF_VIRTUAL_IO* InputStream::ForwardCalls() const
{
  return &gForwardCalls;
}

void* InputStream::ForwardData() const
{
  return mForward.get();
}

std::string InputStream::LastBytes() const
{
  if (!mRelay)
    return {};
  std::lock_guard<std::mutex> lock(mRelay->mutex);
  return mRelay->last;
}

std::string InputStream::Failure() const
{
  if (mRelay)
  {
    std::lock_guard<std::mutex> lock(mRelay->mutex);
    return mRelay->failure;
  }
  return mForward ? mForward->failure : std::string();
}

Step InputStream::Open(const std::string& path, const StopRequest* stop, InputProgress* progress, std::string& error)
{
  int source = path == "-" ? STDIN_FILENO : DescriptorNamed(path);
  const bool own = source < 0;
  if (own)
  {
    // Without O_NONBLOCK the open of a FIFO waits for a writer, and nothing could end that wait.
    source = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
    {
      error = std::string("cannot open it: ") + std::strerror(errno);
      return Step::kFailed;
    }
  }
  struct stat st{};
  if (fstat(source, &st) != 0 || S_ISDIR(st.st_mode))
  {
    error = S_ISDIR(st.st_mode) ? std::string("it is a folder, not a sound file")
                                : std::string("cannot open it: ") + std::strerror(errno);
    if (own)
      close(source);
    return Step::kFailed;
  }
  if (!S_ISREG(st.st_mode))
    return OpenStream(source, own, stop, progress, error);
  mKind = Kind::kFile;
  if (own)
  {
    fcntl(source, F_SETFL, fcntl(source, F_GETFL) & ~O_NONBLOCK);
    mFd = source;
  }
  else if ((mFd = fcntl(source, F_DUPFD_CLOEXEC, 0)) < 0)
  {
    error = std::string("cannot open it: ") + std::strerror(errno);
    return Step::kFailed;
  }
  return Step::kDone;
}

Step InputStream::OpenStream(int source, bool ownSource, const StopRequest* stop, InputProgress* progress,
                             std::string& error)
{
  auto release = [&] {
    if (ownSource)
      close(source);
  };
  // Its first bytes, as many as it takes to know the format.
  std::string first;
  bool whole = false;
  int format = 0;
  std::string why;
  for (size_t look = kFirstLook;; look *= 4)
  {
    while (!whole && first.size() < look)
    {
      char buffer[kPiece];
      const ssize_t n = ReadSome(source, buffer, std::min(sizeof buffer, look - first.size()), stop);
      if (Stopped(stop))
      {
        release();
        return Step::kStopped;
      }
      if (n < 0)
      {
        error = std::string("cannot read it: ") + std::strerror(errno);
        release();
        return Step::kFailed;
      }
      whole = n == 0;
      first.append(buffer, static_cast<size_t>(n));
    }
    const Recognised recognised = Recognise(first, whole, format, why);
    if (recognised == Recognised::kYes)
      break;
    if (recognised == Recognised::kNo || look >= kLongestLook)
    {
      error = "it is not a sound file that libsndfile can read (" + (why.empty() ? "no sound in it" : why) + ")";
      release();
      return Step::kFailed;
    }
  }

  mFormat = format;
  mFirst = first;
  mKind = StreamKind(format);
  if (mKind == Kind::kCopy)
  {
    const Step kept = Keep(source, std::move(first), stop, progress, error);
    release();
    return kept;
  }
  if (mKind == Kind::kForward)
  {
    mForward = std::make_unique<Forward>();
    mForward->source = source;
    mForward->ownSource = ownSource;
    mForward->stop = stop;
    mForward->got = static_cast<sf_count_t>(first.size());
    mForward->ended = whole;
    mForward->kept = std::move(first);
    return Step::kDone;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0)
  {
    error = std::string("cannot read it: ") + std::strerror(errno);
    release();
    return Step::kFailed;
  }
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  mFd = ends[0];
  mRelay = std::make_unique<Relay>();
  mRelay->source = source;
  mRelay->ownSource = ownSource;
  mRelay->writeEnd = ends[1];
  mRelay->stop = stop;
  mRelay->first = std::move(first);
  if (pipe2(mRelay->quit, O_CLOEXEC) != 0)
  {
    error = std::string("cannot read it: ") + std::strerror(errno);
    return Step::kFailed;
  }
  mRelay->thread = std::thread([relay = mRelay.get()] { relay->Run(); });
  return Step::kDone;
}

// The whole stream, its first bytes already read, in an unnamed temporary file.
Step InputStream::Keep(int source, std::string first, const StopRequest* stop, InputProgress* progress,
                       std::string& error)
{
  const int copy = OpenUnnamedTemporary(error);
  if (copy < 0)
  {
    error = "cannot keep a copy of it: " + error;
    return Step::kFailed;
  }
  if (progress)
    progress->keeping.store(true, std::memory_order_relaxed);
  auto append = [&](const char* data, size_t size) {
    while (size > 0)
    {
      const ssize_t n = write(copy, data, size);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0)
      {
        error = "cannot keep a copy of it in " + TemporaryFolder() + ": " + std::strerror(n < 0 ? errno : EIO);
        return false;
      }
      data += n;
      size -= static_cast<size_t>(n);
      if (progress)
        progress->bytesKept.fetch_add(n, std::memory_order_relaxed);
    }
    return true;
  };
  Step step = append(first.data(), first.size()) ? Step::kDone : Step::kFailed;
  std::vector<char> buffer(kPiece);
  while (step == Step::kDone)
  {
    const ssize_t n = ReadSome(source, buffer.data(), buffer.size(), stop);
    if (Stopped(stop))
      step = Step::kStopped;
    else if (n < 0)
    {
      error = std::string("cannot read it: ") + std::strerror(errno);
      step = Step::kFailed;
    }
    else if (n == 0)
      break;
    else if (!append(buffer.data(), static_cast<size_t>(n)))
      step = Step::kFailed;
  }
  if (progress)
    progress->keeping.store(false, std::memory_order_relaxed);
  if (step == Step::kDone && lseek(copy, 0, SEEK_SET) != 0)
  {
    error = std::string("cannot read it back: ") + std::strerror(errno);
    step = Step::kFailed;
  }
  if (step != Step::kDone)
  {
    close(copy);
    return step;
  }
  mFd = copy;
  return Step::kDone;
}

} // namespace corvalstrip::app
