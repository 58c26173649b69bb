/*
 * Turns drags of a small triangle in the corner into calls of IGraphics::Resize. A press records
 * the scale, the size and the pointer's position; a drag works out the new size from that record
 * rather than from the previous event, so rounding does not add up. Resize then calls OnResize,
 * which moves the handle to the new corner.
 */
#include "ICornerResizerControl.h"

#include "IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

ICornerResizerControl::ICornerResizerControl(float size, const IColor& color, const IColor& mouseOverColor,
                                             const IColor& dragColor, EUIResizerMode mode, bool layoutOnResize)
  : IControl(IRECT())
  , mSize(size)
  , mColor(color)
  , mMouseOverColor(mouseOverColor)
  , mDragColor(dragColor)
  , mMode(mode)
  , mLayoutOnResize(layoutOnResize)
{
}

void ICornerResizerControl::UpdateRect()
{
  if (!mGraphics)
    return;
  const float w = static_cast<float>(mGraphics->Width());
  const float h = static_cast<float>(mGraphics->Height());
  // Divided by the draw scale so the handle keeps its size on screen: 20 points at scale 2 are 10
  // layout units.
  const float side = mSize / mGraphics->GetDrawScale();
  SetTargetAndDrawRECTs(IRECT(w - side, h - side, w, h));
}

void ICornerResizerControl::OnInit()
{
  UpdateRect();
}

void ICornerResizerControl::OnRescale()
{
  UpdateRect();
}

void ICornerResizerControl::OnResize()
{
  UpdateRect();
}

const IColor& ICornerResizerControl::GetCurrentColor() const
{
  if (mDragging)
    return mDragColor;
  return mMouseOver ? mMouseOverColor : mColor;
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  // A triangle filling the lower right half of the square.
  g.FillTriangle(GetCurrentColor(), mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B, &mBlend);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  if (!mGraphics)
    return;
  mDragging = true;
  mInitialScale = mGraphics->GetDrawScale();
  mInitialWidth = mGraphics->Width();
  mInitialHeight = mGraphics->Height();
  // Kept in screen points, because a layout unit changes its size as soon as the drag changes the
  // scale.
  mPressScreenX = x * mInitialScale;
  mPressScreenY = y * mInitialScale;
  mDirty = true;
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  if (!mGraphics || !mDragging)
    return;
  // Distances from the panel's top-left corner on screen, now and at the press.
  const float scale = mGraphics->GetDrawScale();
  const float screenX = x * scale;
  const float screenY = y * scale;
  if (mMode == EUIResizerMode::Scale)
  {
    if (!(mPressScreenX > 0.0f && mPressScreenY > 0.0f))
      return;
    // The smaller ratio decides for both directions, so the panel keeps its proportions: a press
    // at (800, 600) dragged to (880, 690) gives min(1.1, 1.15), a scale 1.1 times the initial one.
    const float ratio = std::min(screenX / mPressScreenX, screenY / mPressScreenY);
    mGraphics->Resize(mInitialWidth, mInitialHeight, mInitialScale * ratio);
  }
  else
  {
    // The movement is turned back into layout units: 30 points at scale 1.5 add 20 units.
    const int width = mInitialWidth + static_cast<int>(std::lround((screenX - mPressScreenX) / scale));
    const int height = mInitialHeight + static_cast<int>(std::lround((screenY - mPressScreenY) / scale));
    mGraphics->Resize(width, height, scale);
  }
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&)
{
  mDragging = false;
  mDirty = true;
}

void ICornerResizerControl::OnMouseDblClick(float, float, const IMouseMod&)
{
  if (mGraphics)
    mGraphics->Resize(mGraphics->GetNominalWidth(), mGraphics->GetNominalHeight(), mGraphics->GetNominalScale());
}

void ICornerResizerControl::OnMouseOver(float, float, const IMouseMod&)
{
  // Asks for a redraw on entry only, since this handler runs again as the pointer moves within the
  // handle.
  if (!mMouseOver)
    mDirty = true;
  mMouseOver = true;
}

void ICornerResizerControl::OnMouseOut()
{
  if (mMouseOver)
    mDirty = true;
  mMouseOver = false;
}

} // namespace iplug::igraphics
