/*
 * Collects a program's output through a temporary file instead of a pipe, so a child that prints a
 * lot cannot stall on a full pipe while the parent sits in waitpid. RunProgram builds the
 * environment and argument arrays, spawns, waits, then reads the file back and unlinks it.
 * TempFolder ties a directory to the lifetime of an object.
 */
#include "Subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace corvalstrip::lv2::test {

ProgramResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env)
{
  ProgramResult result;
  char outTemplate[] = "/tmp/corvalstrip-lv2-output-XXXXXX";
  const int outFd = mkstemp(outTemplate);
  if (outFd < 0)
    return result;

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
  {
    bool replaced = false;
    // The compared length takes in the '=', so "PATH=x" replaces the entry that starts with the
    // five characters "PATH=" and leaves "PATHEXT=..." alone.
    for (const std::string& extra : env)
      replaced = replaced || std::strncmp(*e, extra.c_str(), extra.find('=') + 1) == 0;
    if (!replaced)
      environment.emplace_back(*e);
  }
  environment.insert(environment.end(), env.begin(), env.end());

  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // These pointers refer to the strings inside environment, so it must be complete by now: growing
  // it later could move them.
  std::vector<char*> envp;
  for (const std::string& e : environment)
    envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outFd);
  if (rc == 0)
  {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child ended by a signal has no exit status, and exitCode stays -1.
    if (WIFEXITED(status))
      result.exitCode = WEXITSTATUS(status);
  }
  else
  {
    result.output = std::string("cannot start ") + args[0] + ": " + std::strerror(rc) + "\n";
  }
  std::ifstream out(outTemplate, std::ios::binary);
  result.output += std::string(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  unlink(outTemplate);
  return result;
}

TempFolder::TempFolder()
{
  char name[] = "/tmp/corvalstrip-lv2-test-XXXXXX";
  if (!mkdtemp(name))
    throw std::runtime_error("cannot make a temporary folder");
  mPath = name;
}

TempFolder::~TempFolder()
{
  // With an error_code, remove_all reports a failure through it instead of throwing out of the
  // destructor.
  std::error_code ec;
  std::filesystem::remove_all(mPath, ec);
}

} // namespace corvalstrip::lv2::test
