// corvalstrip snapshot: the editor drawn into a PNG file, without a window.

#include "CommandLine.h"
#include "Commands.h"
#include "CorvalstripLayout.h"
#include "EditorSession.h"
#include "Settings.h"
#include "IBubbleControl.h"
#include "IGraphicsCairo.h"

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace corvalstrip::app {

namespace {

using iplug::igraphics::IBubbleControl;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IGraphicsCairo;

constexpr const char* kCommand = "snapshot";

struct SnapshotOptions
{
  std::string out;
  float scale = kEditorScale;
  bool scaleGiven = false;
  float displayScale = 1.0f;
  StripOptions settings;
  std::string bubble;
  std::string resources;
};

// Whether writing out would replace one of the artwork files the editor reads.
bool IsArtwork(const std::string& out, const IGraphics& graphics)
{
  struct stat outStat;
  if (::stat(out.c_str(), &outStat) != 0)
    return false;
  const auto slash = out.find_last_of('/');
  const std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
  const auto& where = graphics.GetResourceLocations();
  for (const std::string* dir : {&where.bundleResources, &where.sharedResources})
  {
    struct stat st;
    if (!dir->empty() && ::stat((*dir + "/" + base).c_str(), &st) == 0 && st.st_dev == outStat.st_dev &&
        st.st_ino == outStat.st_ino)
      return true;
  }
  return false;
}

int RunSnapshot(const SnapshotOptions& o)
{
  if (IsDirectory(o.out))
  {
    ReportError(kCommand, o.out + " is a folder; give the name of the PNG file to write");
    return 1;
  }
  int refused = 0;
  std::unique_ptr<Corvalstrip> plug = MakeEditorInstance(kCommand, o.resources, o.settings, refused);
  if (!plug)
    return refused;
  std::string error;
  int bubbleParam = -1;
  if (!o.bubble.empty() && (bubbleParam = FindParam(o.bubble)) < 0)
  {
    ReportError(kCommand, "--bubble: there is no parameter \"" + o.bubble + "\"");
    return kUsageExit;
  }

  // A clock of our own: the bubble is drawn as it is once it has faded in.
  auto now = std::make_shared<double>(0.0);
  ApplyEditorOptions(*plug, {o.resources, o.displayScale, [now] { return *now; }});
  plug->OpenWindow(nullptr);
  auto* graphics = dynamic_cast<IGraphicsCairo*>(plug->GetUI());
  if (!graphics)
  {
    ReportError(kCommand, "the editor could not be made");
    return 1;
  }
  ReportMissingArtwork(kCommand, *graphics);
  // A saved state opens the editor at its own scale unless --scale says otherwise.
  if (o.scaleGiven || o.settings.StatePath().empty())
    graphics->Resize(graphics->Width(), graphics->Height(), o.scale);

  if (bubbleParam >= 0)
  {
    const auto controls = graphics->GetControlsWithParam(bubbleParam);
    if (controls.empty() || !controls.front()->GetActionFunction())
    {
      ReportError(kCommand, std::string("--bubble: moving \"") + plug->GetParam(bubbleParam)->GetName() +
                              "\" shows no bubble (the knobs and the \"Oversampling\" switch do)");
      return kUsageExit;
    }
    controls.front()->GetActionFunction()(controls.front());
    *now += IBubbleControl::kFadeMs;
  }
  graphics->OnFrame();

  if (IsArtwork(o.out, *graphics))
  {
    ReportError(kCommand, o.out + " is one of the editor's artwork files; it is not overwritten");
    return 1;
  }
  if (!graphics->WritePNG(o.out, error))
  {
    ReportError(kCommand, error);
    return 1;
  }
  return 0;
}

} // namespace

void AddSnapshotCommand(CLI::App& app, Outcome& outcome)
{
  auto options = std::make_shared<SnapshotOptions>();
  CLI::App* cmd = app.add_subcommand("snapshot", "Draw the editor into a PNG file, without a window");
  cmd->add_option("OUT", options->out, "The PNG file to write")->required()->type_name("FILE");
  CLI::Option* scale = cmd->add_option("--scale", options->scale,
                                       "The editor's draw scale, as the corner handle sets it: 0.5 to 2.0 (default "
                                       "1.0, or the scale saved in --state)")
                         ->check(Number(0.5, 2.0))
                         ->type_name("SCALE");
  cmd->add_option("--display-scale", options->displayScale,
                  "The display's scale: 1 (default), 2 or 3; picks the @2x/@3x artwork files")
    ->check(Number(1.0, 3.0))
    ->type_name("SCALE");
  options->settings.AddTo(*cmd);
  cmd->add_option("--bubble", options->bubble, "Show the value bubble of this parameter's control, as if just moved")
    ->type_name("NAME");
  cmd->add_option("--resources", options->resources, "The folder that holds the artwork files")->type_name("DIR");
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp());
  cmd->callback([options, scale, &outcome] {
    options->scaleGiven = scale->count() > 0;
    outcome.exitCode = RunSnapshot(*options);
  });
}

} // namespace corvalstrip::app
