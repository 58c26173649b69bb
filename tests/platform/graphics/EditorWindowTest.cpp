// The editor delegate's window operations and the context's size: opening and closing, the
// editor words, resizing through the host's view, restore-time resizes, the corner handle.

#include "EditorFixture.h"
#include "IByteChunk.h"
#include "support/TestNames.h"

#include <cmath>
#include <limits>
#include <ostream>

using namespace graphics_test;

namespace {

// The editor's size as the delegate keeps it. Width and height are layout units, not window
// pixels: a 248 x 662 layout at scale 1.5 has the words 248, 662 and 1.5, while its window is 372
// x 993.
struct Words
{
  int width;
  int height;
  float scale;
};

Words WordsOf(const iplug::IGEditorDelegate& d)
{
  return {d.GetEditorWidth(), d.GetEditorHeight(), d.GetEditorScale()};
}

// The first twelve bytes of the state: width, height (int32) and scale (float32).
Words SerialisedWords(const iplug::IGEditorDelegate& d)
{
  iplug::IByteChunk chunk;
  d.SerializeEditorState(chunk);
  Words w{};
  // Two four-byte integers and a four-byte float, so the reads below start at bytes 0, 4 and 8. A
  // changed state format has to change these offsets too.
  EXPECT_EQ(chunk.Size(), 12);
  int32_t width = 0, height = 0;
  float scale = 0;
  chunk.Get(&width, 0);
  chunk.Get(&height, 4);
  chunk.Get(&scale, 8);
  w = {width, height, scale};
  return w;
}

// Compares the scale exactly, with no tolerance. This works because the expected scales are either
// plain literals or the same float division the clamping comes to, such as 496.0f / 372.0f.
void ExpectWords(const Words& w, int width, int height, float scale)
{
  EXPECT_EQ(w.width, width);
  EXPECT_EQ(w.height, height);
  EXPECT_EQ(w.scale, scale);
}

TEST(EditorWindow, OpeningRunsTheLayoutOnceAndGivesEveryControlItsValue)
{
  Editor e;
  int layouts = 0;
  // The fixture's own layout is copied out before it is replaced. The wrapper calls the copy,
  // since calling through mLayoutFunc would call the wrapper itself without end.
  auto layout = e.plug.mLayoutFunc;
  e.plug.mLayoutFunc = [&](IGraphics* g) {
    ++layouts;
    layout(g);
  };
  // Set while no editor exists, so the controls can only have these values because opening hands
  // them over. 12 dB in -24 .. 24 is (12 + 24) / 48 = 0.75.
  e.plug.GetParam(kGain)->Set(12.0);
  e.plug.GetParam(kSeven)->Set(2.0);
  IGraphics& g = e.Open();
  EXPECT_EQ(layouts, 1);
  EXPECT_TRUE(e.plug.EditorIsOpen());
  EXPECT_EQ(g.GetWindow(), nullptr); // headless
  EXPECT_EQ(e.gain->GetValue(), 0.75);
  EXPECT_EQ(e.seven->GetValue(), 2.0 / 6.0);
  // Frames are numbered from 1 and the strip has 61, so 0.75 falls on 1 + 0.75 * 60 = 46.
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.gain)), 46);
  // Opening again while open changes nothing.
  e.plug.OpenWindow(nullptr);
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(e.plug.GetUI(), &g);
}

TEST(EditorWindow, OpenAtNominalSizeTheStateCarriesItsWords)
{
  Editor e;
  ExpectWords(SerialisedWords(e.plug), 0, 0, 0.0f); // never opened
  e.Open();
  ExpectWords(SerialisedWords(e.plug), 248, 662, 1.0f);
}

TEST(EditorWindow, ClosingRecordsTheWordsAndReopeningKeepsTheScale)
{
  Editor e;
  IGraphics& g = e.Open();
  g.Resize(248, 662, 1.5f);
  e.plug.CloseWindow();
  EXPECT_EQ(e.plug.GetUI(), nullptr);
  EXPECT_FALSE(e.plug.EditorIsOpen());
  // The context is gone by now, so these words come from what the delegate recorded as it closed.
  ExpectWords(WordsOf(e.plug), 248, 662, 1.5f);

  IGraphics& again = e.Open();
  EXPECT_EQ(again.GetDrawScale(), 1.5f);
  // 248 * 1.5 = 372 and 662 * 1.5 = 993: the reopened editor takes the remembered scale and not
  // the 1.0 its factory asks for.
  EXPECT_EQ(again.PixelWidth(), 372);
  EXPECT_EQ(again.PixelHeight(), 993);
  ExpectWords(SerialisedWords(e.plug), 248, 662, 1.5f);
}

