#pragma once
// The host's view container as an open editor sees it: the editor's size reports go to the
// host's window only when width or height changed, and presses on controls are offered to the
// host first. It remembers the last size reported, which is what the host is told it is.

#include "AAXInterface.h"
#include "IHostViewContainer.h"

#include <atomic>

namespace iplug {

class AAXHostView final : public IHostViewContainer
{
public:
  // The size answered before the editor has reported one: the editor's nominal size.
  AAXHostView(int width, int height);

  // The host's container while the editor is open in it (nullptr: none).
  void Attach(AAX_IViewContainer* container) { mContainer.store(container, std::memory_order_release); }
  void Detach() { Attach(nullptr); }
  bool Attached() const { return mContainer.load(std::memory_order_acquire) != nullptr; }

  // The editor's window is now width x height. Recorded in any case; the host is asked to
  // follow only when width or height differ from the last report. False when the host was
  // asked and refused, or there is no host window.
  bool SetViewSize(int width, int height) override;
  bool HandleParameterMouseDown(const char* paramID, uint32_t modifiers) override;

  AAX_CViewSize GetSize() const;

private:
  std::atomic<AAX_IViewContainer*> mContainer{nullptr};
  std::atomic<int> mWidth;
  std::atomic<int> mHeight;
};

} // namespace iplug
