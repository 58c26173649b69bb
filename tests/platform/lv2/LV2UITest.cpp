// The bundle's X11 editor in a small host of our own, as a real LV2 host runs it: an Xlib
// parent window on a private Xvfb display, the UI binary opened with dlopen, its descriptor,
// the host's features (parent, resize, touch, options), idle calls, and the pointer moved with
// xdotool. A drag on a knob must reach the port write function with the plain value.

#include "CorvalstripLV2.h"
#include "LV2TestHost.h"
#include "PanelColours.h"
#include "XvfbServer.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

// LV2's atom forge before Xlib, whose Bool macro would rename one of its members.
#include "EditorWords.h"
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef CORVALSTRIP_LV2_UI_BINARY
#error "CORVALSTRIP_LV2_UI_BINARY: the path of the bundle's UI binary"
#endif

namespace corvalstrip::lv2::test {
namespace {

using graphics_test::OnPath;
using graphics_test::Spawn;
using graphics_test::WaitFor;
using graphics_test::XvfbServer;

// The "Preamp Gain" knob of the layout: its place, and its size read from the artwork's
// filmstrip (61 frames stacked).
constexpr float kGainX = 31.0f;
constexpr float kGainY = 518.0f;
constexpr int kGainFrames = 61;
constexpr int kEditorWidth = 248;
constexpr int kEditorHeight = 662;

// A PNG's width and height, from its header.
bool PngSize(const std::string& path, int& width, int& height)
{
  std::ifstream in(path, std::ios::binary);
  unsigned char header[24] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header))
    return false;
  auto word = [&](int at) {
    return static_cast<int>(static_cast<uint32_t>(header[at]) << 24 | static_cast<uint32_t>(header[at + 1]) << 16 |
                            static_cast<uint32_t>(header[at + 2]) << 8 | header[at + 3]);
  };
  width = word(16);
  height = word(20);
  return true;
}

// What the UI asked of the host.
struct HostLog
{
  struct Write
  {
    uint32_t port;
    uint32_t size;
    uint32_t format;
    float value;
    std::vector<uint8_t> bytes;
  };
  std::vector<Write> writes;
  std::vector<std::pair<int, int>> resizes;
  std::vector<std::pair<uint32_t, bool>> touches;

