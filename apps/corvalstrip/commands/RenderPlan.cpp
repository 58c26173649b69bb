#include "RenderPlan.h"

#include "AtomicFile.h"
#include "AudioFile.h"
#include "CommandLine.h"
#include "StandardStreams.h"
#include "StateSize.h"
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// In a folder of outputs each file keeps its name; a new container brings its extension.
std::string OutputName(const std::string& in, int container)
{
  const std::string name = NameOf(in);
  if (!container)
    return name;
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return stem + "." + ExtensionOf(container);
}

// Whether the path is this program's standard output, under any of its names.
bool IsStandardOutput(const std::string& path)
{
  return path == "-" || DescriptorNamed(path) == STDOUT_FILENO;
}

// The descriptor of the program's own that path names ("-" naming dashFd), or -1.
int OwnDescriptor(const std::string& path, int dashFd)
{
  return path == "-" ? dashFd : DescriptorNamed(path);
}

// Whether two of the run's names lead to one file; the standard streams are told apart by
// their roles, not here.
bool Same(const std::string& a, const std::string& b)
{
  return a != "-" && b != "-" && SameDestination(a, b);
}

// An output that --no-clobber may keep: a name for a file, not a stream of the program's own.
bool IsNamedFile(const std::string& path)
{
  return path != "-" && DescriptorNamed(path) < 0;
}

bool CheckFolder(const std::string& folder, std::string& error)
{
  struct stat st{};
  if (stat(folder.c_str(), &st) != 0)
  {
    error = errno == ENOENT || errno == ENOTDIR
              ? "the output folder " + folder + " does not exist"
              : "cannot use the output folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode))
  {
    error = "-o " + folder + " is " + (S_ISREG(st.st_mode) ? "a file" : "not a folder") +
            "; -o names the folder the outputs go into";
    return false;
  }
  return true;
}

} // namespace

bool RenderPlan::Make(const RenderRequest& request, std::string& error, int& exitCode)
{
  exitCode = kUsageExit;
  if (!MakeTasks(request, error, exitCode) || !CheckBits(request, error) || !CheckConflicts(request, error) ||
      !CheckStreams(request, error, exitCode))
    return false;
  if (!request.outDir.empty() && !CheckFolder(request.outDir, error))
  {
    exitCode = kFileExit;
    return false;
  }
  mRefused.assign(mTasks.size(), std::string());
  if (request.noClobber)
    for (size_t i = 0; i < mTasks.size(); ++i)
      if (IsNamedFile(mTasks[i].out))
        NoClobberKeeps(mTasks[i].out, mRefused[i]);
  return true;
}

bool RenderPlan::MakeTasks(const RenderRequest& request, std::string& error, int& exitCode)
{
  mTasks.clear();
  exitCode = kUsageExit;
  if (request.outDir.empty())
  {
    if (request.files.size() != 2)
    {
      error = "give an input and an output file (IN OUT), or several inputs with -o DIR";
      return false;
    }
    if (!CheckOutputName(request.files[1], request.container, true, error))
      return false;
    mTasks.push_back({request.files[0], request.files[1]});
    return true;
  }
  const std::string folder = request.outDir.back() == '/' ? request.outDir : request.outDir + "/";
  for (const std::string& in : request.files)
  {
    if (in == "-")
    {
      error = "- (standard input) has no name to give its output in " + request.outDir + "; render it with IN OUT";
      return false;
    }
    mTasks.push_back({in, folder + OutputName(in, request.container), true});
  }
  return true;
}

// --bits against the container each output's name or --format picks, before any file is read:
// a container that does not take the sample format asked for is a fault of the command line,
// said once however many files it concerns. (An output whose container comes from its input is
// checked when that is read.)
bool RenderPlan::CheckBits(const RenderRequest& request, std::string& error) const
{
  if (!request.bits)
    return true;
  for (const RenderTask& task : mTasks)
  {
    const int container = request.container ? request.container : ContainerForName(task.out, 0);
    if (!container)
      continue;
    OutputChoice choice;
    std::string why;
    if (!ChooseOutputFormat(0, 2, 48000, container, request.bits, choice, why))
    {
      error = why.rfind("--bits", 0) == 0 ? why : "--bits " + std::to_string(request.bits) + ": " + why;
      return false;
    }
  }
  return true;
}

