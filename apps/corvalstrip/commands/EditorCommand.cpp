// corvalstrip editor: the editor of a live instance in a window on the X11 display, run by the
// drawing library, or with --bundle the editor of a built plug-in bundle through the host
// simulator.

#include "CommandLine.h"
#include "Commands.h"
#include "Drawing.h"
#include "Settings.h"

#include <memory>

namespace corvalstrip::app {

void AddEditorCommand(CLI::App& app, Outcome& outcome)
{
  auto options = std::make_shared<EditorCommandOptions>();
  CLI::App* cmd = app.add_subcommand("editor", "Open the editor of a live instance in a window on the X11 display "
                                               "(changes are printed; close the window or press Ctrl-C to quit)");
  options->settings.AddTo(*cmd);
  CLI::Option* resources =
    cmd->add_option("--resources", options->resources, "The folder that holds the artwork files")->type_name("DIR");
  cmd->add_option("--bundle", options->bundle,
                  "Open the editor of a built plug-in bundle (Corvalstrip.aaxplugin) through the host simulator, "
                  "as a host would; it uses the bundle's own artwork")
    ->type_name("BUNDLE")
    ->excludes(resources);
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp());
  cmd->callback([options, &outcome] {
    const DrawingFunctions* drawing = LoadDrawing("editor");
    outcome.exitCode = drawing ? drawing->editor(*options) : kFileExit;
  });
}

} // namespace corvalstrip::app
