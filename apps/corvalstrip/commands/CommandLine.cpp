#include "CommandLine.h"

#include "AtomicFile.h"
#include "Commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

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

std::string WithoutDashes(const std::string& word)
{
  return word.substr(std::min(word.find_first_not_of('-'), word.size()));
}

// " (did you mean X?)" for the nearest known word, where one is near enough: the words are
// compared without their dashes ("-quiet" is near "--quiet"), and a guess must keep more of
// the word than it changes, so that no one-letter option is taken for another.
std::string Guess(const std::string& word, const std::vector<std::string>& known)
{
  const std::string bare = WithoutDashes(word);
  const std::string* best = nullptr;
  size_t bestDistance = 0;
  for (const std::string& k : known)
  {
    const size_t d = Distance(bare, WithoutDashes(k));
    if (!best || d < bestDistance)
    {
      best = &k;
      bestDistance = d;
    }
  }
  const size_t nearEnough = std::max<size_t>(1, std::min<size_t>(2, bare.size() / 3));
  return best && *best != word && bestDistance <= nearEnough && bestDistance < bare.size()
           ? " (did you mean " + *best + "?)"
           : "";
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

std::string List(const std::vector<std::string>& words)
{
  std::string list;
  for (const std::string& w : words)
    list += (list.empty() ? "" : ", ") + w;
  return list;
}

// "corvalstrip state save": the command's name with those above it.
std::string PathOf(const CLI::App& cmd)
{
  const CLI::App* parent = cmd.get_parent();
  return parent ? PathOf(*parent) + " " + cmd.get_name() : cmd.get_name();
}

// The command the parse chose, down to the last of its own commands ("state save").
CLI::App* ChosenCommand(CLI::App& app)
{
  CLI::App* cmd = &app;
  for (std::vector<CLI::App*> chosen = cmd->get_subcommands(); !chosen.empty(); chosen = cmd->get_subcommands())
    cmd = chosen.front();
  return cmd;
}

// "X is not a command[ of state] (did you mean Y?); the commands are ..."
std::string NotACommand(CLI::App& parent, const std::string& word)
{
  const std::vector<std::string> names = CommandNames(parent);
  if (names.empty())
    return parent.get_name() + " has no commands of its own, so there is none called " + word;
  if (!parent.get_parent())
    return word + " is not a command" + Guess(word, names) + "; the commands are " + List(names);
  return word + " is not a command of " + parent.get_name() + Guess(word, names) + "; its commands are " +
         List(names);
}

int Refuse(const std::string& who, const std::string& message, const std::string& helpOf)
{
  // One line, as every other usage error of the program.
  std::fprintf(stderr, "%s: %s; see %s --help\n", who.c_str(), OneLine(message).c_str(), helpOf.c_str());
  return kUsageExit;
}

// What a value of the option is called ("FILE", "N"), without its check's description.
std::string ValueName(const CLI::Option& opt)
{
  const std::string type = opt.get_type_name();
  return type.substr(0, type.find(':'));
}

// Words after "--" (and a lone "++", which the parser takes for the end of a command) are
// handed to the parser as stand-ins it cannot mistake for options or commands; every option
// gets the word it stands for back before it sees it.
class LiteralWords
{
public:
  // The arguments for the parser, in its order (the last one first).
  std::vector<std::string> Prepare(int argc, char** argv)
  {
    std::vector<std::string> given(argv + 1, argv + argc);
    std::string mark = "\x1f";
    while (std::any_of(given.begin(), given.end(), [&](const std::string& w) { return w.find(mark) == 0; }))
      mark += "\x1f";
    std::vector<std::string> args;
    bool literal = false;
    for (const std::string& word : given)
    {
      if (!literal && word == "--")
      {
        literal = true;
        continue;
      }
      if (literal || word == "++")
      {
        const std::string standIn = mark + std::to_string(mWords.size());
        mWords[standIn] = word;
        args.push_back(standIn);
      }
      else
        args.push_back(word);
    }
    std::reverse(args.begin(), args.end());
    return args;
  }

  bool IsStandIn(const std::string& word) const { return mWords.count(word) > 0; }

  std::string Restore(const std::string& word) const
  {
    const auto found = mWords.find(word);
    return found == mWords.end() ? word : found->second;
  }

private:
  std::map<std::string, std::string> mWords;
};

// The word in argv that an unknown option the parser reports came from: "-uiet" from "-quiet"
// (the parser took its "q" for -q), "-x" from "-qx".
std::string GivenWord(const std::string& word, const std::vector<std::string>& given)
{
  if (word.size() < 2 || word[0] != '-' || word[1] == '-')
    return word;
  for (const std::string& g : given)
  {
    const size_t tail = word.size() - 1; // the word less its dash
    if (g.size() > word.size() && g[0] == '-' && g[1] != '-' && g.compare(g.size() - tail, tail, word, 1) == 0)
      return g;
  }
  return word;
}

// A description up to its first semicolon outside parentheses.
std::string FirstClause(const std::string& text)
{
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i)
  {
    depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
    if (text[i] == ';' && depth == 0)
      return text.substr(0, i);
  }
  return text;
}

