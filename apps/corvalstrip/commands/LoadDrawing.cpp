// The program's side of Drawing.h: the drawing library loaded on first use.

#include "Drawing.h"
#include "ProgramFiles.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace corvalstrip::app {

const DrawingFunctions* LoadDrawing(const char* command)
{
  const std::vector<std::string> candidates = ProgramFileCandidates(kDrawingLibrary);
  for (const std::string& path : candidates)
  {
    if (::access(path.c_str(), R_OK) != 0)
      continue;
    // Never unloaded: the drawing libraries keep process-wide state that would not survive it.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    using Entry = const DrawingFunctions* (*)();
    const auto entry = library ? reinterpret_cast<Entry>(::dlsym(library, kDrawingEntry)) : nullptr;
    if (!entry)
    {
      std::fprintf(stderr, "corvalstrip %s: cannot load %s: %s\n", command, path.c_str(), ::dlerror());
      return nullptr;
    }
    return entry();
  }
  std::fprintf(stderr, "corvalstrip %s: %s, which draws, is missing (looked for %s, %s and %s)\n", command,
               kDrawingLibrary, candidates[0].c_str(), candidates[1].c_str(), candidates[2].c_str());
  return nullptr;
}

} // namespace corvalstrip::app