TEST(EditorWindow, ARestoreBeforeOpeningSetsTheSizeItOpensAt)
{
  Editor e;
  iplug::IByteChunk chunk;
  const int32_t w = 248, h = 662;
  const float s = 0.75f;
  chunk.Put(&w);
  chunk.Put(&h);
  chunk.Put(&s);
  // The result is the position after the words: three of four bytes each, read from position 0.
  EXPECT_EQ(e.plug.UnserializeEditorState(chunk, 0), 12);
  IGraphics& g = e.Open();
  EXPECT_EQ(g.GetDrawScale(), 0.75f);
  // 248 * 0.75 = 186.
  EXPECT_EQ(g.WindowWidth(), 186);
}

// One restore into an open editor. The expected words are checked twice: in a state saved before
// the next frame, and in the context after it.
struct RestoreCase
{
  const char* label;
  Words words;
  Words expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a case, so it has to stay in
// the namespace of the type it prints.
void PrintTo(const RestoreCase& c, std::ostream* os)
{
  *os << c.label;
}

class RestoreWhileOpen : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(RestoreWhileOpen, ResizesOnTheEditorsThreadAtTheNextFrame)
{
  const RestoreCase& c = GetParam();
  Editor e;
  RecordingHostView host;
  IGraphics& g = e.Open(&host);
  // Starts from a scale that is neither 1 nor one of the restored ones, so a restore that is
  // ignored can be told from one that falls back to the nominal scale.
  g.Resize(248, 662, 1.25f);
  // Drops the sizes asked for at opening and by the Resize above. What is recorded from here on
  // comes from the restore.
  host.sizes.clear();

