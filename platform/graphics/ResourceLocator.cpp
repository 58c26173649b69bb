/*
 * Finds artwork files and the folders they live in by testing candidates in a fixed order and
 * taking the first that exists. One part works out the resource folders, from the location of the
 * binary and from the user's Music folder; LocateResource then looks for a name in them. The
 * remaining functions work on names alone: they build the file name of a resolution, order the
 * resolutions to try, and tell image types by extension. Failure is reported as an empty string or
 * false.
 */
#include "ResourceLocator.h"

#include "BinaryLocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace iplug::igraphics {

namespace {

// stat follows symbolic links, so a link to a regular file counts as a file; a folder or a broken
// link does not.
bool IsFile(const std::string& path)
{
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty folder gives the name unchanged, hence a path relative to the current folder; callers
// that do not want that test for an empty folder themselves.
std::string Join(const std::string& dir, const std::string& name)
{
  if (dir.empty() || dir.back() == '/')
    return dir + name;
  return dir + "/" + name;
}

// HOME wins when it is set and not empty, then the user database is asked; empty if neither knows.
std::string HomeFolder()
{
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    return pw->pw_dir;
  return "";
}

// The extension with its dot ("" if none): the part from the last dot of the file name.
std::string::size_type ExtensionStart(const std::string& name)
{
  const auto slash = name.find_last_of('/');
  const auto dot = name.find_last_of('.');
  // A dot before the last slash belongs to a folder: "art.v2/knob" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return std::string::npos;
  return dot;
}

// Changes only the letters A to Z, so the result does not depend on the locale and bytes of UTF-8
// characters stay as they are.
std::string Lower(std::string text)
{
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The extension without its dot: "Knob.PNG" gives "png", and a name without a dot gives an empty
// string.
std::string LowerExtension(const std::string& name)
{
  const auto start = ExtensionStart(name);
  return Lower(start == std::string::npos ? "" : name.substr(start + 1));
}

} // namespace

std::string DefaultBundleResourcesPath(const std::string& productName)
{
  return ResourcesPathOf(iplug::ThisBinaryPath(), productName);
}

std::string ResourcesPathOf(const std::string& binary, const std::string& productName)
{
  std::vector<std::string> candidates;
  const std::string product = Lower(productName);
  // If the binary's path cannot be resolved, only the configured data folder is left to try.
  if (const std::string resolved = iplug::RealPath(binary); !resolved.empty())
  {
    const std::string dir = iplug::FolderOf(resolved);
    for (const char* own : {"resources", "../resources", "../Resources"})
      candidates.push_back(Join(dir, own));
    // The install prefix's data folder, wherever in the prefix the binary lies: bin/,
    // lib/lv2/<bundle>/ or lib/<product>/<bundle>/Contents/<architecture>/.
    if (!product.empty())
      for (std::string up = dir; up != "/";)
      {
        // Steps up before adding, so the binary's own folder is left out and the root is included.
        // For /usr/bin/app the candidates start in /usr/share and then /share. The loop ends only
        // if FolderOf finally yields "/".
        up = iplug::FolderOf(up);
        candidates.push_back(Join(up, "share/" + product + "/resources"));
      }
  }
  // The data folder of the install prefix that the build was configured with.
  if (!product.empty())
    candidates.push_back(Join(Join(PLATFORM_INSTALL_DATADIR, product), "resources"));
  for (const std::string& candidate : candidates)
    if (IsDirectory(candidate))
      return iplug::RealPath(candidate);
  return "";
}

std::string UserMusicFolder()
{
  const std::string home = HomeFolder();
  std::string config;
  // A relative XDG_CONFIG_HOME is ignored in favour of the .config folder in the home folder.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
    config = xdg;
  else if (!home.empty())
    config = home + "/.config";

  std::ifstream dirs(Join(config, "user-dirs.dirs"));
  std::string line;
  // Without a config folder, the name opened above is relative to the current folder; this test
  // keeps such a file from being read.
  while (!config.empty() && std::getline(dirs, line))
  {
    const std::string key = "XDG_MUSIC_DIR=";
    const auto at = line.find(key);
    // Only blanks may stand before the key, so a line commented out with # is skipped.
    if (at == std::string::npos || line.find_first_not_of(" \t") != at)
      continue;
    std::string value = line.substr(at + key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // "$HOME/Musik" with home /home/me becomes /home/me/Musik; 5 is the length of "$HOME".
    if (value.rfind("$HOME", 0) == 0)
      value = home + value.substr(5);
    // An empty or relative value is passed over and reading goes on; the first absolute one wins.
    if (!value.empty() && value.front() == '/')
      return value;
  }
  return home.empty() ? "" : home + "/Music";
}

std::string SharedResourcesPath(const std::string& subFolder)
{
  const std::string music = UserMusicFolder();
  // An empty result makes LocateResource skip the shared folder.
  if (music.empty() || subFolder.empty())
    return "";
  return Join(Join(music, subFolder), "Resources");
}

// path is written only when a file is found, and keeps its old value otherwise.
bool LocateResource(const std::string& name, const ResourceLocations& where, std::string& path)
{
  if (name.empty())
    return false;
  for (const std::string* dir : {&where.bundleResources, &where.sharedResources})
  {
    if (dir->empty())
      continue;
    const std::string candidate = Join(*dir, name);
    if (IsFile(candidate))
    {
      path = candidate;
      return true;
    }
  }
  if (IsFile(name))
  {
    path = name;
    return true;
  }
  return false;
}

std::string ScaledResourceName(const std::string& name, int scale)
{
  if (scale == 1)
    return name;
  const auto start = ExtensionStart(name);
  // Without an extension the suffix goes at the end: "GAIN" at scale 2 becomes "GAIN@2x".
  const std::string base = start == std::string::npos ? name : name.substr(0, start);
  const std::string ext = start == std::string::npos ? "" : name.substr(start);
  return base + "@" + std::to_string(scale) + "x" + ext;
}

std::vector<int> ResolutionSearchOrder(int target)
{
  // A target below 1 counts as 1. A target above 3 is tried first and then 3, 2, 1, so 5 gives 5 3
  // 2 1.
  if (target < 1)
    target = 1;
  std::vector<int> order{target};
  if (target != 3)
    order.push_back(3);
  for (int s = 2; s >= 1; --s)
    if (s != target)
      order.push_back(s);
  return order;
}

bool IsImageName(const std::string& name)
{
  const std::string ext = LowerExtension(name);
  return ext.find("png") != std::string::npos || ext.find("jpg") != std::string::npos ||
         ext.find("jpeg") != std::string::npos;
}

// DecodeImage picks its decoder by this; a name that fails the test, even one without an
// extension, goes to the PNG reader.
bool IsJpegName(const std::string& name)
{
  const std::string ext = LowerExtension(name);
  return ext.find("jpg") != std::string::npos || ext.find("jpeg") != std::string::npos;
}

} // namespace iplug::igraphics
