/*
 * Keeps the editor's last reported size and passes size changes and control presses to the host's
 * container while one is attached. Each method loads the container pointer once, so the null test
 * and the call that follows use the same pointer.
 */
#include "AAXHostView.h"

namespace iplug {

AAXHostView::AAXHostView(int width, int height)
  : mWidth(width)
  , mHeight(height)
{
}

bool AAXHostView::SetViewSize(int width, int height)
{
  const bool changed = width != mWidth.load(std::memory_order_relaxed) ||
                       height != mHeight.load(std::memory_order_relaxed);
  AAX_IViewContainer* container = mContainer.load(std::memory_order_acquire);
  if (!changed)
    return container != nullptr;
  // Stored before the container test, so GetSize gives the new size even while no host window is
  // attached.
  mWidth.store(width, std::memory_order_relaxed);
  mHeight.store(height, std::memory_order_relaxed);
  if (!container)
    return false;
  return container->SetViewSize(AAX_CViewSize{width, height}) == AAX_SUCCESS;
}

bool AAXHostView::HandleParameterMouseDown(const char* paramID, uint32_t modifiers)
{
  AAX_IViewContainer* container = mContainer.load(std::memory_order_acquire);
  return container && paramID && container->HandleParameterMouseDown(paramID, modifiers) != 0;
}

AAX_CViewSize AAXHostView::GetSize() const
{
  return AAX_CViewSize{mWidth.load(std::memory_order_relaxed), mHeight.load(std::memory_order_relaxed)};
}

} // namespace iplug