  iplug::IByteChunk chunk;
  chunk.Put(&c.words.width);
  chunk.Put(&c.words.height);
  chunk.Put(&c.words.scale);
  e.plug.UnserializeEditorState(chunk, 0);
  EXPECT_EQ(g.GetDrawScale(), 1.25f); // not yet: the host's thread only leaves it pending
  // A save straight after the restore already holds the words the editor will take.
  ExpectWords(SerialisedWords(e.plug), c.expected.width, c.expected.height, c.expected.scale);
  // The pending words are applied here, on the thread that runs the frames.
  g.OnFrame();
  EXPECT_EQ(g.Width(), c.expected.width);
  EXPECT_EQ(g.Height(), c.expected.height);
  EXPECT_EQ(g.GetDrawScale(), c.expected.scale);
  ExpectWords(WordsOf(e.plug), c.expected.width, c.expected.height, c.expected.scale);
  // Width and scale are enough to tell whether the size changed, because no case below changes the
  // height alone. A changed size is asked of the host exactly once, an unchanged one not at all.
  if (c.expected.scale != 1.25f || c.expected.width != 248)
  {
    ASSERT_EQ(host.sizes.size(), 1u);
    EXPECT_EQ(host.sizes[0].first, g.WindowWidth());
    EXPECT_EQ(host.sizes[0].second, g.WindowHeight());
  }
  else
  {
    EXPECT_TRUE(host.sizes.empty());
  }
}

// Every ordered comparison with NaN is false, so a check made only of "below the minimum" and
// "above the maximum" would let it through. Hence it has cases of its own wherever a scale comes
// in.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Zero, negative and non-finite scales leave the editor as it was, while finite positive ones are
// clamped to 0.5 .. 2. The window then bounds the scale again: 372 x 662 at 2 would be 744 wide,
// so the scale becomes the smaller of 496 / 372 and 1324 / 662, about 1.333.
INSTANTIATE_TEST_SUITE_P(
  Words, RestoreWhileOpen,
  testing::Values(RestoreCase{"a saved scale", {248, 662, 2.0f}, {248, 662, 2.0f}},
                  RestoreCase{"all zero: unchanged", {0, 0, 0.0f}, {248, 662, 1.25f}},
                  RestoreCase{"a zero scale: unchanged", {248, 662, 0.0f}, {248, 662, 1.25f}},
                  RestoreCase{"scale above the range: clamped", {248, 662, 7.0f}, {248, 662, 2.0f}},
                  RestoreCase{"scale below the range: clamped", {248, 662, 0.1f}, {248, 662, 0.5f}},
                  RestoreCase{"negative scale: ignored", {248, 662, -1.0f}, {248, 662, 1.25f}},
                  RestoreCase{"not a number: ignored", {248, 662, kNaN}, {248, 662, 1.25f}},
                  RestoreCase{"infinite: ignored", {248, 662, kInf}, {248, 662, 1.25f}},
                  RestoreCase{"size under the limits: clamped", {10, 10, 1.0f}, {124, 331, 1.0f}},
                  RestoreCase{"size over the limits: clamped", {5000, 5000, 1.0f}, {496, 1324, 1.0f}},
                  RestoreCase{"largest size at twice the scale: the window bounded", {496, 1324, 2.0f},
                              {496, 1324, 1.0f}},
                  RestoreCase{"wider layout: the width bounds the scale", {372, 662, 2.0f}, {372, 662, 496.0f / 372.0f}}), corvalstrip::test::PrintedName{});

// A size given to Resize and the window that must come of it, in whole units after rounding.
struct BoundCase
{
  const char* label;
  Words asked;
  int windowWidth;
  int windowHeight;
};

void PrintTo(const BoundCase& c, std::ostream* os)
{
  *os << c.label;
}

class WindowBound : public testing::TestWithParam<BoundCase>
{
};

// The layout's size and the draw scale each have their limits; the window they make together
// stays within the largest size, 496 x 1324, however they are combined.
TEST_P(WindowBound, TheWindowNeverExceedsTheLargestSize)
{
  const BoundCase& c = GetParam();
  Editor e;
  RecordingHostView host;
  IGraphics& g = e.Open(&host);
  g.Resize(c.asked.width, c.asked.height, c.asked.scale);
  EXPECT_EQ(g.WindowWidth(), c.windowWidth);
  EXPECT_EQ(g.WindowHeight(), c.windowHeight);
  // The host must be told the bounded window and not the one asked for, or its frame and the
  // editor would differ in size.
  EXPECT_EQ(host.sizes.back(), std::make_pair(c.windowWidth, c.windowHeight));
  EXPECT_LE(g.PixelWidth(), 496);
  EXPECT_LE(g.PixelHeight(), 1324);

  // Closed and opened again from its words, it keeps that window.
  e.plug.CloseWindow();
  IGraphics& again = e.Open(&host);
  EXPECT_EQ(again.WindowWidth(), c.windowWidth);
  EXPECT_EQ(again.WindowHeight(), c.windowHeight);
}

// The bound lowers the scale and keeps the layout's proportions. For 400 x 662 at 2 the width
// allows 496 / 400 = 1.24, and 662 * 1.24 = 820.88 rounds to 821. For 248 x 1000 at 1.5 the height
// allows 1.324, and 248 * 1.324 = 328.35 rounds to 328.
INSTANTIATE_TEST_SUITE_P(
  Sizes, WindowBound,
  testing::Values(BoundCase{"nominal layout at twice the scale", {248, 662, 2.0f}, 496, 1324},
                  BoundCase{"largest layout at twice the scale", {496, 1324, 2.0f}, 496, 1324},
                  BoundCase{"largest layout at half the scale", {496, 1324, 0.5f}, 248, 662},
                  BoundCase{"wide layout, the width deciding", {400, 662, 2.0f}, 496, 821},
                  BoundCase{"tall layout, the height deciding", {248, 1000, 1.5f}, 328, 1324},
                  BoundCase{"a layout beyond the limits at twice the scale", {5000, 5000, 2.0f}, 496, 1324}), corvalstrip::test::PrintedName{});

TEST(EditorWindow, WordsBeyondTheWindowBoundOpenBounded)
{
  Editor e;
  iplug::IByteChunk chunk;
  const int32_t w = 496, h = 1324;
  const float s = 2.0f;
  chunk.Put(&w);
  chunk.Put(&h);
  chunk.Put(&s);
  e.plug.UnserializeEditorState(chunk, 0);
  ExpectWords(SerialisedWords(e.plug), 496, 1324, 2.0f); // closed: remembered as read
  IGraphics& g = e.Open();
  EXPECT_EQ(g.WindowWidth(), 496);
  EXPECT_EQ(g.WindowHeight(), 1324);
  // Opening has applied the bound, 496 * 2 being twice the largest width, and a state saved from
  // now on carries the scale in use.
  ExpectWords(SerialisedWords(e.plug), 496, 1324, 1.0f);
}

TEST(EditorWindow, AsksTheHostToResizeOnlyWhenTheSizeChanges)
{
  Editor e;
  RecordingHostView host;
  IGraphics& g = e.Open(&host);
  ASSERT_EQ(host.sizes.size(), 1u); // the size at opening
  EXPECT_EQ(host.sizes[0], std::make_pair(248, 662));
  g.Resize(248, 662, 2.0f);
  // The same size a second time, which must add no entry to the list below.
  g.Resize(248, 662, 2.0f);
  g.Resize(248, 662, 0.5f);
  EXPECT_EQ(host.sizes, (std::vector<std::pair<int, int>>{{248, 662}, {496, 1324}, {124, 331}}));
  e.plug.CloseWindow();
  // The delegate lets go of the host's view on closing, so the host may destroy it afterwards.
  EXPECT_EQ(e.plug.GetHostView(), nullptr);
}

TEST(EditorWindow, AFactoryThatMakesNothingOpensNothing)
{
  Editor e;
  e.plug.mMakeGraphicsFunc = [] { return nullptr; };
  EXPECT_EQ(e.plug.OpenWindow(nullptr), nullptr);
  EXPECT_EQ(e.plug.GetUI(), nullptr);
  EXPECT_FALSE(e.plug.EditorIsOpen());
  // With no context made, closing and highlighting must both do nothing. Reaching the end of the
  // test is the check.
  e.plug.CloseWindow();
  e.plug.SetControlHighlight(0, true, 0);
}

TEST(EditorWindow, ClosingInTheMiddleOfAGestureEndsIt)
{
  Editor e;
  e.Open();
  e.Press(e.gain);
  e.Drag(e.gain, 3, -1.0f);
  // There is no release before this. The host has been told "begin 0" and would wait for the end
  // of the gesture if closing did not send it.
  e.plug.CloseWindow();
  const auto events = e.plug.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "end 0");
}

