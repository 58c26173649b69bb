// The filmstrip knob and switch: the frame a value shows, dragging, the wheel, presses and
// double-clicks, and what a committed value does.

#include "EditorFixture.h"
#include "support/TestNames.h"

#include <ostream>

using namespace graphics_test;

namespace {

// These tests drive the knobs and switches of a fresh Editor along two paths and check that both
// ends agree. From the host side, SetParameterValue followed by OnFrame carries a value into the
// control and onto the screen, where marker colours in the artwork tell which strip and frame were
// drawn. From the user side, mouse input changes the control, which sends to the parameter, and
// the plug records the sends and the begin and end of gestures. Tests that check that record clear
// it after setting up a start value.
struct FrameCase
{
  int frames;
  double value;
  int frame;
};

void PrintTo(const FrameCase& c, std::ostream* os)
{
  *os << c.frames << " frames at " << c.value;
}

class ValueToFrame : public testing::TestWithParam<FrameCase>
{
};

TEST_P(ValueToFrame, RoundsToTheNearestFrameHalvesUp)
{
  EXPECT_EQ(IBitmapBase::FrameForValue(GetParam().value, GetParam().frames), GetParam().frame);
}

// Frames count from 1, and a value falls on value * (frames - 1), rounded: 0.49 of 61 frames is
// 29.4, so frame 30, while 0.125 of 5 frames is exactly 0.5 and goes up to frame 2. Strips of one
// or zero frames give frame 1.
INSTANTIATE_TEST_SUITE_P(Values, ValueToFrame,
                         testing::Values(FrameCase{61, 0.5, 31}, FrameCase{61, 0.49, 30}, FrameCase{61, 0.0, 1},
                                         FrameCase{61, 1.0, 61}, FrameCase{61, 0.5 / 60.0, 2},
                                         FrameCase{5, 0.125, 2}, FrameCase{5, 0.1249, 1}, FrameCase{5, 0.75, 4},
                                         FrameCase{7, 1.0 / 6.0, 2}, FrameCase{2, 0.5, 2}, FrameCase{2, 0.4999, 1},
                                         FrameCase{1, 0.9, 1}, FrameCase{0, 0.3, 1}), corvalstrip::test::PrintedName{});

TEST(ValueToFrame, GainKnobDrawsTheFrameOfItsValue)
{
  Editor e;
  IGraphics& g = e.Open();
  // One frame covers 48 / 60 = 0.8 dB, so the change from frame 31 to 32 lies at 0.4 dB. The rows
  // at 0.39 and 0.41 sit on either side of it.
  const struct
  {
    double dB;
    int frame;
  } cases[] = {{0.0, 31}, {-24.0, 1}, {24.0, 61}, {-0.5, 30}, {0.39, 31}, {0.41, 32}, {12.0, 46}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.dB);
    e.plug.SetParameterValue(kGain, (c.dB + 24.0) / 48.0);
    g.OnFrame();
    EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.gain)), c.frame);
    // The marker's id shows that the pixel comes from the gain knob's own strip, which the frame
    // number alone would not prove.
    EXPECT_EQ(MarkerId(PixelAtCentre(g, *e.gain)), 1);
  }
}

TEST(ValueToFrame, EveryPositionOfASteppedKnobShowsItsOwnFrame)
{
  Editor e;
  IGraphics& g = e.Open();
  for (auto [knob, param, positions] : {std::tuple{e.five, kFive, 5}, std::tuple{e.seven, kSeven, 7}})
  {
    for (int p = 0; p < positions; ++p)
    {
      SCOPED_TRACE(testing::Message() << positions << " positions, position " << p);
      // The last position must reach 1.0, hence the division by one less than the count: position
      // 2 of 5 is 0.5 and shows frame 3. The cast avoids an integer division, which would give 0
      // for all but the last position.
      e.plug.SetParameterValue(param, p / static_cast<double>(positions - 1));
      g.OnFrame();
      EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *knob)), p + 1);
    }
  }
}

struct DragCase
{
  const char* label;
  IMouseMod mod;
  double start;   // normalised
  double heights; // knob heights moved up (negative: down)
  double expected;
};

void PrintTo(const DragCase& c, std::ostream* os)
{
  *os << c.label;
}

class KnobDrag : public testing::TestWithParam<DragCase>
{
};

