// The strip's editor as the layout builds it: every control at its place with its strip,
// parameter and action, the frames the defaults show, the bubble's words, the corner handle,
// closing and reopening, and artwork that is missing or found at another resolution.

#include "Corvalstrip.h"
#include "CorvalstripLayout.h"
#include "EditorArtwork.h"
#include "IBubbleControl.h"
#include "IByteChunk.h"
#include "IControls.h"
#include "ICornerResizerControl.h"
#include "support/TestNames.h"

#include <memory>
#include <ostream>

using namespace graphics_test;
using corvalstrip::Corvalstrip;

namespace {

// An instance whose editor looks for artwork only in the test's folder, on a display of the
// given scale, with a clock the test drives.
struct StripEditor
{
  // Writes the artwork first, then wraps the plug's own graphics factory, so that each context it
  // makes, on a reopening too, has its folders, clock and display scale before the plug receives
  // it.
  explicit StripEditor(bool withArtwork = true, float screenScale = 1.0f)
    : plug(corvalstrip::MakePlug(iplug::InstanceInfo{}))
  {
    if (withArtwork)
      WriteEditorArtwork(dir.Path());
    auto make = plug->mMakeGraphicsFunc;
    // The lambda below outlives this constructor, so it captures the folder and the other values
    // by copy.
    const std::string folder = dir.Path();
    auto now = clock.Function();
    plug->mMakeGraphicsFunc = [make, folder, now, screenScale] {
      IGraphics* g = make();
      g->SetResourcesPath(folder);
      // Nothing creates this folder. Artwork installed on the machine therefore cannot stand in
      // for a file missing from the test's own folder.
      g->SetSharedResourcesPath(folder + "/no-shared-resources");
      g->SetClock(now);
      g->SetScreenScale(screenScale);
      return g;
    };
  }

  // The plug holds the context. After CloseWindow a test must call this again and use the new
  // reference.
  IGraphics& Open()
  {
    plug->OpenWindow(nullptr);
    EXPECT_NE(plug->GetUI(), nullptr);
    return *plug->GetUI();
  }
  IGraphics& G() { return *plug->GetUI(); }
  // The control bound to a parameter (each has exactly one).
  IControl* For(int param)
  {
    const auto controls = G().GetControlsWithParam(param);
    EXPECT_EQ(controls.size(), 1u) << param;
    return controls.empty() ? nullptr : controls.front();
  }
  // Presses and releases the left button at the centre of the control, in the editor's own units.
  void Click(IControl* c)
  {
    G().OnMouseDown(c->GetRECT().MW(), c->GetRECT().MH(), IMouseMod{true});
    G().OnMouseUp(c->GetRECT().MW(), c->GetRECT().MH(), IMouseMod{true});
  }
  void Wheel(IControl* c, float d) { G().OnMouseWheel(c->GetRECT().MW(), c->GetRECT().MH(), IMouseMod{}, d); }