TEST(EditorWindow, DestroyingThePlugInClosesAnOpenEditor)
{
  // Declared outside the inner block so that it outlives the editor and can still be looked at
  // once the plug-in is destroyed.
  RecordingHostView host;
  {
    Editor e;
    e.Open(&host);
    // Leaves a gesture open, so destruction has to deal with a held control as well as an open
    // window.
    e.Press(e.gain);
    host.sizes.clear();
  }
  // Nothing leaks (the sanitizer build checks) and the host's view is not asked anything.
  EXPECT_TRUE(host.sizes.empty());
}

TEST(EditorWindow, MakeGraphicsTakesTheLimitsAndTheScaleRange)
{
  TestPlug plug;
  // The caller owns the context that MakeGraphics returns.
  std::unique_ptr<IGraphics> g(MakeGraphics(plug, 248, 662, 60, 1.0f));
  EXPECT_EQ(g->Width(), 248);
  EXPECT_EQ(g->Height(), 662);
  EXPECT_EQ(g->FPS(), 60);
  EXPECT_EQ(g->GetDrawScale(), 1.0f);
  EXPECT_EQ(g->GetMinScale(), 0.5f);
  EXPECT_EQ(g->GetMaxScale(), 2.0f);
  // Each side is clamped by itself, without regard to proportions: 1000 comes down to 496 and 10
  // goes up to 331.
  std::unique_ptr<IGraphics> oversized(MakeGraphics(plug, 1000, 10, 60, 1.0f));
  EXPECT_EQ(oversized->Width(), 496);
  EXPECT_EQ(oversized->Height(), 331);
  // A scale that makes no sense becomes 1. It is not clamped, which would turn 0 and -2 into 0.5.
  for (float bad : {0.0f, -2.0f, kNaN, kInf})
  {
    std::unique_ptr<IGraphics> b(MakeGraphics(plug, 248, 662, 60, bad));
    EXPECT_EQ(b->GetDrawScale(), 1.0f) << bad;
  }
}

// The corner handle, pressed at its centre and dragged to a point given in screen points from
// the panel's top-left corner.
struct ResizerDragCase
{
  const char* label;
  float toX;
  float toY;
  float expectedScale;
};

void PrintTo(const ResizerDragCase& c, std::ostream* os)
{
  *os << c.label;
}

class CornerHandleDrag : public testing::TestWithParam<ResizerDragCase>
{
};

TEST_P(CornerHandleDrag, ScalesByTheSmallerRatioWithinHalfAndTwice)
{
  const ResizerDragCase& c = GetParam();
  Editor e;
  RecordingHostView host;
  IGraphics& g = e.Open(&host);
  // Taken at scale 1, where layout units and screen points are the same, so it serves as the
  // starting point on screen for the whole drag.
  const IRECT r = g.GetCornerResizer()->GetRECT();
  g.OnMouseDown(r.MW(), r.MH(), Left()); // (238, 652) on screen at scale 1
  // Drag there in a few steps; the context reports positions in layout units of the moment.
  for (int i = 1; i <= 4; ++i)
  {
    const float sx = r.MW() + (c.toX - r.MW()) * i / 4.0f;
    const float sy = r.MH() + (c.toY - r.MH()) * i / 4.0f;
    // Read afresh at each step, because the step before may have changed the scale. With a stale
    // one the same screen point would turn into the wrong layout position.
    const float s = g.GetDrawScale();
    g.OnMouseDrag(sx / s, sy / s, 0, 0, Left());
  }
  EXPECT_NEAR(g.GetDrawScale(), c.expectedScale, 1e-6);
  g.OnMouseUp(c.toX / g.GetDrawScale(), c.toY / g.GetDrawScale(), Left());
  // The handle changes only the scale. The layout keeps its size and the window follows by
  // rounding, for example 248 * 1.25 = 310.
  EXPECT_EQ(g.Width(), 248);
  EXPECT_EQ(g.Height(), 662);
  EXPECT_EQ(g.WindowWidth(), static_cast<int>(std::lround(248 * c.expectedScale)));
  EXPECT_EQ(host.sizes.back(), std::make_pair(g.WindowWidth(), g.WindowHeight()));
  ExpectWords(WordsOf(e.plug), 248, 662, g.GetDrawScale());
}

