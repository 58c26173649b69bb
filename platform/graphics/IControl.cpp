/*
 * Carries a control's normalised value between the mouse, its parameter and the screen. A handler
 * changes the value with SetValue and commits it with SetDirty(true), which clamps it, sends it to
 * the delegate, lets the graphics context update the parameter's other controls and runs the
 * action. Values from the plug-in side take SetValueFromDelegate, which sends nothing back. Knobs
 * and switches add their own press, drag and wheel arithmetic, and find their parameter through
 * the delegate, so that must be set before OnInit.
 */
#include "IControl.h"

#include "IGEditorDelegate.h"
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
  : mRECT(bounds)
  , mTargetRECT(bounds)
  , mParamIdx(paramIdx)
  , mActionFunc(std::move(actionFunc))
{
}

void IControl::DrawPTHighlight(IGraphics& g)
{
  if (mPTisHighlighted)
    g.FillCircle(HostHighlightColor(mPTHighlightColor), mRECT.R - 5.0f, mRECT.T + 5.0f, 2.0f);
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}
void IControl::OnMouseDblClick(float, float, const IMouseMod&) {}
void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}
void IControl::OnMouseOver(float, float, const IMouseMod&) {}
void IControl::OnMouseOut() {}

void IControl::SetValue(double value)
{
  // NaN has to stop here: std::clamp in SetDirty would let it through to the delegate.
  if (!std::isnan(value))
    mValue = value;
}

void IControl::SetValueFromDelegate(double value)
{
  // No action follows: the plug-in side has just supplied this value and must not get it back.
  SetValue(value);
  SetDirty(false);
}

void IControl::SetDirty(bool triggerAction, int valIdx)
{
  (void)valIdx; // every control of this layer holds one value
  // Handlers may leave the value outside 0 to 1, as the wheel does at either end, so the clamp
  // comes before anything is sent.
  mValue = std::clamp(mValue, 0.0, 1.0);
  mDirty = true;
  if (!triggerAction)
    return;
  if (mParamIdx != kNoParameter && mDelegate)
  {
    // The delegate gets the value first, then the context copies it to the parameter's other
    // controls; the action below runs after both.
    mDelegate->SendParameterValueFromUI(mParamIdx, mValue);
    if (mGraphics)
      mGraphics->OnValueSentFromUI(*this);
  }
  if (mActionFunc)
    mActionFunc(this);
}

const IParam* IControl::GetParam() const
{
  return mDelegate && mParamIdx != kNoParameter ? mDelegate->GetParam(mParamIdx) : nullptr;
}

IControl* IControl::SetActionFunction(IActionFunction actionFunc)
{
  mActionFunc = std::move(actionFunc);
  return this;
}

void IControl::SetTargetAndDrawRECTs(const IRECT& bounds)
{
  mRECT = bounds;
  mTargetRECT = bounds;
  mDirty = true;
}

void IControl::Hide(bool hide)
{
  mHide = hide;
  mDirty = true;
}

void IControl::SetPTHighlight(bool highlighted)
{
  mPTisHighlighted = highlighted;
  mDirty = true;
}

void IControl::SetPTHighlightColor(int colour)
{
  mPTHighlightColor = colour;
  mDirty = true;
}

void IControl::SetTagAndGroup(int tag, const char* group)
{
  mTag = tag;
  mGroup = group ? group : "";
}

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction, double gearing)
  : IControl(bounds, paramIdx)
  , mDirection(direction)
  , mGearing(gearing)
{
}

bool IKnobControlBase::IsStepped() const
{
  const IParam* param = GetParam();
  return param && param->GetStepped() && param->GetStep() > 0.0;
}

