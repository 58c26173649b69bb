#include "IGEditorDelegate.h"

#include "StateLayout.h"

#include <cmath>
#include <cstdint>

namespace iplug {

IGEditorDelegate::IGEditorDelegate(int nParams)
  : IEditorDelegate(nParams)
{
}

IGEditorDelegate::~IGEditorDelegate()
{
  // The host's view may already be gone when an instance is destroyed: tell it nothing.
  mHostView = nullptr;
  // With the view pointer cleared, an EditorResize made during the close returns false at once.
  if (mGraphics && mCloseEditor)
    mCloseEditor(*this);
}

bool IGEditorDelegate::EditorResize(int viewWidth, int viewHeight)
{
  if (!mHostView)
    return false;
  if (viewWidth == mLastViewWidth && viewHeight == mLastViewHeight)
    return true;
  // Stored before the call, so if SetViewSize leads back here with the same size, the check above
  // answers it instead of recursing.
  mLastViewWidth = viewWidth;
  mLastViewHeight = viewHeight;
  return mHostView->SetViewSize(viewWidth, viewHeight);
}

bool IGEditorDelegate::SerializeEditorState(IByteChunk& chunk) const
{
  // The first three words of the state, in the order and types of StateLayout.h.
  const state::EditorWidth width = GetEditorWidth();
  const state::EditorHeight height = GetEditorHeight();
  const state::EditorScale scale = GetEditorScale();
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  return true;
}

int IGEditorDelegate::UnserializeEditorState(const IByteChunk& chunk, int startPos)
{
  state::EditorWidth width = 0;
  state::EditorHeight height = 0;
  state::EditorScale scale = 0.0f;
  int pos = chunk.Get(&width, startPos);
  if (pos < 0)
    width = 0;
  else if ((pos = chunk.Get(&height, pos)) < 0)
    height = 0;
  else if ((pos = chunk.Get(&scale, pos)) < 0)
    scale = 0.0f;

  if (EditorIsOpen())
  {
    if (EditorWordsUsable(width, height, scale))
    {
      // The editor takes the new size at once: the words say so from now on, so a save
      // straight after the restore holds them even before the editor has redrawn. They are
      // the words of the size the editor will really take, never ones outside its limits.
      GetEditorSizeLimits().Constrain(width, height, scale);
      RecordEditorSize(width, height, scale);
      mPendingWidth.store(width, std::memory_order_relaxed);
      mPendingHeight.store(height, std::memory_order_relaxed);
      mPendingScale.store(scale, std::memory_order_relaxed);
      mResizePending.store(true, std::memory_order_release);
    }
  }
  else
  {
    RecordEditorSize(width, height, scale);
  }
  return pos;
}

bool IGEditorDelegate::EditorWordsUsable(int width, int height, float scale)
{
  return width > 0 && height > 0 && std::isfinite(scale) && scale > 0.0f;
}

void IGEditorDelegate::RecordEditorSize(int width, int height, float scale)
{
  mEditorWidth.store(width, std::memory_order_relaxed);
  mEditorHeight.store(height, std::memory_order_relaxed);
  mEditorScale.store(scale, std::memory_order_relaxed);
}

void IGEditorDelegate::SetEditorSizeLimits(const EditorSizeLimits& limits)
{
  mMinWidth.store(limits.minWidth, std::memory_order_relaxed);
  mMaxWidth.store(limits.maxWidth, std::memory_order_relaxed);
  mMinHeight.store(limits.minHeight, std::memory_order_relaxed);
  mMaxHeight.store(limits.maxHeight, std::memory_order_relaxed);
  mMinScale.store(limits.minScale, std::memory_order_relaxed);
  mMaxScale.store(limits.maxScale, std::memory_order_relaxed);
}

EditorSizeLimits IGEditorDelegate::GetEditorSizeLimits() const
{
  return {mMinWidth.load(std::memory_order_relaxed),  mMaxWidth.load(std::memory_order_relaxed),
          mMinHeight.load(std::memory_order_relaxed), mMaxHeight.load(std::memory_order_relaxed),
          mMinScale.load(std::memory_order_relaxed),  mMaxScale.load(std::memory_order_relaxed)};
}

bool IGEditorDelegate::TakePendingEditorResize(int& width, int& height, float& scale)
{
  // Clearing the flag in the same step hands each request out once.
  if (!mResizePending.exchange(false, std::memory_order_acquire))
    return false;
  width = mPendingWidth.load(std::memory_order_relaxed);
  height = mPendingHeight.load(std::memory_order_relaxed);
  scale = mPendingScale.load(std::memory_order_relaxed);
  return true;
}

} // namespace iplug
