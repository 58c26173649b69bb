#include "CorvalstripLayout.h"

#include "IControls.h"
#include "IPlugAPIBase.h"
#include "ParamTable.h"

#include <array>
#include <memory>

namespace corvalstrip {

using namespace iplug::igraphics;

namespace {

struct ControlPlacement
{
  bool isSwitch;
  const char* file;
  int frames;
  float x;
  float y;
  int param;
  bool bubble; // shows its value in the bubble when moved
};

// In drawing order; a later control is on top where rectangles overlap. The positions are
// exact, including the ones that leave a column ("Mid Freq" at x 30, "Mid Gain" at y 148).
constexpr std::array<ControlPlacement, 11> kControls{{
  {true, "SWITCH.png", 2, 159, 621, kBypass, false},
  {true, "SWITCH.png", 2, 49, 621, kMicPre, false},
  {true, "OVER.png", 2, 64, 647, kOversampling, true},
  {false, "GAIN.png", 61, 31, 518, kPreampGain, true},
  {false, "TRIM.png", 61, 141, 518, kOutputTrim, true},
  {false, "HPF.png", 5, 31, 395, kHighPass, true},
  {false, "LF.png", 5, 31, 271, kLowFreq, true},
  {false, "BGAIN.png", 61, 141, 271, kLowGain, true},
  {false, "MF.png", 7, 30, 150, kMidFreq, true},
  {false, "BGAIN.png", 61, 141, 148, kMidGain, true},
  {false, "BGAIN.png", 61, 141, 25, kHighGain, true},
}};

constexpr double kKnobGearing = 4.0;
constexpr float kResizerSize = 20.0f;

} // namespace

IGraphics* MakeCorvalstripGraphics(iplug::IPlugAPIBase& plug)
{
  const iplug::Config& config = plug.GetConfig();
  return MakeGraphics(plug, config.plugWidth, config.plugHeight, kEditorFPS, kEditorScale);
}

void InstallEditor(iplug::IPlugAPIBase& plug)
{
  plug.mMakeGraphicsFunc = [&plug] { return MakeCorvalstripGraphics(plug); };
  plug.mLayoutFunc = LayoutCorvalstrip;
}

void LayoutCorvalstrip(IGraphics* graphics)
{
  graphics->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK,
                                kResizerSize);
  graphics->AttachBackground("BG.png");
  graphics->EnableMouseOver(true);
  graphics->EnableMultiTouch(true);
  graphics->AttachBubbleControl(DEFAULT_TEXT);
  graphics->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  for (const ControlPlacement& c : kControls)
  {
    const IBitmap bitmap = graphics->LoadBitmap(c.file, c.frames, false, 0);
    IControl* control = nullptr;
    if (c.isSwitch)
      control = graphics->AttachControl(std::make_unique<IBSwitchControl>(c.x, c.y, bitmap, c.param), kNoTag, "");
    else
      control = graphics->AttachControl(
        std::make_unique<IBKnobControl>(c.x, c.y, bitmap, c.param, EDirection::Vertical, kKnobGearing), kNoTag, "");
    if (c.bubble)
      control->SetActionFunction(ShowBubbleVerticalActionFuncSTD);
  }
}

} // namespace corvalstrip
