/*
 * Finds the file of the running program, or of the library this code was linked into.
 * ThisBinaryPath asks the dynamic linker and turns to ProgramPath when the code is in the program
 * itself; ProgramPath reads /proc/self/exe and falls back to FindOnPath. A lookup that finds
 * nothing gives an empty string.
 */
#include "BinaryLocation.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace iplug {

namespace {

bool IsExecutableFile(const std::string& path)
{
  // stat follows links, so a link to a program counts. The regular-file test is needed because
  // folders can pass X_OK too.
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Marks the binary that holds this file's code for dladdr.
void ModuleMarker() {}

} // namespace

std::string RealPath(const std::string& path)
{
  // Given a null buffer, realpath allocates the result, which is freed below once copied.
  char* resolved = path.empty() ? nullptr : ::realpath(path.c_str(), nullptr);
  if (!resolved)
    return "";
  const std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string ProgramPath()
{
  std::vector<char> buf(4096);
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  // readlink writes no terminating zero, so the length must come from n.
  if (n > 0)
    return std::string(buf.data(), static_cast<size_t>(n));
  const char* path = std::getenv("PATH");
  return FindOnPath(program_invocation_name ? program_invocation_name : "", path ? path : "");
}

std::string ThisBinaryPath()
{
  Dl_info info{};
  link_map* map = nullptr;
  if (::dladdr1(reinterpret_cast<void*>(&ModuleMarker), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
    return "";
  // The program's own entry in the list of loaded objects has an empty name; dladdr then gives
  // argv[0], which names no file when the program was found on $PATH.
  if (!map || !map->l_name || !*map->l_name)
    return ProgramPath();
  return RealPath(map->l_name);
}

std::string FindOnPath(const std::string& name, const std::string& searchPath)
{
  if (name.empty())
    return "";
  if (name.find('/') != std::string::npos)
    return IsExecutableFile(name) ? RealPath(name) : "";
  std::string::size_type start = 0;
  // With <=, a trailing colon still yields its last, empty folder: "/bin:" tries /bin and then the
  // current folder.
  while (start <= searchPath.size())
  {
    std::string::size_type end = searchPath.find(':', start);
    if (end == std::string::npos)
      end = searchPath.size();
    const std::string folder = searchPath.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (IsExecutableFile(candidate))
      return RealPath(candidate);
    start = end + 1;
  }
  return "";
}

std::string FolderOf(const std::string& path)
{
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  // "/usr/bin" gives "/usr"; "/bin" has its slash at 0 and gives "/" rather than an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace iplug
