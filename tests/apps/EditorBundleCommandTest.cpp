// corvalstrip editor --bundle under a private Xvfb display: the built bundle's editor opens in
// the host simulator's window, a knob dragged and a selector turned with xdotool reach the
// bundle's instance (printed on stdout), the corner handle resizes the host's window, and
// closing the window ends the program cleanly.

#include "ProgramRunner.h"

// After the test framework: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>

using namespace graphics_test;

namespace {

class EditorBundleCommand : public testing::Test
{
protected:
  void SetUp() override
  {
    if (!XvfbServer::Available())
      GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the bundle's editor window test is skipped";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed to move the pointer (Debian package xdotool)";
    ASSERT_TRUE(mServer.Start()) << "Xvfb did not start";
    mDisplay = XOpenDisplay(mServer.Display().c_str());
    ASSERT_NE(mDisplay, nullptr);

    mProgram = std::make_unique<Program>(
      std::vector<std::string>{"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR, "--set", "Output Trim=-3"}, mHome);
    ASSERT_TRUE(mProgram->WaitForOutput("close it or press Ctrl-C", true, std::chrono::seconds(20)))
      << mProgram->Err();
    const std::string err = mProgram->Err();
    const auto at = err.find("window 0x");
    ASSERT_NE(at, std::string::npos) << err;
    mWindow = std::stoul(err.substr(at + 7), nullptr, 16);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned n = 0;
    ASSERT_TRUE(XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n));
    ASSERT_EQ(n, 1u) << "the editor's window inside the host's";
    mEditor = std::to_string(children[0]);
    XFree(children);
  }

  void TearDown() override
  {
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }

  void XDo(const std::vector<std::string>& commands)
  {
    std::vector<std::string> args{"xdotool"};
    args.insert(args.end(), commands.begin(), commands.end());
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0);
  }

  // The size of the host's window once it is the expected one (or the timeout).
  std::pair<unsigned, unsigned> WindowSize(std::pair<unsigned, unsigned> expected)
  {
    std::pair<unsigned, unsigned> size{0, 0};
    for (int i = 0; i < 200 && size != expected; ++i)
    {
      ::Window root;
      int x, y;
      unsigned border, depth;
      XSync(mDisplay, False);
      XGetGeometry(mDisplay, mWindow, &root, &x, &y, &size.first, &size.second, &border, &depth);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return size;
  }

  // Closes the host's window as a window manager would: WM_DELETE_WINDOW.
  void CloseWindow()
  {
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = mWindow;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(mDisplay, mWindow, False, NoEventMask, &close);
    XFlush(mDisplay);
  }

  XvfbServer mServer;
  ::Display* mDisplay = nullptr;
  TempDir mHome;
  std::unique_ptr<Program> mProgram;
  unsigned long mWindow = 0;
  std::string mEditor;
};

TEST_F(EditorBundleCommand, TheBundlesInstanceFollowsTheMouse)
{
  // The gain knob (72 x 72 at 31, 518): one knob height up is a quarter of the range.
  XDo({"mousemove", "--window", mEditor, "67", "554", "mousedown", "1", "mousemove", "--window", mEditor, "67", "518",
       "mousemove", "--window", mEditor, "67", "482", "mouseup", "1"});
  EXPECT_TRUE(mProgram->WaitForOutput("Preamp Gain: 12.0 dB", false, std::chrono::seconds(10))) << mProgram->Out();
  // Two wheel steps up on the high-pass selector (at 31, 395).
  XDo({"mousemove", "--window", mEditor, "67", "431", "click", "4", "click", "4"});
  EXPECT_TRUE(mProgram->WaitForOutput("HighPass: 80Hz", false, std::chrono::seconds(10))) << mProgram->Out();
  // The setting given on the command line was the instance's from the start: not a change.
  EXPECT_EQ(mProgram->Out().find("Output Trim"), std::string::npos) << mProgram->Out();

  CloseWindow();
  const ProgramRun run = mProgram->Finish(std::chrono::seconds(10));
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(EditorBundleCommand, TheCornerHandleResizesTheHostsWindow)
{
  EXPECT_EQ(WindowSize({248, 662}), std::make_pair(248u, 662u));
  XDo({"mousemove", "--window", mEditor, "238", "652", "mousedown", "1", "mousemove", "--window", mEditor, "1000",
       "1390", "mouseup", "1"});
  EXPECT_EQ(WindowSize({496, 1324}), std::make_pair(496u, 1324u));
  XDo({"mousemove", "--window", mEditor, "486", "1314", "click", "--repeat", "2", "--delay", "60", "1"});
  EXPECT_EQ(WindowSize({248, 662}), std::make_pair(248u, 662u));
  ::kill(mProgram->Pid(), SIGINT);
  EXPECT_EQ(mProgram->Finish(std::chrono::seconds(10)).exitCode, 0);
}

struct RefusalCase
{
  const char* label;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
  *os << c.label;
}

class EditorBundleRefusal : public testing::TestWithParam<RefusalCase>
{
};

TEST_P(EditorBundleRefusal, SaysWhyAndFails)
{
  const RefusalCase& c = GetParam();
  TempDir home;
  const ProgramRun run = RunProgram(c.args, home);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
  Table, EditorBundleRefusal,
  testing::Values(RefusalCase{"no bundle there", {"editor", "--bundle", "/nonexistent/X.aaxplugin"},
                              "there is no bundle at /nonexistent/X.aaxplugin"},
                  RefusalCase{"a folder that is no bundle", {"editor", "--bundle", "/tmp"}, "cannot load the bundle library"},
                  RefusalCase{"a bad setting", {"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR, "--set", "Mid Freq=9"},
                              "\"Mid Freq\" cannot be \"9\""},
                  RefusalCase{"the bundle brings its own artwork",
                              {"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR, "--resources", "/tmp"}, "excludes"}));

TEST(EditorBundleCommandWithoutDisplay, SaysSoAndFails)
{
  TempDir home;
  const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::setenv("DISPLAY", ":4242", 1);
  const ProgramRun run = RunProgram({"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR}, home);
  ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot open the X11 display \":4242\""), std::string::npos) << run.err;
}

} // namespace
