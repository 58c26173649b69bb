// The built bundle's editor in the host simulator's window on a private Xvfb display, driven as a
// host drives it: its own user-interface thread with an event loop and the periodic call, the
// pointer moved with xdotool as a person moves it, and state restored from the test's thread as
// a host restores a session. The plug-in linked here draws the reference panel.

#include "AAXHostWindow.h"
#include "Corvalstrip.h"
#include "IGraphicsCairo.h"
#include "XvfbServer.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

// After the test framework: Xlib's macros (None, Bool, ...) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using aaxhost::Bundle;
using aaxhost::EditorWindow;
using aaxhost::Instance;
using graphics_test::OnPath;
using graphics_test::Spawn;
using graphics_test::XvfbServer;

namespace {

constexpr AAX_CTypeID kChunkID = AAX_FourCC("Cvs1");
using Size = std::pair<unsigned, unsigned>;

// The strip's gain knob (72 x 72 at 31, 518) and the corner handle, in editor points.
constexpr int kGainX = 31 + 36;
constexpr int kGainY = 518 + 36;
constexpr int kKnobHeight = 72;
constexpr int kHandleX = 238;
constexpr int kHandleY = 652;

// Waits up to the time for the condition; true if it came.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The editor words at the start of a saved state.
struct Words
{
  int32_t width;
  int32_t height;
  float scale;
};

std::ostream& operator<<(std::ostream& os, const Words& w)
{
  return os << w.width << " x " << w.height << " at " << w.scale;
}

bool operator==(const Words& a, const Words& b)
{
  return a.width == b.width && a.height == b.height && a.scale == b.scale;
}

class BundleEditor : public testing::Test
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

