#pragma once
// The command line around the commands: the help command, --version on every command, "--"
// ending the options, and parse errors that exit with 2 and say in one line of the program's own
// words which word was wrong, with a guess where a known word is close to it. Whatever commands
// are registered are covered, so a new command needs nothing here.

#include "StripOptions.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace corvalstrip::app {

struct Outcome;

// The exit status, one rule for every command: 0 done; kFileExit when a file could not be
// read, written or rendered (it is missing, of the wrong kind or damaged, may not be written,
// or exists where --no-clobber keeps it), whatever the file's role; kUsageExit when the command
// line itself is wrong, whatever the files hold: an unknown command or option, a missing
// argument, a value that is not accepted, words that contradict each other (--bits and the
// output's container, one file named as two of a render's files) or a terminal named for sound.
inline constexpr int kFileExit = 1;
inline constexpr int kUsageExit = 2;

// The exit code of settings that could not be resolved.
inline int ExitCodeOf(SetupFault fault)
{
  return fault == SetupFault::kNone ? 0 : fault == SetupFault::kFile ? kFileExit : kUsageExit;
}

// The commands a user sees (not the hidden ones), in the order they were added.
std::vector<CLI::App*> VisibleCommands(CLI::App& app);

// The names of the commands a user sees of app or of a command (state: presets, show, save).
std::vector<std::string> CommandNames(CLI::App& app);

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
