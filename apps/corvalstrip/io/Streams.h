#pragma once
// Descriptors that may keep the program waiting: pipes, FIFOs, devices and the standard
// streams. Every wait here also watches a stop request, so that a writer that never comes or
// stalls, or a reader that never reads, cannot make the program deaf to a signal; nothing here
// relies on a system call being interrupted.

#include "StopRequest.h"

#include <cstdio>
#include <string>

namespace corvalstrip::app {

// How a step that may wait ended.
enum class Step
{
  kDone,
  kFailed,  // with a sentence
  kStopped, // a stop was raised
};

// Waits until fd is ready for events (POLLIN or POLLOUT) or its other end has gone (kDone),
// until timeoutMs have passed (kDone; -1 waits without end), or until stop is raised.
Step WaitFor(int fd, short events, const StopRequest* stop, int timeoutMs, std::string& error);

// The system's temporary folder ($TMPDIR, else /tmp).
std::string TemporaryFolder();

// An unnamed file in the system's temporary folder for bytes the program keeps for itself
// (O_TMPFILE; where the file system has none, a file made there and removed at once), open for
// reading and writing. It vanishes with the program, however the program ends. -1 with a
// sentence when none can be made.
int OpenUnnamedTemporary(std::string& error);

// The descriptor of this process that path names through /dev/stdout, /dev/fd/N,
// /proc/self/fd/N or links to them; -1 when it names none (or one that is not open).
int DescriptorNamed(const std::string& path);

// Writes the whole of file (from its start, whatever its position) to to: a stream (pipe, FIFO,
// socket, device) in pieces it takes without blocking, a regular file at its position. started
// tells whether any byte went out.
Step SendFile(int file, int to, bool toStream, const StopRequest* stop, bool& started, std::string& error);

// While it lives, the C library's standard output stream writes to standard error, for a
// program whose standard output carries sound (or a state): what a library prints there
// (libsndfile prints some failures and some formats' complaints with printf) cannot reach
// it. The sound itself goes to descriptor 1 directly, never through the stream.
class StdioOutputToStandardError
{
public:
  StdioOutputToStandardError();
  ~StdioOutputToStandardError();
  StdioOutputToStandardError(const StdioOutputToStandardError&) = delete;
  StdioOutputToStandardError& operator=(const StdioOutputToStandardError&) = delete;

private:
  FILE* mSaved;
};

} // namespace corvalstrip::app