  // The order matters: members are destroyed in reverse, so the plug and its editor go while the
  // folder and the clock they use still exist.
  TempDir dir;
  ManualClock clock;
  std::unique_ptr<Corvalstrip> plug;
};

// The editor's controls as they must be laid out, in drawing order.
struct Placement
{
  // Also gives the test its name, with the spaces replaced.
  const char* label;
  bool isSwitch;
  const char* file;
  int frames;
  // The top left corner; the frame size below gives the other two edges. The oversampling switch
  // at 64, 647 with a 30 x 14 frame must cover 64, 647, 94, 661.
  float x;
  float y;
  int param;
  // Whether the control carries an action function, which is what shows the value bubble.
  bool bubble;
  int frameW;
  int frameH;
};

// Row i describes control i + 1, because the background is control 0. A new control needs a row at
// its place in the drawing order, a wider range in the instantiation below and a new control count
// in the tests.
const Placement kPlacements[] = {
  {"Bypass switch", true, "SWITCH.png", 2, 159, 621, corvalstrip::kBypass, false, 30, 20},
  {"Mic Pre switch", true, "SWITCH.png", 2, 49, 621, corvalstrip::kMicPre, false, 30, 20},
  {"Oversampling switch", true, "OVER.png", 2, 64, 647, corvalstrip::kOversampling, true, 30, 14},
  {"Preamp Gain knob", false, "GAIN.png", 61, 31, 518, corvalstrip::kPreampGain, true, 40, 40},
  {"Output Trim knob", false, "TRIM.png", 61, 141, 518, corvalstrip::kOutputTrim, true, 40, 40},
  {"HighPass knob", false, "HPF.png", 5, 31, 395, corvalstrip::kHighPass, true, 40, 40},
  {"Low Freq knob", false, "LF.png", 5, 31, 271, corvalstrip::kLowFreq, true, 40, 40},
  {"Low Gain knob", false, "BGAIN.png", 61, 141, 271, corvalstrip::kLowGain, true, 40, 40},
  {"Mid Freq knob", false, "MF.png", 7, 30, 150, corvalstrip::kMidFreq, true, 40, 40},
  {"Mid Gain knob", false, "BGAIN.png", 61, 141, 148, corvalstrip::kMidGain, true, 40, 40},
  {"High Gain knob", false, "BGAIN.png", 61, 141, 25, corvalstrip::kHighGain, true, 40, 40},
};

class LayoutControl : public testing::TestWithParam<int>
{
};

TEST_P(LayoutControl, SitsAtItsPlaceWithItsStripParameterAndAction)
{
  const int order = GetParam();
  const Placement& p = kPlacements[order];
  StripEditor e;
  IGraphics& g = e.Open();
  ASSERT_EQ(g.NControls(), 12); // the background, then the eleven in the table's order
  IControl* control = g.GetControl(order + 1);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->GetRECT(), IRECT(p.x, p.y, p.x + p.frameW, p.y + p.frameH));
  EXPECT_EQ(control->GetTargetRECT(), control->GetRECT());
  EXPECT_EQ(control->GetParamIdx(), p.param);
  EXPECT_EQ(static_cast<bool>(control->GetActionFunction()), p.bubble);
  EXPECT_EQ(control->GetTag(), kNoTag);
  EXPECT_EQ(control->GetGroup(), "");
  EXPECT_TRUE(control->GetPromptDisabled());

  // Knobs and switches share the bitmap interface but no other type used here, so each branch
  // checks its own class and leaves this pointer for the common checks.
  const IBitmapBase* bitmapControl = nullptr;
  if (p.isSwitch)
  {
    auto* sw = dynamic_cast<IBSwitchControl*>(control);
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->GetNumStates(), 2);
    // A quick second press must flip the switch again instead of being taken as a double click.
    EXPECT_TRUE(sw->GetMouseDblAsSingleClick());
    bitmapControl = sw;
  }
  else
  {
    auto* knob = dynamic_cast<IBKnobControl*>(control);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetDirection(), EDirection::Vertical);
    EXPECT_EQ(knob->GetGearing(), 4.0);
    EXPECT_TRUE(knob->GetHideCursorOnDrag());
    EXPECT_FALSE(knob->GetMouseDblAsSingleClick());
    bitmapControl = knob;
  }
  EXPECT_EQ(bitmapControl->GetBitmap().GetResourceName(), p.file);
  EXPECT_EQ(bitmapControl->GetBitmap().N(), p.frames);
  EXPECT_FALSE(bitmapControl->GetBitmap().GetFramesAreHorizontal());

  // What is drawn there comes from that strip.
  g.OnFrame();
  // Looks up the artwork by file name, since the marker colour names the strip and not the
  // control: the three band gain knobs all show BGAIN.png.
  const ArtworkFile* art = nullptr;
  for (const ArtworkFile& f : kArtworkFiles)
    if (std::string(f.name) == p.file)
      art = &f;
  ASSERT_NE(art, nullptr);
  EXPECT_EQ(MarkerId(PixelAtCentre(g, *control)), art->id);
}

// The range stops before 11, giving rows 0 to 10 of the table.
INSTANTIATE_TEST_SUITE_P(Table, LayoutControl, testing::Range(0, 11),
                         [](const testing::TestParamInfo<int>& info) {
                           // googletest accepts letters, digits and underscores in a test name, so
                           // "Low Freq knob" becomes "Low_Freq_knob".
                           std::string name = kPlacements[info.param].label;
                           for (char& c : name)
                             if (c == ' ')
                               c = '_';
                           return name;
                         });

