// corvalstrip snapshot: the editor drawn into a PNG file, without a window, by the drawing
// library.

#include "CommandLine.h"
#include "Commands.h"
#include "Drawing.h"
#include "Settings.h"

#include <memory>

namespace corvalstrip::app {

// The command line is parsed after this function has returned, so the options live in a
// shared_ptr: add_option keeps references to its fields, and the copy captured by the callback
// keeps them alive. outcome is captured by reference and must outlive the parse.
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
    // The number alone cannot tell --scale 1.0 from no --scale, as both leave 1.0 in
    // options->scale. The count can, and a scale saved in --state gives way only to one that was
    // given.
    options->scaleGiven = scale->count() > 0;
    const DrawingFunctions* drawing = LoadDrawing("snapshot");
    // A null table means that LoadDrawing has already printed why, so only the exit code is set
    // here.
    outcome.exitCode = drawing ? drawing->snapshot(*options) : kFileExit;
  });
}

} // namespace corvalstrip::app
