#pragma once
// The graphics context of an open editor: its size and scales, the controls it owns, the
// artwork it loads, the mouse dispatch, the value bubble and the corner handle, and the
// per-frame work (following parameter values from the plug-in side, animating, redrawing).
// Drawing and the window belong to the concrete context (IGraphicsCairo).

#include "EditorSizeLimits.h"
#include "IBitmap.h"
#include "IControl.h"
#include "IGraphicsStructs.h"
#include "ResourceLocator.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug {
class IGEditorDelegate;
class IHostViewContainer;
} // namespace iplug

namespace iplug::igraphics {

class IBitmapControl;
class IBubbleControl;
class ICornerResizerControl;

class IGraphics
{
public:
  // The draw-scale range is half to twice the initial scale.
  static constexpr float kMinScaleFactor = 0.5f;
  static constexpr float kMaxScaleFactor = 2.0f;
  // The display scales the context accepts.
  static constexpr float kMinScreenScale = 1.0f;
  static constexpr float kMaxScreenScale = 4.0f;

  // The draw scale is taken only if finite and positive, else 1.
  IGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale);
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  IGEditorDelegate& GetDelegate() const { return mDelegate; }

  // --- Where the artwork comes from
  void SetBundleID(const char* bundleID);
  const std::string& GetBundleID() const { return mBundleID; }
  // The sub-folder of the shared resources location; also sets that location from it.
  void SetSharedResourcesSubPath(const char* subPath);
  const std::string& GetSharedResourcesSubPath() const { return mSharedResourcesSubPath; }
  // The bundle's resources folder (found beside the binary unless a program gives one).
  void SetResourcesPath(const std::string& path) { mLocations.bundleResources = path; }
  // The shared resources folder itself (programs and tests may point it elsewhere).
  void SetSharedResourcesPath(const std::string& path) { mLocations.sharedResources = path; }
  const ResourceLocations& GetResourceLocations() const { return mLocations; }

  // Loads a strip: the file for the target scale (0: the display scale rounded up) or the
  // next one found, from the cache when it holds it. A file that is missing, unreadable or not
  // a png/jpg/jpeg gives an empty bitmap and goes on the list of missing resources.
  IBitmap LoadBitmap(const char* name, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0);
  // Registers a font file under an identifier that text styles name.
  bool LoadFont(const char* fontID, const char* fileName);
  // The artwork and font files that could not be loaded, in the order first asked for.
  const std::vector<std::string>& GetMissingResources() const { return mMissingResources; }

  // --- What the layout attaches
  void AttachCornerResizer(EUIResizerMode mode, bool layoutOnResize, const IColor& color,
                           const IColor& mouseOverColor, const IColor& dragColor, float size);
  // A one-frame picture at (0, 0), beneath every other control.
  void AttachBackground(const char* fileName);
  void EnableMouseOver(bool enable) { mEnableMouseOver = enable; }
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  // Multi-touch is asked for, but this platform has one pointer: it stays off.
  void EnableMultiTouch(bool enable) { (void)enable; }
  bool MultiTouchEnabled() const { return false; }
  void AttachBubbleControl(const IText& text);
  // Takes the control, gives it the delegate and this context, initialises it (OnInit).
  template <class T>
  T* AttachControl(std::unique_ptr<T> control, int tag = kNoTag, const char* group = "")
  {
    T* raw = control.get();
    AttachControlImpl(std::unique_ptr<IControl>(std::move(control)), tag, group);
    return raw;
  }

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  IBitmapControl* GetBackgroundControl() const { return mBackground; }
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  IBubbleControl* GetBubbleControl() const { return mBubble.get(); }
  // Every control bound to the parameter, in drawing order.
  std::vector<IControl*> GetControlsWithParam(int paramIdx) const;

  // Shows the bubble for a control (nothing if the layout attached none).
  void ShowBubbleControl(IControl* caller, float x, float y, const std::string& text,
                         EDirection direction = EDirection::Vertical,
                         const IRECT& minimumContentBounds = IRECT(0.0f, 0.0f, 50.0f, 20.0f));

  // --- Size and scale
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  float GetDrawScale() const { return mDrawScale; }
  float GetScreenScale() const { return mScreenScale; }
  float GetMinScale() const { return mLimits.minScale; }
  float GetMaxScale() const { return mLimits.maxScale; }
  int GetNominalWidth() const { return mNominalWidth; }
  int GetNominalHeight() const { return mNominalHeight; }
  float GetNominalScale() const { return mNominalScale; }
  int FPS() const { return mFPS; }
  // The window in points (layout size times draw scale) and in pixels (times the display's
  // scale too).
  int WindowWidth() const;
  int WindowHeight() const;
  int PixelWidth() const;
  int PixelHeight() const;
  // The size limits of the layout; 0 means none. The largest layout size is also the largest
  // window: the draw scale is lowered where the window would exceed it.
  void SetSizeConstraints(int minWidth, int maxWidth, int minHeight, int maxHeight);
  // The layout's size limits and the draw-scale range, together.
  const EditorSizeLimits& GetSizeLimits() const { return mLimits; }
  // Resizes to w x h at the draw scale, clamped to the limits (the window bound included),
  // never refused. A scale that is not finite and positive is ignored. The open editor's
  // words follow, and the host is asked to resize its view.
  void Resize(int width, int height, float scale);
  // The display's scale changed: every control reloads its artwork for it.
  void SetScreenScale(float scale);
  // What a window larger than the panel shows beside and below it: a vertical shade from top
  // at the panel's top edge to bottom at its bottom edge (0xRRGGBB; black until set).
  void SetBackdrop(uint32_t top, uint32_t bottom);
  uint32_t GetBackdropTop() const { return mBackdropTop; }
  uint32_t GetBackdropBottom() const { return mBackdropBottom; }
  // The pixel size of what the host's window shows of the editor's; false when headless.
  virtual bool VisiblePixelSize(int& width, int& height) const
  {
    (void)width;
    (void)height;
    return false;
  }

