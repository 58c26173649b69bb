// The editor in a real X11 window on a private Xvfb display, moved with xdotool as a person
// would with the mouse: a knob drag reaches the parameter, the wheel, Shift, double-clicks and
// the corner handle work, and the window shows exactly the frame the context drew, which is
// saved as x11-window.png beside the test for people to look at.

#include "EditorFixture.h"
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace graphics_test;

namespace {

// The host's part: a top-level window on the display that follows the editor's size.
class TopLevelHost : public iplug::IHostViewContainer
{
public:
  // Starts at the editor's unscaled size. XSync waits until the server has handled the requests,
  // so the window exists before its id is handed out as a parent.
  explicit TopLevelHost(::Display* display)
    : mDisplay(display)
  {
    mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 248, 662, 0, 0, 0);
    XMapWindow(display, mWindow);
    XSync(display, False);
  }
  // Needs the display still open, which is why TearDown resets the host before it closes the
  // connection.
  ~TopLevelHost()
  {
    XDestroyWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
  }

  // Waits for the server too, so a size read after this call is the new one.
  bool SetViewSize(int width, int height) override
  {
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(mDisplay, False);
    return true;
  }
  bool HandleParameterMouseDown(const char*, uint32_t) override { return false; }

  // An X window id is an integer, not an address; it travels through the pointer type by way of
  // uintptr_t.
  void* Parent() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)); }

private:
  ::Display* mDisplay;
  Window mWindow;
};

class X11Window : public testing::Test
{
protected:
  // Order matters: the server sets DISPLAY, the host window is made on that display, and the
  // editor opens inside the host window. Without Xvfb the test is skipped, but without xdotool it
  // fails.
  void SetUp() override
  {
    if (!XvfbServer::Available())
      GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the X11 window test is skipped";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed to move the pointer (Debian package xdotool)";
    ASSERT_TRUE(mServer.Start()) << "Xvfb did not start";
    mDisplay = XOpenDisplay(mServer.Display().c_str());
    ASSERT_NE(mDisplay, nullptr);
    mHost = std::make_unique<TopLevelHost>(mDisplay);
    mEditor.plug.OpenWindow(mHost->Parent(), mHost.get());
    ASSERT_NE(mEditor.plug.GetUI(), nullptr);
    ASSERT_NE(G().GetWindow(), nullptr);
    Pump(20);
  }

  // Googletest runs this even when SetUp was skipped or failed, so the display may still be null.
  // The editor's window goes before its parent, and the parent before the connection.
  void TearDown() override
  {
    mEditor.plug.CloseWindow();
    mHost.reset();
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }

  IGraphics& G() { return mEditor.G(); }
  // The id in decimal, as xdotool's --window option takes it.
  std::string Window()
  {
    return std::to_string(reinterpret_cast<uintptr_t>(mEditor.plug.GetUI()->GetWindow()));
  }

  // Gives the editor time to receive and handle events: 20 frames take at least 40 ms.
  void Pump(int frames)
  {
    for (int i = 0; i < frames; ++i)
    {
      G().OnFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Runs xdotool with these commands, keeping the editor's frames going meanwhile.
  void XDo(const std::vector<std::string>& commands)
  {
    std::vector<std::string> args{"xdotool"};
    args.insert(args.end(), commands.begin(), commands.end());
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    // A run longer than 20 seconds is killed and gives -1, which fails here like any other
    // non-zero status.
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20), [this] { G().OnFrame(); }), 0);
    // xdotool can exit before its last events have reached the editor, so more frames run before
    // the caller checks anything.
    Pump(30);
  }

  // xdotool's "move the pointer to this point of the editor's window" (in pixels).
  std::vector<std::string> MoveTo(float x, float y)
  {
    // From the editor's units to pixels: at draw scale 2 and screen scale 1, the point (100, 50)
    // becomes (200, 100). Fractions are cut off.
    const float ppu = G().GetDrawScale() * G().GetScreenScale();
    return {"mousemove", "--window", Window(), std::to_string(static_cast<int>(x * ppu)),
            std::to_string(static_cast<int>(y * ppu))};
  }

  // Joins two command lists into one xdotool run, which carries them out in order.
  std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b)
  {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  // Declared before the editor, so destroyed after it: the server process outlives whatever still
  // uses the display.
  XvfbServer mServer;
  ::Display* mDisplay = nullptr;
  std::unique_ptr<TopLevelHost> mHost;
  Editor mEditor;
};

