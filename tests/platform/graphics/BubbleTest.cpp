// The value bubble: its words, where it sits, and how it fades in, holds and fades out.

#include "EditorFixture.h"
#include "support/TestNames.h"

#include <ostream>

using namespace graphics_test;

namespace {

using EPhase = IBubbleControl::EPhase;

// Each test opens a fresh Editor, commits a value through a click, drag, wheel step or
// SetDirty(true), and then reads the bubble's text, rectangle, caller, phase or pixels from the
// graphics object. The fade tests never wait: they set the editor's clock to an absolute time and
// call OnFrame, which brings the phase and opacity up to that time. The clock must therefore be
// set before the frame, and times within a test must run forwards.
struct TextCase
{
  const char* label;
  int param;
  double value; // the parameter's own units
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TextCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
  *os << c.label;
}

class BubbleText : public testing::TestWithParam<TextCase>
{
};

// The default serves kNamedSwitch. A table row for a further parameter needs its own case here, or
// its value would be set on e.named.
IControl* ControlFor(Editor& e, int param)
{
  switch (param)
  {
    case kGain: return e.gain;
    case kFive: return e.five;
    case kSeven: return e.seven;
    default: return e.named;
  }
}

TEST_P(BubbleText, IsTheDisplayTextThenTheLabel)
{
  const TextCase& c = GetParam();
  Editor e;
  e.Open();
  IControl* control = ControlFor(e, c.param);
  // A control holds 0 to 1 while the table is in the parameter's units: gain 3.2 dB becomes (3.2 +
  // 24) / 48, about 0.567, and position 2 of the five-position selector becomes 0.5.
  control->SetValue(e.plug.GetParam(c.param)->ToNormalized(c.value));
  control->SetDirty(true); // a value changed from the editor
  EXPECT_EQ(e.G().GetBubbleControl()->GetText(), c.text);
  EXPECT_EQ(e.G().GetBubbleControl()->GetCaller(), control);
}

INSTANTIATE_TEST_SUITE_P(Values, BubbleText,
                         testing::Values(TextCase{"gain with its label", kGain, 3.2, "3.2 dB"},
                                         TextCase{"negative gain", kGain, -12.5, "-12.5 dB"},
                                         TextCase{"a selector's named position", kFive, 2, "80Hz"},
                                         TextCase{"a selector's first position", kFive, 0, "OFF"},
                                         TextCase{"a position without a name", kSeven, 4, "4"},
                                         TextCase{"a switch's named state", kNamedSwitch, 1, "Oversampling On"},
                                         TextCase{"the other state", kNamedSwitch, 0, "Oversampling Off"}), corvalstrip::test::PrintedName{});

// The switch starts off, so the first click must read On. The second click comes while the bubble
// is still up and must replace its text.
TEST(Bubble, SwitchPressShowsItsState)
{
  Editor e;
  e.Open();
  e.Click(e.named);
  EXPECT_EQ(e.G().GetBubbleControl()->GetText(), "Oversampling On");
  e.Click(e.named);
  EXPECT_EQ(e.G().GetBubbleControl()->GetText(), "Oversampling Off");
}

TEST(Bubble, ControlsWithoutTheActionShowNone)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Click(e.plain);
  e.Click(e.three);
  // The frame gives a bubble asked for by either click the chance to appear before the checks. The
  // caller is still null because nothing has shown a bubble in this editor.
  g.OnFrame();
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), EPhase::Hidden);
  EXPECT_EQ(g.GetBubbleControl()->GetCaller(), nullptr);
}

TEST(Bubble, SitsCentredDirectlyAboveTheControl)
{
  Editor e;
  e.Open();
  e.Click(e.named);
  const IRECT bubble = e.G().GetBubbleControl()->GetRECT();
  const IRECT control = e.named->GetRECT();
  // No gap is allowed: the bubble's bottom edge is exactly the control's top edge. The size checks
  // below are minimums, since the text may need more width.
  EXPECT_EQ(bubble.B, control.T);
  EXPECT_FLOAT_EQ(bubble.MW(), control.MW());
  EXPECT_GE(bubble.W(), 50.0f);
  EXPECT_GE(bubble.H(), 20.0f);
}

