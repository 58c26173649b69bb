// The editor object and the host's view container, with the window operations of the graphics
// layer stood in for here: the stand-in opens a nominal-size editor and records what it is
// asked. (Built only while the graphics layer is not part of the build.)

#include "AAXTestHost.h"
#include "AAX_CEffectGUI_IPLUG.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gWindow;
// The container passed to the latest open. Closing does not reset it, and it points into the
// plug-in, so it is good only while that lives.
iplug::IHostViewContainer* gHostView = nullptr;

class RecordingContainer final : public AAX_IViewContainer
{
public:
  AAX_Result SetViewSize(const AAX_CViewSize& size) override
  {
    sizes.push_back(std::to_string(size.width) + "x" + std::to_string(size.height));
    return AAX_SUCCESS;
  }
  // The ID goes straight into a std::string, which must not be built from null, so a null ID has
  // to be turned away before it gets here.
  AAX_CBoolean HandleParameterMouseDown(const char* paramID, uint32_t modifiers) override
  {
    presses.push_back(std::string(paramID) + " " + std::to_string(modifiers));
    return handles;
  }
  std::vector<std::string> sizes;
  std::vector<std::string> presses;
  // The reply to a press: 1 claims it, 0 declines it. The press is recorded either way.
  AAX_CBoolean handles = 1;
};

// Lets unique_ptr end the object through its own Release instead of delete.
struct Release
{
  void operator()(AAX_IEffectGUI* gui) const { gui->Release(); }
};
using GUI = std::unique_ptr<AAX_IEffectGUI, Release>;

class EditorView : public testing::Test
{
protected:
  // Initialize is left to the tests, since some check what happens without it. A failed assertion
  // here keeps the test body from running.
  void SetUp() override
  {
    gWindow.clear();
    gHostView = nullptr;
    ASSERT_EQ(host.result, AAX_SUCCESS);
    gui.reset(iplug::AAX_CEffectGUI_IPLUG::Create());
    ASSERT_TRUE(gui);
  }

  // Members are destroyed in reverse order, so gui goes before container and host. An editor that
  // a test leaves open still finds both alive when it closes.
  aaxtest::Initialised host;
  RecordingContainer container;
  GUI gui;
  // Only its address is used, as a non-null parent view.
  int nativeView = 0;
};

TEST_F(EditorView, OpeningOpensTheEditorInTheHostsViewWithItsContainer)
{
  EXPECT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_ERROR_WRONG_STATE); // not initialised
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_SUCCESS);
  // The single entry also shows that the refused call before Initialize opened nothing.
  EXPECT_EQ(gWindow, std::vector<std::string>{"open in the host's view"});
  ASSERT_NE(gHostView, nullptr);
  EXPECT_EQ(gHostView, &host.plug->HostView());
  EXPECT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_ERROR_WRONG_STATE); // already open

  // The host is told the nominal size, and its window was not asked to change.
  AAX_CViewSize size{};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.width, 248);
  EXPECT_EQ(size.height, 662);
  EXPECT_TRUE(container.sizes.empty());

  // An editor open at nominal size saves its words.
  uint32_t chunkSize = 0;
  host.plug->GetChunkSize(aaxtest::kChunkID, &chunkSize);
  std::vector<uint8_t> record = aaxtest::Record(aaxtest::kChunkID, std::vector<uint8_t>(chunkSize));
  ASSERT_EQ(host.plug->GetChunk(aaxtest::kChunkID, aaxtest::AsChunk(record)), AAX_SUCCESS);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + AAX_kChunkHeaderSize, record.begin() + AAX_kChunkHeaderSize + 12),
            (std::vector<uint8_t>{248, 0, 0, 0, 0x96, 0x02, 0, 0, 0, 0, 0x80, 0x3F}));

  EXPECT_EQ(gui->DeleteViewContainer(), AAX_SUCCESS);
  EXPECT_EQ(gWindow, (std::vector<std::string>{"open in the host's view", "close"}));
  EXPECT_FALSE(host.plug->HostView().Attached());
}

TEST_F(EditorView, TheHostsWindowFollowsOnlyRealSizeChanges)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_SUCCESS);
  // The editor reports its size through the container it was given, or through the plug-in.
  EXPECT_TRUE(gHostView->SetViewSize(248, 662));
  // The first size that differs from the one recorded on opening. The repeat after it also returns
  // true but adds no entry to container.sizes.
  EXPECT_TRUE(gHostView->SetViewSize(372, 993));
  EXPECT_TRUE(gHostView->SetViewSize(372, 993));
  // Both routes compare with the same recorded size: this differs from the last container call by
  // one in height, which is enough to ask the host. The next call changes only the width.
  EXPECT_TRUE(host.plug->EditorResize(372, 994));
  EXPECT_TRUE(host.plug->EditorResize(496, 994));
  EXPECT_TRUE(host.plug->EditorResize(496, 994));
  EXPECT_EQ(container.sizes, (std::vector<std::string>{"372x993", "372x994", "496x994"}));
  AAX_CViewSize size{};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.width, 496);
  EXPECT_EQ(size.height, 994);

  // With the view gone the size is still recorded, but no host window is asked.
  gui->DeleteViewContainer();
  // False because no host window was asked, yet the width read back below is the new 124.
  EXPECT_FALSE(host.plug->EditorResize(124, 331));
  EXPECT_EQ(container.sizes.size(), 3u);
  EXPECT_EQ(host.plug->HostView().GetSize().width, 124);
}

