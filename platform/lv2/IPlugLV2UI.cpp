#include "IPlugLV2UI.h"

#include "ICornerResizerControl.h"
#include "IGraphics.h"
#include "LV2Binding.h"
#include "LV2Ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug {

IPlugLV2UI::IPlugLV2UI(const HostCalls& host, int nChans)
  : IPlugAPIBase(BundleConfig())
  , mHost(host)
  , mNChans(nChans)
{
  BundleDeclareEditor(*this);
  if (mHost.map)
    mMessages = std::make_unique<LV2EditorMessages>(*mHost.map, BundleLV2Description().editorWordsURI);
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
  igraphics::IGraphics* ui = GetUI();
  ui->SetBackdrop(BundleLV2Description().backdropTop, BundleLV2Description().backdropBottom);
  // The host's scale, where it gives one, takes the place of the display's.
  if (std::isfinite(hostScale) && hostScale > 0.0f)
    ui->SetScreenScale(hostScale);
  EditorResize(ui->WindowWidth(), ui->WindowHeight());
  // The plug-in will answer with the words of its state, which may hold another size; until
  // then the editor's words at opening are not the plug-in's news.
  mSentWords = {GetEditorWidth(), GetEditorHeight(), GetEditorScale()};
  mOpened = true;
  return window;
}

void IPlugLV2UI::PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  if (!buffer)
    return;
  const LV2Ports ports{NParams()};
  if (format == 0)
  {
    if (size != sizeof(float) || port >= ports.Enabled())
      return;
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    // Stored as any host value is (rounded, clamped); the editor takes it on its next frame.
    GetParam(static_cast<int>(port))->Set(static_cast<double>(value));
    return;
  }
  if (!mMessages || format != mMessages->EventTransfer() || port != ports.Notify(mNChans) ||
      size < sizeof(LV2_Atom))
    return;
  const auto* atom = static_cast<const LV2_Atom*>(buffer);
  LV2EditorWords words;
  if (atom->size > size - sizeof(LV2_Atom) || mMessages->Read(*atom, words) != LV2EditorMessages::Kind::Words)
    return;
  igraphics::IGraphics* ui = GetUI();
  if (!ui)
    return;
  if (EditorWordsUsable(words.width, words.height, words.scale))
  {
    // The plug-in holds these words: only a size the editor cannot take (clamped) goes back.
    mSentWords = words;
    ui->Resize(words.width, words.height, words.scale);
  }
  else
  {
    mSentWords = {};
    SendEditorWords();
  }
}

int IPlugLV2UI::Idle()
{
  igraphics::IGraphics* ui = GetUI();
  if (!ui || !ui->GetWindow())
    return 1;
  // The request for the words goes with the first frame rather than from inside
  // instantiation, before the host has the editor in hand.
  if (!mAsked)
  {
    mAsked = true;
    SendMessage([this](LV2_Atom_Forge& forge) { return mMessages->WriteRequest(forge); });
  }
  ui->OnFrame();
  if (++mIdles >= kFitAfterIdles)
  {
    mIdles = 0;
    FitIntoHostWindow();
  }
  return ui->GetWindow() ? 0 : 1;
}

float IPlugLV2UI::FitScale(int pixelWidth, int pixelHeight)
{
  igraphics::IGraphics* ui = GetUI();
  const float screen = ui->GetScreenScale();
  const float scale = std::min(static_cast<float>(pixelWidth) / (static_cast<float>(ui->Width()) * screen),
                               static_cast<float>(pixelHeight) / (static_cast<float>(ui->Height()) * screen));
  return std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
}

int IPlugLV2UI::HostResize(int pixelWidth, int pixelHeight)
{
  igraphics::IGraphics* ui = GetUI();
  if (!ui)
    return 1;
  // Resize clamps the scale into the editor's range; a size that fits nothing keeps the panel.
  if (const float scale = FitScale(pixelWidth, pixelHeight); scale > 0.0f)
    ui->Resize(ui->Width(), ui->Height(), scale);
  return 0;
}

void IPlugLV2UI::FitIntoHostWindow()
{
  igraphics::IGraphics* ui = GetUI();
  const igraphics::ICornerResizerControl* corner = ui->GetCornerResizer();
  int width = 0, height = 0;
  if ((corner && corner->IsDragging()) || !ui->VisiblePixelSize(width, height) || width <= 0 || height <= 0 ||
      (width >= ui->PixelWidth() && height >= ui->PixelHeight()))
    return;
  if (const float scale = FitScale(width, height); scale > 0.0f && scale < ui->GetDrawScale())
    ui->Resize(ui->Width(), ui->Height(), scale);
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
  if (!ui)
    return false;
  mIdles = 0;
  SendEditorWords();
  if (!mHost.resize)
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

void IPlugLV2UI::SendEditorWords()
{
  const LV2EditorWords words{GetEditorWidth(), GetEditorHeight(), GetEditorScale()};
  const bool same =
    words.width == mSentWords.width && words.height == mSentWords.height && words.scale == mSentWords.scale;
  if (!mOpened || same)
    return;
  mSentWords = words;
  SendMessage([&](LV2_Atom_Forge& forge) { return mMessages->WriteWords(forge, words); });
}

template <class Write>
void IPlugLV2UI::SendMessage(Write&& write)
{
  if (!mMessages || !mHost.write)
    return;
  alignas(LV2_Atom) uint8_t buffer[LV2EditorMessages::kMaxMessageBytes];
  LV2_Atom_Forge forge = mMessages->Forge();
  lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
  if (!write(forge))
    return;
  const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
  mHost.write(mHost.controller, LV2Ports{NParams()}.Control(mNChans), static_cast<uint32_t>(sizeof(LV2_Atom) + atom->size),
              mMessages->EventTransfer(), buffer);
}

} // namespace iplug
