#include "CommandLine.h"

#include "Commands.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace corvalstrip::app {

namespace {

// Edits (insertions, deletions, substitutions, swaps of neighbours) from a to b.
size_t Distance(const std::string& a, const std::string& b)
{
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
    {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// " (did you mean X?)" for the nearest known word, where one is near enough.
std::string Guess(const std::string& word, const std::vector<std::string>& known)
{
  const std::string* best = nullptr;
  size_t bestDistance = 0;
  for (const std::string& k : known)
  {
    const size_t d = Distance(word, k);
    if (!best || d < bestDistance)
    {
      best = &k;
      bestDistance = d;
    }
  }
  const size_t nearEnough = std::max<size_t>(1, std::min<size_t>(2, word.size() / 3));
  return best && bestDistance <= nearEnough ? " (did you mean " + *best + "?)" : "";
}

std::vector<std::string> OptionNames(const CLI::App& cmd)
{
  std::vector<std::string> names;
  for (const CLI::Option* opt : cmd.get_options())
  {
    for (const std::string& l : opt->get_lnames())
      names.push_back("--" + l);
    for (const std::string& s : opt->get_snames())
      names.push_back("-" + s);
  }
  return names;
}

std::string CommandList(CLI::App& app)
{
  std::string list;
  for (const CLI::App* cmd : VisibleCommands(app))
    list += (list.empty() ? "" : ", ") + cmd->get_name();
  return list;
}

std::vector<std::string> CommandNames(CLI::App& app)
{
  std::vector<std::string> names;
  for (const CLI::App* cmd : VisibleCommands(app))
    names.push_back(cmd->get_name());
  return names;
}

int Refuse(const std::string& who, const std::string& message)
{
  // One line, as every other usage error of the program.
  std::fprintf(stderr, "%s: %s; see %s --help\n", who.c_str(), message.c_str(), who.c_str());
  return kUsageExit;
}

// A parse error as one sentence that names the word, for the command it concerns.
int UsageError(CLI::App& app, const CLI::ParseError& e)
{
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  CLI::App* cmd = chosen.empty() ? &app : chosen.front();
  const std::string who = cmd == &app ? app.get_name() : app.get_name() + " " + cmd->get_name();

  const std::vector<std::string> rest = app.remaining(true);
  if (!rest.empty())
  {
    const std::string& word = rest.front();
    if (word.size() > 1 && word[0] == '-')
      return Refuse(who, "unknown option " + word + Guess(word, OptionNames(*cmd)));
    if (cmd == &app)
      return Refuse(who, word + " is not a command" + Guess(word, CommandNames(app)) + "; the commands are " +
                           CommandList(app));
    return Refuse(who, "unexpected argument " + word);
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e))
  {
    if (cmd == &app)
      return Refuse(who, "give a command: " + CommandList(app));
    for (const CLI::Option* opt : cmd->get_options())
      if (opt->get_positional() && opt->get_required() && opt->count() == 0)
      {
        const std::string what = opt->get_description();
        return Refuse(who, "missing " + opt->get_type_name() + " (" + what.substr(0, what.find(';')) + ")");
      }
  }
  return Refuse(who, e.what());
}

} // namespace

std::vector<CLI::App*> VisibleCommands(CLI::App& app)
{
  std::vector<CLI::App*> visible;
  for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; }))
    if (!cmd->get_group().empty())
      visible.push_back(cmd);
  return visible;
}

CLI::App* FindCommand(CLI::App& app, const std::string& name)
{
  for (CLI::App* cmd : VisibleCommands(app))
    if (cmd->get_name() == name)
      return cmd;
  return nullptr;
}

void AddHelpCommand(CLI::App& app, Outcome& outcome)
{
  auto name = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("help", "Show the help of the program, or of one command: "
                                             "corvalstrip help [COMMAND]");
  cmd->add_option("command", *name, "The command whose help to show")->type_name("COMMAND");
  cmd->callback([&app, name, &outcome] {
    // As --help shows it; app.help() would show the help command's own, as the one chosen.
    if (name->empty())
    {
      std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
      outcome.exitCode = 0;
      return;
    }
    CLI::App* sub = FindCommand(app, *name);
    if (!sub)
    {
      outcome.exitCode = Refuse(app.get_name() + " help", *name + " is not a command" +
                                                           Guess(*name, CommandNames(app)) + "; the commands are " +
                                                           CommandList(app));
      return;
    }
    std::cout << sub->get_formatter()->make_help(sub, app.get_name() + " " + sub->get_name(),
                                                 CLI::AppFormatMode::Normal);
    outcome.exitCode = 0;
  });
}

int RunCommandLine(CLI::App& app, int argc, char** argv, const Outcome& outcome, const std::string& version)
{
  app.set_version_flag("--version", version);
  for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; }))
    cmd->set_version_flag("--version", version);
  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::CallForHelp& e)
  {
    return app.exit(e);
  }
  catch (const CLI::CallForAllHelp& e)
  {
    return app.exit(e);
  }
  catch (const CLI::CallForVersion& e)
  {
    return app.exit(e);
  }
  catch (const CLI::ParseError& e)
  {
    return UsageError(app, e);
  }
  return outcome.exitCode;
}

} // namespace corvalstrip::app
