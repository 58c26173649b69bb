/*
 * Routes mouse input, parameter values and redraws between the attached controls, the plug-in's
 * delegate and the platform hooks a subclass implements. OpenWindow makes the platform window
 * first, then runs the layout that attaches the controls; from there OnFrame applies pending
 * resizes, follows parameters and redraws. A press stores its control in mHeld until release, and
 * drags, host gestures and the poll all depend on that pointer. mLastParamValues links the value
 * paths: both the poll and values sent from the editor update it, so a change made here does not
 * return as one from the plug-in. The corner handle and bubble live outside mControls and are
 * handled separately in each loop.
 */
#include "IGraphics.h"

#include "IBubbleControl.h"
#include "IControls.h"
#include "ICornerResizerControl.h"
#include "HostParamID.h"
#include "IGEditorDelegate.h"
#include "ImageCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace iplug::igraphics {

namespace {

// The steady clock never jumps when the system time is changed, but its starting point is
// arbitrary, so NowMs subtracts the reading taken at construction.
double SteadyNowMs()
{
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

float ValidScaleOr(float scale, float fallback)
{
  return std::isfinite(scale) && scale > 0.0f ? scale : fallback;
}

// The bubble's words for a control: the bound parameter's display text for the control's
// value (its named text where one exists, else the number), a space and the label if any.
std::string BubbleText(const IControl& control)
{
  // An unbound control has no parameter to format its value, so the bubble shows the raw control
  // value.
  const IParam* param = control.GetParam();
  if (!param)
    return std::to_string(control.GetValue());
  std::string text;
  param->GetDisplay(param->FromNormalized(control.GetValue()), text);
  if (*param->GetLabel())
    text += std::string(" ") + param->GetLabel();
  return text;
}

} // namespace

// Last values start as NaN, which equals nothing, so a poll before SetControlValuesFromParams
// treats every parameter as changed. The nominal size and scale copy the already corrected
// members, which works because those are declared earlier in the class.
IGraphics::IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : mDelegate(delegate)
  , mWidth(std::max(width, 1))
  , mHeight(std::max(height, 1))
  , mFPS(fps > 0 ? fps : 60)
  , mDrawScale(ValidScaleOr(scale, 1.0f))
  , mNominalWidth(mWidth)
  , mNominalHeight(mHeight)
  , mNominalScale(mDrawScale)
  , mLastParamValues(static_cast<size_t>(std::max(delegate.NParams(), 0)), std::numeric_limits<double>::quiet_NaN())
  , mClockStartMs(SteadyNowMs())
{
  // The range is relative to the initial scale: a context made at 1.5 may be drawn from 0.75 to
  // 3.0.
  mLimits.minScale = mDrawScale * kMinScaleFactor;
  mLimits.maxScale = mDrawScale * kMaxScaleFactor;
  mLocations.bundleResources = DefaultBundleResourcesPath();
}

// Defined here because the header only forward-declares the corner handle and bubble classes, and
// unique_ptr needs the complete types to delete them.
IGraphics::~IGraphics() = default;

void IGraphics::SetBundleID(const char* bundleID)
{
  mBundleID = bundleID ? bundleID : "";
}

void IGraphics::SetSharedResourcesSubPath(const char* subPath)
{
  mSharedResourcesSubPath = subPath ? subPath : "";
  // This replaces any folder set earlier through SetSharedResourcesPath, so an explicit path has
  // to be set after the sub-path.
  mLocations.sharedResources = SharedResourcesPath(mSharedResourcesSubPath);
}

std::string IGraphics::CacheKey(const std::string& name) const
{
  // The cache serves every editor of the process; editors that look in other folders must
  // not share images that merely have the same name.
  return mLocations.bundleResources + '\n' + mLocations.sharedResources + '\n' + name;
}

// Each name is listed once, however often it is asked for; the linear search keeps the order of
// first failure.
void IGraphics::NoteMissingResource(const std::string& name)
{
  if (std::find(mMissingResources.begin(), mMissingResources.end(), name) == mMissingResources.end())
    mMissingResources.push_back(name);
}

// Looks in the cache at the target scale, then walks the other resolutions on disk. It never fails
// outright: the returned bitmap keeps its name and frame count even without an image, so a layout
// can carry on.
IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  const std::string fileName = name ? name : "";
  const int frames = std::max(nStates, 1);
  // A display scale of 1.5 asks for the artwork of scale 2, so pictures are shrunk rather than
  // enlarged when that file exists.
  const int target = targetScale > 0 ? targetScale : static_cast<int>(std::ceil(mScreenScale));
  const std::string key = CacheKey(fileName);