TEST_F(X11Window, DraggingAKnobChangesItsParameterAndHidesThePointer)
{
  Editor& e = mEditor;
  const float x = Editor::CX(e.gain), y = Editor::CY(e.gain);
  // The button stays down when this run ends, so the held state can be checked before the drag
  // goes on.
  XDo(Then(MoveTo(x, y), {"mousedown", "1"}));
  EXPECT_EQ(G().GetHeldControl(), e.gain);
  EXPECT_TRUE(G().CursorIsHidden());
  // One knob height up: a quarter of the range.
  XDo(Then(MoveTo(x, y - 16), MoveTo(x, y - Editor::kKnobSize)));
  XDo({"mouseup", "1"});
  EXPECT_FALSE(G().CursorIsHidden());
  EXPECT_EQ(G().GetHeldControl(), nullptr);
  EXPECT_EQ(e.gain->GetValue(), 0.75);
  // Normalised 0.75 in the parameter's own range, where the starting 0.5 is 0.
  EXPECT_EQ(e.Param(kGain), 12.0);
  const auto events = e.plug.Events();
  // How many motion events arrive is not fixed, so just a minimum and the two ends of the list are
  // checked.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "begin 0");
  EXPECT_EQ(events.back(), "end 0");
}

TEST_F(X11Window, ShiftDragIsTenTimesFiner)
{
  Editor& e = mEditor;
  const float x = Editor::CX(e.gain), y = Editor::CY(e.gain);
  // Shift goes down before the button, so the whole drag is fine: 0.5 + 0.25 / 10 = 0.525.
  XDo(Then(Then(MoveTo(x, y), {"keydown", "shift", "mousedown", "1"}), MoveTo(x, y - Editor::kKnobSize)));
  XDo({"mouseup", "1", "keyup", "shift"});
  EXPECT_NEAR(e.gain->GetValue(), 0.525, 1e-12);
}

TEST_F(X11Window, TheWheelStepsASelectorAndADoubleClickIsASecondPress)
{
  Editor& e = mEditor;
  // X reports the wheel as buttons: 4 is up, 5 is down.
  XDo(Then(MoveTo(Editor::CX(e.seven), Editor::CY(e.seven)), {"click", "4"}));
  EXPECT_EQ(e.Param(kSeven), 1.0);
  // Two steps down from position 1: the second must stop at 0.
  XDo(Then(MoveTo(Editor::CX(e.seven), Editor::CY(e.seven)), {"click", "5", "click", "5"}));
  EXPECT_EQ(e.Param(kSeven), 0.0);

  XDo(Then(MoveTo(Editor::CX(e.plain), Editor::CY(e.plain)), {"click", "--repeat", "2", "--delay", "60", "1"}));
  EXPECT_EQ(e.Param(kSwitch), 0.0);
  const auto events = e.plug.Events();
  // Two toggles end where they began, as would no click at all; the two begun gestures prove that
  // both presses arrived.
  EXPECT_EQ(std::count(events.begin(), events.end(), "begin 3"), 2);
  XDo(Then(MoveTo(Editor::CX(e.plain), Editor::CY(e.plain)), {"click", "1"}));
  EXPECT_EQ(e.Param(kSwitch), 1.0);

  // A double-click on a knob changes nothing.
  const double before = e.gain->GetValue();
  XDo(Then(MoveTo(Editor::CX(e.gain), Editor::CY(e.gain)), {"click", "--repeat", "2", "--delay", "60", "1"}));
  EXPECT_EQ(e.gain->GetValue(), before);
  EXPECT_FALSE(G().CursorIsHidden());
}

