/*
 * Turns the plug-in's parameter values into a picture in two cached stages: a level for each
 * column, then the pixels. Notice compares the values with its own copy and asks the host for a
 * redraw, but hands over no values; Render reads them afresh when the host calls it. Only the
 * bypass flag passes from one to the other through this object. Render measures when the values,
 * rate or width differ from last time, and draws when the curve, size or bypass state does.
 */
#include "LV2InlineDisplay.h"

#include "CurveCanvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace iplug {

namespace {

// Compares the representation, not the number: a NaN matches itself and so does not count as a
// change on every call, while 0.0 and -0.0 count as different.
bool SameBits(double a, double b)
{
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool SameValues(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameBits);
}

// How faint the grid is, and the 0 dB line among it.
constexpr double kGridAlpha = 0.16;
constexpr double kZeroAlpha = 0.45;

} // namespace

// mValues takes its size from mNoticed, so mNoticed must stay declared first in the class. A queue
// without a queueDraw function is dropped here, which lets Notice test the pointer alone.
LV2InlineDisplay::LV2InlineDisplay(const LV2CurveLook& look, const IPluginBase& plug,
                                   const LV2InlineDisplayQueue* queue)
  : mLook(look)
  , mQueue(queue && queue->queueDraw ? queue : nullptr)
  , mNoticed(static_cast<size_t>(plug.NParams()))
  , mValues(mNoticed.size())
{
  for (size_t i = 0; i < mNoticed.size(); ++i)
    mNoticed[i] = plug.GetParam(static_cast<int>(i))->Value();
}

void LV2InlineDisplay::Notice(const IPluginBase& plug, bool valuesMayHaveMoved, bool hostEnabled)
{
  bool moved = hostEnabled != mHostEnabled.load(std::memory_order_relaxed);
  if (moved)
    mHostEnabled.store(hostEnabled, std::memory_order_relaxed);
  for (size_t i = 0; valuesMayHaveMoved && i < mNoticed.size(); ++i)
  {
    const double v = plug.GetParam(static_cast<int>(i))->Value();
    if (!SameBits(v, mNoticed[i]))
    {
      mNoticed[i] = v;
      moved = true;
    }
  }
  // One request covers however many values moved in this call.
  if (moved && mQueue)
    mQueue->queueDraw(mQueue->handle);
}

void LV2InlineDisplay::ImageSize(uint32_t maxWidth, uint32_t maxHeight, int& width, int& height)
{
  width = height = 0;
  if (maxWidth == 0 || maxHeight == 0)
    return;
  width = static_cast<int>(std::min<uint32_t>(maxWidth, kMaxSide));
  // An offer of 300 x 400 gives 300 x 150, and 300 x 100 gives 300 x 100. The inner max keeps a
  // width of 1 from giving a height of 0.
  height = static_cast<int>(std::min<uint32_t>({static_cast<uint32_t>(std::max(width / 2, 1)), maxHeight, kMaxSide}));
}

const LV2InlineDisplayImage* LV2InlineDisplay::Render(const IPluginBase& plug, double sampleRate, uint32_t maxWidth,
                                                      uint32_t maxHeight)
{
  int width = 0, height = 0;
  ImageSize(maxWidth, maxHeight, width, height);
  if (width == 0)
    return nullptr;
  for (size_t i = 0; i < mValues.size(); ++i)
    mValues[i] = plug.GetParam(static_cast<int>(i))->Value();
  // Height is left out because the levels do not depend on it: a new height alone redraws the
  // curve without measuring it again.
  if (!SameValues(mValues, mCurveValues) || !SameBits(sampleRate, mCurveRate) ||
      mCurveDb.size() != static_cast<size_t>(width))
  {
    mCurveValues = mValues;
    mCurveRate = sampleRate;
    Measure(sampleRate, width);
    mDrawn = false;
  }
  const bool enabled = mHostEnabled.load(std::memory_order_relaxed);
  if (!mDrawn || mImage.width != width || mImage.height != height || enabled != mDrawnEnabled)
  {
    Draw(width, height, enabled);
    mDrawn = true;
    mDrawnEnabled = enabled;
  }
  return &mImage;
}

void LV2InlineDisplay::Measure(double sampleRate, int width)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  mCurveDb.assign(static_cast<size_t>(width), nan);
  std::vector<double> frequencies;
  for (int x = 0; x < width; ++x)
  {
    const double f = mLook.lowestHz * std::pow(mLook.highestHz / mLook.lowestHz, (x + 0.5) / width);
    // The columns from here on keep the NaN they were assigned above.
    if (f >= 0.5 * sampleRate)
      break;
    frequencies.push_back(f);
  }
  // Covers the measured columns only; if the binding fails, they go back to NaN as well.
  std::span<double> db(mCurveDb.data(), frequencies.size());
  if (!BundleMeasureResponse(mCurveValues, sampleRate, frequencies, db))
    std::fill(db.begin(), db.end(), nan);
}

void LV2InlineDisplay::Draw(int width, int height, bool hostEnabled)
{
  CurveCanvas canvas(width, height, mLook.paintTop, mLook.paintBottom);
  const double w = width, h = height;
  const auto column = [&](double hz) { return w * std::log(hz / mLook.lowestHz) / std::log(mLook.highestHz / mLook.lowestHz); };
  // With h = 100 and dbSpan = 20, +20 dB lies at 0, +10 dB at 25, 0 dB at 50 and -20 dB at 100.
  const auto row = [&](double db) { return h * (mLook.dbSpan - db) / (2.0 * mLook.dbSpan); };

  for (double hz : mLook.gridHz)
  {
    const CanvasPoint line[] = {{column(hz), 0.0}, {column(hz), h}};
    canvas.Stroke(line, 1.0, mLook.grid, kGridAlpha);
  }
  for (double db : mLook.gridDb)
  {
    const CanvasPoint line[] = {{0.0, row(db)}, {w, row(db)}};
    canvas.Stroke(line, 1.0, mLook.grid, kGridAlpha);
  }
  const CanvasPoint zero[] = {{0.0, row(0.0)}, {w, row(0.0)}};
  canvas.Stroke(zero, 1.0, mLook.grid, kZeroAlpha);

  // The curve through the columns' centres; a level beyond the range runs along the edge.
  std::vector<CanvasPoint> curve(mCurveDb.size());
  for (size_t x = 0; x < curve.size(); ++x)
  {
    const double db = mCurveDb[x];
    curve[x] = {static_cast<double>(x) + 0.5,
                std::isnan(db) ? db : std::clamp(row(db), 0.0, h)};
  }
  // The line is h / 32 thick within limits: 2 pixels at a height of 64, 1.25 up to 40 and 2.5 from
  // 80.
  canvas.Stroke(curve, std::clamp(h / 32.0, 1.25, 2.5), hostEnabled ? mLook.curve : mLook.curveBypassed, 1.0);

  mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  canvas.Write(reinterpret_cast<unsigned char*>(mPixels.data()), width * 4);
  // The image borrows mPixels' memory, which assign may have moved, so the pointer is taken anew
  // after each drawing.
  mImage = {reinterpret_cast<unsigned char*>(mPixels.data()), width, height, width * 4};
}

} // namespace iplug