  ImageCache& cache = ImageCache::Get();
  std::shared_ptr<const APIBitmap> image = cache.Find(key, target);
  if (!image && IsImageName(fileName))
  {
    for (const int scale : ResolutionSearchOrder(target))
    {
      const std::string candidate = ScaledResourceName(fileName, scale);
      std::string path;
      if (!LocateResource(candidate, mLocations, path))
        continue;
      // The first file found is the one used; if it cannot be read, the strip stays empty.
      image = cache.Find(key, scale);
      if (!image)
      {
        // The image is decoded and cached under the scale of the file found, not the one wanted.
        // If scale 2 is wanted and only scale 1 exists, a later call misses at 2, searches the
        // folders again and then hits the cache at 1.
        image = DecodeImage(path, scale);
        if (image)
          image = cache.Add(key, scale, image);
        else
          NoteMissingResource(candidate);
      }
      break;
    }
  }
  if (!image)
  {
    // After a failed decode the scaled file name is already listed, and the plain name joins it
    // here; if the two are equal, the duplicate is dropped.
    NoteMissingResource(fileName);
    return IBitmap(nullptr, frames, framesAreHorizontal, fileName);
  }
  return IBitmap(image, frames, framesAreHorizontal, fileName);
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  const std::string name = fileName ? fileName : "";
  std::string path;
  if (!LocateResource(name, mLocations, path) || !LoadPlatformFont(fontID ? fontID : "", path))
  {
    NoteMissingResource(name);
    return false;
  }
  return true;
}

// The raw pointer is taken before the move and stays valid as mControls grows, since the vector
// moves only the owning pointers. Delegate, context and tag are set before OnInit so that the
// control can use them there.
void IGraphics::AttachControlImpl(std::unique_ptr<IControl> control, int tag, const char* group)
{
  IControl* raw = control.get();
  raw->SetDelegate(mDelegate);
  raw->SetGraphics(this);
  raw->SetTagAndGroup(tag, group);
  mControls.push_back(std::move(control));
  raw->OnInit();
}

void IGraphics::AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  mCornerResizer = std::make_unique<ICornerResizerControl>(size, color, mouseOverColor, dragColor, mode, layoutOnResize);
  mCornerResizer->SetDelegate(mDelegate);
  mCornerResizer->SetGraphics(this);
  mCornerResizer->OnInit();
}

void IGraphics::AttachBackground(const char* fileName)
{
  auto background = std::make_unique<IBitmapControl>(0.0f, 0.0f, LoadBitmap(fileName, 1, false, 0));
  background->SetIgnoreMouse(true);
  background->SetDelegate(mDelegate);
  background->SetGraphics(this);
  mBackground = background.get();
  // Inserting at the front puts the picture beneath controls attached earlier, and raises the
  // index GetControl uses for each of them by one.
  mControls.insert(mControls.begin(), std::move(background));
  mBackground->OnInit();
}

void IGraphics::AttachBubbleControl(const IText& text)
{
  mBubble = std::make_unique<IBubbleControl>(text);
  mBubble->SetIgnoreMouse(true);
  mBubble->SetDelegate(mDelegate);
  mBubble->SetGraphics(this);
  mBubble->OnInit();
}

