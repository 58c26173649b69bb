#include "IPlugLV2UI.h"

#include "IGraphics.h"
#include "LV2Binding.h"
#include "LV2Ports.h"

#include <cmath>
#include <cstring>

namespace iplug {

IPlugLV2UI::IPlugLV2UI(const HostCalls& host)
  : IPlugAPIBase(BundleConfig())
  , mHost(host)
{
  BundleDeclareEditor(*this);
}

IPlugLV2UI::~IPlugLV2UI()
{
  CloseWindow();
}

void* IPlugLV2UI::Open(void* parent, float hostScale)
{
  void* window = OpenWindow(parent);
  if (!window)
  {
    CloseWindow();
    return nullptr;
  }
  // The host's scale, where it gives one, takes the place of the display's.
  if (std::isfinite(hostScale) && hostScale > 0.0f)
    GetUI()->SetScreenScale(hostScale);
  EditorResize(GetUI()->WindowWidth(), GetUI()->WindowHeight());
  return window;
}

void IPlugLV2UI::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  if (format != 0 || size != sizeof(float) || !buffer || port >= LV2Ports{NParams()}.Enabled())
    return;
  float value = 0.0f;
  std::memcpy(&value, buffer, sizeof value);
  // Stored as any host value is (rounded, clamped); the editor takes it on its next frame.
  GetParam(static_cast<int>(port))->Set(static_cast<double>(value));
}

int IPlugLV2UI::Idle()
{
  igraphics::IGraphics* ui = GetUI();
  if (!ui || !ui->GetWindow())
    return 1;
  ui->OnFrame();
  return ui->GetWindow() ? 0 : 1;
}

void IPlugLV2UI::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  (void)normalizedValue;
  const IParam* param = GetParam(paramIdx);
  if (!param || !mHost.write)
    return;
  // The port carries the plain value in the parameter's own units.
  const float value = static_cast<float>(param->Value());
  mHost.write(mHost.controller, LV2Ports{NParams()}.Param(paramIdx), sizeof value, 0, &value);
}

void IPlugLV2UI::BeginInformHostOfParamChange(int paramIdx)
{
  if (mHost.touch && GetParam(paramIdx))
    mHost.touch->touch(mHost.touch->handle, LV2Ports{NParams()}.Param(paramIdx), true);
}

void IPlugLV2UI::EndInformHostOfParamChange(int paramIdx)
{
  if (mHost.touch && GetParam(paramIdx))
    mHost.touch->touch(mHost.touch->handle, LV2Ports{NParams()}.Param(paramIdx), false);
}

bool IPlugLV2UI::EditorResize(int viewWidth, int viewHeight)
{
  (void)viewWidth;
  (void)viewHeight;
  igraphics::IGraphics* ui = GetUI();
  if (!ui || !mHost.resize)
    return false;
  // The host sizes its window in pixels: the editor's size in points times the display scale.
  const int width = ui->PixelWidth();
  const int height = ui->PixelHeight();
  if (width == mLastWidth && height == mLastHeight)
    return true;
  mLastWidth = width;
  mLastHeight = height;
  return mHost.resize->ui_resize(mHost.resize->handle, width, height) == 0;
}

} // namespace iplug
