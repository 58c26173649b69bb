#pragma once
// A private X server for the window tests: Xvfb on a display number of its own choosing
// (-displayfd), so tests running side by side never share one. Also runs xdotool against it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace graphics_test {

// Whether an executable of that name is on the PATH.
inline bool OnPath(const std::string& program)
{
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size())
  {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
      return true;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return false;
}

// Spawns a program with arguments; -1 on failure.
inline pid_t Spawn(const std::vector<std::string>& args, const posix_spawn_file_actions_t* actions = nullptr)
{
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
    return -1;
  return pid;
}

// Waits for a child; its exit status, or -1 if it did not exit normally in time (it is then
// killed).
inline int WaitFor(pid_t pid, std::chrono::milliseconds timeout, const std::function<void()>& meanwhile = nullptr)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true)
  {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline)
    {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    if (meanwhile)
      meanwhile();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class XvfbServer
{
public:
  static bool Available() { return OnPath("Xvfb"); }

  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer()
  {
    if (mPid > 0)
    {
      ::kill(mPid, SIGTERM);
      int status = 0;
      ::waitpid(mPid, &status, 0);
    }
  }

  // Starts the server and sets $DISPLAY to it; false if it did not come up.
  bool Start()
  {
    int fds[2];
    if (::pipe(fds) != 0)
      return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    mPid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x1400x24", "-nolisten", "tcp",
                  "-noreset"},
                 &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (mPid > 0 && ::poll(&p, 1, 10000) > 0)
    {
      char c = 0;
      if (::read(fds[0], &c, 1) != 1 || c == '\n')
        break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty())
      return false;
    mDisplay = ":" + number;
    ::setenv("DISPLAY", mDisplay.c_str(), 1);
    return true;
  }

  const std::string& Display() const { return mDisplay; }

private:
  pid_t mPid = -1;
  std::string mDisplay;
};

} // namespace graphics_test
