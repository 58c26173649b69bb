/*
 * Each call holds the lock only for its own map access, so two threads may both miss and then both
 * add.
 */
#include "ImageCache.h"

namespace iplug::igraphics {

ImageCache& ImageCache::Get()
{
  static ImageCache sCache;
  return sCache;
}

std::shared_ptr<const APIBitmap> ImageCache::Find(const std::string& name, int scale)
{
  std::lock_guard<std::mutex> lock(mMutex);
  const auto it = mImages.find({name, scale});
  return it == mImages.end() ? nullptr : it->second;
}

std::shared_ptr<const APIBitmap> ImageCache::Add(const std::string& name, int scale,
                                                 std::shared_ptr<const APIBitmap> image)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // try_emplace keeps an existing entry, so the later caller gets the first image back.
  const auto [it, inserted] = mImages.try_emplace({name, scale}, std::move(image));
  return it->second;
}

} // namespace iplug::igraphics
