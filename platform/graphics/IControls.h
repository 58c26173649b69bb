#pragma once
// The filmstrip controls: a picture (the background), a knob and a switch, each showing the
// frame of its strip that its value selects.

#include "IBitmap.h"
#include "IControl.h"

namespace iplug::igraphics {

// Holds a control's strip and draws the frame for the control's value. A strip that could not
// be loaded is replaced by an empty one-frame bitmap, so nothing divides by a frame count of 0.
class IBitmapBase
{
public:
  explicit IBitmapBase(const IBitmap& bitmap);
  virtual ~IBitmapBase() = default;

  // The bitmap a control is built on: the loaded one, or an empty one-frame bitmap.
  static IBitmap Usable(const IBitmap& bitmap);
  // A control's rectangle: one frame of the strip, top-left corner at (x, y).
  static IRECT FrameRect(float x, float y, const IBitmap& bitmap);
  // Frame 1 .. N for a value: 1 + the whole part of (0.5 + value (N - 1)), at least 1,
  // at most N; 1 when N < 2.
  static int FrameForValue(double value, int nFrames);

  const IBitmap& GetBitmap() const { return mBitmap; }

protected:
  // Draws the frame for the value, one frame in size, centred in the rectangle.
  void DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double value, const IBlend& blend) const;
  // Loads the strip again (same name, frame count and arrangement) for the display's scale.
  void ReloadBitmap(IGraphics& g);

  IBitmap mBitmap;
  int mFrames;
};

// A one-frame picture; the background of the panel.
class IBitmapControl : public IControl, public IBitmapBase
{
public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

// A filmstrip knob.
class IBKnobControl : public IKnobControlBase, public IBitmapBase
{
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = kDefaultGearing);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
};

// A filmstrip switch; a press steps by one frame of its strip, from the last back to the first.
class IBSwitchControl : public ISwitchControlBase, public IBitmapBase
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);

  void Draw(IGraphics& g) override;
  void OnRescale() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

} // namespace iplug::igraphics
