#pragma once
// Running a program from a test: its arguments, extra environment, its output collected.

#include <string>
#include <vector>

namespace corvalstrip::lv2::test {

struct ProgramResult
{
  int exitCode = -1; // -1: it did not start or did not exit normally
  std::string output; // stdout and stderr together
};

// Runs args[0] (looked up in PATH) with the environment of this process plus env ("NAME=value").
ProgramResult RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

// A fresh folder for one test's files, removed with everything in it when this goes.
class TempFolder
{
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return mPath; }
  std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
  std::string mPath;
};

} // namespace corvalstrip::lv2::test
