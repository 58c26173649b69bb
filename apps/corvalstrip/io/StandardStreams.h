#pragma once
// The standard streams and the terminal as the program finds them. A stream that was closed
// when the program started (a shell's >&-) is held by a placeholder that can be neither read
// nor written, so that no file the program opens takes its number: its messages would land in
// that file, or its sound in a message. Sound is never read from or written to a terminal,
// under whatever name the terminal is reached.

#include <string>

namespace corvalstrip::app {

// Puts the placeholder on every standard stream (0, 1, 2) that is closed; first thing in main.
void GuardStandardStreams();

// Whether fd is a standard stream that was closed when the program started.
bool IsClosedStream(int fd);

// Whether path, as the program's input (dashFd 0, STDIN_FILENO) or output (1), reaches a
// terminal: "-" when that stream is one, the name of a descriptor that is one (/dev/stdin,
// /dev/fd/N), or a terminal device (/dev/tty, /dev/pts/N, /dev/console).
bool ReachesTerminal(const std::string& path, int dashFd);

} // namespace corvalstrip::app
