#pragma once
// The editor delegate of a plug-in with a bitmap editor: the editor factory and layout
// function that the plug-in installs, and the editor's size and scale ("editor words"),
// which the plug-in's state carries so that a session reopens the editor as it was left.

#include "EditorSizeLimits.h"
#include "IByteChunk.h"
#include "IEditorDelegate.h"
#include "IHostViewContainer.h"

#include <atomic>
#include <functional>

namespace iplug {
namespace igraphics {
class IGraphics;
}

class IGEditorDelegate : public IEditorDelegate
{
public:
  using MakeGraphicsFunc = std::function<igraphics::IGraphics*()>;
  using LayoutFunc = std::function<void(igraphics::IGraphics*)>;

  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Appends width, height (int32) and scale (float32).
  bool SerializeEditorState(IByteChunk& chunk) const;
  // Reads the three words at startPos; returns the position after them (StateLayout.h), or -1
  // if the chunk ends early (the words not read become 0). An open editor is resized to
  // them if they are usable, clamped to its size limits, and the words take the clamped
  // values at once; with no editor open they are remembered as read, for the next editor to
  // open (which clamps them as it opens).
  int UnserializeEditorState(const IByteChunk& chunk, int startPos);
  // Words an editor may be resized to: width and height above zero, a finite scale above
  // zero. (All-zero words, as a fresh instance saves them, leave an editor's size alone; so
  // do negative or non-finite ones, which only a damaged chunk holds.)
  static bool EditorWordsUsable(int width, int height, float scale);

  // The editor words: the open editor's size and scale, else the remembered ones.
  int GetEditorWidth() const { return mEditorWidth.load(std::memory_order_relaxed); }
  int GetEditorHeight() const { return mEditorHeight.load(std::memory_order_relaxed); }
  float GetEditorScale() const { return mEditorScale.load(std::memory_order_relaxed); }

  // Called by the graphics layer: the editor opened or closed, or its size changed.
  void SetEditorOpen(bool open) { mEditorOpen.store(open, std::memory_order_release); }
  bool EditorIsOpen() const { return mEditorOpen.load(std::memory_order_acquire); }
  void RecordEditorSize(int width, int height, float scale);
  // The size limits of the editor being opened, which a restore while it is open clamps to.
  void SetEditorSizeLimits(const EditorSizeLimits& limits);
  EditorSizeLimits GetEditorSizeLimits() const;
  // A resize an open editor is asked for by a restore; the graphics layer takes it on its
  // own thread. Returns false when there is none.
  bool TakePendingEditorResize(int& width, int& height, float& scale);

  // The editor window. These are provided by the graphics layer (platform/graphics), so only
  // programs that link it may call them, all on the editor's (UI) thread. OpenWindow makes the
  // graphics context with the factory, resizes it to the recorded words if they are usable,
  // opens it inside the parent (an X11 window id; nullptr: headless), runs the layout and gives
  // every control its parameter's value; it returns the platform window (nullptr headless or
  // if no window could be made: GetUI() tells whether an editor is open). CloseWindow records
  // the words and destroys the context with its controls.
  void* OpenWindow(void* parent, IHostViewContainer* hostView = nullptr);
  void CloseWindow();
  igraphics::IGraphics* GetUI() { return mGraphics; }
  // The host asks for a highlight on the controls bound to a parameter (colour 0 red,
  // 1 blue, 2 green, 3 yellow).
  void SetControlHighlight(int paramIdx, bool highlighted, int colour);
  // The host's view container handed to OpenWindow (nullptr when closed or headless).
  IHostViewContainer* GetHostView() const { return mHostView; }

  // The open editor's window changed size (in points: layout size times draw scale). Asks the
  // host's view container to follow, only when width or height differ from the last size
  // reported to it. Returns false when there is no view container or it refused. Host
  // wrappers that resize their window another way override it.
  virtual bool EditorResize(int viewWidth, int viewHeight);

  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutFunc mLayoutFunc;

protected:
  igraphics::IGraphics* mGraphics = nullptr;
  IHostViewContainer* mHostView = nullptr;

private:
  // Set by OpenWindow: closes the editor from the destructor, so that an instance destroyed
  // with its editor open leaves nothing behind. A function pointer keeps this library free
  // of the graphics layer.
  void (*mCloseEditor)(IGEditorDelegate&) = nullptr;
  int mLastViewWidth = 0;  // the size last reported to the host's view container
  int mLastViewHeight = 0;
  std::atomic<int> mEditorWidth{0};
  std::atomic<int> mEditorHeight{0};
  std::atomic<float> mEditorScale{0.0f};
  std::atomic<bool> mEditorOpen{false};
  std::atomic<bool> mResizePending{false};
  std::atomic<int> mPendingWidth{0};
  std::atomic<int> mPendingHeight{0};
  std::atomic<float> mPendingScale{0.0f};
  // The open editor's limits, read by a restore on a host thread.
  std::atomic<int> mMinWidth{0};
  std::atomic<int> mMaxWidth{0};
  std::atomic<int> mMinHeight{0};
  std::atomic<int> mMaxHeight{0};
  std::atomic<float> mMinScale{0.0f};
  std::atomic<float> mMaxScale{0.0f};
};

} // namespace iplug
