#pragma once
// A loaded artwork image and the handle a control holds to it.

#include <cairo.h>

#include <memory>
#include <string>

namespace iplug::igraphics {

// A decoded image file: a Cairo image surface and the resolution scale of the file it came
// from (1 for "GAIN.png", 2 for "GAIN@2x.png", ...). The image cache owns these.
class APIBitmap
{
public:
  // Takes over the caller's reference to the surface.
  APIBitmap(cairo_surface_t* surface, int scale);
  ~APIBitmap();
  APIBitmap(const APIBitmap&) = delete;
  APIBitmap& operator=(const APIBitmap&) = delete;

  cairo_surface_t* GetSurface() const { return mSurface; }
  int GetScale() const { return mScale; }
  int PixelWidth() const;
  int PixelHeight() const;

private:
  cairo_surface_t* mSurface;
  int mScale;
};

// A control's handle to an image: the image, its size in layout units (pixel size divided by
// the file's scale, truncated), the number of frames and how they are arranged, and the name
// it was loaded under. An empty bitmap has no image (IsValid false, size 0 x 0); the loader
// gives one for a file it could not load, keeping the frame count asked for so that a later
// reload can ask again.
class IBitmap
{
public:
  IBitmap() = default;
  IBitmap(std::shared_ptr<const APIBitmap> image, int nFrames, bool framesAreHorizontal, std::string name);

  bool IsValid() const { return mImage != nullptr; }
  const APIBitmap* GetAPIBitmap() const { return mImage.get(); }
  // Width and height of the whole strip, in layout units.
  int W() const { return mW; }
  int H() const { return mH; }
  int N() const { return mN; }
  bool GetFramesAreHorizontal() const { return mFramesAreHorizontal; }
  // One frame: the whole width by H / N (frames stacked) or W / N by the whole height.
  int FW() const { return mFramesAreHorizontal && mN > 0 ? mW / mN : mW; }
  int FH() const { return !mFramesAreHorizontal && mN > 0 ? mH / mN : mH; }
  // The resolution scale of the file the image came from (0 without an image).
  int GetScale() const { return mImage ? mImage->GetScale() : 0; }
  const std::string& GetResourceName() const { return mName; }

private:
  std::shared_ptr<const APIBitmap> mImage;
  int mW = 0;
  int mH = 0;
  int mN = 0;
  bool mFramesAreHorizontal = false;
  std::string mName;
};

} // namespace iplug::igraphics
