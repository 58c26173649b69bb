// The editor delegate's window operations, which need the graphics layer: opening the editor
// (factory, recorded size, window, layout, values), closing it, and the host's highlights.

#include "IGEditorDelegate.h"
#include "IGraphics.h"

#include <memory>

namespace iplug {

namespace {

void CloseEditorOf(IGEditorDelegate& delegate)
{
  delegate.CloseWindow();
}

} // namespace

void* IGEditorDelegate::OpenWindow(void* parent, IHostViewContainer* hostView)
{
  if (mGraphics)
    return mGraphics->GetWindow();
  if (!mMakeGraphicsFunc)
    return nullptr;
  std::unique_ptr<igraphics::IGraphics> graphics(mMakeGraphicsFunc());
  if (!graphics)
    return nullptr;

  // The size to open at: a restore's that arrived while the last editor was closing, else the
  // recorded words, if they describe a real size.
  int width = GetEditorWidth();
  int height = GetEditorHeight();
  float scale = GetEditorScale();
  TakePendingEditorResize(width, height, scale);
  if (EditorWordsUsable(width, height, scale))
    graphics->Resize(width, height, scale);

  SetEditorSizeLimits(graphics->GetSizeLimits());
  graphics->SetHostView(hostView);
  mHostView = hostView;
  mLastViewWidth = 0;
  mLastViewHeight = 0;
  mGraphics = graphics.get();
  if (!graphics->OpenWindow(parent))
  {
    mGraphics = nullptr;
    mHostView = nullptr;
    return nullptr;
  }
  graphics.release();
  mCloseEditor = &CloseEditorOf;
  SetEditorOpen(true);
  RecordEditorSize(mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale());
  EditorResize(mGraphics->WindowWidth(), mGraphics->WindowHeight());
  return mGraphics->GetWindow();
}

void IGEditorDelegate::CloseWindow()
{
  if (!mGraphics)
    return;
  // A gesture in progress ends with the window.
  mGraphics->ReleaseMouseCapture();
  int width = 0;
  int height = 0;
  float scale = 0.0f;
  if (TakePendingEditorResize(width, height, scale))
    RecordEditorSize(width, height, scale);
  else
    RecordEditorSize(mGraphics->Width(), mGraphics->Height(), mGraphics->GetDrawScale());
  SetEditorOpen(false);
  igraphics::IGraphics* graphics = mGraphics;
  mGraphics = nullptr;
  graphics->CloseWindow();
  delete graphics;
  mHostView = nullptr;
  mCloseEditor = nullptr;
}

void IGEditorDelegate::SetControlHighlight(int paramIdx, bool highlighted, int colour)
{
  if (mGraphics)
    mGraphics->SetControlHighlight(paramIdx, highlighted, colour);
}

} // namespace iplug
