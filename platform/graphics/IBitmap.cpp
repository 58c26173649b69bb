/*
 * Frees the Cairo surface behind a loaded image and works out the image's size in layout units
 * from its pixels.
 */
#include "IBitmap.h"

#include <utility>

namespace iplug::igraphics {

// A scale below 1 becomes 1, so dividing by it cannot fail.
APIBitmap::APIBitmap(cairo_surface_t* surface, int scale)
  : mSurface(surface)
  , mScale(scale < 1 ? 1 : scale)
{
}

APIBitmap::~APIBitmap()
{
  if (mSurface)
    cairo_surface_destroy(mSurface);
}

int APIBitmap::PixelWidth() const
{
  return mSurface ? cairo_image_surface_get_width(mSurface) : 0;
}

int APIBitmap::PixelHeight() const
{
  return mSurface ? cairo_image_surface_get_height(mSurface) : 0;
}

IBitmap::IBitmap(std::shared_ptr<const APIBitmap> image, int nFrames, bool framesAreHorizontal, std::string name)
  : mImage(std::move(image))
  , mN(nFrames)
  , mFramesAreHorizontal(framesAreHorizontal)
  , mName(std::move(name))
{
  if (mImage)
  {
    // Integer division truncates: 101 pixels at scale 2 give 50.
    mW = mImage->PixelWidth() / mImage->GetScale();
    mH = mImage->PixelHeight() / mImage->GetScale();
  }
}

} // namespace iplug::igraphics
