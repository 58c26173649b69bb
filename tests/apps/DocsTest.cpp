// The manual page and the bash completion that the build makes from the program's own command
// line, and their installation with the program.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a shell command prints on stdout (and stderr, where it says 2>&1), and its exit status.
std::string Capture(const std::string& command, int& status)
{
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
  {
    // -1 lies outside the 0 to 255 of a real exit status, so a shell that could not be started is
    // not mistaken for a command that ran and failed.
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, n);
  const int raw = pclose(pipe);
  // pclose gives a wait status, not an exit code. A command that ends with exit 3 gives 3 here,
  // and one killed by a signal gives -1, the same as a failed popen.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// Makes one shell word of the text by putting it in single quotes. A quote inside it closes the
// string, adds an escaped quote and opens the string again, so it's becomes 'it'\''s'. The result
// can be quoted a second time, which the completion test relies on.
std::string Quoted(const std::string& s)
{
  std::string q = "'";
  for (char c : s)
    q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Each command's long options, from the option column of its own help (the first word of a
// line that begins with an option; the descriptions may mention other commands' options).
std::vector<std::string> LongOptions(const std::string& command)
{
  std::istringstream lines(apptest::RunProgram({command, "--help"}).out);
  std::vector<std::string> options;
  std::string line;
  while (std::getline(lines, line))
  {
    std::istringstream words(line);
    std::string first;
    // Blank lines fail the extraction, and usage or description lines begin with something other
    // than a dash. Both are passed over.
    if (!(words >> first) || first.rfind("-", 0) != 0)
      continue;
    size_t start = 0;
    // One word can hold several spellings. In -o,--output=FILE the search finds the dashes at
    // index 3, cuts at the equals sign to get --output, and goes on from there. The cut is past
    // the dashes just found, so the loop moves forward until none are left.
    while ((start = first.find("--", start)) != std::string::npos)
    {
      const size_t end = first.find_first_of("=,.:;)", start);
      const std::string option = first.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Two dashes with no name after them are not an option.
      if (option.size() >= 3)
        options.push_back(option);
      start = end == std::string::npos ? first.size() : end;
    }
  }
  return options;
}

// Writes a minus sign as roff source does, so --no-clobber becomes \-\-no\-clobber. The tests
// search the page's source, not its rendered text, so what they look for has to be in this form.
std::string Roffed(const std::string& option)
{
  std::string out;
  for (char c : option)
    out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(ManualPage, HasEveryCommandAndEveryOptionTheHelpShows)
{
  const std::string page = apptest::ReadBytes(CORVALSTRIP_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << CORVALSTRIP_MAN_PAGE;
  const std::vector<std::string> commands = apptest::ProgramCommands();
  // With no commands the loop below would check nothing and the test would pass.
  ASSERT_GE(commands.size(), 3u);
  for (const std::string& command : commands)
  {
    // The newline ends the heading, so a heading for state show does not count as one for state.
    EXPECT_NE(page.find(".SS " + command + "\n"), std::string::npos) << command;
    for (const std::string& option : LongOptions(command))
      EXPECT_NE(page.find(Roffed(option)), std::string::npos) << command << " " << option;
  }
  EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos);
}

TEST(ManualPage, HasTheSectionsADebianUserLooksFor)
{
  const std::string page = apptest::ReadBytes(CORVALSTRIP_MAN_PAGE);
  for (const char* section : {".SH \"FILES OF EVERY KIND\"\n", ".SH \"NOTHING LOST\"\n", ".SH EXIT STATUS\n",
                              ".SH ENVIRONMENT\n", ".SH FILES\n", ".SH EXAMPLES\n", ".SH \"SEE ALSO\"\n"})
    EXPECT_NE(page.find(section), std::string::npos) << section;
  for (const char* word : {"\\fBTMPDIR\\fR", "XDG_MUSIC_DIR", "/usr/share/corvalstrip/resources", "\\fI/dev/tty\\fR",
                           "\\fI/dev/pts/N\\fR", "SIGKILL", ".BR sox (1)"})
    EXPECT_NE(page.find(word), std::string::npos) << word;
}

// Text with its runs of white space (and lines continued with a backslash) as single spaces, and
// the program called by its name, as an installed program is.
std::string Flattened(std::string text)
{
  // 22 is the length of the build path being replaced. The new text does not contain that path, so
  // the search runs out.
  for (size_t at = text.find("build/apps/corvalstrip"); at != std::string::npos; at = text.find("build/apps/corvalstrip"))
    text.replace(at, 22, "corvalstrip");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const bool continued = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n';
    if (continued || std::isspace(static_cast<unsigned char>(text[i])))
    {
      // White space at the start is dropped, and a run of it elsewhere gives one space, including
      // at the end. "a \", a newline and "  b" become "a b".
      if (!out.empty() && out.back() != ' ')
        out += ' ';
      i += continued ? 1 : 0;
    }
    else
      out += text[i];
  }
  return out;
}

// The examples of the manual page are the README's, so that the two cannot drift apart.
TEST(ManualPage, EveryExampleIsOneOfTheReadmes)
{
  const std::string page = apptest::ReadBytes(CORVALSTRIP_MAN_PAGE);
  const std::string readme = Flattened(apptest::ReadBytes(CORVALSTRIP_README));
  const size_t start = page.find(".SH EXAMPLES\n");
  ASSERT_NE(start, std::string::npos);
  // The section ends at the next .SH. If it is the last one, find gives npos, the length is far
  // too large, and substr stops at the end of the page.
  const std::string section = page.substr(start, page.find(".SH", start + 1) - start);
  size_t examples = 0;
  for (size_t from = section.find(".nf\n"); from != std::string::npos; from = section.find(".nf\n", from + 1))
  {
    // The 4 skips the .nf line with its newline, so the block holds only the lines up to .fi.
    std::string block = section.substr(from + 4, section.find(".fi\n", from) - from - 4);
    // Roff's escapes are undone to get back the command as typed: \- is a minus sign and \e a
    // backslash. The minus signs go first. In the other order \e- would turn into \- and then lose
    // its backslash.
    for (size_t at = block.find("\\-"); at != std::string::npos; at = block.find("\\-"))
      block.replace(at, 2, "-");
    for (size_t at = block.find("\\e"); at != std::string::npos; at = block.find("\\e"))
      block.replace(at, 2, "\\");
    std::istringstream lines(block);
    std::string joined;
    for (std::string line; std::getline(lines, line);)
    {
      joined += line + "\n";
      // A command continued over several lines is collected whole before it is looked up, since
      // the README may break it elsewhere.
      if (!line.empty() && line.back() == '\\')
        continue;
      // The joined text ends in a newline, which flattens to a space. The README must therefore
      // have white space after the command too, and an example that stops in the middle of a
      // README word does not match.
      EXPECT_NE(readme.find(Flattened(joined)), std::string::npos) << joined;
      ++examples;
      joined.clear();
    }
  }
  EXPECT_GE(examples, 1u) << "the section holds its examples in .nf blocks";
}

// The words of a text, split at white space and at the bars of a Markdown table.
std::vector<std::string> Words(const std::string& text)
{
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  // Dropping the bars lets a row such as "| 80Hz | -3 |" compare equal to a line that holds 80Hz
  // and -3 with any spacing.
  while (in >> word)
    if (word != "|")
      words.push_back(word);
  return words;
}

TEST(ManualPage, HasTheTableOfTheGainKnobs)
{
  const std::string page = apptest::ReadBytes(CORVALSTRIP_MAN_PAGE);
  const size_t section = page.find(".SH GAIN KNOBS\n");
  ASSERT_NE(section, std::string::npos);
  std::vector<std::vector<std::string>> pageLines;
  std::istringstream lines(page.substr(section));
  std::string line;
  while (std::getline(lines, line))
    pageLines.push_back(Words(line));
  // Every row that corvalstrip response --table prints is a line of the section, its minus
  // signs written for roff.
  const apptest::ProgramResult table = apptest::RunProgram({"response", "--table"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  std::istringstream rows(table.out);
  std::string row;
  int found = 0;
  while (std::getline(rows, row))
  {
    // The rule between a Markdown table's header and its body has no counterpart to look for.
    if (row.find("---") != std::string::npos)
      continue;
    std::vector<std::string> words = Words(row);
    for (std::string& w : words)
      w = Roffed(w);
    EXPECT_NE(std::find(pageLines.begin(), pageLines.end(), words), pageLines.end()) << row;
    ++found;
  }
  // Counts the rows compared, so that an empty or cut-off table cannot pass.
  EXPECT_GT(found, 2);
}

TEST(ManualPage, IsWellFormedRoff)
{
  int status = 0;
  Capture("command -v groff", status);
  if (status != 0)
    GTEST_SKIP() << "groff is not installed";
  // -z suppresses the formatted page and -ww turns on all warnings, so whatever is captured is a
  // complaint. The text is checked as well as the status because groff can warn and still exit
  // with 0.
  const std::string warnings = Capture("groff -man -Tutf8 -ww -z " + Quoted(CORVALSTRIP_MAN_PAGE) + " 2>&1", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(warnings, "");
}

struct CompletionCase
{
  const char* line; // the words typed, the last one being completed
  // These must be among the replies. Others may come with them, except those listed in notOffered,
  // and an empty list checks nothing.
  std::vector<std::string> offered;
  std::vector<std::string> notOffered;
};

// GoogleTest finds this by its name and shows a failing case as the line typed, not as raw bytes.
void PrintTo(const CompletionCase& c, std::ostream* os)
{
  *os << "\"" << c.line << "\"";
}

class BashCompletion : public testing::TestWithParam<CompletionCase>
{
};

TEST_P(BashCompletion, OffersTheCommandsOptionsAndValuesOfTheProgram)
{
  const CompletionCase& c = GetParam();
  constexpr const char* kLibrary = "/usr/share/bash-completion/bash_completion";
  if (!apptest::Exists(kLibrary))
    GTEST_SKIP() << "bash-completion is not installed";
  apptest::TempDir dir;
  // One file and one folder with known names, in an otherwise empty directory that the script
  // changes to. They show whether a position completes files, folders or neither.
  apptest::WriteBytes(dir.Path("take.wav"), "");
  ASSERT_EQ(mkdir(dir.Path("mixes").c_str(), 0777), 0);
  std::istringstream typed(c.line);
  std::string words = "corvalstrip";
  std::string word;
  while (typed >> word)
    words += " " + Quoted(word);
  // After a space the cursor is on a new, empty word. "re" gives the words corvalstrip and re,
  // with index 1 completed, while "render " needs the extra '' so that index 2 is. The test for an
  // empty line comes first because back() needs at least one character.
  if (std::string(c.line).empty() || std::string(c.line).back() == ' ')
    words += " ''";
  // Outside an interactive shell nothing fills in the COMP_ variables, so the script sets them
  // with the cursor at the end of the line, calls the completion function itself and prints its
  // replies one to a line. The && chain stops at the first step that fails, and the status shows
  // it.
  const std::string script = std::string("cd ") + Quoted(dir.Path()) + " && source " + kLibrary + " && source " +
                             Quoted(CORVALSTRIP_BASH_COMPLETION) + " && COMP_WORDS=(" + words +
                             ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && COMP_LINE=\"${COMP_WORDS[*]}\" && "
                             "COMP_POINT=${#COMP_LINE} && _corvalstrip && printf '%s\\n' \"${COMPREPLY[@]}\"";
  int status = 0;
  // popen runs sh, while the script needs bash for its arrays. Quoting the script again passes it
  // through sh as a single argument.
  const std::string out = Capture("bash -c " + Quoted(script) + " 2>&1", status);
  ASSERT_EQ(status, 0) << out;
  std::vector<std::string> offered;
  std::istringstream lines(out);
  std::string line;
  // Replies are read by line because some contain spaces, such as Warm Vocal. With no replies
  // printf still prints one empty line, which is not an offer.
  while (std::getline(lines, line))
    if (!line.empty())
      offered.push_back(line);
  for (const std::string& w : c.offered)
    EXPECT_NE(std::find(offered.begin(), offered.end(), w), offered.end()) << w << " in:\n" << out;
  for (const std::string& w : c.notOffered)
    EXPECT_EQ(std::find(offered.begin(), offered.end(), w), offered.end()) << w << " in:\n" << out;
}

// The last word typed decides what may be offered: "state show War" must give Warm Vocal and not
// Drum Bus. For --highpass=8 the reply expected is the bare value 80Hz, without the option's name.
INSTANTIATE_TEST_SUITE_P(
  Lines, BashCompletion,
  testing::Values(CompletionCase{"re", {"render"}, {"params"}},
                  CompletionCase{"", {"render", "help", "params"}, {"docs"}},
                  CompletionCase{"render --hi", {"--highpass", "--high-gain"}, {"--help"}},
                  CompletionCase{"render --no", {"--no-clobber", "--no-compensate"}, {}},
                  CompletionCase{"render --format f", {"flac"}, {"wav"}},
                  CompletionCase{"render --bits ", {"16", "24", "32"}, {}},
                  CompletionCase{"render --mid-freq .", {".36kHz", ".7kHz"}, {"1.6kHz"}},
                  CompletionCase{"render --highpass=8", {"80Hz"}, {}},
                  CompletionCase{"render -o ", {"mixes"}, {"take.wav"}},
                  CompletionCase{"render ", {"take.wav", "mixes"}, {}},
                  CompletionCase{"help sn", {"snapshot"}, {}},
                  CompletionCase{"help state s", {"show", "save"}, {"presets", "snapshot"}},
                  CompletionCase{"state ", {"presets", "show", "save"}, {"take.wav"}},
                  CompletionCase{"state show War", {"Warm Vocal"}, {"Drum Bus"}},
                  CompletionCase{"state show ", {"Drum Bus", "take.wav"}, {}},
                  CompletionCase{"render --preset Dru", {"Drum Bus"}, {"Warm Vocal"}},
                  CompletionCase{"render take.wav out.wav --preset ", {"Console Colour", "take.wav"}, {}},
                  CompletionCase{"state save p --preset Kick", {"Kick and Low End"}, {}},
                  CompletionCase{"render --oversampling o", {"on", "off", "out"}, {"in"}},
                  CompletionCase{"render --bypass ", {"0", "1", "in", "out", "yes", "no", "true", "false"}, {}},
                  CompletionCase{"state save p --mic-pre t", {"true"}, {"false"}},
                  CompletionCase{"render --highpass ", {"80Hz", "OFF"}, {"on"}},
                  CompletionCase{"state save --b", {"--binary", "--bypass"}, {"--block"}}));

TEST(Installation, PutsTheManualPageAndTheCompletionBesideTheProgram)
{
  apptest::TempDir prefix;
  int status = 0;
  // Installs from the finished build into a temporary prefix, so the system's own directories are
  // not written to.
  const std::string out = Capture(std::string(CORVALSTRIP_CMAKE) + " --install " + Quoted(CORVALSTRIP_BUILD_DIR) +
                                    " --component program --prefix " + Quoted(prefix.Path()) + " 2>&1",
                                  status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_TRUE(apptest::Exists(prefix.Path("bin/corvalstrip")));
  // The manual page compressed, as Debian has them, and without a name or time in the header.
  const std::string page = prefix.Path("share/man/man1/corvalstrip.1.gz");
  // Standard error is left out here, so the captured text is only the unpacked page and can be
  // compared byte for byte with the built one.
  EXPECT_EQ(Capture("gzip -dc " + Quoted(page), status), apptest::ReadBytes(CORVALSTRIP_MAN_PAGE));
  EXPECT_EQ(status, 0);
  // The gzip header's flags (no file name) and time, bytes 3 to 7.
  EXPECT_EQ(apptest::ReadBytes(page).substr(3, 5), std::string(5, '\0'));
  // The file carries the bare command name because bash-completion looks up a command's completion
  // in this directory by that name.
  EXPECT_EQ(apptest::ReadBytes(prefix.Path("share/bash-completion/completions/corvalstrip")),
            apptest::ReadBytes(CORVALSTRIP_BASH_COMPLETION));
}

} // namespace
