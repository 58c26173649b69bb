// The bundle's editor in the hosts people use to try a plug-in: jalv.gtk3 and jalv.qt5 on JACK's
// dummy driver, on a stock Xvfb (GLX on, so GTK's windows take another visual than the
// screen's default). Each run finds the editor's window inside jalv's, reads it back from the
// server and compares it with the panel the program draws at the same settings, and closes
// jalv as a user closes a window. A click on the "Oversampling" switch must reach the plug-in
// (JACK reports the latency that jalv takes from it), a drag on the "Output Trim" knob must
// raise the level of clicks played through jalv by the dragged gain (jack_metro in, jack_rec
// out), and the corner handle must resize the editor: jalv.gtk3's window follows it; jalv.qt5's
// keeps its size (it resizes only the embedded widget), and the editor then never stays larger
// than jalv's window shows. In jalv.gtk3, which saves (File > Save, Ctrl+S), the saved state
// holds a dragged knob's value, and the editor's size: the state reopens at it. Skipped with a
// message where a program the test needs is not installed, and in the sanitizer builds, whose
// bundle an uninstrumented GTK or Qt host cannot load.

#include "LV2TestHost.h"
#include "Subprocess.h"
#include "WavFile.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include "DeleteWindow.h"
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef CORVALSTRIP_PROGRAM
#error "CORVALSTRIP_PROGRAM: the path of the corvalstrip program"
#endif

