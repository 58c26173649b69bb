// corvalstrip: the console channel strip on the command line.

#include "Commands.h"

#include <cstdio>

int main(int argc, char** argv)
{
  using namespace corvalstrip::app;

  CLI::App app{"Corvalstrip: an analogue console channel strip (preamp saturation, high-pass,\n"
               "low shelf, mid bell, high shelf, output trim) for audio files and hosts."};
  app.set_version_flag("--version", "corvalstrip 7.0.0");
  app.require_subcommand(1);

  Outcome outcome;
  AddParamsCommand(app, outcome);
  AddRenderCommand(app, outcome);
  AddDemoCommand(app, outcome);
  AddDescribeCommand(app, outcome);
  AddSnapshotCommand(app, outcome);
  AddEditorCommand(app, outcome);

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    return app.exit(e);
  }
  return outcome.exitCode;
}
