// corvalstrip editor under a private Xvfb display, with the program's own instance and with the
// built bundle's through the host simulator (--bundle): the window appears, a knob dragged and a
// selector turned with xdotool change the live instance (printed on stdout), the corner handle
// resizes the host's window, and closing the window or Ctrl-C ends the program cleanly.

#include "EditorArtwork.h"
#include "ProgramRunner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include "DeleteWindow.h"

using namespace graphics_test;

namespace {

// How the editor is opened: this program's own instance on fixture artwork, or the built
// bundle's instance on the bundle's artwork. The knobs are as large as the artwork's frames.
struct Way
{
  const char* label;
  bool bundle;
  int knobSize;
};

void PrintTo(const Way& w, std::ostream* os)
{
  *os << w.label;
}

class EditorCommand : public testing::Test
{
protected:
  void SetUp() override
  {
    // A missing Xvfb skips the test, while a missing xdotool or a server that does not start fails
    // it. In each case the test body does not run.
    if (!XvfbServer::Available())
      GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the editor window test is skipped";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed to move the pointer (Debian package xdotool)";
    ASSERT_TRUE(mServer.Start()) << "Xvfb did not start";
    WriteEditorArtwork(mArt.Path());
  }

  // Starts the editor and waits for its window; returns the window's id as xdotool takes it.
  // The editor's window fills it from its top-left corner, so points are the editor's.
  std::string Start(std::vector<std::string> extra = {})
  {
    std::vector<std::string> args{"editor"};
    if (mWay.bundle)
      args.insert(args.end(), {"--bundle", CORVALSTRIP_AAX_BUNDLE_DIR});
    else
      args.insert(args.end(), {"--resources", mArt.Path()});
    args.insert(args.end(), extra.begin(), extra.end());
    mProgram = std::make_unique<Program>(args, mHome);
    EXPECT_TRUE(mProgram->WaitForOutput("close it or press Ctrl-C", true, std::chrono::seconds(20)))
      << mProgram->Err();
    const std::string err = mProgram->Err();
    const auto at = err.find("window 0x");
    if (at == std::string::npos)
      return "";
    mWindow = std::stoul(err.substr(at + 7), nullptr, 16);
    return std::to_string(mWindow);
  }

  // Runs one xdotool process for a whole chain of commands and waits for it, so the events have
  // been sent when this returns. A failed ASSERT here leaves this helper only, not the test that
  // called it.
  void XDo(const std::vector<std::string>& commands)
  {
    std::vector<std::string> args{"xdotool"};
    args.insert(args.end(), commands.begin(), commands.end());
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20)), 0);
  }

  // The size of the program's window, once it is settled at the expected one (or the timeout).
  std::pair<unsigned, unsigned> WindowSize(std::pair<unsigned, unsigned> expected)
  {
    ::Display* d = XOpenDisplay(mServer.Display().c_str());
    // Starting from a size that no test expects makes the loop ask at least once. It asks up to
    // 200 times, 10 ms apart, and returns the last size seen, so a mismatch shows the real one.
    std::pair<unsigned, unsigned> size{0, 0};
    for (int i = 0; i < 200 && size != expected; ++i)
    {
      ::Window root;
      int x, y;
      unsigned border, depth;
      XGetGeometry(d, mWindow, &root, &x, &y, &size.first, &size.second, &border, &depth);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(d);
    return size;
  }

  XvfbServer mServer;
  TempDir mHome;
  TempDir mArt;
  std::unique_ptr<Program> mProgram;
  unsigned long mWindow = 0;
  Way mWay{"in-process", false, 40};
};

class EditorCommandWays : public EditorCommand, public testing::WithParamInterface<Way>
{
protected:
  void SetUp() override
  {
    mWay = GetParam();
    EditorCommand::SetUp();
  }
  // The centre of a knob whose top-left corner is at (x, y), as xdotool takes it.
  std::string KnobX(int x) const { return std::to_string(x + mWay.knobSize / 2); }
  std::string KnobY(int y, int up = 0) const { return std::to_string(y + mWay.knobSize / 2 - up); }
};

TEST_P(EditorCommandWays, DraggingTheGainKnobChangesTheLiveInstance)
{
  const std::string window = Start({"--set", "Preamp Gain=0", "--set", "HighPass=50Hz"});
  ASSERT_FALSE(window.empty());
  // The gain knob at (31, 518): one knob height up is a quarter of the range.
  const int k = mWay.knobSize;
  XDo({"mousemove", "--window", window, KnobX(31), KnobY(518), "mousedown", "1", "mousemove", "--window", window,
       KnobX(31), KnobY(518, k / 2), "mousemove", "--window", window, KnobX(31), KnobY(518, k), "mouseup", "1"});
  EXPECT_TRUE(mProgram->WaitForOutput("Preamp Gain: 12.0 dB", false, std::chrono::seconds(10))) << mProgram->Out();
  // The high-pass selector at (31, 395), one wheel step up from where --set put it.
  XDo({"mousemove", "--window", window, KnobX(31), KnobY(395), "click", "4"});
  EXPECT_TRUE(mProgram->WaitForOutput("HighPass: 80Hz", false, std::chrono::seconds(10))) << mProgram->Out();
  // What --set gave was the instance's from the start, not a change.
  EXPECT_EQ(mProgram->Out().find("HighPass: 50Hz"), std::string::npos) << mProgram->Out();

  // Closing the window as a window manager would: WM_DELETE_WINDOW.
  ::Display* d = XOpenDisplay(mServer.Display().c_str());
  ASSERT_NE(d, nullptr);
  graphics_test::SendDeleteWindow(d, mWindow);
  XCloseDisplay(d);
  const ProgramRun run = mProgram->Finish(std::chrono::seconds(10));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("missing"), std::string::npos) << run.err;
}