TEST(Bubble, GoesBelowWhereThereIsNoRoomAbove)
{
  Editor e;
  IGraphics& g = e.Open();
  // 10 units from the top: a 20-unit bubble does not fit above. No horizontal correction
  // either: at the left edge it reaches past the panel.
  auto* top = g.AttachControl(std::make_unique<IBKnobControl>(0, 10, g.LoadBitmap("K61.png", 61), kGain));
  // A newly attached control shows no bubble until it is given this action.
  top->SetActionFunction(ShowBubbleVerticalActionFuncSTD);
  g.OnMouseWheel(Editor::CX(top), Editor::CY(top), IMouseMod{}, 1.0f);
  const IRECT bubble = g.GetBubbleControl()->GetRECT();
  EXPECT_EQ(bubble.T, top->GetRECT().B);
  EXPECT_FLOAT_EQ(bubble.MW(), top->GetRECT().MW());
  // The bubble is wider than the knob and shares its centre, so with the knob's left edge at 0 the
  // bubble must start at a negative x.
  EXPECT_LT(bubble.L, 0.0f);
  // 20 units from the top it just fits.
  auto* fits = g.AttachControl(std::make_unique<IBKnobControl>(200, 20, g.LoadBitmap("K61.png", 61), kGain));
  fits->SetActionFunction(ShowBubbleVerticalActionFuncSTD);
  g.OnMouseWheel(Editor::CX(fits), Editor::CY(fits), IMouseMod{}, 1.0f);
  // The limit is inclusive: 20 units of room minus a 20-unit bubble leaves a top of exactly 0,
  // which still counts as fitting above.
  EXPECT_EQ(g.GetBubbleControl()->GetRECT().T, 0.0f);
  EXPECT_EQ(g.GetBubbleControl()->GetRECT().B, 20.0f);
}

struct FadeStep
{
  double atMs;
  EPhase phase;
  float opacity;
};

// Shown at 0 by a wheel movement (nothing held): fades in over 200 ms, holds 1000 ms, fades
// out over 200 ms.
TEST(BubbleFades, InOverAFifthOfASecondHoldASecondOutOverAFifth)
{
  Editor e;
  IGraphics& g = e.Open();
  g.OnMouseWheel(Editor::CX(e.gain), Editor::CY(e.gain), IMouseMod{}, 1.0f);
  // Opacity is linear with a peak of 0.95: 50 ms in gives 50 / 200 * 0.95 = 0.2375, and 1 ms
  // before the end gives 1 / 200 * 0.95 = 0.00475. Each boundary belongs to the later phase, so
  // 200 is already Holding, 1200 FadingOut and 1400 Hidden. One editor runs through all the rows,
  // so they must stay in order of time.
  const FadeStep steps[] = {
    {0, EPhase::FadingIn, 0.0f},      {50, EPhase::FadingIn, 0.2375f},  {100, EPhase::FadingIn, 0.475f},
    {200, EPhase::Holding, 0.95f},    {700, EPhase::Holding, 0.95f},    {1199, EPhase::Holding, 0.95f},
    {1200, EPhase::FadingOut, 0.95f}, {1300, EPhase::FadingOut, 0.475f}, {1399, EPhase::FadingOut, 0.00475f},
    {1400, EPhase::Hidden, 0.0f},
  };
  for (const FadeStep& s : steps)
  {
    SCOPED_TRACE(s.atMs);
    e.clock.Set(s.atMs);
    g.OnFrame();
    EXPECT_EQ(g.GetBubbleControl()->GetPhase(), s.phase);
    EXPECT_NEAR(g.GetBubbleControl()->GetOpacity(), s.opacity, 1e-5);
  }
}