TEST_P(KnobDrag, FourHeightsSweepTheRangeFortyWithFineAdjustment)
{
  const DragCase& c = GetParam();
  Editor e;
  IGraphics& g = e.Open();
  e.plug.SetParameterValue(kGain, c.start);
  // The knob takes over the start value in this frame, so it has to come before the press.
  // Clearing the events afterwards lets the gesture's begin be the first one recorded.
  g.OnFrame();
  e.plug.ClearEvents();

  e.Press(e.gain, c.mod);
  EXPECT_TRUE(g.CursorIsHidden());
  const int steps = 64;
  // Screen y grows downwards, so moving up needs a negative step. Four heights of 32 units over 64
  // steps make 2 units a step.
  e.Drag(e.gain, steps, static_cast<float>(-c.heights * Editor::kKnobSize / steps), c.mod);
  e.Release(e.gain, c.mod);
  EXPECT_FALSE(g.CursorIsHidden());

  EXPECT_NEAR(e.gain->GetValue(), c.expected, 1e-6);
  // The same tolerance as above, scaled to the 48 dB range.
  EXPECT_NEAR(e.Param(kGain), -24.0 + 48.0 * c.expected, 48e-6);
  const auto events = e.plug.Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), "begin 0");
  EXPECT_EQ(events.back(), "end 0");
  // Every movement sends, even those that no longer change the value: the row that runs beyond the
  // top still counts 64.
  EXPECT_EQ(e.plug.sends, steps);
}

// The expected values are start + heights / 4, or heights / 40 with Shift or Control, clamped to 0
// and 1. For example 3.9 / 4 = 0.975, and 0.5 + 6 / 4 = 2 is held at 1.
INSTANTIATE_TEST_SUITE_P(
  Drags, KnobDrag,
  testing::Values(DragCase{"four heights up from the bottom reach the top", Left(), 0.0, 4.0, 1.0},
                  DragCase{"a little less stays below the top", Left(), 0.0, 3.9, 0.975},
                  DragCase{"two heights sweep half", Left(), 0.0, 2.0, 0.5},
                  DragCase{"four heights down from the top reach the bottom", Left(), 1.0, -4.0, 0.0},
                  DragCase{"beyond the top stays at the top", Left(), 0.5, 6.0, 1.0},
                  DragCase{"with Shift forty heights reach the top", LeftShift(), 0.0, 40.0, 1.0},
                  DragCase{"with Shift four heights move a tenth", LeftShift(), 0.0, 4.0, 0.1},
                  DragCase{"with Control four heights move a tenth", LeftControl(), 0.0, 4.0, 0.1}), corvalstrip::test::PrintedName{});

TEST(KnobDrag, ExactlyFourHeightsEndExactlyAtTheTop)
{
  Editor e;
  IGraphics& g = e.Open();
  e.plug.SetParameterValue(kGain, 0.0);
  g.OnFrame();
  e.Press(e.gain);
  e.Drag(e.gain, 4 * Editor::kKnobSize, -1.0f); // 1/128 per step, exact in binary
  // An exact comparison is right here because 128 additions of 1/128 carry no rounding error. It
  // would fail with a step that binary cannot hold.
  EXPECT_EQ(e.gain->GetValue(), 1.0);
  EXPECT_EQ(e.Param(kGain), 24.0);
  e.Release(e.gain);
}

TEST(KnobDrag, SteppedKnobSnapsWhileTheDragValueRunsOn)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.five);
  // Each movement is 1/128 of the range, far less than a position (1/4).
  for (int k = 1; k <= 4 * Editor::kKnobSize; ++k)
  {
    SCOPED_TRACE(k);
    e.Drag(e.five, 1, -1.0f);
    // The unsnapped sum is kept apart from the value shown. If each movement started from the
    // snapped value, 1/128 would round back to 0 every time and the knob could never leave its
    // first position.
    EXPECT_EQ(e.five->GetDragValue(), k / 128.0);
    // Positions are 32 movements apart and halves round up: at k = 15 the knob is still at 0, and
    // at k = 16 it moves to position 1, value 0.25.
    const double position = std::round(k / 32.0);
    EXPECT_EQ(e.five->GetValue(), position / 4.0);
    EXPECT_EQ(e.Param(kFive), position);
  }
  e.Release(e.five);
  EXPECT_EQ(e.Param(kFive), 4.0);
  g.OnFrame();
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.five)), 5);
}

// The field committed says whether the parameter is sent to at all, which is not the same as
// whether its value changes.
struct WheelCase
{
  const char* label;
  int param;
  double start; // the parameter's own units
  IMouseMod mod;
  float delta;
  double expected;
  bool committed;
};

void PrintTo(const WheelCase& c, std::ostream* os)
{
  *os << c.label;
}

class KnobWheel : public testing::TestWithParam<WheelCase>
{
};