  static void OnWrite(LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
  {
    auto* log = static_cast<HostLog*>(controller);
    float value = 0.0f;
    if (size == sizeof(float))
      std::memcpy(&value, buffer, sizeof value);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    log->writes.push_back({port, size, format, value, std::vector<uint8_t>(bytes, bytes + size)});
  }
  static int OnResize(LV2UI_Feature_Handle handle, int width, int height)
  {
    static_cast<HostLog*>(handle)->resizes.emplace_back(width, height);
    return 0;
  }
  static void OnTouch(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed)
  {
    static_cast<HostLog*>(handle)->touches.emplace_back(port, grabbed);
  }
};

// The object's type (patch:Set or patch:Get) and, for a Set of the words, the words.
LV2_URID ReadMessage(const std::vector<uint8_t>& bytes, Words& words)
{
  if (bytes.size() < sizeof(LV2_Atom))
    return 0;
  const auto* atom = reinterpret_cast<const LV2_Atom*>(bytes.data());
  if (atom->type != Urid(LV2_ATOM__Object) || sizeof(LV2_Atom) + atom->size > bytes.size())
    return 0;
  const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
  const LV2_Atom* property = nullptr;
  const LV2_Atom* value = nullptr;
  lv2_atom_object_get(object, Urid(LV2_PATCH__property), &property, Urid(LV2_PATCH__value), &value, 0);
  if (!IsWordsProperty(property))
    return 0;
  ReadWords(value, words);
  return object->body.otype;
}

// The plug-in's patch:Set of the words, as its notify port carries it.
std::vector<uint8_t> WordsMessage(const Words& w)
{
  std::vector<uint8_t> buffer(256);
  LV2_Atom_Forge forge;
  lv2_atom_forge_init(&forge, UridMap());
  lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
  ForgeWords(forge, w);
  buffer.resize(sizeof(LV2_Atom) + reinterpret_cast<const LV2_Atom*>(buffer.data())->size);
  return buffer;
}

// How the host opens the UI.
struct OpenOptions
{
  float scale = 0.0f; // the ui:scaleFactor option; 0: none given
  bool parent = true;
  const char* plugin = kStereoURI;
};

class LV2UIWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!XvfbServer::Available())
      GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the LV2 editor window test is skipped";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed to move the pointer (Debian package xdotool)";
    ASSERT_TRUE(mServer.Start()) << "Xvfb did not start";
    mDisplay = XOpenDisplay(mServer.Display().c_str());
    ASSERT_NE(mDisplay, nullptr);
    mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1000, 1380, 0, 0, 0);
    XMapWindow(mDisplay, mParent);
    XSync(mDisplay, False);

    mLibrary = dlopen(CORVALSTRIP_LV2_UI_BINARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mLibrary, nullptr) << dlerror();
    auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(mLibrary, "lv2ui_descriptor"));
    ASSERT_NE(entry, nullptr) << "the UI binary exports no lv2ui_descriptor";
    mDescriptor = entry(0);
    ASSERT_NE(mDescriptor, nullptr);
    EXPECT_STREQ(mDescriptor->URI, kUIURI);
    EXPECT_EQ(entry(1), nullptr);
    mIdle = static_cast<const LV2UI_Idle_Interface*>(mDescriptor->extension_data(LV2_UI__idleInterface));
    ASSERT_NE(mIdle, nullptr);

    const std::string artwork = std::string(CORVALSTRIP_LV2_UI_BINARY);
    int width = 0;
    int height = 0;
    ASSERT_TRUE(PngSize(artwork.substr(0, artwork.find_last_of('/')) + "/resources/GAIN.png", width, height));
    mKnobSize = static_cast<float>(height / kGainFrames);
  }

  void TearDown() override
  {
    Close();
    if (mDisplay)
    {
      XDestroyWindow(mDisplay, mParent);
      XCloseDisplay(mDisplay);
    }
    if (mLibrary)
      dlclose(mLibrary);
  }

  // Instantiates the UI as a host does; false if it gave no UI.
  bool Open(const OpenOptions& options = {})
  {
    mScale = options.scale;
    mOptions.clear();
    if (options.scale > 0.0f)
      mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, Urid(LV2_UI__scaleFactor), sizeof(float), Urid(LV2_ATOM__Float),
                          &mScale});
    mOptions.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    mResize = {&mLog, HostLog::OnResize};
    mTouch = {&mLog, HostLog::OnTouch};
    LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(static_cast<uintptr_t>(mParent))};
    LV2_Feature map{LV2_URID__map, UridMap()};
    LV2_Feature resize{LV2_UI__resize, &mResize};
    LV2_Feature touch{LV2_UI__touch, &mTouch};
    LV2_Feature opts{LV2_OPTIONS__options, mOptions.data()};
    LV2_Feature idle{LV2_UI__idleInterface, nullptr};
    std::vector<const LV2_Feature*> features = {&map, &resize, &touch, &opts, &idle};
    if (options.parent)
      features.push_back(&parent);
    features.push_back(nullptr);
    LV2UI_Widget widget = nullptr;
    mUI = mDescriptor->instantiate(mDescriptor, options.plugin, "", HostLog::OnWrite, &mLog, &widget, features.data());
    mWidget = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
    if (mUI)
      Pump(10);
    return mUI != nullptr;
  }

  void Close()
  {
    if (mUI)
      mDescriptor->cleanup(mUI);
    mUI = nullptr;
  }

  void Pump(int frames)
  {
    for (int i = 0; i < frames; ++i)
    {
      EXPECT_EQ(mIdle->idle(mUI), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void PortEvent(uint32_t port, float value)
  {
    mDescriptor->port_event(mUI, port, sizeof value, 0, &value);
  }

  // The plug-in tells the editor its words, as hosts pass on the notify port's events.
  void Notify(const Words& w)
  {
    const std::vector<uint8_t> message = WordsMessage(w);
    mDescriptor->port_event(mUI, NotifyPort(2), static_cast<uint32_t>(message.size()), Urid(LV2_ATOM__eventTransfer),
                            message.data());
    Pump(5);
  }

  // The editor's messages to the plug-in's control port, in order: their types, and the words
  // of the last patch:Set.
  std::vector<LV2_URID> Messages(Words* lastWords = nullptr) const
  {
    std::vector<LV2_URID> types;
    for (const HostLog::Write& w : mLog.writes)
    {
      if (w.port != ControlPort(2))
        continue;
      EXPECT_EQ(w.format, Urid(LV2_ATOM__eventTransfer));
      Words words{};
      types.push_back(ReadMessage(w.bytes, words));
      if (lastWords && types.back() == Urid(LV2_PATCH__Set))
        *lastWords = words;
    }
    return types;
  }

  // The base size of the editor window's size hints, or 0 x 0.
  std::pair<int, int> HintedBaseSize()
  {
    XSizeHints hints{};
    long supplied = 0;
    XSync(mDisplay, False);
    if (!XGetWMNormalHints(mDisplay, mWidget, &hints, &supplied) || !(hints.flags & PBaseSize))
      return {0, 0};
    return {hints.base_width, hints.base_height};
  }

  // A pixel of the editor window as the server shows it (0xRRGGBB).
  unsigned long PixelAt(int x, int y)
  {
    XSync(mDisplay, False);
    XImage* image = XGetImage(mDisplay, mWidget, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
      return 0xdeadbeef;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffffUL;
    XDestroyImage(image);
    return pixel;
  }

  // Runs xdotool with these commands, the UI idling meanwhile.
  void XDo(std::vector<std::string> commands)
  {
    commands.insert(commands.begin(), "xdotool");
    const pid_t pid = Spawn(commands);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitFor(pid, std::chrono::seconds(20), [this] { mIdle->idle(mUI); }), 0);
    Pump(30);
  }

  // Moves the pointer to a point of the editor, in its layout units.
  std::vector<std::string> MoveTo(float x, float y) const
  {
    const float ppu = mScale > 0.0f ? mScale : 1.0f;
    return {"mousemove", "--window", std::to_string(mWidget), std::to_string(static_cast<int>(x * ppu)),
            std::to_string(static_cast<int>(y * ppu))};
  }

  static std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b)
  {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  float GainX() const { return kGainX + mKnobSize / 2.0f; }
  float GainY() const { return kGainY + mKnobSize / 2.0f; }

  // Drags the gain knob up by this much (in layout units) and lets go.
  void DragGain(float up)
  {
    XDo(Then(MoveTo(GainX(), GainY()), {"mousedown", "1"}));
    XDo(Then(MoveTo(GainX(), GainY() - up / 2.0f), MoveTo(GainX(), GainY() - up)));
    XDo({"mouseup", "1"});
  }

  // The last value the UI wrote to a port, or NaN.
  float LastWrite(uint32_t port) const
  {
    for (auto it = mLog.writes.rbegin(); it != mLog.writes.rend(); ++it)
      if (it->port == port)
        return it->value;
    return std::numeric_limits<float>::quiet_NaN();
  }

  void ExpectWindowSize(int width, int height)
  {
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(mDisplay, mWidget, &attributes));
    EXPECT_EQ(attributes.width, width);
    EXPECT_EQ(attributes.height, height);
  }

  std::vector<Window> Children()
  {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    XSync(mDisplay, False);
    std::vector<Window> out;
    if (XQueryTree(mDisplay, mParent, &root, &parent, &children, &n))
    {
      out.assign(children, children + n);
      if (children)
        XFree(children);
    }
    return out;
  }

  XvfbServer mServer;
  ::Display* mDisplay = nullptr;
  Window mParent = 0;
  void* mLibrary = nullptr;
  const LV2UI_Descriptor* mDescriptor = nullptr;
  const LV2UI_Idle_Interface* mIdle = nullptr;
  float mKnobSize = 0.0f;

  float mScale = 0.0f;
  std::vector<LV2_Options_Option> mOptions;
  LV2UI_Resize mResize{};
  LV2UI_Touch mTouch{};
  HostLog mLog;
  LV2UI_Handle mUI = nullptr;
  Window mWidget = 0;
};

TEST_F(LV2UIWindow, OpensInsideTheParentAtItsNominalSize)
{
  ASSERT_TRUE(Open());
  EXPECT_EQ(Children(), std::vector<Window>{mWidget});
  ExpectWindowSize(kEditorWidth, kEditorHeight);
  ASSERT_FALSE(mLog.resizes.empty());
  EXPECT_EQ(mLog.resizes.back(), std::make_pair(kEditorWidth, kEditorHeight));
  Close();
  EXPECT_TRUE(Children().empty()) << "the editor's window outlived the UI";
}

TEST_F(LV2UIWindow, ADragOnAKnobWritesThePlainValueToItsPort)
{
  ASSERT_TRUE(Open());
  // One knob height up is a quarter of the range: "Preamp Gain" from 0 to +12 dB.
  DragGain(mKnobSize);
  ASSERT_FALSE(mLog.writes.empty()) << "the drag reached no port";
  for (const HostLog::Write& w : mLog.writes)
  {
    if (w.port == ControlPort(2))
      continue; // the editor's own messages to the plug-in
    EXPECT_EQ(w.port, ParamPort(kPreampGain));
    EXPECT_EQ(w.size, sizeof(float));
    EXPECT_EQ(w.format, 0u);
  }
  EXPECT_EQ(LastWrite(ParamPort(kPreampGain)), 12.0f);
  // The gesture is announced to the host around the writes.
  ASSERT_GE(mLog.touches.size(), 2u);
  EXPECT_EQ(mLog.touches.front(), std::make_pair(ParamPort(kPreampGain), true));
  EXPECT_EQ(mLog.touches.back(), std::make_pair(ParamPort(kPreampGain), false));
}

TEST_F(LV2UIWindow, TheHostScaleFactorScalesTheWindowAndItsPointer)
{
  ASSERT_TRUE(Open({2.0f}));
  ExpectWindowSize(2 * kEditorWidth, 2 * kEditorHeight);
  ASSERT_FALSE(mLog.resizes.empty());
  EXPECT_EQ(mLog.resizes.back(), std::make_pair(2 * kEditorWidth, 2 * kEditorHeight));
  // A knob height in layout units is twice as many pixels now.
  DragGain(mKnobSize);
  EXPECT_EQ(LastWrite(ParamPort(kPreampGain)), 12.0f);
}

TEST_F(LV2UIWindow, TheControlFollowsPortEvents)
{
  ASSERT_TRUE(Open());
  // +6 dB from the host: the knob stands at 0.625 of its range, and a quarter more is +18 dB.
  PortEvent(ParamPort(kPreampGain), 6.0f);
  Pump(5);
  DragGain(mKnobSize);
  EXPECT_EQ(LastWrite(ParamPort(kPreampGain)), 18.0f);
}

TEST_F(LV2UIWindow, AHeldControlIgnoresPortEvents)
{
  ASSERT_TRUE(Open());
  XDo(Then(MoveTo(GainX(), GainY()), {"mousedown", "1"}));
  PortEvent(ParamPort(kPreampGain), -24.0f);
  Pump(5);
  XDo(Then(MoveTo(GainX(), GainY() - mKnobSize / 2.0f), MoveTo(GainX(), GainY() - mKnobSize)));
  XDo({"mouseup", "1"});
  EXPECT_EQ(LastWrite(ParamPort(kPreampGain)), 12.0f) << "the held knob took the host's value";
}

TEST_F(LV2UIWindow, PortEventsOfOtherPortsAndFormatsAreIgnored)
{
  ASSERT_TRUE(Open());
  const double value = 5.0;
  mDescriptor->port_event(mUI, ParamPort(kPreampGain), sizeof value, 0, &value); // not one float
  const float f = 6.0f;
  mDescriptor->port_event(mUI, ParamPort(kPreampGain), sizeof f, 1, &f); // not format 0
  PortEvent(kLatencyPort, 80.0f);
  PortEvent(NumPorts(2) + 5, 1.0f);
  Pump(5);
  DragGain(mKnobSize);
  EXPECT_EQ(LastWrite(ParamPort(kPreampGain)), 12.0f);
}

TEST_F(LV2UIWindow, TheCornerHandleAsksTheHostForANewSize)
{
  ASSERT_TRUE(Open());
  const size_t before = mLog.resizes.size();
  XDo(Then(MoveTo(kEditorWidth - 4.0f, kEditorHeight - 4.0f), {"mousedown", "1"}));
  XDo(Then(MoveTo(kEditorWidth + 40.0f, kEditorHeight + 60.0f), MoveTo(kEditorWidth + 80.0f, kEditorHeight + 120.0f)));
  XDo({"mouseup", "1"});
  ASSERT_GT(mLog.resizes.size(), before) << "the host was not asked to resize";
  const auto [width, height] = mLog.resizes.back();
  EXPECT_GT(width, kEditorWidth);
  EXPECT_GT(height, kEditorHeight);
  ExpectWindowSize(width, height);
}

TEST_F(LV2UIWindow, AsksThePluginForTheEditorWordsOnItsFirstFrame)
{
  ASSERT_TRUE(Open());
  EXPECT_EQ(Messages(), std::vector<LV2_URID>{Urid(LV2_PATCH__Get)}) << "its own words at opening are not news";
  Pump(20);
  EXPECT_EQ(Messages(), std::vector<LV2_URID>{Urid(LV2_PATCH__Get)}) << "asked once";
}

TEST_F(LV2UIWindow, TakesTheSizeOfTheWordsThePluginHolds)
{
  ASSERT_TRUE(Open());
  Notify({kEditorWidth, kEditorHeight, 1.5f});
  ExpectWindowSize(372, 993);
  EXPECT_EQ(mLog.resizes.back(), std::make_pair(372, 993));
  EXPECT_EQ(Messages(), std::vector<LV2_URID>{Urid(LV2_PATCH__Get)}) << "the plug-in has these words already";
  // Words beyond the editor's range are taken as far as they go, and the plug-in told.
  Notify({kEditorWidth, kEditorHeight, 3.0f});
  ExpectWindowSize(2 * kEditorWidth, 2 * kEditorHeight);
  Words last{};
  EXPECT_EQ(Messages(&last).back(), Urid(LV2_PATCH__Set));
  EXPECT_EQ(last, (Words{kEditorWidth, kEditorHeight, 2.0f}));
}

TEST_F(LV2UIWindow, TellsAPluginWhoseStateHasNoWordsItsOwn)
{
  ASSERT_TRUE(Open());
  Notify({0, 0, 0.0f});
  Words last{};
  EXPECT_EQ(Messages(&last), (std::vector<LV2_URID>{Urid(LV2_PATCH__Get), Urid(LV2_PATCH__Set)}));
  EXPECT_EQ(last, (Words{kEditorWidth, kEditorHeight, 1.0f}));
  ExpectWindowSize(kEditorWidth, kEditorHeight);
}

TEST_F(LV2UIWindow, TheCornerHandleTellsThePluginTheNewWordsAndTheHostTheBaseSize)
{
  ASSERT_TRUE(Open());
  EXPECT_EQ(HintedBaseSize(), std::make_pair(kEditorWidth, kEditorHeight));
  XDo(Then(MoveTo(kEditorWidth - 4.0f, kEditorHeight - 4.0f), {"mousedown", "1"}));
  XDo(Then(MoveTo(kEditorWidth + 40.0f, kEditorHeight + 60.0f), MoveTo(kEditorWidth + 80.0f, kEditorHeight + 120.0f)));
  XDo({"mouseup", "1"});
  const auto [width, height] = mLog.resizes.back();
  EXPECT_EQ(HintedBaseSize(), std::make_pair(width, height));
  Words last{};
  ASSERT_EQ(Messages(&last).back(), Urid(LV2_PATCH__Set));
  EXPECT_EQ(last.width, kEditorWidth);
  EXPECT_EQ(last.height, kEditorHeight);
  EXPECT_NEAR(last.scale * kEditorWidth, static_cast<float>(width), 1.0f);
}

struct HostResizeCase
{
  const char* name;
  int width, height;          // what the host asks for
  int wantWidth, wantHeight;  // the window the editor takes
};

void PrintTo(const HostResizeCase& c, std::ostream* os)
{
  *os << c.name;
}

class LV2UIHostResize : public LV2UIWindow, public ::testing::WithParamInterface<HostResizeCase>
{
};

TEST_P(LV2UIHostResize, ScalesThePanelToFitTheSizeTheHostAsks)
{
  const HostResizeCase& c = GetParam();
  ASSERT_TRUE(Open());
  const auto* resize = static_cast<const LV2UI_Resize*>(mDescriptor->extension_data(LV2_UI__resize));
  ASSERT_NE(resize, nullptr) << "the editor offers no resize interface";
  EXPECT_EQ(resize->ui_resize(mUI, c.width, c.height), 0);
  Pump(5);
  ExpectWindowSize(c.wantWidth, c.wantHeight);
  EXPECT_EQ(mLog.resizes.back(), std::make_pair(c.wantWidth, c.wantHeight));
}

INSTANTIATE_TEST_SUITE_P(
  Sizes, LV2UIHostResize,
  ::testing::Values(HostResizeCase{"twice_the_height", 2 * kEditorWidth, 2 * kEditorHeight, 2 * kEditorWidth, 2 * kEditorHeight},
                    HostResizeCase{"wider_than_it_is_high", 900, 993, 372, 993},
                    HostResizeCase{"beyond_the_largest", 2000, 4000, 2 * kEditorWidth, 2 * kEditorHeight},
                    HostResizeCase{"below_the_smallest", 10, 10, kEditorWidth / 2, kEditorHeight / 2}), corvalstrip::test::PrintedName{});

TEST_F(LV2UIWindow, AWindowTheHostMakesLargerShowsThePanelsPaintBesideIt)
{
  // Hosts with a toolbar above the editor make its window as wide as their own.
  ASSERT_TRUE(Open());
  const unsigned long black = 0;
  XResizeWindow(mDisplay, mWidget, kEditorWidth + 200, kEditorHeight + 40);
  XSync(mDisplay, False);
  Pump(10);
  const unsigned long top = PixelAt(kEditorWidth + 100, 2);
  const unsigned long bottom = PixelAt(kEditorWidth + 100, kEditorHeight - 2);
  EXPECT_NE(top, black);
  EXPECT_NEAR(static_cast<double>(top >> 16), static_cast<double>(kPanelPaintTop >> 16), 3.0);
  EXPECT_NEAR(static_cast<double>(bottom >> 16), static_cast<double>(kPanelPaintBottom >> 16), 3.0);
  EXPECT_NE(PixelAt(kEditorWidth / 2, kEditorHeight + 20), black) << "below the panel too";
}

TEST_F(LV2UIWindow, APanelTheHostsWindowCutsOffIsScaledDownToWhatItShows)
{
  // A host that grants a larger size to the editor's window without making its own larger.
  ASSERT_TRUE(Open({1.0f}));
  Notify({kEditorWidth, kEditorHeight, 1.25f});
  ExpectWindowSize(310, 828);
  XResizeWindow(mDisplay, mParent, 300, 700);
  XSync(mDisplay, False);
  Pump(40);
  // 700 / 662 of the nominal size: the height is what limits it.
  ExpectWindowSize(262, 700);
  XResizeWindow(mDisplay, mParent, 1000, 1380);
  XSync(mDisplay, False);
  Pump(40);
  ExpectWindowSize(262, 700);
}

TEST_F(LV2UIWindow, SurvivesTheHostDestroyingItsWindowBeforeTheCleanup)
{
  // A host that quits may destroy its window, and the editor's with it, and only then clean up
  // the UI, with no idle call between. The editor must not touch the window that is gone: an
  // error on its display connection would end the host.
  ASSERT_TRUE(Open());
  XDestroyWindow(mDisplay, mParent);
  XSync(mDisplay, False);
  mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 100, 100, 0, 0, 0);
  Close();
  SUCCEED() << "the cleanup returned";
}

TEST_F(LV2UIWindow, IsRefusedWithoutAParentOrForAnotherPlugin)
{
  EXPECT_FALSE(Open({0.0f, false}));
  EXPECT_FALSE(Open({0.0f, true, "urn:example:other"}));
  EXPECT_TRUE(Children().empty());
  EXPECT_TRUE(Open({0.0f, true, kMonoURI}));
}

} // namespace
} // namespace corvalstrip::lv2::test
