// Where a binary finds its artwork, from wherever an installation or the build tree puts it: a
// library that asks (ResourcesProbe.cpp) is copied into each place and loaded from there.

#include "GraphicsTestSupport.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

using graphics_test::TempDir;

void MakeFolders(const std::string& path)
{
  for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0755);
  ::mkdir(path.c_str(), 0755);
}

// Copies the probe library to path and asks it where the artwork of productName is.
std::string ResourcesFolderSeenFrom(const std::string& path, const char* productName)
{
  MakeFolders(path.substr(0, path.find_last_of('/')));
  {
    std::ifstream in(CORVALSTRIP_RESOURCES_PROBE, std::ios::binary);
    std::ofstream out(path, std::ios::binary);
    out << in.rdbuf();
  }
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(library, nullptr) << ::dlerror();
  if (!library)
    return "(not loaded)";
  using Probe = const char* (*)(const char*);
  const auto probe = reinterpret_cast<Probe>(::dlsym(library, "ProbeResourcesFolder"));
  const std::string folder = probe ? probe(productName) : "(no probe)";
  ::dlclose(library);
  return folder;
}

struct PlaceCase
{
  const char* name;
  const char* binary;    // where the library lies, in the test's folder
  const char* artwork;   // the artwork folders that exist there, separated by commas
  const char* expected;  // the folder it finds; "" for none
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
  *os << c.name;
}

class ArtworkFolder : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(ArtworkFolder, IsBesideTheBinaryElseInItsPrefix)
{
  const PlaceCase& c = GetParam();
  TempDir dir;
  for (std::string rest = c.artwork; !rest.empty();)
  {
    const auto comma = rest.find(',');
    MakeFolders(dir.File(rest.substr(0, comma)));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  // A product of its own, whose data folder no installation on this machine holds.
  const std::string found = ResourcesFolderSeenFrom(dir.File(c.binary), "Probe Product");
  EXPECT_EQ(found, *c.expected ? dir.File(c.expected) : "");
}

INSTANTIATE_TEST_SUITE_P(
  Places, ArtworkFolder,
  testing::Values(
    PlaceCase{"ProgramInBin", "usr/bin/probe.so", "usr/share/probe product/resources",
              "usr/share/probe product/resources"},
    PlaceCase{"LV2BundleInAPrefix", "usr/lib/lv2/probe.lv2/probe.so", "usr/share/probe product/resources",
              "usr/share/probe product/resources"},
    PlaceCase{"PluginBundleInAPrefix", "opt/p/lib/probe/Probe.bundle/Contents/x86_64-linux/probe.so",
              "opt/p/share/probe product/resources", "opt/p/share/probe product/resources"},
    PlaceCase{"TheBundlesOwnFolderFirst", "usr/lib/lv2/probe.lv2/probe.so",
              "usr/lib/lv2/probe.lv2/resources,usr/share/probe product/resources", "usr/lib/lv2/probe.lv2/resources"},
    PlaceCase{"APluginBundlesOwnFolderFirst", "lib/Probe.bundle/Contents/x86_64-linux/probe.so",
              "lib/Probe.bundle/Contents/Resources,share/probe product/resources", "lib/Probe.bundle/Contents/Resources"},
    PlaceCase{"TheBuildTreesCopy", "build/apps/probe.so", "build/resources", "build/resources"},
    PlaceCase{"TheNearestPrefixFirst", "usr/local/bin/probe.so",
              "usr/local/share/probe product/resources,usr/share/probe product/resources",
              "usr/local/share/probe product/resources"},
    PlaceCase{"Nowhere", "usr/lib/lv2/probe.lv2/probe.so", "usr/share/other/resources", ""}),
  [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

} // namespace