TEST_P(EditorCommandWays, TheCornerHandleResizesTheWindow)
{
  const std::string window = Start();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(WindowSize({248, 662}), std::make_pair(248u, 662u));
  XDo({"mousemove", "--window", window, "238", "652", "mousedown", "1", "mousemove", "--window", window, "1000",
       "1390", "mouseup", "1"});
  EXPECT_EQ(WindowSize({496, 1324}), std::make_pair(496u, 1324u));
  XDo({"mousemove", "--window", window, "486", "1314", "click", "--repeat", "2", "--delay", "60", "1"});
  EXPECT_EQ(WindowSize({248, 662}), std::make_pair(248u, 662u));
  ::kill(mProgram->Pid(), SIGINT);
  EXPECT_EQ(mProgram->Finish(std::chrono::seconds(10)).exitCode, 0);
}

TEST_P(EditorCommandWays, CtrlCEndsItCleanly)
{
  ASSERT_FALSE(Start().empty());
  ::kill(mProgram->Pid(), SIGINT);
  const ProgramRun run = mProgram->Finish(std::chrono::seconds(10));
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorCommandWays,
                         testing::Values(Way{"this program's instance", false, 40},
                                         Way{"the bundle's instance through the host simulator", true, 72}));

TEST_F(EditorCommand, MissingArtworkIsNamedAndNoWindowIsShown)
{
  TempDir empty;
  mProgram = std::make_unique<Program>(std::vector<std::string>{"editor", "--resources", empty.Path()}, mHome);
  const ProgramRun run = mProgram->Finish(std::chrono::seconds(20));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("artwork missing or unreadable: BG.png, Roboto-Regular.ttf, SWITCH.png"), std::string::npos)
    << run.err;
  EXPECT_EQ(run.err.find("close it or press Ctrl-C"), std::string::npos) << run.err;
}

// A copy of the built bundle without its artwork, in a folder of its own: its editor would find
// none, so the host's editor is not opened.
TEST(EditorCommandBundle, WithoutItsArtworkIsRefused)
{
  TempDir home, copy;
  const std::string bundle = copy.File("Corvalstrip.aaxplugin");
  const std::string cp = "cp -r '" + std::string(CORVALSTRIP_AAX_BUNDLE_DIR) + "' '" + bundle + "' && rm -r '" + bundle +
                         "/Contents/Resources'";
  ASSERT_EQ(std::system(cp.c_str()), 0);
  const ProgramRun run = RunProgram({"editor", "--bundle", bundle}, home);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("the bundle's artwork is missing"), std::string::npos) << run.err;
}

TEST(EditorCommandWithoutDisplay, SaysSoAndFails)
{
  TempDir home;
  const std::string saved = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  ::setenv("DISPLAY", ":4242", 1);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"editor"}, std::vector<std::string>{"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR}})
  {
    const ProgramRun run = RunProgram(args, home);
    EXPECT_EQ(run.exitCode, 1) << args.size();
    EXPECT_NE(run.err.find("cannot open the X11 display \":4242\""), std::string::npos) << run.err;
  }
  ::setenv("DISPLAY", saved.c_str(), 1);
}

TEST(EditorCommandArguments, ABadSettingIsRefusedBeforeAnyWindow)
{
  TempDir home;
  const ProgramRun run = RunProgram({"editor", "--set", "Mid Freq=9"}, home);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("\"Mid Freq\" cannot be \"9\""), std::string::npos) << run.err;
}

struct BundleRefusal
{
  const char* label;
  std::vector<std::string> args;
  const char* message;
};

void PrintTo(const BundleRefusal& c, std::ostream* os)
{
  *os << c.label;
}

class EditorBundleRefusal : public testing::TestWithParam<BundleRefusal>
{
};

TEST_P(EditorBundleRefusal, SaysWhyAndFailsBeforeAnyWindow)
{
  const BundleRefusal& c = GetParam();
  TempDir home;
  const ProgramRun run = RunProgram(c.args, home);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
  Table, EditorBundleRefusal,
  testing::Values(BundleRefusal{"no bundle there", {"editor", "--bundle", "/nonexistent/X.aaxplugin"},
                                "there is no bundle at /nonexistent/X.aaxplugin"},
                  BundleRefusal{"a folder that is no bundle", {"editor", "--bundle", "/tmp"},
                                "cannot load the bundle library"},
                  BundleRefusal{"a bad setting", {"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR, "--set", "Mid Freq=9"},
                                "\"Mid Freq\" cannot be \"9\""},
                  BundleRefusal{"the bundle brings its own artwork",
                                {"editor", "--bundle", CORVALSTRIP_AAX_BUNDLE_DIR, "--resources", "/tmp"}, "cannot be given together"}));

} // namespace