TEST_P(KnobWheel, StepsOnePositionOrAHundredthOrAThousandthWithShift)
{
  const WheelCase& c = GetParam();
  Editor e;
  IGraphics& g = e.Open();
  iplug::IParam* param = e.plug.GetParam(c.param);
  e.plug.SetParameterValue(c.param, param->ToNormalized(c.start));
  g.OnFrame();
  e.plug.ClearEvents();

  // The cast gives both branches of the conditional a common pointer type. Any parameter other
  // than kGain is taken to be kSeven here.
  IControl* knob = c.param == kGain ? static_cast<IControl*>(e.gain) : e.seven;
  g.OnMouseWheel(Editor::CX(knob), Editor::CY(knob), c.mod, c.delta);
  EXPECT_NEAR(e.Param(c.param), c.expected, 1e-9);
  EXPECT_NEAR(knob->GetValue(), param->ToNormalized(c.expected), 1e-12);
  // A wheel step against the end stop still sends once, with the value unchanged; only a delta of
  // 0 sends nothing.
  EXPECT_EQ(e.plug.sends, c.committed ? 1 : 0);
  // The wheel is no gesture: nothing begins or ends.
  for (const auto& event : e.plug.Events())
    EXPECT_EQ(event.rfind("send", 0), 0u) << event;
}

INSTANTIATE_TEST_SUITE_P(
  Wheels, KnobWheel,
  testing::Values(WheelCase{"Mid Freq, a tiny delta: one position", kSeven, 3, IMouseMod{}, 0.01f, 4, true},
                  WheelCase{"Mid Freq, a large delta: still one position", kSeven, 3, IMouseMod{}, 7.0f, 4, true},
                  WheelCase{"Mid Freq, down", kSeven, 3, IMouseMod{}, -0.2f, 2, true},
                  WheelCase{"Mid Freq with Shift: one position too", kSeven, 3, LeftShift(), 1.0f, 4, true},
                  WheelCase{"Mid Freq at the top stays there", kSeven, 6, IMouseMod{}, 1.0f, 6, true},
                  WheelCase{"Mid Freq, no movement: nothing", kSeven, 3, IMouseMod{}, 0.0f, 3, false},
                  WheelCase{"gain, delta 1: a hundredth", kGain, 0, IMouseMod{}, 1.0f, 0.48, true},
                  WheelCase{"gain, delta 1 with Shift: a thousandth", kGain, 0, LeftShift(), 1.0f, 0.048, true},
                  WheelCase{"gain, delta 1 with Control: a thousandth", kGain, 0, LeftControl(), 1.0f, 0.048, true},
                  WheelCase{"gain, delta -2.5", kGain, 0, IMouseMod{}, -2.5f, -1.2, true},
                  WheelCase{"gain at the top stays there", kGain, 24, IMouseMod{}, 3.0f, 24, true}), corvalstrip::test::PrintedName{});

TEST(KnobDoubleClick, ChangesNothingAndShowsThePointer)
{
  Editor e;
  IGraphics& g = e.Open();
  e.plug.SetParameterValue(kGain, 0.3);
  g.OnFrame();
  e.plug.ClearEvents();

  e.Click(e.gain);
  // The order is that of a real double-click: press, release, double-click, release. The
  // double-click must not take hold of the knob, so the last release has no gesture to end and the
  // events hold just the pair from the first click.
  g.OnMouseDblClick(Editor::CX(e.gain), Editor::CY(e.gain), Left());
  EXPECT_FALSE(g.CursorIsHidden());
  EXPECT_EQ(g.GetHeldControl(), nullptr);
  e.Release(e.gain);

  EXPECT_NEAR(e.gain->GetValue(), 0.3, 1e-12);
  EXPECT_NEAR(e.Param(kGain), -24.0 + 0.3 * 48.0, 1e-12);
  EXPECT_EQ(e.plug.Events(), (std::vector<std::string>{"begin 0", "end 0"}));
  // The gain knob does have the bubble action, but a press without movement commits no value, so
  // the action does not run.
  EXPECT_EQ(e.G().GetBubbleControl()->GetPhase(), IBubbleControl::EPhase::Hidden);
}

TEST(SwitchPress, TogglesAndADoubleClickTogglesAgain)
{
  Editor e;
  IGraphics& g = e.Open();
  std::vector<double> values;
  e.Click(e.plain);
  values.push_back(e.Param(kSwitch));
  e.Click(e.plain);
  values.push_back(e.Param(kSwitch));
  // A quick second click: press, release, double-click, release.
  e.Press(e.plain);
  e.Release(e.plain);
  values.push_back(e.Param(kSwitch));
  g.OnMouseDblClick(Editor::CX(e.plain), Editor::CY(e.plain), Left());
  e.Release(e.plain);
  values.push_back(e.Param(kSwitch));
  EXPECT_EQ(values, (std::vector<double>{1, 0, 1, 0}));
  g.OnFrame();
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.plain)), 1);
  // Every press, double-click included, is a gesture of its own.
  const auto events = e.plug.Events();
  // Four presses in all: two clicks, the separate press and the double-click. The 3 in the event
  // is the index of kSwitch.
  EXPECT_EQ(std::count(events.begin(), events.end(), "begin 3"), 4);
  EXPECT_EQ(std::count(events.begin(), events.end(), "end 3"), 4);
}

