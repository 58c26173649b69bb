#pragma once
// The base of every control, and the bases of knobs and switches: a rectangle, one normalised
// value bound to a parameter, an action function, and the mouse handlers the graphics
// context's dispatch calls.

#include "IGraphicsStructs.h"
#include "IParam.h"

#include <string>
#include <vector>

namespace iplug {
class IGEditorDelegate;
}

namespace iplug::igraphics {

class IGraphics;

class IControl
{
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Draws the control; the context calls it on every redraw, then DrawPTHighlight.
  virtual void Draw(IGraphics& g) = 0;
  // The host's highlight: a filled circle of radius 2 near the top-right corner.
  void DrawPTHighlight(IGraphics& g);

  // Mouse handlers, in layout units; dX, dY are the movement since the previous event.
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // Whether a right press would show a menu. The controls of this layer add no entries.
  virtual bool HasContextMenu() const { return false; }

  // Attached to a context (the parameter is known from here on).
  virtual void OnInit() {}
  // The display's scale changed.
  virtual void OnRescale() {}
  // The context's size or draw scale changed.
  virtual void OnResize() {}

  double GetValue() const { return mValue; }
  // Sets the value as given (a NaN is refused); SetDirty clamps it.
  void SetValue(double value);
  // A value from the plug-in side: taken and redrawn, without action.
  virtual void SetValueFromDelegate(double value);
  // Commit: clamp the value to 0-1 and mark for redraw. With action, also send the value to
  // the plug-in side, update the other controls bound to the parameter and run the action.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  int GetParamIdx() const { return mParamIdx; }
  // The bound parameter, or nullptr (unbound, or not attached yet).
  const IParam* GetParam() const;

  IControl* SetActionFunction(IActionFunction actionFunc);
  const IActionFunction& GetActionFunction() const { return mActionFunc; }

  const IRECT& GetRECT() const { return mRECT; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetAndDrawRECTs(const IRECT& bounds);

  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  bool GetPromptDisabled() const { return mDisablePrompt; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool IsHidden() const { return mHide; }
  void Hide(bool hide);
  const IBlend& GetBlend() const { return mBlend; }

  void SetPTHighlight(bool highlighted);
  bool GetPTHighlight() const { return mPTisHighlighted; }
  void SetPTHighlightColor(int colour);
  int GetPTHighlightColor() const { return mPTHighlightColor; }

  // Set by AttachControl.
  void SetDelegate(IGEditorDelegate& delegate) { mDelegate = &delegate; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  void SetGraphics(IGraphics* graphics) { mGraphics = graphics; }
  IGraphics* GetUI() const { return mGraphics; }
  void SetTagAndGroup(int tag, const char* group);
  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  double mValue = 0.0;
  IActionFunction mActionFunc;
  bool mDirty = true;
  IBlend mBlend;
  bool mDblAsSingleClick = false;
  bool mDisablePrompt = true;
  bool mIgnoreMouse = false;
  bool mHide = false;
  bool mPTisHighlighted = false;
  int mPTHighlightColor = 0;
  int mTag = kNoTag;
  std::string mGroup;
  IGEditorDelegate* mDelegate = nullptr;
  IGraphics* mGraphics = nullptr;
};

// A knob: dragging accumulates an unrounded drag value that the control's value follows,
// snapped to the parameter's steps where it has them; the wheel moves it by small amounts
// or by one step. The pointer is hidden while the knob is held.
class IKnobControlBase : public IControl
{
public:
  static constexpr double kDefaultGearing = 4.0;
  // Shift or Control: fine adjustment, ten times the gearing.
  static constexpr double kFineGearingFactor = 10.0;
  static constexpr double kWheelStep = 0.01;
  static constexpr double kFineWheelStep = 0.001;

  IKnobControlBase(const IRECT& bounds, int paramIdx, EDirection direction = EDirection::Vertical,
                   double gearing = kDefaultGearing);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

  EDirection GetDirection() const { return mDirection; }
  double GetGearing() const { return mGearing; }
  bool GetMouseDown() const { return mMouseDown; }
  double GetDragValue() const { return mMouseDragValue; }
  bool GetHideCursorOnDrag() const { return mHideCursorOnDrag; }

protected:
  // The normalised value of the parameter's step nearest to value (stepped parameters only).
  double SnapToStep(double value) const;
  bool IsStepped() const;

  bool mHideCursorOnDrag = true;
  EDirection mDirection;
  double mGearing;
  bool mMouseDown = false;
  double mMouseDragValue = 0.0;
};

// A switch: a press steps through its states; a double-click counts as one more press.
class ISwitchControlBase : public IControl
{
public:
  ISwitchControlBase(const IRECT& bounds, int paramIdx, int nStates = 2);

  // The number of states becomes the bound parameter's maximum minus minimum plus one.
  void OnInit() override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;

  int GetNumStates() const { return mNumStates; }
  bool GetStateDisabled(int state) const;
  bool GetMouseDown() const { return mMouseDown; }

protected:
  int mNumStates;
  std::vector<bool> mDisabledState;
  bool mMouseDown = false;
};

} // namespace iplug::igraphics
