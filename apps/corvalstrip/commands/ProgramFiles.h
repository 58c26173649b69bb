#pragma once
// The program's own files, which lie beside it wherever it runs from.

#include <string>
#include <vector>

namespace corvalstrip::app {

// Where a file of the program's called name may lie, in the order to try: in the program's own
// folder or the folder above it (the build tree's places), then in lib/corvalstrip of the
// install prefix (lib/corvalstrip beside bin). The program is found as iplug::ProgramPath
// finds it.
std::vector<std::string> ProgramFileCandidates(const std::string& name);

} // namespace corvalstrip::app
