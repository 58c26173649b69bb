#pragma once
// The process-wide cache of decoded artwork, shared by every editor of the process and
// guarded by its own mutex. An image is kept under its name and the scale of its file.

#include "IBitmap.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace iplug::igraphics {

class ImageCache
{
public:
  static ImageCache& Get();

  // The image kept under (name, scale), or nullptr.
  std::shared_ptr<const APIBitmap> Find(const std::string& name, int scale);
  // Keeps the image under (name, scale); an image already kept there stays.
  std::shared_ptr<const APIBitmap> Add(const std::string& name, int scale, std::shared_ptr<const APIBitmap> image);

private:
  ImageCache() = default;

  std::mutex mMutex;
  std::map<std::pair<std::string, int>, std::shared_ptr<const APIBitmap>> mImages;
};

} // namespace iplug::igraphics