// The option a message of the parser begins with ("--format: ..."), or nullptr.
CLI::Option* OptionOfMessage(CLI::App& cmd, const std::string& what)
{
  for (CLI::Option* opt : cmd.get_options())
    if (!opt->get_name().empty() && what.rfind(opt->get_name() + ":", 0) == 0)
      return opt;
  return nullptr;
}

// A parse error as one sentence of the program's own that names the word, for the command it
// concerns.
int UsageError(CLI::App& app, const CLI::ParseError& e, const LiteralWords& words,
               const std::vector<std::string>& given)
{
  CLI::App* cmd = ChosenCommand(app);
  CLI::App* top = cmd;
  while (top->get_parent() && top->get_parent() != &app)
    top = top->get_parent();
  const std::string who = PathOf(*top);
  const std::string helpOf = PathOf(*cmd);
  auto refuse = [&](const std::string& message) { return Refuse(who, message, helpOf); };
  const std::string what = e.what();

  const std::vector<std::string> rest = app.remaining(true);
  if (!rest.empty())
  {
    const std::string word = words.Restore(rest.front());
    if (word.size() > 1 && word[0] == '-' && !words.IsStandIn(rest.front()))
    {
      // A word of single-dash letters is read letter by letter; one that is no option's is
      // named in the word it came from, unless the word as a whole is close to a long option.
      const std::string original = GivenWord(word, given);
      std::vector<std::string> known = OptionNames(*cmd);
      if (original != word)
        known.erase(std::remove_if(known.begin(), known.end(),
                                   [](const std::string& k) { return k.rfind("--", 0) != 0; }),
                    known.end());
      const std::string guess = Guess(original, known);
      if (original != word && guess.empty())
        return refuse("unknown option " + word.substr(0, 2) + " in " + original);
      return refuse("unknown option " + original + guess);
    }
    if (!CommandNames(*cmd).empty() || cmd == &app)
      return refuse(NotACommand(*cmd, word));
    return refuse("unexpected argument " + word);
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e))
  {
    if (cmd->get_require_subcommand_min() > 0 && cmd->get_subcommands().empty())
      return refuse(cmd == &app ? "give a command: " + List(CommandNames(app))
                                : "give a command of " + cmd->get_name() + ": " + List(CommandNames(*cmd)));
    for (const CLI::Option* opt : cmd->get_options())
      if (opt->get_positional() && opt->get_required() && opt->count() == 0)
      {
        return refuse("missing " + ValueName(*opt) + " (" + FirstClause(opt->get_description()) + ")");
      }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e))
    if (const CLI::Option* opt = OptionOfMessage(*cmd, what))
    {
      const std::vector<std::string>& results = opt->results();
      if (results.size() > static_cast<size_t>(std::max(opt->get_expected_max(), 1)))
      {
        std::vector<std::string> values;
        for (const std::string& r : results)
          values.push_back(words.Restore(r));
        const std::string times = values.size() == 2 ? "twice" : std::to_string(values.size()) + " times";
        return refuse(opt->get_name() + " is given " + times + " (" + List(values) + "); give it once");
      }
      return refuse(opt->get_name() + " needs a value (" + ValueName(*opt) + ")");
    }
  if (dynamic_cast<const CLI::ValidationError*>(&e))
    if (const CLI::Option* opt = OptionOfMessage(*cmd, what))
    {
      // The checks' own sentences: "VALUE: give ...".
      const std::string message = what.substr(opt->get_name().size() + 2);
      return refuse(opt->get_positional() ? message : opt->get_name() + " " + message);
    }
  if (dynamic_cast<const CLI::ExcludesError*>(&e))
  {
    // "A excludes B"
    const std::string excludes = " excludes ";
    if (const size_t at = what.find(excludes); at != std::string::npos)
      return refuse(what.substr(0, at) + " and " + what.substr(at + excludes.size()) + " cannot be given together");
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e))
  {
    // "Could not convert: NAME = VALUE"
    const size_t colon = what.find(": ");
    const size_t equals = what.find(" = ");
    if (colon != std::string::npos && equals != std::string::npos && equals > colon)
    {
      const std::string name = what.substr(colon + 2, equals - colon - 2);
      const std::string value = words.Restore(what.substr(equals + 3));
      for (const CLI::Option* opt : cmd->get_options())
        if (opt->get_name() == name && opt->get_expected_max() == 0)
          return refuse(name + "=" + value + ": " + name + " takes no value, or one of on, off, yes, no, true, false");
      return refuse(name + " " + value + ": that is not a value " + name + " takes");
    }
  }
  return refuse(what);
}

