#pragma once
// What a render command line asks for, checked whole before anything is read or written: the
// files to render into which outputs, and every output (the sound files and the saved state)
// against every file of the run, the terminal, --bits and --no-clobber. A fault of the command
// line itself stops the run with a usage error; an output --no-clobber keeps is refused alone,
// so that the other files of a batch are still rendered.

#include "RenderPool.h"

#include <string>
#include <vector>

namespace corvalstrip::app {

struct RenderRequest
{
  std::vector<std::string> files; // IN OUT, or with outDir every name an input
  std::string outDir;
  int container = 0; // --format, as FormatFromName gives it
  int bits = 0;      // --bits
  bool noClobber = false;
  std::string stateIn;  // --state
  std::string presetIn; // --preset, when it names a file
  std::string stateOut; // --save-state
};

class RenderPlan
{
public:
  // Makes the tasks and checks them; false with the message and the exit code for the first
  // fault that stops the run.
  bool Make(const RenderRequest& request, std::string& error, int& exitCode);

  const std::vector<RenderTask>& Tasks() const { return mTasks; }
  // Per task, why it is refused before any render starts ("" for one that runs).
  const std::vector<std::string>& Refused() const { return mRefused; }
  // Whether the sound, or the state, goes to the standard output.
  bool SoundToStandardOutput() const { return mSoundToStandardOutput; }
  bool StateToStandardOutput() const { return mStateToStandardOutput; }

private:
  bool MakeTasks(const RenderRequest& request, std::string& error, int& exitCode);
  bool CheckStreams(const RenderRequest& request, std::string& error, int& exitCode);
  bool CheckConflicts(const RenderRequest& request, std::string& error) const;
  bool CheckBits(const RenderRequest& request, std::string& error) const;

  std::vector<RenderTask> mTasks;
  std::vector<std::string> mRefused;
  bool mSoundToStandardOutput = false;
  bool mStateToStandardOutput = false;
};

} // namespace corvalstrip::app