// Uses the parameter without a null check, so call it only after IsStepped has returned true.
double IKnobControlBase::SnapToStep(double value) const
{
  // In the parameter's own units: rounded to the step and clamped to the range, then back.
  const IParam* param = GetParam();
  const double v = param->Constrain(param->GetMin() + value * (param->GetMax() - param->GetMin()));
  return std::clamp(param->ToNormalized(v), 0.0, 1.0);
}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  mMouseDown = true;
  mMouseDragValue = GetValue();
  if (mHideCursorOnDrag && mGraphics)
    mGraphics->HideMouseCursor(true);
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  if (mHideCursorOnDrag && mGraphics)
    mGraphics->HideMouseCursor(false);
  mMouseDown = false;
  SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  // Gearing divides the movement: at the default 4, dragging up 40 units on a knob 100 high adds
  // 40 / 100 / 4 = 0.1, or 0.01 with Shift or Control.
  const double gearing = mod.S || mod.C ? mGearing * kFineGearingFactor : mGearing;
  const IRECT& target = GetTargetRECT();
  if (mDirection == EDirection::Vertical)
  {
    if (!(target.H() > 0.0f))
      return;
    mMouseDragValue += -static_cast<double>(dY) / static_cast<double>(target.H()) / gearing;
  }
  else
  {
    if (!(target.W() > 0.0f))
      return;
    mMouseDragValue += static_cast<double>(dX) / static_cast<double>(target.W()) / gearing;
  }
  // Clamping the running value lets a drag that went past the end take effect again as soon as the
  // pointer turns back.
  mMouseDragValue = std::clamp(mMouseDragValue, 0.0, 1.0);

  // A stepped knob shows the nearest step while the drag value runs on unrounded, so a slow
  // drag still moves it from position to position.
  SetValue(IsStepped() ? SnapToStep(mMouseDragValue) : mMouseDragValue);
  SetDirty(true);
}

void IKnobControlBase::OnMouseDblClick(float, float, const IMouseMod&)
{
  // A double-click would prompt for a typed value; every control of this layer has the
  // prompt disabled, so it changes nothing.
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d)
{
  if (IsStepped())
  {
    if (d == 0.0f)
      return;
    const IParam* param = GetParam();
    // The value is first put on a step, then moved by one whole step whatever the size of d, and
    // kept in range.
    double v = param->Constrain(param->GetMin() + GetValue() * (param->GetMax() - param->GetMin()));
    v += d > 0.0f ? param->GetStep() : -param->GetStep();
    v = param->Constrain(v);
    SetValue(param->ToNormalized(v));
  }
  else
  {
    const double step = mod.S || mod.C ? kFineWheelStep : kWheelStep;
    SetValue(GetValue() + static_cast<double>(d) * step);
  }
  SetDirty(true);
}

ISwitchControlBase::ISwitchControlBase(const IRECT& bounds, int paramIdx, int nStates)
  : IControl(bounds, paramIdx)
  , mNumStates(nStates)
  , mDisabledState(static_cast<size_t>(std::max(nStates, 0)), false)
{
  // A quick second press must step the switch again; as a double-click it would reach a handler
  // that does nothing.
  mDblAsSingleClick = true;
}

void ISwitchControlBase::OnInit()
{
  if (const IParam* param = GetParam())
  {
    mNumStates = static_cast<int>(param->GetMax() - param->GetMin()) + 1;
    mDisabledState.assign(static_cast<size_t>(std::max(mNumStates, 0)), false);
  }
}

void ISwitchControlBase::OnMouseDown(float, float, const IMouseMod&)
{
  mMouseDown = true;
  // With 3 states the value goes 0, 0.5, 1, then 1.5, which wraps to 0. The tolerance of 0.001
  // keeps rounding in the sums from wrapping the last state too early.
  SetValue(GetValue() + (mNumStates > 1 ? 1.0 / (mNumStates - 1) : 1.0));
  if (GetValue() > 1.001)
    SetValue(0.0);
  SetDirty(true);
}

void ISwitchControlBase::OnMouseUp(float, float, const IMouseMod&)
{
  mMouseDown = false;
  SetDirty(false);
}

bool ISwitchControlBase::GetStateDisabled(int state) const
{
  return state >= 0 && state < static_cast<int>(mDisabledState.size()) && mDisabledState[static_cast<size_t>(state)];
}

} // namespace iplug::igraphics
