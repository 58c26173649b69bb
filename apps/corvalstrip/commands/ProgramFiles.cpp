/*
 * Builds three candidate paths from the program's folder without checking that they exist; an
 * unknown program path falls back to the current folder.
 */
#include "ProgramFiles.h"

#include "BinaryLocation.h"

namespace corvalstrip::app {

std::vector<std::string> ProgramFileCandidates(const std::string& name)
{
  const std::string program = iplug::ProgramPath();
  const std::string dir = program.empty() ? "." : iplug::FolderOf(program);
  std::string parent = iplug::RealPath(dir + "/..");
  if (parent.empty())
    parent = dir + "/..";
  if (parent.back() != '/')
    parent += '/';
  // LoadDrawing names entries 0 to 2 in its message, so the list must not get shorter.
  return {dir + "/" + name, parent + name, parent + "lib/corvalstrip/" + name};
}

} // namespace corvalstrip::app