TEST_F(EditorView, PressesOnControlsAreOfferedToTheHost)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_SUCCESS);
  EXPECT_TRUE(gHostView->HandleParameterMouseDown("3", 2 | 4));
  container.handles = 0;
  EXPECT_FALSE(gHostView->HandleParameterMouseDown("1", 0));
  // Refused before the container is asked, so only two presses are recorded. The modifiers of the
  // first are 2 | 4 = 6.
  EXPECT_FALSE(gHostView->HandleParameterMouseDown(nullptr, 0));
  EXPECT_EQ(container.presses, (std::vector<std::string>{"3 6", "1 0"}));
}

struct HighlightCase
{
  const char* id;
  AAX_Result result;
  // Null when nothing may reach the window layer.
  const char* call;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// HighlightCase.
void PrintTo(const HighlightCase& c, std::ostream* os)
{
  *os << "host ID \"" << c.id << "\"";
}

// WithParamInterface, because TestWithParam would bring in a second testing::Test base beside the
// one in EditorView.
class EditorHighlight : public EditorView, public testing::WithParamInterface<HighlightCase>
{
};

TEST_P(EditorHighlight, GoesToTheControlsOfThatParameter)
{
  const HighlightCase& c = GetParam();
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_SUCCESS);
  // Drops the entry left by opening, so that the comparison sees the highlight call alone.
  gWindow.clear();
  EXPECT_EQ(gui->SetControlHighlightInfo(c.id, 1, 3), c.result);
  EXPECT_EQ(gWindow, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
}

// Host IDs run one ahead of the control index: "1" reaches 0 and "11" reaches 10. "12" is out of
// range and "x" is no number, so both are refused.
INSTANTIATE_TEST_SUITE_P(Table, EditorHighlight,
                         testing::Values(HighlightCase{"1", AAX_SUCCESS, "highlight 0 on colour 3"},
                                         HighlightCase{"11", AAX_SUCCESS, "highlight 10 on colour 3"},
                                         HighlightCase{"", AAX_SUCCESS, nullptr}, // the master bypass has no control
                                         HighlightCase{"12", AAX_ERROR_INVALID_PARAMETER_ID, nullptr},
                                         HighlightCase{"x", AAX_ERROR_INVALID_PARAMETER_ID, nullptr}));

TEST_F(EditorView, ReleasingAnOpenEditorClosesIt)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  EXPECT_EQ(gui->Initialize(host.plug.get()), AAX_ERROR_WRONG_STATE);
  ASSERT_EQ(gui->CreateViewContainer(&nativeView, &container), AAX_SUCCESS);
  // DeleteViewContainer was not called, so Release alone has to close the window.
  gui.reset();
  EXPECT_EQ(gWindow, (std::vector<std::string>{"open in the host's view", "close"}));
  EXPECT_FALSE(host.plug->HostView().Attached());
  EXPECT_FALSE(host.plug->EditorIsOpen());
}

TEST_F(EditorView, NeedsThePluginsEffectParameters)
{
  // A failed Initialize leaves the object uninitialised, hence the wrong-state results that
  // follow.
  EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  AAX_CViewSize size{};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_WRONG_STATE);
  EXPECT_EQ(gui->SetControlHighlightInfo("1", 1, 0), AAX_ERROR_WRONG_STATE);
}

} // namespace

// The graphics layer's window operations, stood in for.
namespace iplug {

// Stands outside the unnamed namespace because it defines the delegate's own member, which the
// linker must find.
void* IGEditorDelegate::OpenWindow(void* parent, IHostViewContainer* hostView)
{
  gWindow.push_back(parent ? "open in the host's view" : "open without a window");
  gHostView = hostView;
  RecordEditorSize(248, 662, 1.0f);
  SetEditorOpen(true);
  return parent;
}

// Leaves gHostView as it was; only the log and the open state change.
void IGEditorDelegate::CloseWindow()
{
  gWindow.push_back("close");
  SetEditorOpen(false);
}

void IGEditorDelegate::SetControlHighlight(int paramIdx, bool highlighted, int colour)
{
  gWindow.push_back("highlight " + std::to_string(paramIdx) + (highlighted ? " on" : " off") + " colour " +
                    std::to_string(colour));
}

} // namespace iplug
