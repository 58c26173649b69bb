#pragma once
// The subcommands of the corvalstrip program. Each Add... function registers one
// subcommand on the program and arranges for it to run when chosen.

#include <CLI/CLI.hpp>

namespace corvalstrip::app {

// Every subcommand reports its result through this code once it has run.
struct Outcome
{
  int exitCode = 0;
};

void AddParamsCommand(CLI::App& app, Outcome& outcome);
void AddRenderCommand(CLI::App& app, Outcome& outcome);
void AddDemoCommand(CLI::App& app, Outcome& outcome);
void AddDescribeCommand(CLI::App& app, Outcome& outcome);
void AddSnapshotCommand(CLI::App& app, Outcome& outcome);
void AddEditorCommand(CLI::App& app, Outcome& outcome);
void AddStateCommand(CLI::App& app, Outcome& outcome);
void AddResponseCommand(CLI::App& app, Outcome& outcome);
// Hidden: the manual page and the bash completion, made from the commands registered before it.
void AddDocsCommand(CLI::App& app, Outcome& outcome);

} // namespace corvalstrip::app
