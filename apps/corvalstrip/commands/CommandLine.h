#pragma once
// The command line around the commands: the help command, --version on every command, and
// parse errors that exit with 2 and name the word that was wrong, with a guess where a known
// word is close to it. Whatever commands are registered are covered, so a new command needs
// nothing here.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace corvalstrip::app {

struct Outcome;

// The exit code of a usage error.
inline constexpr int kUsageExit = 2;

// The commands a user sees (not the hidden ones), in the order they were added.
std::vector<CLI::App*> VisibleCommands(CLI::App& app);

// The command called name, or nullptr.
CLI::App* FindCommand(CLI::App& app, const std::string& name);

// "corvalstrip help [COMMAND]": the help of the program or of one command.
void AddHelpCommand(CLI::App& app, Outcome& outcome);

// Gives the program and every command --version; parses; runs the chosen command. Returns the
// program's exit code.
int RunCommandLine(CLI::App& app, int argc, char** argv, const Outcome& outcome, const std::string& version);

} // namespace corvalstrip::app