namespace corvalstrip::lv2::test {
namespace {

// The test's own X errors: a window that vanished between two requests is passed over; any
// other error fails the test (where Xlib's default handler would end the test program).
int IgnoreVanishedWindows(Display* display, XErrorEvent* e)
{
  if (e->error_code == BadWindow || e->error_code == BadDrawable)
    return 0;
  char text[256] = {};
  XGetErrorText(display, e->error_code, text, sizeof text);
  ADD_FAILURE() << "X error in the test's own requests: " << text << " (request " << static_cast<int>(e->request_code)
                << ")";
  return 0;
}

using graphics_test::OnPath;
using graphics_test::Spawn;
using graphics_test::WaitFor;
using graphics_test::XvfbServer;
using namespace std::chrono_literals;

constexpr int kEditorWidth = 248;
constexpr int kEditorHeight = 662;
// The "Preamp Gain" and "Output Trim" knobs (72 points square at 31, 518 and 141, 518) and the
// "Oversampling" switch (120 × 14 at 64, 647) of the layout.
constexpr int kGainCentreX = 31 + 36;
constexpr int kGainCentreY = 518 + 36;
constexpr int kTrimCentreX = 141 + 36;
constexpr int kKnobHeight = 72;
constexpr int kOversamplingX = 64 + 60;
constexpr int kOversamplingY = 647 + 7;
// jalv's JACK client: the stereo plug-in's name (jalv.qt5 takes no -n).
constexpr const char* kClient = "Corvalstrip Stereo";

// One of the jalv programs.
struct JalvCase
{
  const char* program;
  const char* name;
  bool saves;          // it has File > Save
  bool followsResizes; // its window follows the size the editor asks for
};

void PrintTo(const JalvCase& c, std::ostream* os)
{
  *os << c.name;
}

// The largest sample magnitude of a file (0 if it cannot be read).
float Peak(const std::string& path)
{
  std::string error;
  const Audio audio = ReadWav(path, error);
  float peak = 0.0f;
  for (const std::vector<float>& channel : audio.data)
    for (const float v : channel)
      peak = std::max(peak, std::abs(v));
  return peak;
}

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The word that follows the first marker at or after from ("" if there is none).
std::string WordAfter(const std::string& text, size_t from, const std::string& marker)
{
  const size_t at = text.find(marker, from);
  if (at == std::string::npos)
    return "";
  const size_t start = at + marker.size();
  const size_t end = text.find_first_of(" \t\n;]", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Waits until the condition holds, up to the timeout; whether it did.
template <class F>
bool Eventually(F&& condition, std::chrono::milliseconds timeout = 10s)
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A spawned program with its output in a file, ended when this goes.
class Child
{
public:
  // In that folder, if one is given.
  Child(const std::vector<std::string>& args, const std::string& output, const std::string& folder = "")
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty())
      posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    mPid = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() { Stop(SIGKILL); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return mPid > 0; }
  // Whether it is still running (it has not exited).
  bool Running()
  {
    if (mPid <= 0)
      return false;
    int status = 0;
    if (::waitpid(mPid, &status, WNOHANG) != mPid)
      return true;
    mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    mPid = -1;
    return false;
  }
  // Waits for it to exit by itself; its exit status, or -1 (then it was killed).
  int Wait(std::chrono::milliseconds timeout)
  {
    if (mPid > 0)
    {
      mExit = WaitFor(mPid, timeout);
      mPid = -1;
    }
    return mExit;
  }
  void Stop(int signal)
  {
    if (mPid > 0)
    {
      ::kill(mPid, signal);
      int status = 0;
      ::waitpid(mPid, &status, 0);
      mPid = -1;
    }
  }

private:
  pid_t mPid = -1;
  int mExit = -1;
};

// A window found in the tree, with what identifies it.
struct Found
{
  Window window = 0;
  int width = 0;
  int height = 0;
};

class Jalv : public ::testing::TestWithParam<JalvCase>
{
protected:
  void SetUp() override
  {
#ifdef CORVALSTRIP_SANITIZER_RUNTIME
    GTEST_SKIP() << GetParam().program << " cannot load the sanitizer build's bundle: with the sanitizer runtime "
                 << "preloaded, GTK hangs in the C library's message-catalogue lock before it opens a "
                 << "window (its generic controls too); the jalv test runs in the plain build";
#endif
    for (const char* program : {GetParam().program, "jackd", "jack_wait", "jack_lsp", "jack_connect", "jack_metro",
                                "jack_rec", "Xvfb", "xdotool"})
      if (!OnPath(program))
        GTEST_SKIP() << program << " is not installed (Debian packages jalv, jackd2, xvfb, xdotool): "
                     << "the " << GetParam().program << " test is skipped";
    ASSERT_TRUE(mServer.Start()) << "Xvfb did not start";
    mDisplay = XOpenDisplay(mServer.Display().c_str());
    ASSERT_NE(mDisplay, nullptr);
    // GTK makes and destroys windows of its own while the test walks the window tree, so a
    // window found by one request may be gone by the next: such an error only means "not this
    // one" here, where Xlib's default handler would end the test program.
    XSetErrorHandler(&IgnoreVanishedWindows);

    // jalv and GTK keep their settings, recent files and caches in the test's folder, never in
    // the user's, keep GSettings in memory, and look for no session or accessibility bus, so that
    // what a desktop session has or lacks changes nothing.
    for (const char* folder : {"config", "data", "cache"})
      std::filesystem::create_directories(mFolder.File(folder));
    ::setenv("HOME", mFolder.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", mFolder.File("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", mFolder.File("data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", mFolder.File("cache").c_str(), 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");

    // A JACK server of this test's own, which no other test or user shares, and no client
    // starts one of its own if it is not there.
    const std::string name = "corvalstrip-test-" + std::to_string(::getpid());
    ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    mJack = std::make_unique<Child>(
      std::vector<std::string>{"jackd", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"},
      mFolder.File("jackd.log"));
    ASSERT_TRUE(mJack->Started());
    // jack_wait gives up at once while the server has not yet made its socket: asked again.
    ProgramResult ready;
    ASSERT_TRUE(Eventually([&] { return (ready = RunProgram({"jack_wait", "-w", "-t", "10"})).exitCode == 0; }))
      << "the JACK server did not come up:\n"
      << ready.output << ReadFile(mFolder.File("jackd.log"));
  }

  void TearDown() override
  {
    mJalv.reset();
    if (mJack)
      mJack->Stop(SIGTERM);
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }

  // Starts jalv with the plug-in of that URI (and a saved state to load, if given) and waits
  // for the editor's window at that size.
  void Open(const char* uri, const std::string& state = "", int width = kEditorWidth, int height = kEditorHeight)
  {
    mJalvLog = mFolder.File("jalv-" + std::to_string(++mRuns) + ".log");
    std::vector<std::string> args = {GetParam().program};
    if (!state.empty())
      args.insert(args.end(), {"-l", state});
    args.push_back(uri);
    // In the test's folder, where its file dialog then opens.
    mJalv = std::make_unique<Child>(args, mJalvLog, mFolder.Path());
    ASSERT_TRUE(mJalv->Started());
    ASSERT_TRUE(Eventually([&] { return FindEditor(width, height) != 0 || !mJalv->Running(); }))
      << "no editor window of " << width << " x " << height << " appeared:\n" << ReadFile(mJalvLog);
    ASSERT_TRUE(mJalv->Running()) << GetParam().program << " ended:\n" << ReadFile(mJalvLog);
    mEditor = FindEditor(width, height);
    // jalv's window holds the editor once GTK has embedded it.
    ASSERT_TRUE(Eventually([this] {
      mTop = FindTopLevel();
      return mTop != 0 && Attributes(mTop).height > Attributes(mEditor).height;
    })) << "no window of jalv's holds the editor";
  }

  // Closes jalv's window as a window manager's close button does; jalv then quits.
  void Close()
  {
    graphics_test::SendDeleteWindow(mDisplay, mTop);
    EXPECT_EQ(mJalv->Wait(10s), 0) << GetParam().program << " did not quit cleanly:\n" << ReadFile(mJalvLog);
    ExpectNoXError();
  }

  void ExpectNoXError()
  {
    const std::string log = ReadFile(mJalvLog);
    EXPECT_EQ(log.find("X Window System error"), std::string::npos) << log;
    EXPECT_EQ(log.find("BadMatch"), std::string::npos) << log;
    EXPECT_EQ(log.find("BadWindow"), std::string::npos) << log;
    EXPECT_EQ(log.find("Gtk-WARNING"), std::string::npos) << log;
  }

  XWindowAttributes Attributes(Window w)
  {
    XWindowAttributes a{};
    XSync(mDisplay, False);
    XGetWindowAttributes(mDisplay, w, &a);
    return a;
  }

  // The panel's size: the base size of the editor window's size hints (a host may make the
  // window itself larger).
  std::pair<int, int> PanelSize()
  {
    XSizeHints hints{};
    long supplied = 0;
    XSync(mDisplay, False);
    if (!XGetWMNormalHints(mDisplay, mEditor, &hints, &supplied) || !(hints.flags & PBaseSize))
      return {0, 0};
    return {hints.base_width, hints.base_height};
  }

  // Drags the editor's corner handle from its place by (dx, dy) points and lets go.
  void DragCorner(int dx, int dy)
  {
    const auto [width, height] = PanelSize();
    const int x = width - 4;
    const int y = height - 4;
    XDo(MoveTo(x, y));
    XDo({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
    {
      XDo(MoveTo(x + dx * step / 4, y + dy * step / 4));
      std::this_thread::sleep_for(100ms);
    }
    XDo({"mouseup", "1"});
  }

  // The peak of what jalv's left output plays for a second of the metronome's clicks.
  float OutputPeak()
  {
    const std::string file = mFolder.File("out-" + std::to_string(++mRecordings) + ".wav");
    const ProgramResult rec =
      RunProgram({"jack_rec", "-f", file, "-d", "1", "-b", "32", std::string(kClient) + ":out_l"});
    EXPECT_EQ(rec.exitCode, 0) << rec.output;
    return Peak(file);
  }

  // Every window below this one, depth first.
  void Walk(Window window, std::vector<Window>& out)
  {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(mDisplay, window, &root, &parent, &children, &n))
      return;
    for (unsigned int i = 0; i < n; ++i)
    {
      out.push_back(children[i]);
      Walk(children[i], out);
    }
    if (children)
      XFree(children);
  }

  std::vector<Window> AllWindows()
  {
    XSync(mDisplay, False);
    std::vector<Window> all;
    Walk(DefaultRootWindow(mDisplay), all);
    return all;
  }

  // The editor: the mapped window of the editor's size that has no child (GTK's windows around
  // it have the same size, and it inside them).
  Window FindEditor(int width, int height)
  {
    for (Window w : AllWindows())
    {
      XWindowAttributes a{};
      if (!XGetWindowAttributes(mDisplay, w, &a) || a.map_state != IsViewable || a.width != width ||
          a.height != height)
        continue;
      std::vector<Window> below;
      Walk(w, below);
      if (below.empty())
        return w;
    }
    return 0;
  }

  // The children of the root window: the top-level windows.
  std::vector<Window> TopLevels()
  {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &n))
    {
      out.assign(children, children + n);
      if (children)
        XFree(children);
    }
    return out;
  }

  // jalv's top-level window: the one that speaks WM_DELETE_WINDOW and holds the editor (the
  // tallest such: GTK's plug around the editor may still be one while it is embedded).
  Window FindTopLevel()
  {
    const Atom deleteWindow = XInternAtom(mDisplay, "WM_DELETE_WINDOW", False);
    Window found = 0;
    int foundHeight = 0;
    for (Window top : TopLevels())
    {
      std::vector<Window> below;
      Walk(top, below);
      if (std::find(below.begin(), below.end(), mEditor) == below.end())
        continue;
      Atom* protocols = nullptr;
      int count = 0;
      bool speaks = false;
      if (XGetWMProtocols(mDisplay, top, &protocols, &count))
      {
        speaks = std::find(protocols, protocols + count, deleteWindow) != protocols + count;
        XFree(protocols);
      }
      XWindowAttributes a{};
      if (speaks && XGetWindowAttributes(mDisplay, top, &a) && a.height > foundHeight)
      {
        found = top;
        foundHeight = a.height;
      }
    }
    return found;
  }

  // Whether the editor's window shows the panel the program draws at these settings, pixel
  // for pixel (a few frames may pass before the host maps and the editor draws it).
  ::testing::AssertionResult ShowsThePanel(const std::vector<std::string>& settings = {})
  {
    const std::string expectedPath = mFolder.File("expected-" + std::to_string(mRuns) + ".png");
    std::vector<std::string> args = {CORVALSTRIP_PROGRAM, "snapshot", expectedPath};
    for (const std::string& s : settings)
    {
      args.push_back("--set");
      args.push_back(s);
    }
    const ProgramResult snapshot = RunProgram(args);
    if (snapshot.exitCode != 0)
      return ::testing::AssertionFailure() << "corvalstrip snapshot failed:\n" << snapshot.output;
    cairo_surface_t* expected = cairo_image_surface_create_from_png(expectedPath.c_str());
    if (cairo_surface_status(expected) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(expected) != kEditorWidth ||
        cairo_image_surface_get_height(expected) != kEditorHeight)
    {
      cairo_surface_destroy(expected);
      return ::testing::AssertionFailure() << "the program's picture is not a " << kEditorWidth << "x" << kEditorHeight
                                           << " PNG";
    }
    std::string difference;
    const bool same = Eventually(
      [&] {
        difference = CompareWindow(expected);
        return difference.empty();
      },
      5s);
    cairo_surface_destroy(expected);
    if (!same)
      return ::testing::AssertionFailure() << difference;
    return ::testing::AssertionSuccess();
  }

  // The first pixel in which the editor's window differs from the picture, or "".
  std::string CompareWindow(cairo_surface_t* expected)
  {
    XImage* image = XGetImage(mDisplay, mEditor, 0, 0, kEditorWidth, kEditorHeight, AllPlanes, ZPixmap);
    if (!image)
      return "the editor's window could not be read";
    cairo_surface_flush(expected);
    const unsigned char* data = cairo_image_surface_get_data(expected);
    const int stride = cairo_image_surface_get_stride(expected);
    std::string difference;
    for (int y = 0; y < kEditorHeight && difference.empty(); ++y)
      for (int x = 0; x < kEditorWidth && difference.empty(); ++x)
      {
        const unsigned long shown = XGetPixel(image, x, y) & 0xffffffUL;
        uint32_t drawn = 0;
        std::memcpy(&drawn, data + y * stride + 4 * x, sizeof drawn);
        if (shown != (drawn & 0xffffffU))
        {
          char buf[120];
          std::snprintf(buf, sizeof buf, "at %d, %d the window shows %06lx where the panel has %06x", x, y, shown,
                        drawn & 0xffffffU);
          difference = buf;
        }
      }
    XDestroyImage(image);
    return difference;
  }

  // Runs xdotool with these arguments.
  void XDo(const std::vector<std::string>& args)
  {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const ProgramResult result = RunProgram(command);
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }

  std::vector<std::string> MoveTo(int x, int y) const
  {
    return {"mousemove", "--window", std::to_string(mEditor), std::to_string(x), std::to_string(y)};
  }

  // What JACK reports as the latency of jalv's first output port, in frames ("" if none).
  std::string OutputLatency()
  {
    const ProgramResult ports = RunProgram({"jack_lsp", "-l"});
    const size_t port = ports.output.find(":out");
    if (port == std::string::npos)
      return "";
    return WordAfter(ports.output, port, "port playback latency = [ ");
  }

  // Saves jalv's state into a folder as a user does (Ctrl+S, a name typed into the dialog,
  // Return); returns the folder, or "" if nothing was saved, and the saved state.ttl in text.
  // GTK's dialog passes over a Return while it still looks at what was typed, and a busy
  // machine may lose the first keys of a dialog just mapped, so Return is pressed until the
  // dialog goes, and the whole save is tried again if nothing was saved.
  std::string SaveState(std::string& text)
  {
    // Every state holds the preamp's gain.
    const std::string port = "lv2:symbol \"preamp_gain\"";
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
      const std::string name = "saved-" + std::to_string(mRuns) + "-" + std::to_string(attempt);
      const std::string stateFile = mFolder.File(name + "/state.ttl");
      XDo(MoveTo(kGainCentreX, kGainCentreY));
      XDo({"key", "ctrl+s"});
      Window dialog = 0;
      if (!Eventually([&] { return (dialog = OtherMappedTopLevel()) != 0; }, 5s))
        continue;
      // Keys go to the window under the pointer on a display without a window manager.
      XDo({"mousemove", "--window", std::to_string(dialog), "40", "40"});
      std::this_thread::sleep_for(300ms);
      XDo({"type", "--delay", "20", name});
      std::string state;
      const auto saved = [&] {
        state = ReadFile(stateFile);
        return state.find(port) != std::string::npos;
      };
      for (int press = 0; press < 10 && !saved(); ++press)
      {
        if (OtherMappedTopLevel() == dialog)
          XDo({"key", "Return"});
        Eventually(saved, 1s);
      }
      if (saved())
      {
        text = state;
        return mFolder.File(name);
      }
      // Nothing saved: the dialog is closed before the next try.
      if (OtherMappedTopLevel() == dialog)
        XDo({"key", "Escape"});
      Eventually([&] { return OtherMappedTopLevel() == 0; }, 5s);
    }
    return "";
  }

  // A mapped top-level window of some size other than jalv's own (its file dialog), or 0.
  Window OtherMappedTopLevel()
  {
    for (Window top : TopLevels())
    {
      XWindowAttributes a{};
      if (top != mTop && XGetWindowAttributes(mDisplay, top, &a) && a.map_state == IsViewable && a.width > 100)
        return top;
    }
    return 0;
  }

  // The saved value of a port in a state's text, or "".
  static std::string PortValue(const std::string& state, const std::string& symbol)
  {
    const size_t at = state.find("lv2:symbol \"" + symbol + "\"");
    return at == std::string::npos ? "" : WordAfter(state, at, "pset:value ");
  }

  TempFolder mFolder;
  XvfbServer mServer;
  ::Display* mDisplay = nullptr;
  std::unique_ptr<Child> mJack;
  std::unique_ptr<Child> mJalv;
  std::string mJalvLog;
  int mRuns = 0;
  int mRecordings = 0;
  Window mEditor = 0;
  Window mTop = 0;
};

TEST_P(Jalv, ShowsTheEditorAndASwitchReachesThePlugin)
{
  ASSERT_NO_FATAL_FAILURE(Open(kStereoURI));
  EXPECT_TRUE(ShowsThePanel());
  // jalv tells JACK once the plug-in has run and reported its latency.
  EXPECT_TRUE(Eventually([this] { return OutputLatency() == "16"; }, 5s)) << "JACK reports " << OutputLatency();
  // A click on the switch turns oversampling on: the plug-in reports 80 frames, and jalv tells
  // JACK.
  XDo(MoveTo(kOversamplingX, kOversamplingY));
  XDo({"click", "1"});
  EXPECT_TRUE(Eventually([this] { return OutputLatency() == "80"; }, 5s)) << "JACK reports " << OutputLatency();
  EXPECT_TRUE(mJalv->Running()) << ReadFile(mJalvLog);
  ExpectNoXError();
  Close();
}

TEST_P(Jalv, ADragOnTheTrimKnobRaisesTheLevelByItsGain)
{
  ASSERT_NO_FATAL_FAILURE(Open(kStereoURI));
  Child metro({"jack_metro", "-n", "metro", "-b", "600", "-f", "1000", "-A", "0.1", "-D", "40"},
              mFolder.File("metro.log"));
  ASSERT_TRUE(Eventually([] { return RunProgram({"jack_connect", "metro:600_bpm", std::string(kClient) + ":in_l"})
                                       .exitCode == 0; },
                         5s));
  const float before = OutputPeak();
  ASSERT_GT(before, 0.02f) << "the clicks do not come through";
  // One knob height up is a quarter of the range: "Output Trim" from 0 to +12 dB.
  XDo(MoveTo(kTrimCentreX, kGainCentreY));
  XDo({"mousedown", "1"});
  XDo(MoveTo(kTrimCentreX, kGainCentreY - kKnobHeight / 2));
  XDo(MoveTo(kTrimCentreX, kGainCentreY - kKnobHeight));
  XDo({"mouseup", "1"});
  // The trim glides to its new gain within a few milliseconds.
  std::this_thread::sleep_for(200ms);
  const float after = OutputPeak();
  EXPECT_NEAR(after / before, std::pow(10.0f, 12.0f / 20.0f), 0.1f) << before << " before, " << after << " after";
  Close();
}

TEST_P(Jalv, OpensAndClosesTheEditorAgainAndAgain)
{
  for (const char* uri : {kMonoURI, kStereoURI, kMonoURI})
  {
    SCOPED_TRACE(uri);
    ASSERT_NO_FATAL_FAILURE(Open(uri));
    EXPECT_TRUE(ShowsThePanel());
    Close();
  }
}

TEST_P(Jalv, TheCornerHandleResizesTheEditorWithinJalvsWindow)
{
  ASSERT_NO_FATAL_FAILURE(Open(kStereoURI));
  if (!GetParam().followsResizes)
  {
    // Made larger first, as a user drags a window's border: the editor then has room to grow.
    XDo({"windowsize", std::to_string(mTop), "420", "1100"});
  }
  DragCorner(60, 160);
  // About 1.24 times as large: the drag's smaller ratio, as the handle scales.
  std::pair<int, int> panel;
  ASSERT_TRUE(Eventually(
    [&] {
      panel = PanelSize();
      return panel.first > 300 && panel.second > 800;
    },
    5s))
    << "the panel is " << panel.first << " x " << panel.second;
  EXPECT_NEAR(static_cast<double>(panel.first) / kEditorWidth, static_cast<double>(panel.second) / kEditorHeight, 0.01);
  XWindowAttributes top{};
  if (GetParam().followsResizes)
  {
    EXPECT_TRUE(Eventually(
      [&] {
        top = Attributes(mTop);
        const XWindowAttributes editor = Attributes(mEditor);
        return top.width == panel.first && editor.width == panel.first && editor.height == panel.second &&
               top.height > panel.second;
      },
      5s))
      << "jalv's window is " << top.width << " x " << top.height << ", the panel " << panel.first << " x "
      << panel.second;
  }
  else
  {
    top = Attributes(mTop);
    EXPECT_EQ(top.width, 420);
    // Dragged beyond the window, which does not follow: the panel comes back within it.
    DragCorner(300, 300);
    EXPECT_TRUE(Eventually(
      [&] {
        panel = PanelSize();
        return panel.first <= top.width && panel.second < top.height;
      },
      5s))
      << "the panel is " << panel.first << " x " << panel.second << " in jalv's " << top.width << " x " << top.height;
  }
  EXPECT_TRUE(mJalv->Running()) << ReadFile(mJalvLog);
  ExpectNoXError();
  Close();
}

TEST_P(Jalv, ASavedStateHoldsADraggedValueAndReopensTheEditorAtItsSize)
{
  if (!GetParam().saves)
    GTEST_SKIP() << GetParam().program << " has no command that saves its state";
  ASSERT_NO_FATAL_FAILURE(Open(kStereoURI));
  // One knob height up is a quarter of the range: "Preamp Gain" from 0 to +12 dB.
  XDo(MoveTo(kGainCentreX, kGainCentreY));
  XDo({"mousedown", "1"});
  XDo(MoveTo(kGainCentreX, kGainCentreY - kKnobHeight / 2));
  XDo(MoveTo(kGainCentreX, kGainCentreY - kKnobHeight));
  XDo({"mouseup", "1"});
  DragCorner(60, 160);
  std::pair<int, int> panel;
  ASSERT_TRUE(Eventually(
    [&] {
      panel = PanelSize();
      return panel.first > 300;
    },
    5s));
  // The editor tells the plug-in its size within a frame or two.
  std::this_thread::sleep_for(300ms);
  std::string state;
  const std::string saved = SaveState(state);
  ASSERT_FALSE(saved.empty()) << "nothing was saved";
  EXPECT_EQ(PortValue(state, "preamp_gain"), "12.0");
  ExpectNoXError();
  Close();

  ASSERT_NO_FATAL_FAILURE(Open(kStereoURI, saved, panel.first, panel.second));
  Close();
}

INSTANTIATE_TEST_SUITE_P(Programs, Jalv,
                         ::testing::Values(JalvCase{"jalv.gtk3", "gtk3", true, true},
                                           JalvCase{"jalv.qt5", "qt5", false, false}));

} // namespace
} // namespace corvalstrip::lv2::test