// The ratios are taken from the press at (238, 652). A drag to (400, 978) gives 1.68 and 1.5, so
// 1.5 wins; one to (297.5, 2000) gives 1.25 and 3.07, so 1.25 wins.
INSTANTIATE_TEST_SUITE_P(Drags, CornerHandleDrag,
                         testing::Values(ResizerDragCase{"outward as far as possible", 5000, 9000, 2.0f},
                                         ResizerDragCase{"inward as far as possible", 1, 1, 0.5f},
                                         ResizerDragCase{"half again, the height deciding", 400, 978, 1.5f},
                                         ResizerDragCase{"the width deciding", 297.5f, 2000, 1.25f}), corvalstrip::test::PrintedName{});

TEST(CornerHandle, ADoubleClickRestoresTheNominalSizeAndScale)
{
  Editor e;
  IGraphics& g = e.Open();
  g.Resize(248, 662, 1.8f);
  // Read after the resize, since the handle's size in layout units depends on the scale: 20 / 1.8
  // is about 11.1.
  const IRECT r = g.GetCornerResizer()->GetRECT();
  g.OnMouseDblClick(r.MW(), r.MH(), Left());
  EXPECT_EQ(g.GetDrawScale(), 1.0f);
  EXPECT_EQ(g.WindowWidth(), 248);
  EXPECT_EQ(g.WindowHeight(), 662);
}

// The rectangle is in layout units and so shrinks as the scale grows, 40 units at 0.5 and 10 at 2,
// while its lower-right corner stays on the layout's corner.
TEST(CornerHandle, IsTwentyPointsOnScreenAtEveryScale)
{
  Editor e;
  IGraphics& g = e.Open();
  for (float s : {0.5f, 1.0f, 1.6f, 2.0f})
  {
    g.Resize(248, 662, s);
    const IRECT r = g.GetCornerResizer()->GetRECT();
    EXPECT_FLOAT_EQ(r.W() * s, 20.0f) << s;
    EXPECT_FLOAT_EQ(r.H() * s, 20.0f) << s;
    EXPECT_EQ(r.R, 248.0f);
    EXPECT_EQ(r.B, 662.0f);
  }
}

TEST(DisplayScale, AChangeReloadsEveryStripForTheNewScale)
{
  Editor e;
  // Written before opening, and for this one strip only, so that the gain has a double-resolution
  // file to find and the other knobs have none.
  WriteStrip(e.dir.File("K61@2x.png"), 1, Editor::kKnobSize, Editor::kKnobSize, 61, 2);
  IGraphics& g = e.Open();
  EXPECT_EQ(e.gain->GetBitmap().GetScale(), 1);
  g.SetScreenScale(2.0f);
  EXPECT_EQ(e.gain->GetBitmap().GetScale(), 2);
  EXPECT_EQ(e.five->GetBitmap().GetScale(), 1); // no @2x file: the plain one again
  // The file has twice the pixels, but the control keeps its 32 x 32 layout units. Layout and hit
  // testing do not depend on the display.
  EXPECT_EQ(e.gain->GetRECT(), IRECT(10, 100, 42, 132));
  g.OnFrame();
  EXPECT_EQ(g.PixelWidth(), 496);
  EXPECT_EQ(MarkerScale(PixelAtCentre(g, *e.gain)), 2);
  // The gain stands at its default of 0 dB, the middle of its range: 1 + 0.5 * 60 = 31.
  EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.gain)), 31);
  // A bad screen scale keeps the last good one, unlike a bad draw scale given to MakeGraphics,
  // which becomes 1.
  for (float bad : {0.0f, -1.0f, kNaN})
  {
    g.SetScreenScale(bad);
    EXPECT_EQ(g.GetScreenScale(), 2.0f);
  }
}

} // namespace