// Every command, its own commands included.
std::vector<CLI::App*> AllCommands(CLI::App& app)
{
  std::vector<CLI::App*> all;
  for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; }))
  {
    all.push_back(cmd);
    for (CLI::App* sub : AllCommands(*cmd))
      all.push_back(sub);
  }
  return all;
}

// An empty name names no file; without this check it would be taken for the current folder.
void RefuseEmptyNames(CLI::App& cmd)
{
  for (CLI::Option* opt : cmd.get_options())
  {
    const std::string value = ValueName(*opt);
    if (value.find("FILE") == std::string::npos && value.find("DIR") == std::string::npos)
      continue;
    opt->check(CLI::Validator(
      [](std::string& text) { return text.empty() ? std::string("\"\": an empty name names no file") : std::string(); },
      ""));
  }
}

std::string Shortest(double v)
{
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc{} ? std::string(buf, end) : std::string("?");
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

std::vector<std::string> CommandNames(CLI::App& app)
{
  std::vector<std::string> names;
  for (const CLI::App* cmd : VisibleCommands(app))
    names.push_back(cmd->get_name());
  return names;
}

CLI::App* FindCommand(CLI::App& app, const std::string& name)
{
  for (CLI::App* cmd : VisibleCommands(app))
    if (cmd->get_name() == name)
      return cmd;
  return nullptr;
}

CLI::Validator WholeNumber(long long min, long long max)
{
  const std::string range = "give a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  return CLI::Validator(
    [min, max, range](std::string& text) {
      long long value = 0;
      const char* end = text.data() + text.size();
      const auto [stop, ec] = std::from_chars(text.data(), end, value);
      return ec == std::errc{} && stop == end && value >= min && value <= max ? std::string() : text + ": " + range;
    },
    "");
}

CLI::Validator Number(double min, double max)
{
  const std::string range = std::isinf(min) && std::isinf(max)
                              ? std::string("give a number")
                              : "give a number from " + Shortest(min) + " to " + Shortest(max);
  return CLI::Validator(
    [min, max, range](std::string& text) {
      double value = 0.0;
      const char* end = text.data() + text.size();
      const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
      return ec == std::errc{} && stop == end && std::isfinite(value) && value >= min && value <= max
               ? std::string()
               : text + ": " + range;
    },
    "");
}

CLI::Validator OneOf(const std::vector<std::string>& words, bool anyCase)
{
  std::string braces;
  for (const std::string& w : words)
    braces += (braces.empty() ? "{" : ",") + w;
  braces += "}";
  const std::string accepted = "give one of " + List(words);
  return CLI::Validator(
    [words, anyCase, accepted](std::string& text) {
      auto same = [&](const std::string& w) {
        return anyCase ? CLI::detail::to_lower(w) == CLI::detail::to_lower(text) : w == text;
      };
      return std::any_of(words.begin(), words.end(), same) ? std::string() : text + ": " + accepted;
    },
    braces);
}

void AddHelpCommand(CLI::App& app, Outcome& outcome)
{
  auto names = std::make_shared<std::vector<std::string>>();
  CLI::App* cmd = app.add_subcommand("help", "Show the help of the program, or of one command: "
                                             "corvalstrip help [COMMAND [COMMAND]] (help state save)");
  cmd->add_option("command", *names, "The command whose help to show, and one of its own")->type_name("COMMAND");
  cmd->callback([&app, names, &outcome] {
    // As --help shows it; app.help() would show the help command's own, as the one chosen.
    CLI::App* shown = &app;
    for (const std::string& name : *names)
    {
      CLI::App* sub = nullptr;
      for (CLI::App* c : shown->get_subcommands([](CLI::App*) { return true; }))
        if (!c->get_group().empty() && c->get_name() == name)
          sub = c;
      if (!sub)
      {
        outcome.exitCode = Refuse(app.get_name() + " help", NotACommand(*shown, name), app.get_name() + " help");
        return;
      }
      shown = sub;
    }
    std::cout << shown->get_formatter()->make_help(shown, PathOf(*shown), CLI::AppFormatMode::Normal);
    outcome.exitCode = 0;
  });
}

int RunCommandLine(CLI::App& app, int argc, char** argv, const Outcome& outcome, const std::string& version)
{
  auto words = std::make_shared<LiteralWords>();
  std::vector<std::string> args = words->Prepare(argc, argv);
  const std::vector<std::string> given(argv + 1, argv + argc);

  app.set_version_flag("--version", version);
  for (CLI::App* cmd : AllCommands(app))
  {
    cmd->set_version_flag("--version", version);
    RefuseEmptyNames(*cmd);
    for (CLI::Option* opt : cmd->get_options())
      if (opt->get_expected_max() > 0)
        opt->transform([words](std::string word) { return words->Restore(word); }, "", "literal word");
  }
  try
  {
    app.parse(args);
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
    return UsageError(app, e, *words, given);
  }
  return outcome.exitCode;
}

} // namespace corvalstrip::app
