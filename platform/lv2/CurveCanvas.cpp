/*
 * Keeps a picture as float RGB values and blends lines into it, one Stroke at a time, over a
 * vertical shade laid down by the constructor. Stroke works in two passes: it first gathers the
 * coverage of the whole polyline in mCover, then mixes the colour into mRgb once per pixel and
 * clears that coverage. Write only reads mRgb and rounds to bytes there, so repeated strokes blend
 * without accumulating rounding to 8 bits.
 */
#include "CurveCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

namespace {

float Channel(uint32_t colour, int shift)
{
  return static_cast<float>((colour >> shift) & 0xff) / 255.0f;
}

// The distance from (px, py) to the segment from a to b.
double Distance(double px, double py, const CanvasPoint& a, const CanvasPoint& b)
{
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // A segment of no length takes t = 0, which avoids dividing by zero and leaves the distance to
  // a: this is how a single point becomes a round dot.
  double t = length2 > 0.0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

bool Finite(const CanvasPoint& p)
{
  return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace

CurveCanvas::CurveCanvas(int width, int height, uint32_t top, uint32_t bottom)
  : mWidth(std::max(width, 1))
  , mHeight(std::max(height, 1))
  , mRgb(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 3)
  , mCover(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0.0f)
{
  for (int y = 0; y < mHeight; ++y)
  {
    // An image one row high takes the top colour, as the division would be by zero.
    const float t = mHeight > 1 ? static_cast<float>(y) / static_cast<float>(mHeight - 1) : 0.0f;
    float row[3];
    for (int c = 0; c < 3; ++c)
      row[c] = Channel(top, 16 - 8 * c) * (1.0f - t) + Channel(bottom, 16 - 8 * c) * t;
    for (int x = 0; x < mWidth; ++x)
      std::memcpy(&mRgb[(static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 3], row,
                  sizeof row);
  }
}

void CurveCanvas::Stroke(std::span<const CanvasPoint> points, double width, uint32_t colour, double alpha)
{
  // With width 2 the reach is 1.5: a centre up to 0.5 from the line is covered fully, one at 1.0
  // by half, one at 1.5 not at all.
  const double reach = std::max(width, 0.0) / 2.0 + 0.5; // where the coverage falls to nothing
  // The box starts inside out, so if no segment touches the image the blending loops do not run.
  int left = mWidth, right = -1, top = mHeight, bottom = -1;
  // Each segment, or the one point of a line of one.
  const size_t segments = points.size() == 1 ? 1 : (points.empty() ? 0 : points.size() - 1);
  for (size_t i = 0; i < segments; ++i)
  {
    const CanvasPoint& a = points[i];
    const CanvasPoint& b = points[std::min(i + 1, points.size() - 1)];
    if (!Finite(a) || !Finite(b))
      continue;
    // The pixels whose centres may lie within reach, clipped to the image before any
    // conversion to an integer.
    const auto first = [&](double v, int size) {
      // A segment wholly to the right gives first = size and last = size - 1, an empty range that
      // is skipped below.
      return static_cast<int>(std::clamp(std::floor(v - reach - 0.5), 0.0, static_cast<double>(size)));
    };
    const auto last = [&](double v, int size) {
      return static_cast<int>(std::clamp(std::ceil(v + reach - 0.5), -1.0, static_cast<double>(size - 1)));
    };
    const int x0 = first(std::min(a.x, b.x), mWidth), x1 = last(std::max(a.x, b.x), mWidth);
    const int y0 = first(std::min(a.y, b.y), mHeight), y1 = last(std::max(a.y, b.y), mHeight);
    if (x0 > x1 || y0 > y1)
      continue;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
      {
        const double d = Distance(x + 0.5, y + 0.5, a, b);
        const float cover = static_cast<float>(std::clamp(reach - d, 0.0, 1.0));
        float& c = mCover[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
        // The maximum, not the sum, keeps a translucent line from darkening at its joints.
        c = std::max(c, cover);
      }
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, y0);
    bottom = std::max(bottom, y1);
  }

  const float opacity = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
  const float paint[3] = {Channel(colour, 16), Channel(colour, 8), Channel(colour, 0)};
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
    {
      const size_t p = static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x);
      const float a = mCover[p] * opacity;
      // The next stroke relies on finding zero coverage everywhere.
      mCover[p] = 0.0f;
      for (int c = 0; c < 3; ++c)
        mRgb[p * 3 + static_cast<size_t>(c)] = mRgb[p * 3 + static_cast<size_t>(c)] * (1.0f - a) + paint[c] * a;
    }
}

void CurveCanvas::Write(unsigned char* data, int stride) const
{
  for (int y = 0; y < mHeight; ++y)
  {
    unsigned char* row = data + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < mWidth; ++x)
    {
      const float* rgb = &mRgb[(static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)) * 3];
      uint32_t pixel = 0xff000000u;
      for (int c = 0; c < 3; ++c)
        pixel |= static_cast<uint32_t>(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f)) << (16 - 8 * c);
      // Stored in the machine's byte order; memcpy asks no alignment of the row.
      std::memcpy(row + 4 * x, &pixel, sizeof pixel);
    }
  }
}

} // namespace iplug