// Every output against every file of the run: no output may be an input, another output, the
// state or the preset the run reads, or the state it saves.
bool RenderPlan::CheckConflicts(const RenderRequest& request, std::string& error) const
{
  const bool batch = !request.outDir.empty();
  for (size_t i = 0; i < mTasks.size(); ++i)
  {
    const RenderTask& task = mTasks[i];
    for (size_t j = 0; j < mTasks.size(); ++j)
      if (Same(task.out, mTasks[j].in))
      {
        error = i == j ? "the output " + task.out + " is the input " + task.in + " itself; choose another " +
                           (batch ? "output folder" : "output name")
                       : "the output " + task.out + " of " + task.in + " would overwrite the input " + mTasks[j].in;
        return false;
      }
    for (size_t j = 0; j < i; ++j)
      if (Same(task.out, mTasks[j].out))
      {
        error = mTasks[j].in + " and " + task.in + " would both be rendered into " + task.out;
        return false;
      }
    if (!request.stateIn.empty() && Same(task.out, request.stateIn))
    {
      error = "the output " + task.out + " is the state file " + request.stateIn + " that --state reads";
      return false;
    }
    if (!request.presetIn.empty() && Same(task.out, request.presetIn))
    {
      error = "the output " + task.out + " is the preset file " + request.presetIn + " that --preset reads";
      return false;
    }
    if (!request.stateOut.empty() && Same(task.out, request.stateOut))
    {
      error = "the output " + task.out + " is also the file of --save-state; give the state a name of its own";
      return false;
    }
  }
  if (!request.stateOut.empty())
    for (const RenderTask& task : mTasks)
      if (Same(request.stateOut, task.in))
      {
        error = "--save-state " + request.stateOut + " would overwrite the input " + task.in;
        return false;
      }
  return true;
}

// The program's own streams and terminals: sound never comes from or goes to a terminal, under
// any of its names, and a stream that was closed when the program started is said to be so.
bool RenderPlan::CheckStreams(const RenderRequest& request, std::string& error, int& exitCode)
{
  exitCode = kUsageExit;
  mSoundToStandardOutput = std::any_of(mTasks.begin(), mTasks.end(),
                                       [](const RenderTask& t) { return IsStandardOutput(t.out); });
  mStateToStandardOutput = !request.stateOut.empty() && IsStandardOutput(request.stateOut);
  for (const RenderTask& task : mTasks)
  {
    if (ReachesTerminal(task.in, STDIN_FILENO))
    {
      error = task.in == "-"
                ? "standard input is a terminal, not a sound file; pipe one into it, or name the input file"
                : "the input " + task.in +
                    " is a terminal, not a sound file; sound is not read from a terminal, so name a file or pipe one in";
      return false;
    }
    if (ReachesTerminal(task.out, STDOUT_FILENO))
    {
      error = task.out == "-"
                ? "standard output is a terminal; redirect it into a file or a pipe, or name the output file"
                : "the output " + task.out +
                    " is a terminal; sound is not written to a terminal, so name a file or redirect it";
      return false;
    }
  }
  if (!request.stateOut.empty() && ReachesTerminal(request.stateOut, STDOUT_FILENO))
  {
    error = "--save-state " + request.stateOut + ": " +
            (request.stateOut == "-" ? "standard output is a terminal" : std::string("it is a terminal")) +
            "; the state is " + std::to_string(kStateBytes) + " bytes of binary, so name a file or redirect it";
    return false;
  }
  if (mSoundToStandardOutput && mStateToStandardOutput)
  {
    error = "--save-state " + request.stateOut + " would mix the state into the sound on standard output";
    return false;
  }

  exitCode = kFileExit;
  for (const RenderTask& task : mTasks)
  {
    if (const int fd = OwnDescriptor(task.in, STDIN_FILENO); fd >= 0 && IsClosedStream(fd))
    {
      error = task.in == "-" ? "standard input is closed; pipe a sound file into it, or name the input file"
                             : "the input " + task.in + " is closed";
      return false;
    }
    if (const int fd = OwnDescriptor(task.out, STDOUT_FILENO); fd >= 0 && IsClosedStream(fd))
    {
      error = task.out == "-" ? "standard output is closed; redirect it into a file or a pipe, or name the output file"
                              : "the output " + task.out + " is closed";
      return false;
    }
  }
  if (const int fd = request.stateOut.empty() ? -1 : OwnDescriptor(request.stateOut, STDOUT_FILENO);
      fd >= 0 && IsClosedStream(fd))
  {
    error = "--save-state " + request.stateOut + ": " +
            (request.stateOut == "-" ? "standard output is closed" : std::string("it is closed"));
    return false;
  }
  exitCode = kUsageExit;
  return true;
}

} // namespace corvalstrip::app