    std::string error;
    mBundle = Bundle::Load(CORVALSTRIP_AAX_BUNDLE_DIR, error);
    ASSERT_TRUE(mBundle) << error;
    ASSERT_EQ(mBundle->Register(), ACF_OK);
    mInstance = Instance::Create(mBundle, 0, 1, 48000.0f, 1024, error);
    ASSERT_TRUE(mInstance) << error;
    mWindow = EditorWindow::Open(*mInstance, "Corvalstrip", error);
    ASSERT_TRUE(mWindow) << error;
    ASSERT_NE(EditorChild(), 0u) << "the editor opened no window inside the host's";
    // The first frames have been drawn and shown.
    ASSERT_TRUE(Eventually([&] { return mWindow->TimerCalls() > 10; }));
  }

  void TearDown() override
  {
    mWindow.reset();
    mInstance.reset();
    if (mDisplay)
      XCloseDisplay(mDisplay);
  }

  // The editor's own window: the one child of the host's.
  ::Window EditorChild()
  {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(mDisplay, mWindow->WindowID(), &root, &parent, &children, &n))
      return 0;
    const ::Window child = n > 0 ? children[0] : 0;
    if (children)
      XFree(children);
    return child;
  }

  Size Geometry(::Window window)
  {
    ::Window root;
    int x, y;
    unsigned w = 0, h = 0, border, depth;
    XSync(mDisplay, False);
    XGetGeometry(mDisplay, window, &root, &x, &y, &w, &h, &border, &depth);
    return {w, h};
  }

  // The host's window and the editor's inside it, once both have the size (or the timeout).
  bool WindowsAt(Size size)
  {
    return Eventually([&] { return Geometry(mWindow->WindowID()) == size && Geometry(EditorChild()) == size; });
  }

  // The pixels the editor's window shows, 0xRRGGBB.
  std::vector<uint32_t> Shown(Size size)
  {
    XImage* image = XGetImage(mDisplay, EditorChild(), 0, 0, size.first, size.second, AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (!image)
      return pixels;
    for (unsigned y = 0; y < size.second; ++y)
      for (unsigned x = 0; x < size.first; ++x)
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  // Runs xdotool with these commands against the editor's window.
  void XDo(const std::vector<std::string>& commands)
  {
    std::vector<std::string> args{"xdotool"};
    args.insert(args.end(), commands.begin(), commands.end());
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(graphics_test::WaitFor(pid, std::chrono::seconds(20)), 0);
  }
  std::vector<std::string> MoveTo(int x, int y)
  {
    return {"mousemove", "--window", std::to_string(EditorChild()), std::to_string(x), std::to_string(y)};
  }
  static std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b)
  {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  AAX_CViewSize HostViewSize()
  {
    AAX_CViewSize size{};
    mWindow->Call([&] { mInstance->EditorViewSize(size); });
    return size;
  }

  std::vector<uint8_t> SavedState()
  {
    std::vector<uint8_t> record;
    EXPECT_EQ(mInstance->SaveChunk(kChunkID, record), AAX_SUCCESS);
    return Instance::RecordData(record);
  }

  static Words WordsOf(const std::vector<uint8_t>& state)
  {
    Words w{};
    if (state.size() >= 12)
    {
      std::memcpy(&w.width, state.data(), 4);
      std::memcpy(&w.height, state.data() + 4, 4);
      std::memcpy(&w.scale, state.data() + 8, 4);
    }
    return w;
  }

  // Restores the current state with other editor words, from this thread, as a host restores.
  void RestoreWords(const Words& words)
  {
    std::vector<uint8_t> state = SavedState();
    ASSERT_EQ(state.size(), 100u);
    std::memcpy(state.data(), &words.width, 4);
    std::memcpy(state.data() + 4, &words.height, 4);
    std::memcpy(state.data() + 8, &words.scale, 4);
    ASSERT_EQ(mInstance->RestoreChunk(kChunkID, Instance::MakeRecord(kChunkID, state.data(), state.size())),
              AAX_SUCCESS);
  }

  XvfbServer mServer;
  ::Display* mDisplay = nullptr;
  std::shared_ptr<Bundle> mBundle;
  std::unique_ptr<Instance> mInstance;
  std::unique_ptr<EditorWindow> mWindow;
};

TEST_F(BundleEditor, ShowsThePanelTheStripDraws)
{
  ASSERT_TRUE(WindowsAt({248, 662}));
  // The reference: the strip's own editor drawn in memory from the bundle's artwork.
  std::unique_ptr<corvalstrip::Corvalstrip> plug(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  auto make = plug->mMakeGraphicsFunc;
  plug->mMakeGraphicsFunc = [make] {
    iplug::igraphics::IGraphics* g = make();
    g->SetResourcesPath(std::string(CORVALSTRIP_AAX_BUNDLE_DIR) + "/Contents/Resources");
    return g;
  };
  plug->OpenWindow(nullptr);
  auto* reference = dynamic_cast<iplug::igraphics::IGraphicsCairo*>(plug->GetUI());
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(reference->GetMissingResources().empty());
  cairo_surface_t* frame = reference->GetFrame();
  cairo_surface_flush(frame);

  // What the window shows is what the strip draws, pixel for pixel: the artwork, not one colour.
  const std::vector<uint32_t> shown = Shown({248, 662});
  ASSERT_EQ(shown.size(), 248u * 662u);
  int differing = 0;
  for (int y = 0; y < 662; ++y)
  {
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(frame) +
                                                        y * cairo_image_surface_get_stride(frame));
    for (int x = 0; x < 248; ++x)
      differing += shown[static_cast<size_t>(y) * 248 + static_cast<size_t>(x)] != (row[x] & 0xFFFFFF);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(std::set<uint32_t>(shown.begin(), shown.end()).size(), 100u);
}

TEST_F(BundleEditor, ADraggedKnobReachesTheHost)
{
  ASSERT_EQ(mInstance->GetParameter("1"), 0.5);
  const std::vector<uint32_t> before = Shown({248, 662});
  // One knob height up: a quarter of the range, 0 dB to 12 dB.
  XDo(Then(Then(MoveTo(kGainX, kGainY), {"mousedown", "1"}),
           Then(MoveTo(kGainX, kGainY - kKnobHeight / 2), Then(MoveTo(kGainX, kGainY - kKnobHeight), {"mouseup", "1"}))));
  ASSERT_TRUE(Eventually([&] { return mInstance->GetParameter("1") == 0.75; })) << mInstance->GetParameter("1");
  EXPECT_EQ(mInstance->Display("1", mInstance->GetParameter("1")), "12.00dB");
  // The knob was redrawn at its new frame.
  EXPECT_TRUE(Eventually([&] { return Shown({248, 662}) != before; }));
  // The host counts the change among its session's changes.
  EXPECT_GT(mInstance->NumberOfChanges(), 0);
}

TEST_F(BundleEditor, TheCornerHandleScalesTheWindowAndTheHostsFollows)
{
  XDo(Then(Then(MoveTo(kHandleX, kHandleY), {"mousedown", "1"}), Then(MoveTo(1000, 1390), {"mouseup", "1"})));
  EXPECT_TRUE(WindowsAt({496, 1324}));
  AAX_CViewSize size = HostViewSize();
  EXPECT_EQ(size.width, 496);
  EXPECT_EQ(size.height, 1324);
  EXPECT_EQ(WordsOf(SavedState()), (Words{248, 662, 2.0f}));

  XDo(Then(MoveTo(486, 1314), {"click", "--repeat", "2", "--delay", "60", "1"}));
  EXPECT_TRUE(WindowsAt({248, 662}));
  size = HostViewSize();
  EXPECT_EQ(size.width, 248);
  EXPECT_EQ(size.height, 662);
  const std::vector<AAX_CViewSize> asked = mInstance->ViewSizeRequests();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().width, 248);
  EXPECT_EQ(asked.back().height, 662);
}

struct RestoreCase
{
  const char* label;
  Words words;
  Size window;
  Words saved;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
  *os << c.label;
}

class BundleEditorRestore : public BundleEditor, public testing::WithParamInterface<RestoreCase>
{
};

// A first restore while the editor is open resizes it and the host's window; a second one, with
// the words of the case, does the same within the editor's limits, and a save straight after it
// holds the words the editor took.
TEST_P(BundleEditorRestore, ResizesTheOpenEditorAndTheHostsWindow)
{
  const RestoreCase& c = GetParam();
  RestoreWords({248, 662, 1.5f});
  ASSERT_TRUE(WindowsAt({372, 993}));
  AAX_CViewSize size = HostViewSize();
  EXPECT_EQ(size.width, 372);
  EXPECT_EQ(size.height, 993);

  RestoreWords(c.words);
  EXPECT_EQ(WordsOf(SavedState()), c.saved);
  EXPECT_TRUE(WindowsAt(c.window));
  size = HostViewSize();
  EXPECT_EQ(static_cast<unsigned>(size.width), c.window.first);
  EXPECT_EQ(static_cast<unsigned>(size.height), c.window.second);
  const std::vector<AAX_CViewSize> asked = mInstance->ViewSizeRequests();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(static_cast<unsigned>(asked.back().width), c.window.first);
  EXPECT_EQ(static_cast<unsigned>(asked.back().height), c.window.second);

  // Reopened by the host, the editor comes back at the same size.
  mWindow.reset();
  std::string error;
  mWindow = EditorWindow::Open(*mInstance, "Corvalstrip", error);
  ASSERT_TRUE(mWindow) << error;
  EXPECT_TRUE(WindowsAt(c.window));
  EXPECT_EQ(WordsOf(SavedState()), c.saved);
}

INSTANTIATE_TEST_SUITE_P(
  Words, BundleEditorRestore,
  testing::Values(RestoreCase{"twice the scale", {248, 662, 2.0f}, {496, 1324}, {248, 662, 2.0f}},
                  RestoreCase{"the largest size at twice the scale: the window bounded", {496, 1324, 2.0f},
                              {496, 1324}, {496, 1324, 1.0f}},
                  RestoreCase{"a scale above the range: clamped", {248, 662, 5.0f}, {496, 1324}, {248, 662, 2.0f}},
                  RestoreCase{"a scale below the range: clamped", {248, 662, 0.1f}, {124, 331}, {248, 662, 0.5f}},
                  RestoreCase{"all zero: the size stays", {0, 0, 0.0f}, {372, 993}, {248, 662, 1.5f}}), corvalstrip::test::PrintedName{});

} // namespace
