// corvalstrip: the console channel strip on the command line.

#include "CommandLine.h"
#include "Commands.h"
#include "StandardStreams.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
  using namespace corvalstrip::app;

  GuardStandardStreams();

  // A write beyond the file-size limit then fails (EFBIG) like a full disk, and the temporary
  // output is removed, instead of the signal ending the program with the file half-written.
  std::signal(SIGXFSZ, SIG_IGN);

  CLI::App app{"Corvalstrip: an analogue console channel strip (preamp saturation, high-pass,\n"
               "low shelf, mid bell, high shelf, output trim) for audio files and hosts.",
               "corvalstrip"};
  app.require_subcommand(1);

  Outcome outcome;
  AddParamsCommand(app, outcome);
  AddRenderCommand(app, outcome);
  AddDemoCommand(app, outcome);
  AddDescribeCommand(app, outcome);
  AddSnapshotCommand(app, outcome);
  AddEditorCommand(app, outcome);
  AddStateCommand(app, outcome);
  AddResponseCommand(app, outcome);
  AddHelpCommand(app, outcome);
  AddDocsCommand(app, outcome);

  return RunCommandLine(app, argc, argv, outcome, "corvalstrip 7.0.0");
}
