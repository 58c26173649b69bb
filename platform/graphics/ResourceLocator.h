#pragma once
// Finding artwork by file name: the bundle's resources folder, then the shared resources
// folder in the user's Music folder, then the name as a path of its own.

#include <string>
#include <vector>

namespace iplug::igraphics {

struct ResourceLocations
{
  std::string bundleResources; // the plug-in's own resources folder; empty: none
  std::string sharedResources; // <Music>/<sub-folder>/Resources; empty: none
};

// The first existing folder of: "resources" beside the binary that holds this code (the program
// or the plug-in library, found as ThisBinaryPath finds it), then "../resources" (the build
// tree's copy), "../Resources" (a plug-in bundle's, beside the folder of its binary) and, given
// a product name, "share/<name in lower case>/resources" in each folder above the binary's, the
// nearest first (an install prefix, which holds the artwork once for the program and every
// bundle installed in it), and last that folder in the data folder of the install prefix that
// the build was configured with; with its links resolved. Empty if none exists.
std::string DefaultBundleResourcesPath(const std::string& productName = "");
// The same for the binary at the path binary (empty: unknown): the folder where the editor of
// that binary (a plug-in bundle's, say) finds its artwork.
std::string ResourcesPathOf(const std::string& binary, const std::string& productName);

// $XDG_MUSIC_DIR as ~/.config/user-dirs.dirs gives it, else ~/Music.
std::string UserMusicFolder();

// The shared resources location: "Resources" inside the sub-folder of the user's Music folder.
std::string SharedResourcesPath(const std::string& subFolder);

// Looks for name in the bundle's folder, then the shared folder, then as a path; true and the
// file's path when a regular file is found.
bool LocateResource(const std::string& name, const ResourceLocations& where, std::string& path);

// The name of the file of one resolution: the name itself for scale 1, else the base name, an
// at sign, the scale, the letter x and the extension ("GAIN.png", 2 -> "GAIN@2x.png").
std::string ScaledResourceName(const std::string& name, int scale);

// The resolution scales tried for a target scale, first to last: the target, then 3 unless
// the target is 3, then counting down, skipping the target (1: 1 3 2; 2: 2 3 1; 3: 3 2 1).
std::vector<int> ResolutionSearchOrder(int target);

// Whether the name's extension, lower-cased, names an image the loader reads (png, jpg, jpeg).
bool IsImageName(const std::string& name);
// Whether it names a JPEG (jpg, jpeg); else a PNG.
bool IsJpegName(const std::string& name);

} // namespace iplug::igraphics