TEST_F(X11Window, TheCornerHandleScalesTheWindowAndADoubleClickRestoresIt)
{
  const IRECT r = G().GetCornerResizer()->GetRECT();
  // Asks for about 4 times the width and 2.1 times the height, a point that still fits the 1024 by
  // 1400 screen. The scale stops at 2.
  XDo(Then(Then(MoveTo(r.MW(), r.MH()), {"mousedown", "1"}), MoveTo(1000, 1390)));
  XDo({"mouseup", "1"});
  EXPECT_EQ(G().GetDrawScale(), 2.0f);

  ::Window root;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  // Asks the X server for the size of the editor's own window, not the context for what it
  // believes.
  XGetGeometry(mDisplay, static_cast<::Window>(reinterpret_cast<uintptr_t>(G().GetWindow())), &root, &x, &y, &w, &h,
               &border, &depth);
  EXPECT_EQ(w, 496u);
  EXPECT_EQ(h, 1324u);

  // Fetched again after the scaling, and MoveTo reads the new draw scale, so the pointer lands
  // where the handle is now.
  const IRECT big = G().GetCornerResizer()->GetRECT();
  XDo(Then(MoveTo(big.MW(), big.MH()), {"click", "--repeat", "2", "--delay", "60", "1"}));
  EXPECT_EQ(G().GetDrawScale(), 1.0f);
  XGetGeometry(mDisplay, static_cast<::Window>(reinterpret_cast<uintptr_t>(G().GetWindow())), &root, &x, &y, &w, &h,
               &border, &depth);
  EXPECT_EQ(w, 248u);
  EXPECT_EQ(h, 662u);
}

TEST_F(X11Window, TheWindowShowsTheDrawnFrameAndIsSavedAsAScreenshot)
{
  Editor& e = mEditor;
  XDo(Then(MoveTo(Editor::CX(e.five), Editor::CY(e.five)), {"click", "4", "click", "4"}));
  EXPECT_EQ(e.Param(kFive), 2.0);

  const auto window = static_cast<::Window>(reinterpret_cast<uintptr_t>(G().GetWindow()));
  const int w = G().PixelWidth(), h = G().PixelHeight();
  // X allows this only for a viewable window that lies within the screen.
  XImage* image = XGetImage(mDisplay, window, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                            ZPixmap);
  ASSERT_NE(image, nullptr);
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(shot);
  auto* frame = dynamic_cast<IGraphicsCairo&>(G()).GetFrame();
  // Cairo needs a flush before its pixels are read directly, so that pending drawing is in memory.
  cairo_surface_flush(frame);
  int differing = 0;
  for (int py = 0; py < h; ++py)
  {
    // Rows are found by the stride in bytes, which may be wider than the pixels of a row.
    auto* out = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(shot) + py * cairo_image_surface_get_stride(shot));
    const auto* drawn =
      reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(frame) + py * cairo_image_surface_get_stride(frame));
    for (int px = 0; px < w; ++px)
    {
      out[px] = static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF;
      // Counts mismatches instead of checking pixel by pixel, so a wrong frame gives one failure
      // with a number.
      differing += out[px] != (drawn[px] & 0xFFFFFF);
    }
  }
  // Tells cairo that the pixels were changed behind its back, before it reads them for the PNG.
  cairo_surface_mark_dirty(shot);
  XDestroyImage(image);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(cairo_surface_write_to_png(shot, "x11-window.png"), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(shot);

  // What the screenshot shows: the selector's third frame.
  EXPECT_EQ(MarkerFrame(PixelAtCentre(G(), *e.five)), 3);
}

} // namespace