IControl* IGraphics::GetControl(int idx) const
{
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

// Asking for kNoParameter gives an empty list, not all the unbound controls.
std::vector<IControl*> IGraphics::GetControlsWithParam(int paramIdx) const
{
  std::vector<IControl*> found;
  for (const auto& control : mControls)
    if (paramIdx != kNoParameter && control->GetParamIdx() == paramIdx)
      found.push_back(control.get());
  return found;
}

void IGraphics::ShowBubbleControl(IControl* caller, float x, float y, const std::string& text, EDirection direction,
                                  const IRECT& minimumContentBounds)
{
  if (mBubble && caller)
    mBubble->ShowBubble(caller, x, y, text, direction, minimumContentBounds);
}

int IGraphics::WindowWidth() const
{
  return static_cast<int>(std::lround(mWidth * mDrawScale));
}

int IGraphics::WindowHeight() const
{
  return static_cast<int>(std::lround(mHeight * mDrawScale));
}

int IGraphics::PixelWidth() const
{
  // The full product is rounded once, because scaling the rounded window width would add up error:
  // 101 x 0.75 x 4 gives 303 pixels, while the rounded 76 points x 4 would give 304. The minimum
  // of 1 keeps the pixel size from reaching zero.
  return std::max(1, static_cast<int>(std::lround(mWidth * mDrawScale * mScreenScale)));
}

int IGraphics::PixelHeight() const
{
  return std::max(1, static_cast<int>(std::lround(mHeight * mDrawScale * mScreenScale)));
}

void IGraphics::SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight)
{
  mLimits.minWidth = std::max(minWidth, 0);
  // A maximum below the minimum is raised to it, so Constrain never gets a reversed range. With
  // both at 0, the maximum stays 0, meaning no limit.
  mLimits.maxWidth = maxWidth >= mLimits.minWidth ? maxWidth : mLimits.minWidth;
  mLimits.minHeight = std::max(minHeight, 0);
  mLimits.maxHeight = maxHeight >= mLimits.minHeight ? maxHeight : mLimits.minHeight;
  mLimits.Constrain(mWidth, mHeight, mDrawScale);
}

// False while the delegate does not yet report this context as its UI, so a Resize made before
// opening neither records a size nor calls the host.
bool IGraphics::IsOpenEditor() const
{
  return mDelegate.GetUI() == this;
}

void IGraphics::Resize(int width, int height, float scale)
{
  scale = ValidScaleOr(scale, mDrawScale);
  // Limits are applied before the comparison, so a request clamped back to the current size ends
  // here without a redraw or another call to the host.
  mLimits.Constrain(width, height, scale);
  if (width == mWidth && height == mHeight && scale == mDrawScale)
    return;
  mWidth = width;
  mHeight = height;
  mDrawScale = scale;
  if (mCornerResizer)
    mCornerResizer->OnResize();
  for (const auto& control : mControls)
    control->OnResize();
  PlatformResize();
  SetAllControlsDirty();
  if (IsOpenEditor())
  {
    mDelegate.RecordEditorSize(mWidth, mHeight, mDrawScale);
    mDelegate.EditorResize(WindowWidth(), WindowHeight());
  }
}

void IGraphics::SetScreenScale(float scale)
{
  if (!(std::isfinite(scale) && scale > 0.0f))
    return;
  // Out-of-range display scales are brought to the nearest bound: 0.5 becomes 1 and 5 becomes 4.
  // The host is not told of the change, since the window's size in points does not depend on this
  // scale; only the pixel size does.
  scale = std::clamp(scale, kMinScreenScale, kMaxScreenScale);
  if (scale == mScreenScale)
    return;
  mScreenScale = scale;
  for (const auto& control : mControls)
    control->OnRescale();
  if (mCornerResizer)
    mCornerResizer->OnRescale();
  if (mBubble)
    mBubble->OnRescale();
  PlatformResize();
  SetAllControlsDirty();
}

void IGraphics::SetBackdrop(uint32_t top, uint32_t bottom)
{
  mBackdropTop = top;
  mBackdropBottom = bottom;
  PlatformBackdrop();
}

IControl* IGraphics::GetMouseControl(float x, float y) const
{
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetTargetRECT().Contains(x, y))
    return mCornerResizer.get();
  // Controls are drawn from first to last, so searching backwards finds the one seen on top.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
  {
    IControl* control = it->get();
    if (!control->IsHidden() && !control->GetIgnoreMouse() && control->GetTargetRECT().Contains(x, y))
      return control;
  }
  return nullptr;
}

void IGraphics::PressControl(IControl& control, float x, float y, const IMouseMod& mod)
{
  // A press can arrive without the release of the one before it. Letting go first ends the earlier
  // host gesture before another begins.
  if (mHeld)
    ReleaseMouseCapture();
  // Both early returns below must clear this again; otherwise later drags would reach a control
  // that never saw the press, and the poll would keep skipping it.
  mHeld = &control;
  mHeldGestureBegun = false;
  const int paramIdx = control.GetParamIdx();

  // The host may take a press on a bound control for itself (its automation shortcuts).
  if (mHostView && paramIdx != kNoParameter)
  {
    const std::string hostID = iplug::HostParamID(paramIdx);
    if (mHostView->HandleParameterMouseDown(hostID.c_str(), HostModifierBits(mod)))
    {
      mHeld = nullptr;
      return;
    }
  }
  // A right press on a bound control is for its context menu; these controls have none.
  if (mod.R && paramIdx != kNoParameter)
  {
    mHeld = nullptr;
    return;
  }
  if (paramIdx != kNoParameter)
  {
    // The gesture opens before the control handles the press, so a value it sends from OnMouseDown
    // already falls inside the gesture.
    mDelegate.BeginInformHostOfParamChangeFromUI(paramIdx);
    mHeldGestureBegun = true;
  }
  control.OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (IControl* control = GetMouseControl(x, y))
    PressControl(*control, x, y, mod);
}

