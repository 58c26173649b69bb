// corvalstrip docs (hidden): the manual page and the bash completion, made at build time from
// the commands and options the program itself registers, so that they cannot drift from it.

#include "AtomicFile.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ParamTable.h"
#include "SectionCurves.h"
#include "Settings.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace corvalstrip::app {

namespace {

// Text for roff: backslashes escaped, and no line that starts like a request.
std::string Roff(const std::string& text)
{
  std::string out;
  bool lineStart = true;
  for (char c : text)
  {
    if (lineStart && (c == '.' || c == '\''))
      out += "\\&";
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

// An option's name as roff shows it: hyphens as minus signs.
std::string RoffName(const std::string& name)
{
  std::string out;
  for (char c : name)
    out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The choices an option's validator lists ("{wav,flac}" in its type name), or none.
std::vector<std::string> Choices(const CLI::Option& opt)
{
  const std::string type = opt.get_type_name();
  const size_t open = type.find('{');
  const size_t close = type.find('}', open);
  std::vector<std::string> choices;
  if (open == std::string::npos || close == std::string::npos)
    return choices;
  std::string item;
  for (size_t i = open + 1; i <= close; ++i)
  {
    if (type[i] == ',' || i == close)
    {
      if (!item.empty())
        choices.push_back(item);
      item.clear();
    }
    else if (type[i] != ' ')
      item += type[i];
  }
  return choices;
}

// What a value of the option is called ("FILE", "N"), without its validator's description.
std::string ValueName(const CLI::Option& opt)
{
  const std::string type = opt.get_type_name();
  return type.substr(0, type.find(':'));
}

bool TakesValue(const CLI::Option& opt)
{
  return opt.get_expected_min() > 0;
}

std::string Names(const CLI::Option& opt)
{
  std::string names;
  for (const std::string& s : opt.get_snames())
    names += (names.empty() ? "" : ", ") + std::string("\\fB") + RoffName("-" + s) + "\\fR";
  for (const std::string& l : opt.get_lnames())
    names += (names.empty() ? "" : ", ") + std::string("\\fB") + RoffName("--" + l) + "\\fR";
  if (TakesValue(opt))
    names += " \\fI" + Roff(ValueName(opt)) + "\\fR";
  return names;
}

std::string Synopsis(const CLI::App& cmd)
{
  std::string s = "\\fBcorvalstrip " + cmd.get_name() + "\\fR [\\fIOPTIONS\\fR]";
  for (const CLI::Option* opt : cmd.get_options())
    if (opt->get_positional())
    {
      const std::string value = "\\fI" + Roff(ValueName(*opt)) + "\\fR" + (opt->get_expected_max() > 1 ? "..." : "");
      s += opt->get_required() ? " " + value : " [" + value + "]";
    }
  return s;
}

// The gain knobs' marks against what the sections give, as corvalstrip response --table prints
// them, in a block set as it stands.
std::string KnobMarksSection()
{
  return ".SH GAIN KNOBS\n"
         "The gain knobs are marked as the console's panel is, not in the dB the sections give: only 0 and the "
         "ends of the knobs give what they are marked with. Measured through the strip at 48 kHz, the same for "
         "every frequency selected (the low shelf far below its corner, the mid bell at its centre, the high "
         "shelf at the top of the band):\n"
         ".PP\n.nf\n" +
         RoffName(Roff(analysis::KnobMarkTable(analysis::MeasureKnobMarks(), analysis::TableStyle::kPlain))) +
         ".fi\n";
}

std::string ManPage(CLI::App& app, const std::string& version)
{
  std::string description = app.get_description();
  for (char& c : description)
    if (c == '\n')
      c = ' ';
  // The NAME line: the description after the program's name, without its asides.
  const size_t colon = description.find(": ");
  std::string summary;
  int depth = 0;
  for (char c : colon == std::string::npos ? description : description.substr(colon + 2))
  {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth == 0 && c != ')' && !(c == ' ' && (summary.empty() || summary.back() == ' ')))
      summary += c;
  }
  while (!summary.empty() && (summary.back() == '.' || summary.back() == ' '))
    summary.pop_back();

  std::string m;
  m += ".TH CORVALSTRIP 1 \"\" \"" + Roff(version) + "\" \"User Commands\"\n";
  m += ".SH NAME\ncorvalstrip \\- " + Roff(summary) + "\n";
  m += ".SH SYNOPSIS\n\\fBcorvalstrip\\fR \\fICOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]\n.br\n"
       "\\fBcorvalstrip help\\fR [\\fICOMMAND\\fR]\n";
  m += ".SH DESCRIPTION\n" + Roff(description) + "\n";
  m += ".PP\nEvery command takes \\fB\\-\\-help\\fR and \\fB\\-\\-version\\fR.\n";
  m += ".SH COMMANDS\n";
  for (CLI::App* cmd : VisibleCommands(app))
  {
    m += ".SS " + cmd->get_name() + "\n" + Synopsis(*cmd) + "\n.PP\n" + Roff(cmd->get_description()) + "\n";
    // The options group by group, in the order the groups first appear.
    std::vector<std::string> groups;
    for (const CLI::Option* opt : cmd->get_options())
      if (!opt->get_group().empty() && std::find(groups.begin(), groups.end(), opt->get_group()) == groups.end())
        groups.push_back(opt->get_group());
    for (const std::string& group : groups)
    {
      if (groups.size() > 1)
        m += ".PP\n\\fI" + Roff(group) + "\\fR\n";
      for (const CLI::Option* opt : cmd->get_options())
      {
        if (opt->get_group() != group)
          continue;
        std::string about = opt->get_description();
        const std::vector<std::string> choices = Choices(*opt);
        for (size_t i = 0; i < choices.size(); ++i)
          about += (i ? ", " : ". One of: ") + choices[i];
        m += ".TP\n" + (opt->get_positional() ? "\\fI" + Roff(ValueName(*opt)) + "\\fR" : Names(*opt)) + "\n" +
             Roff(about) + "\n";
      }
    }
    const std::string footer = cmd->get_footer();
    size_t start = 0;
    while (start < footer.size())
    {
      size_t end = footer.find('\n', start);
      if (end == std::string::npos)
        end = footer.size();
      if (end > start)
        m += ".PP\n" + Roff(footer.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  m += KnobMarksSection();
  m += ".SH EXIT STATUS\n"
       ".TP\n0\nThe command did what was asked.\n"
       ".TP\n1\nA file could not be read or written, or a render failed; the message says which and why.\n"
       ".TP\n2\nA usage error: an unknown command or option, a missing argument or a value that is not "
       "accepted. The message names the word.\n"
       ".TP\n128 + \\fIN\\fR\nEnded by signal \\fIN\\fR (Ctrl\\-C, SIGTERM, SIGHUP): nothing unfinished is left "
       "behind.\n";
  return m;
}

// The values to offer after an option: its validator's choices, or the display texts of the
// parameter it sets (those without spaces, which a shell would split).
std::vector<std::string> Offered(const CLI::Option& opt)
{
  std::vector<std::string> offered = Choices(opt);
  if (!offered.empty() || opt.get_lnames().empty())
    return offered;
  const int index = FindParam(opt.get_lnames().front());
  if (index < 0)
    return offered;
  const ParamSpec& param = kParamTable[static_cast<size_t>(index)];
  for (int t = 0; t < param.nTexts; ++t)
  {
    const std::string text = param.texts[static_cast<size_t>(t)];
    if (text.find(' ') == std::string::npos)
      offered.push_back(text);
  }
  return offered;
}

std::string Words(const std::vector<std::string>& words)
{
  std::string s;
  for (const std::string& w : words)
    s += (s.empty() ? "" : " ") + w;
  return s;
}

std::string OptionWords(const CLI::App& cmd)
{
  std::vector<std::string> names;
  for (const CLI::Option* opt : cmd.get_options())
  {
    if (opt->get_positional())
      continue;
    for (const std::string& l : opt->get_lnames())
      names.push_back("--" + l);
    for (const std::string& s : opt->get_snames())
      names.push_back("-" + s);
  }
  return Words(names);
}

std::string BashCompletion(CLI::App& app)
{
  std::vector<std::string> commands;
  for (const CLI::App* cmd : VisibleCommands(app))
    commands.push_back(cmd->get_name());

  std::string b;
  b += "# bash completion for corvalstrip, made from the program's own command line.\n"
       "_corvalstrip()\n"
       "{\n"
       "    local cur prev words cword split\n"
       "    _init_completion -s || return\n"
       "\n"
       "    local command=\"\" i\n"
       "    for ((i = 1; i < cword; i++)); do\n"
       "        if [[ ${words[i]} != -* ]]; then\n"
       "            command=${words[i]}\n"
       "            break\n"
       "        fi\n"
       "    done\n"
       "\n"
       "    case $command in\n"
       "        \"\")\n"
       "            COMPREPLY=($(compgen -W '" + Words(commands) + " " + OptionWords(app) + "' -- \"$cur\"))\n"
       "            return\n"
       "            ;;\n"
       "        help)\n"
       "            COMPREPLY=($(compgen -W '" + Words(commands) + "' -- \"$cur\"))\n"
       "            return\n"
       "            ;;\n";
  for (CLI::App* cmd : VisibleCommands(app))
  {
    if (cmd->get_name() == "help")
      continue;
    b += "        " + cmd->get_name() + ")\n"
         "            case $prev in\n";
    bool takesFiles = false;
    for (const CLI::Option* opt : cmd->get_options())
    {
      const std::string value = ValueName(*opt);
      if (opt->get_positional())
      {
        takesFiles = takesFiles || value == "FILE" || value == "DIR";
        continue;
      }
      if (!TakesValue(*opt))
        continue;
      std::string names;
      for (const std::string& s : opt->get_snames())
        names += (names.empty() ? "" : "|") + std::string("-") + s;
      for (const std::string& l : opt->get_lnames())
        names += (names.empty() ? "" : "|") + std::string("--") + l;
      const std::vector<std::string> offered = Offered(*opt);
      std::string action;
      if (!offered.empty())
        action = "COMPREPLY=($(compgen -W '" + Words(offered) + "' -- \"$cur\"))";
      else if (value == "FILE")
        action = "_filedir";
      else if (value == "DIR")
        action = "_filedir -d";
      else
        action = ":";
      b += "                " + names + ")\n"
           "                    " + action + "\n"
           "                    return\n"
           "                    ;;\n";
    }
    b += "            esac\n"
         "            $split && return\n"
         "            if [[ $cur == -* ]]; then\n"
         "                COMPREPLY=($(compgen -W '" + OptionWords(*cmd) + "' -- \"$cur\"))\n"
         "                return\n"
         "            fi\n";
    b += takesFiles ? "            _filedir\n" : "";
    b += "            return\n"
         "            ;;\n";
  }
  b += "    esac\n"
       "} &&\n"
       "    complete -F _corvalstrip corvalstrip\n";
  return b;
}

} // namespace

void AddDocsCommand(CLI::App& app, Outcome& outcome)
{
  auto kind = std::make_shared<std::string>();
  auto path = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand("docs", "Write the manual page or the bash completion")->group("");
  cmd->add_option("kind", *kind, "man or bash-completion")->required()->check(CLI::IsMember({"man", "bash-completion"}));
  cmd->add_option("file", *path, "Where to write it")->required();
  cmd->callback([&app, kind, path, &outcome] {
    const std::string text = *kind == "man" ? ManPage(app, app.version()) : BashCompletion(app);
    std::string error;
    if (!WriteFileAtomically(*path, text.data(), text.size(), error))
    {
      std::fprintf(stderr, "corvalstrip docs: %s\n", error.c_str());
      outcome.exitCode = 1;
      return;
    }
    outcome.exitCode = 0;
  });
}

} // namespace corvalstrip::app
