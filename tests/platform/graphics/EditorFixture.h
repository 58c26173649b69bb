/*
 * Sets up a complete editor that a test drives without a window on screen. Constructing an Editor
 * writes the strips to a temporary folder and installs the graphics factory and the layout, but
 * creates no control: that happens when Open has the plug-in open its window and run Layout, which
 * fills in the control pointers. The mouse helpers then pass events for a control's centre
 * straight to the context. So Open comes before G, Press, Drag, Release or Click, and the pointers
 * belong to the window last opened.
 */
#pragma once
// A small editor for the control tests: knobs on the gain and on the five- and seven-position
// selectors, and two switches, on fixture strips of 32 x 32 (knobs) and 30 x 20 (switches).

#include "GraphicsTestSupport.h"
#include "IBubbleControl.h"
#include "IControls.h"
#include "ICornerResizerControl.h"
#include "IGEditorDelegate.h"

namespace graphics_test {

struct Editor
{
  static constexpr int kKnobSize = 32;

  explicit Editor(float screenScale = 1.0f)
  {
    // The second argument is the strip's id, painted into its pixels so that a test can tell which
    // strip was drawn.
    WriteStrip(dir.File("K61.png"), 1, kKnobSize, kKnobSize, 61);
    WriteStrip(dir.File("K5.png"), 2, kKnobSize, kKnobSize, 5);
    WriteStrip(dir.File("K7.png"), 3, kKnobSize, kKnobSize, 7);
    WriteStrip(dir.File("SW.png"), 4, 30, 20, 2);
    WriteStrip(dir.File("SW3.png"), 5, 30, 20, 3);
    WriteStrip(dir.File("BG.png"), 9, 248, 662, 1);
    InstallEditor(plug, dir.Path(), clock, [this](IGraphics* g) { Layout(g); }, screenScale);
  }

  void Layout(IGraphics* g)
  {
    g->AttachCornerResizer(EUIResizerMode::Scale, false, COLOR_TRANSLUCENT, COLOR_BLACK, COLOR_BLACK, 20.0f);
    g->AttachBackground("BG.png");
    g->EnableMouseOver(true);
    g->AttachBubbleControl(DEFAULT_TEXT);
    gain = g->AttachControl(std::make_unique<IBKnobControl>(10, 100, g->LoadBitmap("K61.png", 61), kGain));
    five = g->AttachControl(std::make_unique<IBKnobControl>(60, 100, g->LoadBitmap("K5.png", 5), kFive));
    seven = g->AttachControl(std::make_unique<IBKnobControl>(110, 100, g->LoadBitmap("K7.png", 7), kSeven));
    plain = g->AttachControl(std::make_unique<IBSwitchControl>(10, 200, g->LoadBitmap("SW.png", 2), kSwitch));
    named = g->AttachControl(std::make_unique<IBSwitchControl>(60, 200, g->LoadBitmap("SW.png", 2), kNamedSwitch));
    // A three-frame switch on the five-position selector, a peer of that knob.
    three = g->AttachControl(std::make_unique<IBSwitchControl>(110, 200, g->LoadBitmap("SW3.png", 3), kFive));
    // plain and three get no action, so a test can install its own on plain, or know that a bubble
    // after a click on three did not come from three itself.
    for (IControl* c : std::initializer_list<IControl*>{gain, five, seven, named})
      c->SetActionFunction(ShowBubbleVerticalActionFuncSTD);
  }

  IGraphics& Open(iplug::IHostViewContainer* hostView = nullptr)
  {
    plug.OpenWindow(nullptr, hostView);
    EXPECT_NE(plug.GetUI(), nullptr);
    return *plug.GetUI();
  }

  IGraphics& G() { return *plug.GetUI(); }

  static float CX(const IControl* c) { return c->GetRECT().MW(); }
  static float CY(const IControl* c) { return c->GetRECT().MH(); }

  void Press(IControl* c, IMouseMod mod = IMouseMod{true}) { G().OnMouseDown(CX(c), CY(c), mod); }
  void Release(IControl* c, IMouseMod mod = IMouseMod{true}) { G().OnMouseUp(CX(c), CY(c), mod); }
  // Drags the held control upward by `steps` movements of dy units each (dy < 0 is up).
  void Drag(IControl* c, int steps, float dy, IMouseMod mod = IMouseMod{true})
  {
    // The reported position stays at the centre; the movement is in dy alone.
    for (int i = 0; i < steps; ++i)
      G().OnMouseDrag(CX(c), CY(c), 0.0f, dy, mod);
  }
  void Click(IControl* c, IMouseMod mod = IMouseMod{true})
  {
    Press(c, mod);
    Release(c, mod);
  }
  double Param(int idx) { return plug.GetParam(idx)->Value(); }

  // Declared before plug and so destroyed after it: the folder lasts as long as the editor that
  // loads from it.
  TempDir dir;
  ManualClock clock;
  TestPlug plug;
  IBKnobControl* gain = nullptr;
  IBKnobControl* five = nullptr;
  IBKnobControl* seven = nullptr;
  IBSwitchControl* plain = nullptr;
  IBSwitchControl* named = nullptr;
  IBSwitchControl* three = nullptr;
};

inline IMouseMod Left() { return IMouseMod{true}; }
inline IMouseMod LeftShift()
{
  IMouseMod m{true};
  m.S = true;
  return m;
}
inline IMouseMod LeftControl()
{
  IMouseMod m{true};
  m.C = true;
  return m;
}

} // namespace graphics_test
