/*
 * Gives the plug-in base two callables: one makes the graphics context, the other fills it. The
 * layout is table-driven: each entry of kControlPlaces supplies a control's position, film strip,
 * parameter and kind, so the loop holds no coordinates.
 */
#include "CorvalstripLayout.h"

#include "EditorPlacement.h"
#include "IControls.h"
#include "IPlugAPIBase.h"
#include "ParamTable.h"

#include <array>
#include <memory>

namespace corvalstrip {

using namespace iplug::igraphics;

namespace {

// Drag distance for a full sweep, in knob heights: at 4.0 a knob 50 units high needs 200.
constexpr double kKnobGearing = 4.0;

} // namespace

IGraphics* MakeCorvalstripGraphics(iplug::IPlugAPIBase& plug)
{
  const iplug::Config& config = plug.GetConfig();
  return MakeGraphics(plug, config.plugWidth, config.plugHeight, kEditorFPS, kEditorScale);
}

void InstallEditor(iplug::IPlugAPIBase& plug)
{
  // The captured reference stays valid because the function is stored in the object it refers to.
  plug.mMakeGraphicsFunc = [&plug] { return MakeCorvalstripGraphics(plug); };
  plug.mLayoutFunc = LayoutCorvalstrip;
}

void LayoutCorvalstrip(IGraphics* graphics)
{
  graphics->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK,
                                static_cast<float>(kHandleSize));
  graphics->AttachBackground(kBackgroundFile);
  graphics->EnableMouseOver(true);
  graphics->EnableMultiTouch(true);
  // The value bubble must exist before a control's action function can show it.
  graphics->AttachBubbleControl(DEFAULT_TEXT);
  graphics->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  for (const ControlPlace& c : kControlPlaces)
  {
    // The film's frames are stacked vertically (false), and the control takes one frame's size.
    const IBitmap bitmap = graphics->LoadBitmap(c.film->file, c.film->frames, false, 0);
    const auto x = static_cast<float>(c.x);
    const auto y = static_cast<float>(c.y);
    IControl* control = nullptr;
    if (c.kind == ControlKind::kSwitch)
      control = graphics->AttachControl(std::make_unique<IBSwitchControl>(x, y, bitmap, c.param), kNoTag, "");
    else
      control = graphics->AttachControl(
        std::make_unique<IBKnobControl>(x, y, bitmap, c.param, EDirection::Vertical, kKnobGearing), kNoTag, "");
    if (c.bubble)
      control->SetActionFunction(ShowBubbleVerticalActionFuncSTD);
  }
}

} // namespace corvalstrip
