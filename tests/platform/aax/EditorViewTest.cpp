// The editor object and the host's view container, with the editor opened headless (no native
// view): what the host is told of the size, presses offered to the host, highlights reaching the
// controls, and closing with the object.

#include "AAXTestHost.h"
#include "AAX_CEffectGUI_IPLUG.h"
#include "IControl.h"
#include "IGraphics.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
  void SetUp() override
  {
    ASSERT_EQ(host.result, AAX_SUCCESS);
    gui.reset(iplug::AAX_CEffectGUI_IPLUG::Create());
    ASSERT_TRUE(gui);
  }

  aaxtest::Initialised host;
  RecordingContainer container;
  GUI gui;

  // The highlight flags of every control of the open editor, "index colour" for each lit one.
  std::vector<std::string> Highlights()
  {
    std::vector<std::string> lit;
    iplug::igraphics::IGraphics* ui = host.plug->GetUI();
    for (int i = 0; ui && i < ui->NControls(); ++i)
      if (const iplug::igraphics::IControl* c = ui->GetControl(i); c->GetPTHighlight())
        lit.push_back(std::to_string(c->GetParamIdx()) + " " + std::to_string(c->GetPTHighlightColor()));
    return lit;
  }
};

TEST_F(EditorView, OpeningOpensTheEditorWithTheHostsContainer)
{
  EXPECT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_ERROR_WRONG_STATE); // not initialised
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_SUCCESS);
  ASSERT_NE(host.plug->GetUI(), nullptr);
  EXPECT_TRUE(host.plug->EditorIsOpen());
  EXPECT_EQ(host.plug->GetHostView(), &host.plug->HostView());
  EXPECT_TRUE(host.plug->HostView().Attached());
  EXPECT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_ERROR_WRONG_STATE); // already open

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
  EXPECT_EQ(host.plug->GetUI(), nullptr);
  EXPECT_FALSE(host.plug->EditorIsOpen());
  EXPECT_FALSE(host.plug->HostView().Attached());
}

TEST_F(EditorView, AnEditorWithoutAWindowIsReportedToTheHost)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  // A native view on a display that cannot be reached: no window, so no editor.
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  ::setenv("DISPLAY", ":4242", 1);
  const AAX_Result opened = gui->CreateViewContainer(reinterpret_cast<void*>(uintptr_t{1}), &container);
  if (display)
    ::setenv("DISPLAY", saved.c_str(), 1);
  else
    ::unsetenv("DISPLAY");
  EXPECT_NE(opened, AAX_SUCCESS);
  EXPECT_EQ(host.plug->GetUI(), nullptr);
  EXPECT_FALSE(host.plug->EditorIsOpen());
  EXPECT_FALSE(host.plug->HostView().Attached());
  // The host may try again.
  EXPECT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_SUCCESS);
  EXPECT_NE(host.plug->GetUI(), nullptr);
}

TEST_F(EditorView, TheHostsWindowFollowsOnlyRealSizeChanges)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_SUCCESS);
  iplug::IHostViewContainer* view = host.plug->GetHostView();
  ASSERT_NE(view, nullptr);
  // The editor reports its size through the container it was given, or through the plug-in.
  EXPECT_TRUE(view->SetViewSize(248, 662));
  EXPECT_TRUE(view->SetViewSize(372, 993));
  EXPECT_TRUE(view->SetViewSize(372, 993));
  EXPECT_TRUE(host.plug->EditorResize(372, 994));
  EXPECT_TRUE(host.plug->EditorResize(496, 994));
  EXPECT_TRUE(host.plug->EditorResize(496, 994));
  EXPECT_EQ(container.sizes, (std::vector<std::string>{"372x993", "372x994", "496x994"}));
  AAX_CViewSize size{};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.width, 496);
  EXPECT_EQ(size.height, 994);

  // A scale the editor takes itself reaches the host the same way.
  iplug::igraphics::IGraphics* ui = host.plug->GetUI();
  ui->Resize(248, 662, 1.5f);
  EXPECT_EQ(container.sizes.back(), "372x993");

  // With the view gone the size is still recorded, but no host window is asked.
  gui->DeleteViewContainer();
  const size_t asked = container.sizes.size();
  EXPECT_FALSE(host.plug->HostView().SetViewSize(124, 331));
  EXPECT_EQ(container.sizes.size(), asked);
  EXPECT_EQ(host.plug->HostView().GetSize().width, 124);
}

TEST_F(EditorView, PressesOnControlsAreOfferedToTheHost)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  ASSERT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_SUCCESS);
  iplug::IHostViewContainer* view = host.plug->GetHostView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->HandleParameterMouseDown("3", 2 | 4));
  container.handles = 0;
  EXPECT_FALSE(view->HandleParameterMouseDown("1", 0));
  EXPECT_FALSE(view->HandleParameterMouseDown(nullptr, 0));
  EXPECT_EQ(container.presses, (std::vector<std::string>{"3 6", "1 0"}));
}

struct HighlightCase
{
  const char* id;
  AAX_Result result;
  std::vector<std::string> lit;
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
  ASSERT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_SUCCESS);
  EXPECT_EQ(gui->SetControlHighlightInfo(c.id, 1, 3), c.result);
  EXPECT_EQ(Highlights(), c.lit);
  if (!c.lit.empty())
  {
    EXPECT_EQ(gui->SetControlHighlightInfo(c.id, 0, 3), AAX_SUCCESS);
    EXPECT_TRUE(Highlights().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorHighlight,
                         testing::Values(HighlightCase{"1", AAX_SUCCESS, {"0 3"}},
                                         HighlightCase{"11", AAX_SUCCESS, {"10 3"}},
                                         HighlightCase{"", AAX_SUCCESS, {}}, // the master bypass has no control
                                         HighlightCase{"12", AAX_ERROR_INVALID_PARAMETER_ID, {}},
                                         HighlightCase{"x", AAX_ERROR_INVALID_PARAMETER_ID, {}}), corvalstrip::test::PrintedName{});

TEST_F(EditorView, ReleasingAnOpenEditorClosesIt)
{
  ASSERT_EQ(gui->Initialize(host.plug.get()), AAX_SUCCESS);
  EXPECT_EQ(gui->Initialize(host.plug.get()), AAX_ERROR_WRONG_STATE);
  ASSERT_EQ(gui->CreateViewContainer(nullptr, &container), AAX_SUCCESS);
  gui.reset();
  EXPECT_EQ(host.plug->GetUI(), nullptr);
  EXPECT_FALSE(host.plug->HostView().Attached());
  EXPECT_FALSE(host.plug->EditorIsOpen());
}

TEST_F(EditorView, NeedsThePluginsEffectParameters)
{
  EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  AAX_CViewSize size{};
  EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_WRONG_STATE);
  EXPECT_EQ(gui->SetControlHighlightInfo("1", 1, 0), AAX_ERROR_WRONG_STATE);
  EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS); // nothing open: nothing to do
}

} // namespace
