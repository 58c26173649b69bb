#pragma once
// A small picture drawn without a graphics library, for the inline display: an opaque image
// shaded from its top colour to its bottom one, with anti-aliased lines over it. A line covers
// each pixel by how near the pixel's centre lies to it (fully within half its width, fading to
// nothing over the next pixel), so that a line of any slope keeps its weight, and the coverage
// of a polyline is taken once where its segments meet. Coordinates are in pixels from the top
// left corner of the image; pixel (i, j) has its centre at (i + 0.5, j + 0.5).

#include <cstdint>
#include <span>
#include <vector>

namespace iplug {

struct CanvasPoint
{
  double x;
  double y;
};

class CurveCanvas
{
public:
  // Colours are 0xRRGGBB. width and height are at least 1.
  CurveCanvas(int width, int height, uint32_t top, uint32_t bottom);

  // A line through points, width pixels wide, in colour at the opacity alpha (0-1). A single
  // point is a dot; points that are not finite are left out, and so are the segments to them.
  void Stroke(std::span<const CanvasPoint> points, double width, uint32_t colour, double alpha);

  // The image as premultiplied ARGB32 pixels (opaque), row after row, stride bytes apart.
  void Write(unsigned char* data, int stride) const;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

private:
  int mWidth;
  int mHeight;
  std::vector<float> mRgb;   // three values (0-1) a pixel
  std::vector<float> mCover; // the coverage of the line being stroked
};

} // namespace iplug
