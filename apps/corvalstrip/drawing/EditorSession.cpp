/*
 * Prepares a strip whose editor a command is about to show, and reports what went wrong with it.
 * MakeEditorInstance checks the arguments and builds the instance; ApplyEditorOptions then wraps
 * its graphics factory, which has to happen before the window opens, because the options take hold
 * only when a context is made. Once the editor is open, ReportMissingArtwork reads from that
 * context what failed to load.
 */
#include "EditorSession.h"

#include "AtomicFile.h"
#include "BinaryLocation.h"
#include "CommandLine.h"
#include "ResourceLocator.h"
#include "Settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace corvalstrip::app {

// exitCode is written only on failure, so a caller reads it only after a null result. An empty
// resources skips the folder check.
std::unique_ptr<Corvalstrip> MakeEditorInstance(const char* command, const std::string& resources,
                                                const StripOptions& settings, int& exitCode)
{
  if (!resources.empty() && !IsDirectory(resources))
  {
    ReportError(command, "--resources " + resources + " is not a folder");
    exitCode = kFileExit;
    return nullptr;
  }
  StripSetup setup;
  std::string error;
  if (const SetupFault fault = settings.Resolve(setup, error); fault != SetupFault::kNone)
  {
    ReportError(command, error);
    exitCode = ExitCodeOf(fault);
    return nullptr;
  }
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  settings.Apply(*plug, setup, std::string("corvalstrip ") + command + ": ");
  return plug;
}

std::string ProgramResources()
{
  return iplug::igraphics::ResourcesPathOf(iplug::ProgramPath(), MakeConfig().productName);
}

void ApplyEditorOptions(Corvalstrip& plug, const EditorOptions& options)
{
  // The earlier factory is kept and called inside the new one. A second call therefore wraps the
  // first, and its own settings are applied last and win.
  auto make = plug.mMakeGraphicsFunc;
  // options is captured by value, since the factory runs after this function has returned.
  plug.mMakeGraphicsFunc = [make, options]() -> iplug::igraphics::IGraphics* {
    iplug::igraphics::IGraphics* graphics = make ? make() : nullptr;
    if (!graphics)
      return nullptr;
    graphics->SetResourcesPath(options.resources.empty() ? ProgramResources() : options.resources);
    // Zero leaves the scale that the context has by itself, just as an empty clock below leaves
    // its clock.
    if (options.displayScale > 0.0f)
      graphics->SetScreenScale(options.displayScale);
    if (options.clock)
      graphics->SetClock(options.clock);
    return graphics;
  };
}

bool ReportMissingArtwork(const char* command, const iplug::igraphics::IGraphics& graphics, bool offerResources)
{
  const auto& missing = graphics.GetMissingResources();
  if (missing.empty())
    return false;
  std::string names;
  for (size_t i = 0; i < missing.size(); ++i)
    names += (i ? ", " : "") + missing[i];
  const auto& where = graphics.GetResourceLocations();
  std::string folders;
  // Either folder may be empty and is then left out; with both empty the message says "no
  // resources folder".
  for (const std::string* dir : {&where.bundleResources, &where.sharedResources})
    if (!dir->empty())
      folders += (folders.empty() ? "" : ", ") + *dir;
  std::fprintf(stderr, "corvalstrip %s: artwork missing or unreadable: %s (looked in %s%s)\n", command, names.c_str(),
               folders.empty() ? "no resources folder" : folders.c_str(), offerResources ? "; use --resources DIR" : "");
  return true;
}

void ReportError(const char* command, const std::string& message)
{
  std::fprintf(stderr, "corvalstrip %s: %s\n", command, message.c_str());
}

} // namespace corvalstrip::app