// The release goes to the held control wherever the pointer is. The control stays held during its
// own handler, and the gesture ends afterwards, so a last value sent from there is still part of
// it.
void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  if (!mHeld)
    return;
  IControl* control = mHeld;
  const bool gestureBegun = mHeldGestureBegun;
  control->OnMouseUp(x, y, mod);
  if (gestureBegun)
    mDelegate.EndInformHostOfParamChangeFromUI(control->GetParamIdx());
  mHeld = nullptr;
  mHeldGestureBegun = false;
}

void IGraphics::ReleaseMouseCapture()
{
  if (mHeld)
  {
    // No real pointer position is available here, so the release is reported at the control's
    // centre with no modifiers.
    const IRECT& r = mHeld->GetRECT();
    OnMouseUp(r.MW(), r.MH(), IMouseMod{});
  }
  // Runs even when nothing is held, so the cursor cannot stay hidden after capture is dropped.
  HideMouseCursor(false);
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (mHeld)
    mHeld->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  IControl* control = GetMouseControl(x, y);
  if (!control)
    return;
  // Such a control gets a full press, with hold and host gesture. Others get OnMouseDblClick
  // alone, with no hold and no gesture begun here.
  if (control->GetMouseDblAsSingleClick())
  {
    PressControl(*control, x, y, mod);
    return;
  }
  if (mHeld)
    ReleaseMouseCapture();
  control->OnMouseDblClick(x, y, mod);
  HideMouseCursor(false);
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  if (IControl* control = GetMouseControl(x, y))
    control->OnMouseWheel(x, y, mod, d);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mEnableMouseOver)
    return;
  IControl* control = GetMouseControl(x, y);
  // Leaving one control is reported before entering the next. Moving to an empty spot makes
  // control null, which also ends the hover.
  if (control != mMouseOver)
  {
    if (mMouseOver)
      mMouseOver->OnMouseOut();
    mMouseOver = control;
  }
  if (control)
    control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOver)
    mMouseOver->OnMouseOut();
  mMouseOver = nullptr;
}

void IGraphics::HideMouseCursor(bool hide)
{
  // The platform is called only on a real change, so repeated hide or show requests do not pile up
  // there.
  if (hide == mCursorHidden)
    return;
  mCursorHidden = hide;
  PlatformHideCursor(hide);
}

void IGraphics::SetControlHighlight(int paramIdx, bool highlighted, int colour)
{
  for (IControl* control : GetControlsWithParam(paramIdx))
  {
    control->SetPTHighlight(highlighted);
    control->SetPTHighlightColor(colour);
  }
}

void IGraphics::SetControlValuesFromParams()
{
  // Storing the values first means that the next poll finds nothing new and does not deliver them
  // a second time.
  for (size_t i = 0; i < mLastParamValues.size(); ++i)
    mLastParamValues[i] = mDelegate.GetParam(static_cast<int>(i))->GetNormalized();
  for (const auto& control : mControls)
  {
    const int paramIdx = control->GetParamIdx();
    if (paramIdx >= 0 && paramIdx < static_cast<int>(mLastParamValues.size()))
      control->SetValueFromDelegate(mLastParamValues[static_cast<size_t>(paramIdx)]);
  }
}

void IGraphics::PollParameterValues()
{
  for (size_t i = 0; i < mLastParamValues.size(); ++i)
  {
    const int paramIdx = static_cast<int>(i);
    const double value = mDelegate.GetParam(paramIdx)->GetNormalized();
    if (value == mLastParamValues[i])
      continue;
    // A held control ignores the plug-in side; the value stays pending until it is let go.
    bool heldSkipped = false;
    for (const auto& control : mControls)
    {
      if (control->GetParamIdx() != paramIdx)
        continue;
      if (ControlIsHeld(control.get()))
        heldSkipped = true;
      else
        control->SetValueFromDelegate(value);
    }
    // If the stored value is 0.2 and the plug-in moves to 0.7 during a hold, 0.2 stays stored, so
    // the first poll after release still sees a difference and delivers 0.7, unless the control
    // sent a value meanwhile. Peers that are not held get 0.7 at each poll until then.
    if (!heldSkipped)
      mLastParamValues[i] = value;
  }
}

