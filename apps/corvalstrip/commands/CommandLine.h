#pragma once
// The command line around the commands: the help command, --version on every command, "--"
// ending the options, and parse errors that exit with 2 and say in one line of the program's own
// words which word was wrong, with a guess where a known word is close to it. Whatever commands
// are registered are covered, so a new command needs nothing here.

#include <CLI/CLI.hpp>

#include <cmath>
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

// Checks of an option's value whose refusals are the program's own sentences ("--block 0: give
// a whole number from 1 to 65536"): a whole number, a number, or one of a list of words (which
// the help, the manual page and the completion show as {a,b,c}).
CLI::Validator WholeNumber(long long min, long long max);
CLI::Validator Number(double min = -HUGE_VAL, double max = HUGE_VAL);
CLI::Validator OneOf(const std::vector<std::string>& words, bool anyCase = false);

// "corvalstrip help [COMMAND...]": the help of the program, of a command or of one of its
// commands ("help state save").
void AddHelpCommand(CLI::App& app, Outcome& outcome);

// Gives the program and every command --version; parses; runs the chosen command. Returns the
// program's exit code.
int RunCommandLine(CLI::App& app, int argc, char** argv, const Outcome& outcome, const std::string& version);

} // namespace corvalstrip::app
