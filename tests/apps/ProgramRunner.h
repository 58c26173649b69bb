#pragma once
// Runs the corvalstrip program as a person would, with its output gathered into files, a home
// folder of the test's own (so nothing of the user's Music folder is found) and a time limit.

#include "GraphicsTestSupport.h"
#include "XvfbServer.h"

#include <fcntl.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace graphics_test {

struct ProgramRun
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

class Program
{
public:
  // Starts the program with these arguments; HOME is the given folder.
  Program(const std::vector<std::string>& args, const TempDir& home)
    : mOutPath(home.File("stdout.txt"))
    , mErrPath(home.File("stderr.txt"))
  {
    std::vector<std::string> argv{CORVALSTRIP_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.Path().c_str(), 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, mOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, mErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    mPid = Spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::setenv("HOME", oldHome.c_str(), 1);
  }
  ~Program()
  {
    if (mPid > 0 && !mDone)
      WaitFor(mPid, std::chrono::milliseconds(0));
  }

  pid_t Pid() const { return mPid; }
  std::string Out() const { return ReadFile(mOutPath); }
  std::string Err() const { return ReadFile(mErrPath); }

  // Waits until stdout or stderr holds the text; false after the time limit.
  bool WaitForOutput(const std::string& text, bool onStderr, std::chrono::milliseconds limit)
  {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
      if ((onStderr ? Err() : Out()).find(text) != std::string::npos)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ProgramRun Finish(std::chrono::milliseconds limit = std::chrono::seconds(30))
  {
    ProgramRun run;
    run.exitCode = WaitFor(mPid, limit);
    mDone = true;
    run.out = Out();
    run.err = Err();
    return run;
  }

private:
  std::string mOutPath;
  std::string mErrPath;
  pid_t mPid = -1;
  bool mDone = false;
};

inline ProgramRun RunProgram(const std::vector<std::string>& args, const TempDir& home)
{
  Program program(args, home);
  return program.Finish();
}

} // namespace graphics_test