void IGraphics::OnValueSentFromUI(IControl& sender)
{
  const int paramIdx = sender.GetParamIdx();
  const IParam* param = sender.GetParam();
  if (!param || paramIdx >= static_cast<int>(mLastParamValues.size()))
    return;
  // What the plug-in side stores for the value sent; the poll compares with this.
  mLastParamValues[static_cast<size_t>(paramIdx)] = param->ToNormalized(param->FromNormalized(sender.GetValue()));
  for (const auto& control : mControls)
  {
    if (control.get() != &sender && control->GetParamIdx() == paramIdx)
    {
      control->SetValue(sender.GetValue());
      control->SetDirty(false);
    }
  }
}

void IGraphics::SetClock(std::function<double()> nowMs)
{
  mClock = std::move(nowMs);
}

// An empty function passed to SetClock brings back the steady clock, counted from this context's
// construction.
double IGraphics::NowMs() const
{
  return mClock ? mClock() : SteadyNowMs() - mClockStartMs;
}

void IGraphics::SetAllControlsDirty()
{
  for (const auto& control : mControls)
    control->SetDirty(false);
  if (mCornerResizer)
    mCornerResizer->SetDirty(false);
  if (mBubble)
    mBubble->SetDirty(false);
}

bool IGraphics::IsDirty() const
{
  if ((mCornerResizer && mCornerResizer->IsDirty()) || (mBubble && mBubble->IsDirty()))
    return true;
  return std::any_of(mControls.begin(), mControls.end(), [](const auto& c) { return c->IsDirty(); });
}

void IGraphics::OnFrame()
{
  ProcessPlatformEvents();
  int width = 0;
  int height = 0;
  float scale = 0.0f;
  // The open check comes first, so a pending size is not taken, and thereby lost, by a context
  // that is not the open editor. Resizing before the draw lets this same frame show the new size.
  if (IsOpenEditor() && mDelegate.TakePendingEditorResize(width, height, scale))
    Resize(width, height, scale);
  PollParameterValues();
  if (mBubble)
    mBubble->Animate(NowMs());
  if (IsDirty())
    Draw();
}

void IGraphics::DrawControl(IControl& control)
{
  if (!control.IsHidden())
  {
    control.Draw(*this);
    control.DrawPTHighlight(*this);
  }
  // Hidden controls are cleared too; otherwise IsDirty would stay true and every frame would
  // redraw the whole editor.
  control.ClearDirty();
}

// Every control is redrawn, not only the dirty ones. The bubble covers the controls and the corner
// handle comes last, matching its first place in GetMouseControl.
void IGraphics::Draw()
{
  BeginFrameDraw();
  for (const auto& control : mControls)
    DrawControl(*control);
  if (mBubble)
    DrawControl(*mBubble);
  if (mCornerResizer)
    DrawControl(*mCornerResizer);
  EndFrameDraw();
}

bool IGraphics::OpenWindow(void* parent)
{
  if (!OpenPlatformWindow(parent))
    return false;
  // The layout waits for the window because opening it reads the display scale, which LoadBitmap
  // uses to choose artwork. The flag keeps a second opening of the same context from attaching
  // everything twice.
  if (!mLayoutDone)
  {
    mLayoutDone = true;
    if (mDelegate.mLayoutFunc)
      mDelegate.mLayoutFunc(this);
  }
  // Values come after the layout, since before it there may be no controls to receive them.
  SetControlValuesFromParams();
  SetAllControlsDirty();
  Draw();
  return true;
}

void ShowBubbleVerticalActionFuncSTD(IControl* caller)
{
  if (!caller || !caller->GetUI())
    return;
  const IRECT& bounds = caller->GetRECT();
  // The bubble is anchored at the middle of the control's top edge.
  caller->GetUI()->ShowBubbleControl(caller, bounds.MW(), bounds.T, BubbleText(*caller), EDirection::Vertical,
                                     IRECT(0.0f, 0.0f, 50.0f, 20.0f));
}

} // namespace iplug::igraphics