TEST(BubbleFades, ANewValueOnlyChangesTheTextAndPlace)
{
  Editor e;
  IGraphics& g = e.Open();
  g.OnMouseWheel(Editor::CX(e.gain), Editor::CY(e.gain), IMouseMod{}, 1.0f);
  e.clock.Set(1100);
  g.OnFrame();
  // This lands 100 ms before the hold ends. The running timer is kept, so 1300 is still 100 ms
  // into the fade-out, at half of 0.95; a restarted timer would have the bubble fading in or
  // holding then.
  g.OnMouseWheel(Editor::CX(e.seven), Editor::CY(e.seven), IMouseMod{}, 1.0f);
  EXPECT_EQ(g.GetBubbleControl()->GetText(), "1");
  EXPECT_FLOAT_EQ(g.GetBubbleControl()->GetRECT().MW(), e.seven->GetRECT().MW());
  e.clock.Set(1300);
  g.OnFrame();
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), EPhase::FadingOut);
  EXPECT_NEAR(g.GetBubbleControl()->GetOpacity(), 0.475f, 1e-5);
  // Once hidden, the next value fades it in afresh.
  e.clock.Set(1500);
  // This frame is what moves the bubble to Hidden, as the fade ended at 1400. The wheel step after
  // it then starts a new fade at 1500, and 1600 is halfway in.
  g.OnFrame();
  g.OnMouseWheel(Editor::CX(e.seven), Editor::CY(e.seven), IMouseMod{}, 1.0f);
  e.clock.Set(1600);
  g.OnFrame();
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), EPhase::FadingIn);
  EXPECT_NEAR(g.GetBubbleControl()->GetOpacity(), 0.475f, 1e-5);
}

TEST(BubbleFades, StaysWhileTheControlIsHeld)
{
  Editor e;
  IGraphics& g = e.Open();
  e.Press(e.gain);
  // The drag commits a value and so brings up the bubble; the control stays held until Release
  // below.
  e.Drag(e.gain, 1, -1.0f);
  // 1500 and 5000 both lie past the 1200 ms at which an unheld bubble starts to fade.
  for (double t : {500.0, 1500.0, 5000.0})
  {
    e.clock.Set(t);
    g.OnFrame();
    EXPECT_EQ(g.GetBubbleControl()->GetPhase(), EPhase::Holding) << t;
  }
  e.Release(e.gain);
  // The clock still reads 5000, so the fade-out starts at the release and not at the time the hold
  // would otherwise have ended. That puts half opacity at 5100 and the end at 5200.
  g.OnFrame();
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), EPhase::FadingOut);
  e.clock.Set(5100);
  g.OnFrame();
  EXPECT_NEAR(g.GetBubbleControl()->GetOpacity(), 0.475f, 1e-5);
  e.clock.Set(5200);
  g.OnFrame();
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), EPhase::Hidden);
}

TEST(BubbleFades, IsDrawnWhiteWithABlackOutlineAtItsOpacity)
{
  Editor e;
  IGraphics& g = e.Open();
  g.OnMouseWheel(Editor::CX(e.gain), Editor::CY(e.gain), IMouseMod{}, 1.0f);
  // 300 ms is inside the hold, where the opacity is a steady 0.95.
  e.clock.Set(300);
  g.OnFrame();
  const IRECT b = g.GetBubbleControl()->GetRECT();
  // Inside, clear of the text: 95% white over the background's colour.
  const uint32_t bg = MarkerColour(9, 1, 1);
  const uint32_t inside = PixelAt(g, b.L + 3, b.MH());
  for (int shift : {0, 8, 16})
  {
    // Each colour channel is blended separately: a background channel of 0 gives 242 and one of
    // 255 stays 255. The tolerance of 1 allows for rounding in the blend.
    const int expected = static_cast<int>(std::lround(0.95 * 255 + 0.05 * ((bg >> shift) & 0xFF)));
    EXPECT_NEAR(static_cast<int>((inside >> shift) & 0xFF), expected, 1);
  }
  // On the outline: dark.
  const uint32_t edge = PixelAt(g, b.MW(), b.T + 0.5f);
  EXPECT_LT(static_cast<int>((edge >> 8) & 0xFF), 60);
  e.clock.Set(2000);
  g.OnFrame();
  // Once hidden, the bubble must leave nothing behind: the same point has to match the background
  // exactly, without a tolerance.
  EXPECT_EQ(PixelAt(g, b.L + 3, b.MH()), bg);
}

} // namespace
