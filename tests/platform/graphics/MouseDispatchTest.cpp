// The graphics context's single-pointer dispatch: which control a press reaches, the host's
// offer of a press, the modifier bits, gestures around a press, values from the plug-in side
// while a control is held, mouse-over and the host's highlight.

#include "EditorFixture.h"
#include "support/TestNames.h"

#include <ostream>

using namespace graphics_test;

namespace {

// A press and the modifier word the host must receive with its offer.
struct ModifierCase
{
  const char* label;
  IMouseMod mod;
  uint32_t bits;
};

void PrintTo(const ModifierCase& c, std::ostream* os)
{
  *os << c.label;
}

// Five bools in a row, in the order L, R, S, C, A. Two swapped arguments still compile, so the
// tables below depend on this order.
IMouseMod Mod(bool l, bool r, bool s, bool c, bool a)
{
  IMouseMod m;
  m.L = l;
  m.R = r;
  m.S = s;
  m.C = c;
  m.A = a;
  return m;
}

class HostMouseDownOffer : public testing::TestWithParam<ModifierCase>
{
};

TEST_P(HostMouseDownOffer, NamesTheParameterByHostIDWithTheModifierBits)
{
  Editor e;
  RecordingHostView host;
  e.Open(&host);
  e.Press(e.seven, GetParam().mod);
  ASSERT_EQ(host.offers.size(), 1u);
  EXPECT_EQ(host.offers[0].first, "3"); // parameter 2, host ID "3"
  EXPECT_EQ(host.offers[0].second, GetParam().bits);
  // The conversion is also checked by itself, so a failure shows whether the bits or the way they
  // are passed on went wrong.
  EXPECT_EQ(iplug::igraphics::HostModifierBits(GetParam().mod), GetParam().bits);
}

// The left button adds nothing, Shift, Control and Option add 1, 2 and 4, and R adds 24 whether or
// not L is set with it. Together they make 1 + 2 + 4 + 24 = 31.
INSTANTIATE_TEST_SUITE_P(Modifiers, HostMouseDownOffer,
                         testing::Values(ModifierCase{"left alone", Mod(true, false, false, false, false), 0u},
                                         ModifierCase{"Shift", Mod(true, false, true, false, false), 1u},
                                         ModifierCase{"Control", Mod(true, false, false, true, false), 2u},
                                         ModifierCase{"Option", Mod(true, false, false, false, true), 4u},
                                         ModifierCase{"right button", Mod(false, true, false, false, false), 24u},
                                         ModifierCase{"Command-left", Mod(true, true, false, false, false), 24u},
                                         ModifierCase{"everything", Mod(true, true, true, true, true), 31u}), corvalstrip::test::PrintedName{});

TEST(HostMouseDownOffer, APressTheHostTakesNeverReachesTheControl)
{
  Editor e;
  RecordingHostView host;
  host.takePresses = true;
  IGraphics& g = e.Open(&host);
  e.Press(e.plain);
  // A press the host takes leaves no control held, so the drag and the release that follow have
  // nothing to act on.
  EXPECT_EQ(g.GetHeldControl(), nullptr);
  e.Release(e.plain);
  e.Press(e.gain);
  // Long enough to move the gain well away from its default if the press had got through.
  e.Drag(e.gain, 20, -2.0f);
  e.Release(e.gain);
  EXPECT_EQ(e.Param(kSwitch), 0.0);
  EXPECT_EQ(e.Param(kGain), 0.0);
  // Not even a "begin" may be logged: the offer comes before the gesture is opened.
  EXPECT_TRUE(e.plug.Events().empty());
  EXPECT_FALSE(g.CursorIsHidden());
  // One offer for each of the two presses. Drags and releases are not offered.
  EXPECT_EQ(host.offers.size(), 2u);
}

TEST(HostMouseDownOffer, UnboundControlsAreNotOffered)
{
  Editor e;
  RecordingHostView host;
  IGraphics& g = e.Open(&host);
  // The corner handle is bound to no parameter, so there is no ID to offer to the host.
  const IRECT handle = g.GetCornerResizer()->GetRECT();
  g.OnMouseDown(handle.MW(), handle.MH(), Left());
  g.OnMouseUp(handle.MW(), handle.MH(), Left());
  EXPECT_TRUE(host.offers.empty());
}

TEST(MouseDispatch, ARightPressOnABoundControlChangesNothing)
{
  Editor e;
  IGraphics& g = e.Open();
  const IMouseMod right = Mod(false, true, false, false, false);
  e.Click(e.plain, right);
  e.Press(e.gain, right);
  e.Drag(e.gain, 10, -3.0f, right);
  e.Release(e.gain, right);
  EXPECT_EQ(e.Param(kSwitch), 0.0);
  EXPECT_EQ(e.Param(kGain), 0.0);
  // A right press opens no gesture either, so the host sees no empty begin and end pair.
  EXPECT_TRUE(e.plug.Events().empty());
  EXPECT_FALSE(g.CursorIsHidden());
}

TEST(MouseDispatch, AGestureIsBegunBeforeThePressAndEndedAfterTheRelease)
{
  Editor e;
  e.Open();
  e.Press(e.gain);
  e.Drag(e.gain, 2, -1.0f);
  e.Release(e.gain);
  const auto events = e.plug.Events();
  // One "begin", one "send" for each of the two drag steps, and one "end". ASSERT stops the test
  // here if the count is wrong, before the indexing below.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "begin 0");
  // rfind with position 0 tests for a prefix. The value after it is left out of the comparison.
  EXPECT_EQ(events[1].rfind("send 0 ", 0), 0u);
  EXPECT_EQ(events[2].rfind("send 0 ", 0), 0u);
  EXPECT_EQ(events[3], "end 0");
}

TEST(MouseDispatch, TheLaterOfOverlappingControlsIsOnTop)
{
  Editor e;
  IGraphics& g = e.Open();
  // A second knob on the gain laid over the seven-position knob, half-way across it.
  auto* over = g.AttachControl(std::make_unique<IBKnobControl>(126, 100, g.LoadBitmap("K61.png", 61), kGain));
  // The new knob covers x from 126 to 158, so 120 lies to its left and still reaches the knob
  // below. 130 lies on both, and the one attached later gets it.
  EXPECT_EQ(g.GetMouseControl(120, 110), e.seven);
  EXPECT_EQ(g.GetMouseControl(130, 110), over);
  EXPECT_EQ(g.GetMouseControl(150, 110), over);
  EXPECT_EQ(g.GetMouseControl(5, 5), nullptr);
}

TEST(MouseDispatch, ADragOutsideTheControlKeepsMovingIt)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.gain);
  g.OnMouseDrag(200, 30, 0.0f, -32.0f, Left()); // far outside, one knob height up
  // The value follows the movement and not the position: 128 units cover the whole range, so 32 up
  // takes the gain from 0.5 to 0.75.
  EXPECT_EQ(e.gain->GetValue(), 0.75);
  g.OnMouseUp(200, 30, Left());
  EXPECT_EQ(g.GetHeldControl(), nullptr);
}