  // --- Mouse dispatch, in layout units
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  // The topmost control under the point that takes the mouse (the corner handle first).
  IControl* GetMouseControl(float x, float y) const;
  IControl* GetHeldControl() const { return mHeld; }
  bool ControlIsHeld(const IControl* control) const { return control && control == mHeld; }
  // Lets go of a held control as a release would (ends the host gesture).
  void ReleaseMouseCapture();
  void HideMouseCursor(bool hide);
  bool CursorIsHidden() const { return mCursorHidden; }
  void SetHostView(IHostViewContainer* hostView) { mHostView = hostView; }

  // The host highlights the controls bound to a parameter (colour 0 red, 1 blue, 2 green,
  // 3 yellow).
  void SetControlHighlight(int paramIdx, bool highlighted, int colour);

  // --- Values
  // Every bound control takes its parameter's current normalised value.
  void SetControlValuesFromParams();
  // Controls that are not held follow parameter values changed on the plug-in side since the
  // last call. Reads each parameter's value once (an atomic load); no lock.
  void PollParameterValues();
  // A control sent its value from the editor: the peers follow, and the poll will not take
  // the value back as a change from the plug-in side.
  void OnValueSentFromUI(IControl& sender);

  // --- Time, frames and the window
  // The clock of the fades and holds, in milliseconds (tests drive their own).
  void SetClock(std::function<double()> nowMs);
  double NowMs() const;
  // One frame: the window's events, a pending restore-time resize, the parameter poll, the
  // bubble's fades, and a redraw if anything changed.
  void OnFrame();
  void SetAllControlsDirty();
  bool IsDirty() const;
  // Draws everything now.
  void Draw();

  // Opens the window inside the parent (nullptr: headless), reads the display's scale, runs
  // the layout (once per context) and gives every control its value. False if the platform
  // window could not be made.
  bool OpenWindow(void* parent);
  virtual void CloseWindow() = 0;
  // The platform window (nullptr headless).
  virtual void* GetWindow() const = 0;

  // --- Drawing, in layout units (the concrete context implements these)
  virtual void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend) = 0;
  virtual void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr) = 0;
  virtual void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                             const IBlend* blend = nullptr) = 0;
  virtual void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                             const IBlend* blend = nullptr, float thickness = 1.0f) = 0;
  virtual void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                            const IBlend* blend = nullptr) = 0;
  virtual void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr) = 0;
  virtual void DrawText(const IText& text, const std::string& str, const IRECT& bounds,
                        const IBlend* blend = nullptr) = 0;
  // The width and height the text takes.
  virtual void MeasureText(const IText& text, const std::string& str, float& width, float& height) = 0;

protected:
  // Platform parts.
  virtual bool OpenPlatformWindow(void* parent) = 0;
  virtual void ProcessPlatformEvents() {}
  virtual void PlatformResize() {}
  virtual void PlatformBackdrop() {}
  virtual void PlatformHideCursor(bool hide) { (void)hide; }
  virtual void BeginFrameDraw() = 0;
  virtual void EndFrameDraw() = 0;
  virtual std::shared_ptr<const APIBitmap> DecodeImage(const std::string& path, int scale) = 0;
  virtual bool LoadPlatformFont(const char* fontID, const std::string& path) = 0;

  void NoteMissingResource(const std::string& name);

private:
  void AttachControlImpl(std::unique_ptr<IControl> control, int tag, const char* group);
  std::string CacheKey(const std::string& name) const;
  bool IsOpenEditor() const;
  void DrawControl(IControl& control);
  // Holds the control under a press and starts its gesture (the mouse-down path of a press or
  // of a double-click counted as a press).
  void PressControl(IControl& control, float x, float y, const IMouseMod& mod);

  IGEditorDelegate& mDelegate;
  IHostViewContainer* mHostView = nullptr;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
  float mScreenScale = 1.0f;
  uint32_t mBackdropTop = 0;
  uint32_t mBackdropBottom = 0;
  EditorSizeLimits mLimits;
  int mNominalWidth;
  int mNominalHeight;
  float mNominalScale;

  std::string mBundleID;
  std::string mSharedResourcesSubPath;
  ResourceLocations mLocations;
  std::vector<std::string> mMissingResources;

  std::vector<std::unique_ptr<IControl>> mControls;
  IBitmapControl* mBackground = nullptr;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::unique_ptr<IBubbleControl> mBubble;
  bool mEnableMouseOver = false;
  bool mLayoutDone = false;

  IControl* mHeld = nullptr;
  bool mHeldGestureBegun = false;
  IControl* mMouseOver = nullptr;
  bool mCursorHidden = false;

  // The normalised value of each parameter as the controls last took or sent it.
  std::vector<double> mLastParamValues;

  std::function<double()> mClock;
  double mClockStartMs = 0.0;
};

// Makes the graphics context of an editor: a Cairo context with exactly these arguments; the
// bundle identifier, the size limits and the product name (the shared resources' sub-folder,
// and the installed resources' folder) come from the plug-in's configuration record.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps = 60, float scale = 1.0f);

// The action function of a control that shows its value in the bubble above it.
void ShowBubbleVerticalActionFuncSTD(IControl* caller);

} // namespace iplug::igraphics
