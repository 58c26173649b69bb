#pragma once
// The value bubble: a small rounded box with a control's value in words, shown while the
// control is moved. It fades in, stays at least a second and while the control is held, then
// fades out.

#include "IControl.h"

#include <string>

namespace iplug::igraphics {

class IBubbleControl : public IControl
{
public:
  static constexpr double kFadeMs = 200.0;
  static constexpr double kHoldMs = 1000.0;
  static constexpr float kMaxOpacity = 0.95f;
  static constexpr float kRoundness = 5.0f;

  enum class EPhase
  {
    Hidden,
    FadingIn,
    Holding,
    FadingOut,
  };

  explicit IBubbleControl(const IText& text = DEFAULT_TEXT, const IColor& fillColor = COLOR_WHITE,
                          const IColor& outlineColor = COLOR_BLACK, float roundness = kRoundness);

  void Draw(IGraphics& g) override;

  // Shows text for the caller, anchored at (x, y). Vertical: centred on x, directly above y
  // (the caller's top edge), or directly below the caller's bottom edge where there is no room
  // above. Horizontal: right of the caller, centred on y. The content area is at least
  // minimumContentBounds in size. A bubble already on show only takes the new text and place.
  void ShowBubble(IControl* caller, float x, float y, const std::string& text, EDirection direction,
                  const IRECT& minimumContentBounds);
  // Advances the fades and the hold to the time given.
  void Animate(double nowMs);

  EPhase GetPhase() const { return mPhase; }
  float GetOpacity() const { return mOpacity; }
  const std::string& GetText() const { return mText; }
  IControl* GetCaller() const { return mCaller; }
  const IText& GetTextStyle() const { return mTextStyle; }

private:
  IText mTextStyle;
  IColor mFillColor;
  IColor mOutlineColor;
  float mRoundness;
  EPhase mPhase = EPhase::Hidden;
  double mPhaseStartMs = 0.0;
  double mLastHeldMs = 0.0;
  float mOpacity = 0.0f;
  std::string mText;
  IControl* mCaller = nullptr;
};

} // namespace iplug::igraphics
