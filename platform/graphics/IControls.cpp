/*
 * Shows a control's value as one frame of a filmstrip picture. The controls pair a behaviour base
 * with IBitmapBase: the strip fixes the rectangle at construction, Draw picks the frame from the
 * value, and a change of display scale loads the strip again without touching the rectangle. A
 * strip that fails to load leaves the control working but undrawn.
 */
#include "IControls.h"

#include "IGraphics.h"

#include <algorithm>

namespace iplug::igraphics {

IBitmapBase::IBitmapBase(const IBitmap& bitmap)
  : mBitmap(Usable(bitmap))
  , mFrames(bitmap.N() > 0 ? bitmap.N() : 1)
{
}

IBitmap IBitmapBase::Usable(const IBitmap& bitmap)
{
  if (bitmap.IsValid() && bitmap.N() > 0)
    return bitmap;
  // The name and arrangement are kept so that a later reload can look for the same file.
  return IBitmap(nullptr, 1, bitmap.GetFramesAreHorizontal(), bitmap.GetResourceName());
}

IRECT IBitmapBase::FrameRect(float x, float y, const IBitmap& bitmap)
{
  const IBitmap usable = Usable(bitmap);
  return IRECT::MakeXYWH(x, y, static_cast<float>(usable.FW()), static_cast<float>(usable.FH()));
}

int IBitmapBase::FrameForValue(double value, int nFrames)
{
  if (nFrames < 2)
    return 1;
  // Rounds to the nearest frame: with 5 frames, 0.5 gives 2.5, so frame 3, and 1 gives 4.5, so
  // frame 5. A NaN fails the test below and shows frame 1.
  const double position = 0.5 + value * (nFrames - 1);
  const int whole = position > 0.0 ? static_cast<int>(std::min(position, static_cast<double>(nFrames))) : 0;
  return std::min(1 + whole, nFrames);
}

void IBitmapBase::DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double value, const IBlend& blend) const
{
  if (!mBitmap.IsValid())
    return;
  const int frame = FrameForValue(value, mBitmap.N());
  const int fw = mBitmap.FW();
  const int fh = mBitmap.FH();
  // Multiplying before dividing keeps rounding from adding up: 3 frames in a strip 101 wide start
  // at 0, 33 and 67.
  const int srcX = mBitmap.GetFramesAreHorizontal() ? mBitmap.W() * (frame - 1) / mBitmap.N() : 0;
  const int srcY = mBitmap.GetFramesAreHorizontal() ? 0 : mBitmap.H() * (frame - 1) / mBitmap.N();
  g.DrawBitmap(mBitmap, bounds.GetCentredInside(static_cast<float>(fw), static_cast<float>(fh)), srcX, srcY, &blend);
}

void IBitmapBase::ReloadBitmap(IGraphics& g)
{
  const std::string name = mBitmap.GetResourceName();
  const bool horizontal = mBitmap.GetFramesAreHorizontal();
  // mFrames is the count first asked for; mBitmap.N() would be 1 after a failed load.
  mBitmap = Usable(g.LoadBitmap(name.c_str(), mFrames, horizontal, 0));
}

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx)
  : IControl(FrameRect(x, y, bitmap), paramIdx)
  , IBitmapBase(bitmap)
{
}

void IBitmapControl::Draw(IGraphics& g)
{
  DrawBitmapFrame(g, mRECT, mValue, mBlend);
}

void IBitmapControl::OnRescale()
{
  if (mGraphics)
    ReloadBitmap(*mGraphics);
  mDirty = true;
}

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
  : IKnobControlBase(FrameRect(x, y, bitmap), paramIdx, direction, gearing)
  , IBitmapBase(bitmap)
{
}

void IBKnobControl::Draw(IGraphics& g)
{
  DrawBitmapFrame(g, mRECT, mValue, mBlend);
}

void IBKnobControl::OnRescale()
{
  if (mGraphics)
    ReloadBitmap(*mGraphics);
  mDirty = true;
}

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
  : ISwitchControlBase(FrameRect(x, y, bitmap), paramIdx, 2)
  , IBitmapBase(bitmap)
{
}

void IBSwitchControl::Draw(IGraphics& g)
{
  DrawBitmapFrame(g, mRECT, mValue, mBlend);
}

void IBSwitchControl::OnRescale()
{
  if (mGraphics)
    ReloadBitmap(*mGraphics);
  mDirty = true;
}

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  mMouseDown = true;
  // Steps by the strip's frames, not mNumStates. An empty strip counts as one frame, so the value
  // goes 0, 1, 0.
  const int n = mBitmap.N();
  SetValue(GetValue() + (n > 1 ? 1.0 / (n - 1) : 1.0));
  if (GetValue() > 1.001)
    SetValue(0.0);
  SetDirty(true);
}

} // namespace iplug::igraphics