TEST(EditorLayout, TheBackgroundLiesBeneathEverythingAtTheOrigin)
{
  StripEditor e;
  IGraphics& g = e.Open();
  auto* background = dynamic_cast<IBitmapControl*>(g.GetControl(0));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background, g.GetBackgroundControl());
  EXPECT_EQ(background->GetRECT(), IRECT(0, 0, 248, 662));
  EXPECT_EQ(background->GetBitmap().GetResourceName(), "BG.png");
  EXPECT_EQ(background->GetBitmap().N(), 1);
  EXPECT_EQ(background->GetParamIdx(), kNoParameter);
  // Both points lie outside every control in the table, so the background itself must show there.
  EXPECT_EQ(MarkerId(PixelAt(g, 5, 5)), kBGId);
  EXPECT_EQ(MarkerId(PixelAt(g, 120, 100)), kBGId);
}

TEST(EditorLayout, HandleBubbleMouseOverAndFontAsTheLayoutAsks)
{
  StripEditor e;
  IGraphics& g = e.Open();
  ICornerResizerControl* handle = g.GetCornerResizer();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->GetMode(), EUIResizerMode::Scale);
  EXPECT_FALSE(handle->GetLayoutOnResize());
  EXPECT_EQ(handle->GetSize(), 20.0f);
  // The 20-unit handle fills the bottom right corner of the 248 x 662 panel: 248 - 20 = 228 and
  // 662 - 20 = 642.
  EXPECT_EQ(handle->GetRECT(), IRECT(228, 642, 248, 662));
  EXPECT_EQ(handle->GetCurrentColor(), COLOR_TRANSLUCENT);
  EXPECT_TRUE(g.MouseOverEnabled());
  EXPECT_FALSE(g.MultiTouchEnabled());

  IBubbleControl* bubble = g.GetBubbleControl();
  ASSERT_NE(bubble, nullptr);
  const IText& t = bubble->GetTextStyle();
  EXPECT_STREQ(t.mFont, "Roboto-Regular");
  EXPECT_EQ(t.mSize, 14.0f);
  EXPECT_EQ(t.mFGColor, COLOR_BLACK);
  EXPECT_EQ(t.mAlign, EAlign::Center);
  EXPECT_EQ(t.mVAlign, EVAlign::Middle);
  EXPECT_EQ(t.mTextEntryBGColor, IColor(255, 255, 255, 255));
  EXPECT_EQ(t.mTextEntryFGColor, COLOR_BLACK);
  // Pins the named colour itself, alpha first, so that the handle check above cannot pass with a
  // changed constant.
  EXPECT_EQ(COLOR_TRANSLUCENT, IColor(10, 0, 0, 0));

  // The fixture links the font only where the system has it, so without it the list of missing
  // resources must not be empty.
  const bool fontPresent = ::access(kSystemRoboto, R_OK) == 0;
  EXPECT_EQ(g.GetMissingResources().empty(), fontPresent);
}

