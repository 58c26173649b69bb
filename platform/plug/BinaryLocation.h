#pragma once
// Where the running code lies on disk, so that it can find the files installed beside it: the
// program this process runs, and the binary (the program, or a plug-in library that a host
// loaded) that holds the caller's code.

#include <string>

namespace iplug {

// The program this process runs, as an absolute path with its links resolved: /proc/self/exe,
// or where that cannot be read, the name the program was started by (argv[0]) found as
// FindOnPath finds it in $PATH. Empty if neither gives a file.
std::string ProgramPath();

// The binary that holds this code, as an absolute path with its links resolved: a shared
// library's own file as it was loaded, or for the program itself ProgramPath(). Empty if
// unknown.
std::string ThisBinaryPath();

// A program's file as a shell finds it: a name with a slash is a path (relative to the current
// folder); any other name is looked for in the folders of searchPath, separated by colons (an
// empty one is the current folder), and the first executable regular file of that name wins.
// The path with its links resolved; empty if there is none.
std::string FindOnPath(const std::string& name, const std::string& searchPath);

// The path made absolute, with its links resolved; empty if it names nothing.
std::string RealPath(const std::string& path);

// The folder of a path: everything before its last slash ("/" for a name in the root, "." for a
// name without a slash).
std::string FolderOf(const std::string& path);

} // namespace iplug