TEST(ValuesFromThePlugInSide, AHeldKnobIgnoresThemUntilReleased)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.gain);
  e.Drag(e.gain, 16, -1.0f); // to 0.625
  // The parameter changes at once. Only the control holds back, or the knob would jump away under
  // the user's hand.
  e.plug.SetParameterValue(kGain, 0.1);
  g.OnFrame();
  EXPECT_EQ(e.gain->GetValue(), 0.625);
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.gain)), IBitmapBase::FrameForValue(0.625, 61));
  e.Release(e.gain);
  // The release itself need not bring the new value in; the next frame does.
  g.OnFrame();
  EXPECT_EQ(e.gain->GetValue(), e.plug.GetParam(kGain)->GetNormalized());
  // The parameter stores -19.2 dB and normalises it again, so 0.1 may come back with a rounding
  // error.
  EXPECT_NEAR(e.gain->GetValue(), 0.1, 1e-12);
  // 1 + 0.1 * 60 = 7.
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.gain)), 7);
}

TEST(ValuesFromThePlugInSide, ControlsNotHeldFollowAtTheNextFrame)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.gain); // holding one control does not stop the others
  e.plug.SetParameterValue(kSeven, 5.0 / 6.0);
  e.plug.SetParameterValue(kSwitch, 1.0);
  e.plug.GetParam(kFive)->Set(3.0); // as a state restore stores it
  // Setting a parameter leaves the controls alone until a frame runs.
  EXPECT_EQ(e.seven->GetValue(), 0.0);
  g.OnFrame();
  EXPECT_DOUBLE_EQ(e.seven->GetValue(), 5.0 / 6.0);
  EXPECT_EQ(e.plain->GetValue(), 1.0);
  // 3 in 0 .. 4 is 0.75. Two controls are bound to this parameter, and both must follow.
  EXPECT_EQ(e.five->GetValue(), 0.75);
  EXPECT_EQ(e.three->GetValue(), 0.75);
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.seven)), 6);
  // Such changes are not the editor's: nothing goes back to the host, no action runs.
  EXPECT_EQ(e.plug.sends, 0);
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), IBubbleControl::EPhase::Hidden);
  e.Release(e.gain);
}

