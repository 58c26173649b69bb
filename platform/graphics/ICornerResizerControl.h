#pragma once
// The handle in the bottom-right corner with which the user scales the panel: dragging it
// changes the draw scale (or, in size mode, the layout's size); a double-click restores the
// nominal size and scale.

#include "IControl.h"

namespace iplug::igraphics {

class ICornerResizerControl : public IControl
{
public:
  // size: the handle's side in points on screen, whatever the draw scale.
  ICornerResizerControl(float size, const IColor& color, const IColor& mouseOverColor, const IColor& dragColor,
                        EUIResizerMode mode, bool layoutOnResize);

  void Draw(IGraphics& g) override;
  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnRescale() override;
  void OnResize() override;

  // The colour the handle is drawn in now: dragging, else under the pointer, else normal.
  const IColor& GetCurrentColor() const;
  bool IsDragging() const { return mDragging; }
  bool IsMouseOver() const { return mMouseOver; }
  EUIResizerMode GetMode() const { return mMode; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  float GetSize() const { return mSize; }

private:
  // The square of mSize points in the context's bottom-right corner, in layout units.
  void UpdateRect();

  float mSize;
  IColor mColor;
  IColor mMouseOverColor;
  IColor mDragColor;
  EUIResizerMode mMode;
  bool mLayoutOnResize;
  bool mDragging = false;
  bool mMouseOver = false;
  float mInitialScale = 1.0f;
  int mInitialWidth = 0;
  int mInitialHeight = 0;
  float mPressScreenX = 0.0f; // the press, in points from the panel's top-left corner
  float mPressScreenY = 0.0f;
};

} // namespace iplug::igraphics
