// A plug-in library that only says where its editor would find its artwork, so that a test can
// copy it into the places an installation puts a bundle's binary and load it from there.

#include "ResourceLocator.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* ProbeResourcesFolder(const char* productName)
{
  static std::string folder;
  folder = iplug::igraphics::DefaultBundleResourcesPath(productName);
  return folder.c_str();
}