// A colour number as the host passes it and the dot it must give, as 0xRRGGBB without alpha.
struct HighlightCase
{
  int colour;
  uint32_t rgb;
};

void PrintTo(const HighlightCase& c, std::ostream* os)
{
  *os << "colour " << c.colour;
}

class HostHighlight : public testing::TestWithParam<HighlightCase>
{
};

TEST_P(HostHighlight, DrawsADotNearTheTopRightCornerOfTheBoundControls)
{
  Editor e;
  IGraphics& g = e.Open();
  // The centre of the dot to come, 5 units in from the right edge and 5 down from the top, kept to
  // compare with once the highlight is off.
  const uint32_t before = PixelAt(g, e.five->GetRECT().R - 5, e.five->GetRECT().T + 5);
  e.plug.SetControlHighlight(kFive, true, GetParam().colour);
  // The highlight goes by parameter, so it reaches both controls bound to this one and no other.
  EXPECT_TRUE(e.five->GetPTHighlight());
  EXPECT_TRUE(e.three->GetPTHighlight());
  EXPECT_FALSE(e.seven->GetPTHighlight());
  g.OnFrame();
  for (IControl* c : {static_cast<IControl*>(e.five), static_cast<IControl*>(e.three)})
  {
    // The mask drops the alpha byte, which the expected colours do not carry.
    EXPECT_EQ(PixelAt(g, c->GetRECT().R - 5, c->GetRECT().T + 5) & 0xFFFFFF, GetParam().rgb);
    // Radius 2: a point 3 units from the centre keeps the control's own colour.
    EXPECT_EQ(MarkerId(PixelAt(g, c->GetRECT().R - 5, c->GetRECT().T + 8)), MarkerId(PixelAtCentre(g, *c)));
  }
  e.plug.SetControlHighlight(kFive, false, GetParam().colour);
  g.OnFrame();
  // Switching off has to redraw the control itself, not merely stop drawing the dot, or the old
  // dot would stay in the frame.
  EXPECT_EQ(PixelAt(g, e.five->GetRECT().R - 5, e.five->GetRECT().T + 5), before);
}

INSTANTIATE_TEST_SUITE_P(Colours, HostHighlight,
                         testing::Values(HighlightCase{0, 0xFF0000}, HighlightCase{1, 0x0000FF},
                                         HighlightCase{2, 0x00FF00}, HighlightCase{3, 0xFFFF00}), corvalstrip::test::PrintedName{});

TEST(MouseOver, TheCornerHandleTurnsBlackUnderThePointerAndWhileDragged)
{
  Editor e;
  IGraphics& g = e.Open();
  ICornerResizerControl* handle = g.GetCornerResizer();
  const IRECT r = handle->GetRECT();
  EXPECT_EQ(handle->GetCurrentColor(), COLOR_TRANSLUCENT);
  g.OnMouseOver(r.MW(), r.MH(), IMouseMod{});
  EXPECT_EQ(handle->GetCurrentColor(), COLOR_BLACK);
  g.OnFrame();
  // The lower-right half of the square is the triangle.
  EXPECT_EQ(PixelAt(g, r.R - 2, r.B - 2), 0xFF000000u);
  // Moving on to another place is enough to end the mouse-over; the pointer need not leave the
  // window.
  g.OnMouseOver(100, 300, IMouseMod{});
  EXPECT_EQ(handle->GetCurrentColor(), COLOR_TRANSLUCENT);
  // Pressed with no mouse-over before it, so the black comes from the press alone.
  g.OnMouseDown(r.MW(), r.MH(), Left());
  EXPECT_EQ(handle->GetCurrentColor(), COLOR_BLACK);
  g.OnMouseUp(r.MW(), r.MH(), Left());
  // After the release the pointer also leaves the window, so neither a drag nor a mouse-over keeps
  // the handle black.
  g.OnMouseOut();
  EXPECT_EQ(handle->GetCurrentColor(), COLOR_TRANSLUCENT);
}

} // namespace
