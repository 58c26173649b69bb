/*
 * Shows a short text in a rounded box beside another control and takes it away by itself.
 * ShowBubble sets the text, the place and the starting phase; Animate then moves the phase on with
 * the clock and sets the opacity that Draw uses for box and text alike.
 */
#include "IBubbleControl.h"

#include "IGraphics.h"

#include <algorithm>

namespace iplug::igraphics {

namespace {

// Room around the text inside the box.
constexpr float kTextPadding = 4.0f;

} // namespace

IBubbleControl::IBubbleControl(const IText& text, const IColor& fillColor, const IColor& outlineColor,
                               float roundness)
  : IControl(IRECT())
  , mTextStyle(text)
  , mFillColor(fillColor)
  , mOutlineColor(outlineColor)
  , mRoundness(roundness)
{
  mIgnoreMouse = true;
}

void IBubbleControl::Draw(IGraphics& g)
{
  if (mPhase == EPhase::Hidden || !(mOpacity > 0.0f))
    return;
  const IBlend blend{EBlend::Default, mOpacity};
  g.FillRoundRect(mFillColor, mRECT, mRoundness, &blend);
  g.DrawRoundRect(mOutlineColor, mRECT, mRoundness, &blend);
  g.DrawText(mTextStyle, mText, mRECT, &blend);
}

void IBubbleControl::ShowBubble(IControl* caller, float x, float y, const std::string& text, EDirection direction,
                                const IRECT& minimumContentBounds)
{
  if (!caller || !mGraphics)
    return;
  mCaller = caller;
  mText = text;

  float textW = 0.0f;
  float textH = 0.0f;
  mGraphics->MeasureText(mTextStyle, mText, textW, textH);
  const float w = std::max(minimumContentBounds.W(), textW + 2.0f * kTextPadding);
  const float h = std::max(minimumContentBounds.H(), mTextStyle.mSize + kTextPadding);
  const IRECT& callerBounds = caller->GetRECT();

  if (direction == EDirection::Vertical)
  {
    // Above the anchor; below the caller where the panel has no room above.
    float top = y - h;
    // With y = 15 and h = 20 the top would be -5, outside the panel.
    if (top < 0.0f)
      top = callerBounds.B;
    mRECT = IRECT(x - 0.5f * w, top, x + 0.5f * w, top + h);
  }
  else
  {
    mRECT = IRECT(callerBounds.R, y - 0.5f * h, callerBounds.R + w, y + 0.5f * h);
  }
  mTargetRECT = mRECT;

  // A bubble already on screen takes the new text and place but keeps its phase, so repeated calls
  // do not restart the fade.
  if (mPhase == EPhase::Hidden)
  {
    mPhase = EPhase::FadingIn;
    mPhaseStartMs = mGraphics->NowMs();
    mLastHeldMs = mPhaseStartMs;
    mOpacity = 0.0f;
  }
  mDirty = true;
}

void IBubbleControl::Animate(double nowMs)
{
  if (mPhase == EPhase::Hidden || !mGraphics)
    return;
  // Noted in every visible phase, so a hold that began during the fade-in counts too.
  if (mGraphics->ControlIsHeld(mCaller))
    mLastHeldMs = nowMs;

  const float before = mOpacity;
  const EPhase phaseBefore = mPhase;
  if (mPhase == EPhase::FadingIn)
  {
    if (nowMs - mPhaseStartMs >= kFadeMs)
    {
      mPhase = EPhase::Holding;
      // Advancing by the fade time, not to nowMs, keeps a late call from lengthening the hold.
      mPhaseStartMs += kFadeMs;
    }
    else
    {
      mOpacity = static_cast<float>(kMaxOpacity * (nowMs - mPhaseStartMs) / kFadeMs);
    }
  }
  // Separate tests rather than else branches let one late call pass through several phases.
  if (mPhase == EPhase::Holding)
  {
    mOpacity = kMaxOpacity;
    // At least the hold time, and for as long as the mouse holds the caller.
    const double holdEnd = std::max(mPhaseStartMs + kHoldMs, mLastHeldMs);
    if (nowMs >= holdEnd && !mGraphics->ControlIsHeld(mCaller))
    {
      mPhase = EPhase::FadingOut;
      // Starts at the planned end, so a late call enters the fade part-way.
      mPhaseStartMs = holdEnd;
    }
  }
  if (mPhase == EPhase::FadingOut)
  {
    const double t = nowMs - mPhaseStartMs;
    if (t >= kFadeMs)
    {
      mPhase = EPhase::Hidden;
      mOpacity = 0.0f;
      mCaller = nullptr;
    }
    else
    {
      mOpacity = static_cast<float>(kMaxOpacity * (1.0 - t / kFadeMs));
    }
  }
  // An unchanged bubble, as during the hold, asks for no redraw.
  if (mOpacity != before || mPhase != phaseBefore)
    mDirty = true;
}

} // namespace iplug::igraphics