TEST(EditorLayout, TheFactoryMakesTheContextWithTheConfiguration)
{
  auto plug = std::unique_ptr<Corvalstrip>(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  // Calls the plug's factory directly, without the fixture's wrapper, and owns the context that
  // comes back.
  std::unique_ptr<IGraphics> g(plug->mMakeGraphicsFunc());
  EXPECT_EQ(g->Width(), 248);
  EXPECT_EQ(g->Height(), 662);
  EXPECT_EQ(g->FPS(), 60);
  EXPECT_EQ(g->GetDrawScale(), 1.0f);
  EXPECT_EQ(g->GetMinScale(), 0.5f);
  EXPECT_EQ(g->GetMaxScale(), 2.0f);
  EXPECT_EQ(g->GetBundleID(), corvalstrip::MakeConfig().bundleID);
  EXPECT_EQ(g->GetSharedResourcesSubPath(), "Corvalstrip");
  // Each side is held to its own limit: 10 rises to half of 248, which is 124, and 10000 falls to
  // twice 662, which is 1324.
  g->Resize(10, 10000, 1.0f);
  EXPECT_EQ(g->Width(), 124);
  EXPECT_EQ(g->Height(), 1324);
}

// Marker frames count from 1. A gain at the middle of its range sits 30 steps into 61 frames and
// shows frame 31; a selector at position 0 shows frame 1, and bypass, on by default, shows frame
// 2.
TEST(EditorLayout, DefaultsShowTheMiddleGainFramesAndTheFirstSelectorFrames)
{
  StripEditor e;
  IGraphics& g = e.Open();
  const struct
  {
    int param;
    int frame;
  } expected[] = {
    {corvalstrip::kPreampGain, 31}, {corvalstrip::kOutputTrim, 31}, {corvalstrip::kLowGain, 31},
    {corvalstrip::kMidGain, 31},    {corvalstrip::kHighGain, 31},   {corvalstrip::kHighPass, 1},
    {corvalstrip::kLowFreq, 1},     {corvalstrip::kMidFreq, 1},     {corvalstrip::kBypass, 2},
    {corvalstrip::kMicPre, 1},      {corvalstrip::kOversampling, 1},
  };
  for (const auto& x : expected)
    EXPECT_EQ(MarkerFrame(PixelAtCentre(g, *e.For(x.param))), x.frame) << x.param;
}

TEST(EditorLayout, EverySelectorPositionShowsAFrameOfItsOwn)
{
  StripEditor e;
  IGraphics& g = e.Open();
  for (auto [param, positions] : {std::pair{corvalstrip::kHighPass, 5}, std::pair{corvalstrip::kLowFreq, 5},
                                  std::pair{corvalstrip::kMidFreq, 7}})
  {
    std::vector<int> frames;
    for (int p = 0; p < positions; ++p)
    {
      // Positions are spread evenly over the normalised range: five give 0, 0.25, 0.5, 0.75 and 1.
      // A rounding slip in the choice of frame would show one frame twice and skip another.
      e.plug->SetParameterValue(param, p / static_cast<double>(positions - 1));
      g.OnFrame();
      frames.push_back(MarkerFrame(PixelAtCentre(g, *e.For(param))));
    }
    std::vector<int> expected(static_cast<size_t>(positions));
    for (int p = 0; p < positions; ++p)
      expected[static_cast<size_t>(p)] = p + 1;
    EXPECT_EQ(frames, expected) << param;
  }
}

// A value set from the editor and the exact words the bubble must show for it.
struct BubbleCase
{
  const char* label;
  int param;
  double value; // the parameter's own units, set from the editor
  const char* text;
};

void PrintTo(const BubbleCase& c, std::ostream* os)
{
  *os << c.label;
}

class StripBubble : public testing::TestWithParam<BubbleCase>
{
};

TEST_P(StripBubble, ShowsTheValueAboveTheControl)
{
  const BubbleCase& c = GetParam();
  StripEditor e;
  IGraphics& g = e.Open();
  IControl* control = e.For(c.param);
  // The control works in normalised values, so the value is converted first. SetValue changes the
  // control alone; SetDirty(true) then sends the value to the plug and runs the action that shows
  // the bubble.
  control->SetValue(e.plug->GetParam(c.param)->ToNormalized(c.value));
  control->SetDirty(true);
  IBubbleControl* bubble = g.GetBubbleControl();
  EXPECT_EQ(bubble->GetText(), c.text);
  // The bubble's lower edge rests on the control's upper edge. The high gain knob is the tight
  // case, with 25 units above it.
  EXPECT_EQ(bubble->GetRECT().B, control->GetRECT().T);
  EXPECT_FLOAT_EQ(bubble->GetRECT().MW(), control->GetRECT().MW());
  // The value has been normalised and converted back, so a small rounding error is allowed.
  EXPECT_NEAR(e.plug->GetParam(c.param)->Value(), c.value, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
  Values, StripBubble,
  testing::Values(BubbleCase{"Preamp Gain", corvalstrip::kPreampGain, 3.2, "3.2 dB"},
                  BubbleCase{"Output Trim", corvalstrip::kOutputTrim, -24.0, "-24.0 dB"},
                  BubbleCase{"HighPass at 2", corvalstrip::kHighPass, 2, "80Hz"},
                  BubbleCase{"Low Freq off", corvalstrip::kLowFreq, 0, "OFF"},
                  BubbleCase{"Mid Freq at 1", corvalstrip::kMidFreq, 1, ".36kHz"},
                  BubbleCase{"High Gain, the top knob", corvalstrip::kHighGain, 15.0, "15.0 dB"},
                  BubbleCase{"Oversampling on", corvalstrip::kOversampling, 1, "Oversampling On"}), corvalstrip::test::PrintedName{});

TEST(StripBubble, GesturesShowTheirValuesInWords)
{
  StripEditor e;
  IGraphics& g = e.Open();
  // Two turns of the wheel, one of them small, take the selector from its default, position 0, to
  // position 2, which reads 80Hz.
  e.Wheel(e.For(corvalstrip::kHighPass), 1.0f);
  e.Wheel(e.For(corvalstrip::kHighPass), 0.1f);
  EXPECT_EQ(g.GetBubbleControl()->GetText(), "80Hz");
  e.Click(e.For(corvalstrip::kOversampling));
  EXPECT_EQ(g.GetBubbleControl()->GetText(), "Oversampling On");
  e.Click(e.For(corvalstrip::kOversampling));
  EXPECT_EQ(g.GetBubbleControl()->GetText(), "Oversampling Off");
}

// These two switches have no action function. The clicks must still reach the parameters and the
// processor's own flags while the bubble stays hidden.
TEST(StripBubble, BypassAndMicPreShowNone)
{
  StripEditor e;
  IGraphics& g = e.Open();
  e.Click(e.For(corvalstrip::kBypass));
  e.Click(e.For(corvalstrip::kMicPre));
  g.OnFrame();
  EXPECT_EQ(e.plug->GetParam(corvalstrip::kBypass)->Value(), 0.0);
  EXPECT_EQ(e.plug->GetParam(corvalstrip::kMicPre)->Value(), 1.0);
  EXPECT_EQ(e.plug->active.load(), 0);
  EXPECT_EQ(e.plug->micPre.load(), 1);
  EXPECT_EQ(g.GetBubbleControl()->GetPhase(), IBubbleControl::EPhase::Hidden);
}

TEST(StripEditorSize, TheHandleStopsAtHalfAndTwiceAndADoubleClickRestores)
{
  StripEditor e;
  IGraphics& g = e.Open();
  const IRECT r = g.GetCornerResizer()->GetRECT();
  g.OnMouseDown(r.MW(), r.MH(), IMouseMod{true});
  // Far beyond the largest size, so the scale stops at 2: 2 x 248 = 496 and 2 x 662 = 1324. The
  // drag to 1, 1 then stops at 0.5 within the same gesture.
  g.OnMouseDrag(3000, 3000, 0, 0, IMouseMod{true});
  EXPECT_EQ(g.GetDrawScale(), 2.0f);
  EXPECT_EQ(g.WindowWidth(), 496);
  EXPECT_EQ(g.WindowHeight(), 1324);
  g.OnMouseDrag(1, 1, 0, 0, IMouseMod{true});
  EXPECT_EQ(g.GetDrawScale(), 0.5f);
  EXPECT_EQ(g.WindowWidth(), 124);
  EXPECT_EQ(g.WindowHeight(), 331);
  g.OnMouseUp(1, 1, IMouseMod{true});
  // The handle changes the draw scale and the window, not the size of the layout, which the
  // controls' coordinates depend on.
  EXPECT_EQ(g.Width(), 248);
  EXPECT_EQ(g.Height(), 662);
  // Asks for the rectangle again, because the one above was taken before the scale changed.
  const IRECT small = g.GetCornerResizer()->GetRECT();
  g.OnMouseDblClick(small.MW(), small.MH(), IMouseMod{true});
  EXPECT_EQ(g.GetDrawScale(), 1.0f);
  EXPECT_EQ(g.WindowWidth(), 248);
  EXPECT_EQ(g.WindowHeight(), 662);
}

TEST(StripEditorSize, ReopeningKeepsTheScaleAndTheStateCarriesTheWords)
{
  StripEditor e;
  iplug::IByteChunk nominal;
  e.Open();
  e.plug->SerializeEditorState(nominal);
  int32_t w = 0, h = 0;
  float s = 0;
  // The state holds a 32-bit width at byte 0, a 32-bit height at byte 4 and a float scale at byte
  // 8. Saved sessions depend on these positions.
  nominal.Get(&w, 0);
  nominal.Get(&h, 4);
  nominal.Get(&s, 8);
  EXPECT_EQ(w, 248);
  EXPECT_EQ(h, 662);
  EXPECT_EQ(s, 1.0f);

  e.G().Resize(248, 662, 1.75f);
  e.plug->CloseWindow();
  IGraphics& again = e.Open();
  EXPECT_EQ(again.GetDrawScale(), 1.75f);
  // The background and eleven controls again; a layout that added to an earlier set would give
  // more.
  EXPECT_EQ(again.NControls(), 12);

  // A fresh instance given those words (a reopened session) opens at that scale too.
  iplug::IByteChunk saved;
  e.plug->SerializeEditorState(saved);
  StripEditor other;
  // The state goes in before the first opening, so the editor must remember the scale until it has
  // a window.
  other.plug->UnserializeEditorState(saved, 0);
  EXPECT_EQ(other.Open().GetDrawScale(), 1.75f);
}

TEST(StripEditorArtwork, EveryMissingFileIsListedAndNothingBreaks)
{
  StripEditor e(false);
  IGraphics& g = e.Open();
  // Names come in the order the layout asks for them, each once, although the switch strip and the
  // band gain strip serve several controls.
  EXPECT_EQ(g.GetMissingResources(),
            (std::vector<std::string>{"BG.png", "Roboto-Regular.ttf", "SWITCH.png", "OVER.png", "GAIN.png", "TRIM.png",
                                      "HPF.png", "LF.png", "BGAIN.png", "MF.png"}));
  ASSERT_EQ(g.NControls(), 12);
  // A control takes its size from its bitmap, so without one it has no area, and the sweep below
  // has no knob or switch to hit.
  for (int i = 0; i < g.NControls(); ++i)
    EXPECT_TRUE(g.GetControl(i)->GetRECT().Empty()) << i;
  // Pointer all over the panel, a frame drawn, the handle still works.
  for (float y = 0; y < 662; y += 7)
    for (float x = 0; x < 248; x += 7)
    {
      g.OnMouseDown(x, y, IMouseMod{true});
      g.OnMouseDrag(x, y - 3, 0, -3, IMouseMod{true});
      g.OnMouseUp(x, y - 3, IMouseMod{true});
      g.OnMouseWheel(x, y, IMouseMod{}, 1.0f);
    }
  g.OnFrame();
  // No gesture of the sweep may have moved a parameter from its default.
  for (int i = 0; i < corvalstrip::kNumParams; ++i)
    EXPECT_EQ(e.plug->GetParam(i)->Value(), e.plug->GetParam(i)->GetDefault()) << i;
  // The sweep also crosses the corner handle and may have changed the scale, so a double click
  // there must bring it back to 1.
  g.OnMouseDblClick(240, 655, IMouseMod{true});
  EXPECT_EQ(g.GetDrawScale(), 1.0f);
}

TEST(StripEditorArtwork, OnAHighDensityDisplayControlsKeepTheirSizeWhicheverFileIsFound)
{
  StripEditor e(true, 2.0f);
  // A double-resolution gain strip, a triple-resolution high-pass strip, the rest plain.
  WriteStrip(e.dir.File("GAIN@2x.png"), kGainId, 40, 40, 61, 2);
  // Added after the fixture wrote the plain files but before the editor opens and loads them. The
  // high-pass strip has no double-resolution file, so the triple one must be chosen on this
  // display of scale 2.
  WriteStrip(e.dir.File("HPF@3x.png"), kHPFId, 40, 40, 5, 3);
  IGraphics& g = e.Open();
  EXPECT_EQ(g.PixelWidth(), 496);
  const struct
  {
    int param;
    int scale;
  } expected[] = {{corvalstrip::kPreampGain, 2}, {corvalstrip::kHighPass, 3}, {corvalstrip::kMidFreq, 1}};
  for (const auto& x : expected)
  {
    IControl* c = e.For(x.param);
    // Layout units do not depend on the file's resolution: a frame 80 or 120 pixels wide still
    // covers 40 units.
    EXPECT_EQ(c->GetRECT().W(), 40.0f) << x.param;
    EXPECT_EQ(c->GetRECT().H(), 40.0f) << x.param;
    EXPECT_EQ(dynamic_cast<IBitmapBase*>(c)->GetBitmap().GetScale(), x.scale) << x.param;
    EXPECT_EQ(MarkerScale(PixelAtCentre(g, *c)), x.scale) << x.param;
  }
}

TEST(StripEditorLifetime, DestroyingTheInstanceClosesItsEditor)
{
  auto e = std::make_unique<StripEditor>();
  e->Open();
  // The centre of the preamp gain knob, 31 + 20 and 518 + 20. The button is still down when the
  // instance goes, so the editor closes in the middle of a gesture.
  e->G().OnMouseDown(51, 538, IMouseMod{true});
  e->plug.reset(); // the sanitizer build shows nothing is left behind
  SUCCEED();
}

} // namespace