TEST(SwitchPress, StepsThroughEveryFrameOfItsStripThenWraps)
{
  Editor e;
  e.Open();
  std::vector<double> values;
  for (int i = 0; i < 4; ++i)
  {
    e.Click(e.three);
    values.push_back(e.three->GetValue());
  }
  // Three frames make steps of 1 / (3 - 1) = 0.5, and the press after 1.0 goes back to 0. The last
  // value, 0.5, is position 2 of the five-position parameter this switch controls.
  EXPECT_EQ(values, (std::vector<double>{0.5, 1.0, 0.0, 0.5}));
  EXPECT_EQ(e.Param(kFive), 2.0);
}

TEST(SwitchPress, DragAndWheelDoNothing)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.plain);
  e.Drag(e.plain, 50, -2.0f);
  e.Release(e.plain);
  g.OnMouseWheel(Editor::CX(e.plain), Editor::CY(e.plain), IMouseMod{}, 3.0f);
  // The 1 comes from the single press. Neither the 50 movements while held nor the wheel step may
  // toggle it again.
  EXPECT_EQ(e.Param(kSwitch), 1.0);
  EXPECT_FALSE(g.CursorIsHidden());
}

TEST(Commit, WithoutActionOnlyClampsAndRedraws)
{
  Editor e;
  IGraphics& g = e.Open();
  // A new editor still has to be drawn. This frame clears that, so that the dirty state checked
  // later can come only from SetDirty(false).
  g.OnFrame();
  EXPECT_FALSE(g.IsDirty());
  e.gain->SetValue(1.7);
  e.gain->SetDirty(false);
  EXPECT_EQ(e.gain->GetValue(), 1.0);
  EXPECT_TRUE(g.IsDirty());
  EXPECT_EQ(e.plug.sends, 0);
  // Control and parameter now differ on purpose: the knob stands at 1.0, while the parameter keeps
  // its 0 dB because nothing was sent.
  EXPECT_EQ(e.Param(kGain), 0.0);
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), IBubbleControl::EPhase::Hidden);
}

TEST(Commit, WithActionSendsTheValueThenRunsTheAction)
{
  Editor e;
  IGraphics& g = e.Open();
  std::vector<std::string> order;
  e.plain->SetActionFunction([&](IControl* c) {
    // Reading the parameter inside the action proves the order: it must already hold the new value
    // when the action runs.
    order.push_back("action sees " + std::to_string(e.Param(kSwitch)) + " from " + std::to_string(c == e.plain));
  });
  e.plain->SetValue(-0.5);
  e.plain->SetDirty(true);
  EXPECT_EQ(e.plain->GetValue(), 0.0);
  e.plain->SetValue(1.0);
  e.plain->SetDirty(true);
  EXPECT_EQ(order, (std::vector<std::string>{"action sees 0.000000 from 1", "action sees 1.000000 from 1"}));
  // The first commit was clamped from -0.5 to the 0 the switch already had, and it was sent all
  // the same.
  EXPECT_EQ(e.plug.sends, 2);
  (void)g;
}

TEST(Commit, PeersOnTheSameParameterFollowWithoutTheirAction)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Click(e.three); // the three-frame switch on the five-position parameter
  // Checked before any frame is drawn: the peer is updated during the commit itself and does not
  // wait for OnFrame.
  EXPECT_EQ(e.five->GetValue(), 0.5);
  EXPECT_EQ(e.Param(kFive), 2.0);
  // The knob's action (the bubble) did not run: only the switch committed with action.
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), IBubbleControl::EPhase::Hidden);
  g.OnFrame();
  // The same value of 0.5 is the middle of both strips: frame 3 of 5 on the knob and frame 2 of 3
  // on the switch.
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.five)), 3);
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.three)), 2);
}

TEST(Commit, TheEditorsOwnValueIsNotTakenBackAsAHostChange)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.gain);
  // From the middle, 0.37 / 128 of 48 dB is about 0.139 dB, between 0.1 and 0.2.
  e.Drag(e.gain, 1, -0.37f); // an unrounded value between two 0.1 dB steps
  e.Release(e.gain);
  const double mine = e.gain->GetValue();
  // Host changes reach the controls in this frame. Were the editor's own send treated as one, the
  // knob could jump to a rounded value, so the check below is for exact equality.
  g.OnFrame();
  EXPECT_EQ(e.gain->GetValue(), mine);
}

} // namespace
