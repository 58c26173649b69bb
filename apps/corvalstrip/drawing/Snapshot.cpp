// corvalstrip snapshot's drawing: the editor drawn into a PNG file, without a window.

#include "AtomicFile.h"
#include "CommandLine.h"
#include "CorvalstripLayout.h"
#include "DrawingCommands.h"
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

} // namespace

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
  if (ReportMissingArtwork(kCommand, *graphics))
    return 1;
  // A saved state opens the editor at its own scale unless --scale says otherwise.
  if (o.scaleGiven || o.settings.StatePath().empty())
    graphics->Resize(graphics->Width(), graphics->Height(), o.scaleGiven ? o.scale : kEditorScale);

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

} // namespace corvalstrip::app
