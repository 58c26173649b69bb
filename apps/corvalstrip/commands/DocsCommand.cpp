// corvalstrip docs (hidden): the manual page and the bash completion, made at build time from
// the commands and options the program itself registers, so that they cannot drift from it.

#include "AtomicFile.h"
#include "CommandLine.h"
#include "Commands.h"
#include "FactoryPresets.h"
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
  // The zero-width \& keeps a leading dot or apostrophe from being read as a roff request, which
  // would swallow the line. The input ".wav\n'x'" comes out as "\&.wav\n\&'x'". An empty text
  // gives an empty result.
  std::string out;
  // Starts true because callers may put the result at the beginning of an output line. Where it
  // lands in the middle of one, the extra \& prints nothing.
  bool lineStart = true;
  for (char c : text)
  {
    if (lineStart && (c == '.' || c == '\''))
      out += "\\&";
    if (c == '\\')
      out += "\\e";
    else
      out += c;
    // Set from the input character, not from what was appended, so a newline inside the text arms
    // the check again for the next character.
    lineStart = c == '\n';
  }
  return out;
}

// An option's name as roff shows it: hyphens as minus signs.
std::string RoffName(const std::string& name)
{
  // Backslashes pass through untouched, which is what lets this run on text that has already been
  // through Roff. The reverse order would break: Roff would turn the backslash of each \- into \e.
  std::string out;
  for (char c : name)
    out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The choices an option's validator lists ("{wav,flac}" in its type name), or none.
std::vector<std::string> Choices(const CLI::Option& opt)
{
  // The type name holds the value's name and, after a colon, the validator's description, as in
  // "FORMAT:{wav,flac}". The list is whatever stands between the first opening brace and the next
  // closing one.
  const std::string type = opt.get_type_name();
  const size_t open = type.find('{');
  const size_t close = type.find('}', open);
  std::vector<std::string> choices;
  // With no opening brace the second search starts at npos and finds nothing either, so a plain
  // "FILE" leaves here with an empty list. Callers take that as "any value".
  if (open == std::string::npos || close == std::string::npos)
    return choices;
  std::string item;
  // The loop includes the closing brace so that the last item, which has no comma after it, is
  // stored too: "{wav,flac}" stores wav at the comma and flac at the brace.
  for (size_t i = open + 1; i <= close; ++i)
  {
    if (type[i] == ',' || i == close)
    {
      // Empty items are dropped, so "{}" or a doubled comma adds no blank choice. Spaces are
      // skipped wherever they stand, also inside an item.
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
  // Without a colon, find returns npos and substr keeps the whole type name. "FORMAT:{wav,flac}"
  // becomes "FORMAT".
  return type.substr(0, type.find(':'));
}

// Tells options that need a value from flags. An option whose value may be left out has a minimum
// of 0 and counts as a flag here, so the page shows no value name for it and the completion has no
// case for the word after it.
bool TakesValue(const CLI::Option& opt)
{
  return opt.get_expected_min() > 0;
}

// Builds the tag of an option's entry on the page: short names first, then long ones, each bold,
// and the value's name once at the end in italics. Names -o and --output with a FILE value read as
// "-o, --output FILE". It has to stay on one line, since .TP takes just the next line as the tag.
std::string Names(const CLI::Option& opt)
{
  // The registered names come without their dashes, so these are added before RoffName turns every
  // hyphen, leading or inner, into \-.
  std::string names;
  for (const std::string& s : opt.get_snames())
    names += (names.empty() ? "" : ", ") + std::string("\\fB") + RoffName("-" + s) + "\\fR";
  for (const std::string& l : opt.get_lnames())
    names += (names.empty() ? "" : ", ") + std::string("\\fB") + RoffName("--" + l) + "\\fR";
  if (TakesValue(opt))
    names += " \\fI" + Roff(ValueName(opt)) + "\\fR";
  return names;
}

// Gives the usage line of one command. Named options are summed up as [OPTIONS], even required
// ones; positionals follow in the order they were registered.
std::string Synopsis(const CLI::App& cmd)
{
  std::string s = "\\fBcorvalstrip " + cmd.get_name() + "\\fR [\\fIOPTIONS\\fR]";
  for (const CLI::Option* opt : cmd.get_options())
    if (opt->get_positional())
    {
      // A positional that accepts more than one value gets "...", and the brackets below go round
      // both, so an optional list reads [FILE...] and a required one FILE... without brackets.
      const std::string value = "\\fI" + Roff(ValueName(*opt)) + "\\fR" + (opt->get_expected_max() > 1 ? "..." : "");
      s += opt->get_required() ? " " + value : " [" + value + "]";
    }
  return s;
}

// A command line for roff: its hyphens as hyphen-minus, its backslashes as themselves.
std::string RoffCode(const std::string& line)
{
  // Roff has to run first. Its escapes contain no hyphen, so the pass over its result changes just
  // the hyphens of the command line itself.
  std::string out;
  for (char c : Roff(line))
    out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The README's examples, each with what it does; a test holds them to the README.
struct Example
{
  // Set as a filled paragraph, so it is one line of prose ending in a colon.
  const char* what;
  // Set unfilled, so each \n in it is a line break on the page, and the backslash before one is
  // the shell's line continuation, printed as such.
  const char* line;
};

// Plain text, not roff: ManSections escapes both fields, so an escape such as \- written here
// would appear on the page as typed.
constexpr Example kExamples[] = {
  {"Render a vocal with some drive, rumble removed, presence and air, into FLAC:",
   "corvalstrip render vocal.wav vocal-strip.flac \\\n"
   "    --preamp-gain 8 --highpass 80 --mid-freq 3.2k --mid-gain +3dB --high-gain 4"},
  {"Render two takes into a folder, several at once, with the second preamp curve oversampled:",
   "corvalstrip render take1.flac take2.flac -o processed/ --set \"Mic Pre=1\" --oversampling 1"},
  {"Start from a factory preset and change one setting:",
   "corvalstrip render kick.wav kick-strip.wav --preset \"Kick and Low End\" --low-gain 4"},
  {"Filter a stream, from standard input to standard output:",
   "cat take.wav | corvalstrip render - - --low-freq 110 --low-gain 2 > take-strip.wav"},
  {"Save settings as a preset file, show what it holds and render with it:",
   "corvalstrip state save vocal.preset --preset \"Warm Vocal\" --high-gain 2\n"
   "corvalstrip state show vocal.preset\n"
   "corvalstrip render take.wav take-strip.wav --preset vocal.preset"},
  {"Save the binary state that hosts store:", "corvalstrip state save --binary vocal.state --preset vocal.preset"},
  {"Draw the response of a mid boost, and the editor as it opens:",
   "corvalstrip response --set \"Mid Freq=1.6kHz\" --set \"Mid Gain=6\" -o mid.png\n"
   "corvalstrip snapshot panel.png"},
};

// What the manual page says besides the commands: the rules for files, the exit status, the
// environment and files the program uses, examples and related programs.
std::string ManSections()
{
  // Apart from the examples, the text below is roff already and does not go through Roff, so
  // hyphens, backslashes and fonts are escaped by hand. Adjacent literals join without a break: a
  // request such as .TP or .PP works only after an explicit \n, and each block ends in one so that
  // the next .SH starts a line.
  std::string m;
  m += ".SH \"FILES OF EVERY KIND\"\n"
       ".TP\n\\fB\\-\\fR\n"
       "Standard input as the input, standard output as the output (the closing lines then go to standard "
       "error). \\fI/dev/stdin\\fR, \\fI/dev/stdout\\fR and \\fI/dev/fd/N\\fR are the program's own descriptors.\n"
       ".TP\nTerminals\n"
       "Sound is never read from or written to a terminal, under whatever name it is reached (\\fB\\-\\fR, "
       "\\fI/dev/tty\\fR, \\fI/dev/pts/N\\fR, \\fI/dev/stdin\\fR, \\fI/dev/fd/N\\fR), and neither is the binary state "
       "of \\fB\\-\\-save\\-state\\fR: that is a usage error. A standard stream that the shell closed is said to be "
       "closed.\n"
       ".TP\nFIFOs and devices\n"
       "An output FIFO or device is written in place, never replaced: the whole file is made first (in "
       "\\fBTMPDIR\\fR) and then sent, so that its reader gets a complete file even of a format that is finished by "
       "seeking back (WAV, AIFF, FLAC). In a batch a FIFO input takes its turn once its writer has written, so "
       "that one whose writer never comes holds up no other file.\n"
       ".TP\nStreams as the input\n"
       "A stream (\\fB\\-\\fR, a pipe, a FIFO, a device) is recognised from its first bytes before any of it is "
       "kept, and one that starts as no sound file (\\fI/dev/zero\\fR, text, noise) is refused at once. "
       "Uncompressed WAV, WAVEX, AIFF, AU and W64, Ogg Vorbis, Opus, MP3 and FLAC are read as they come; a format "
       "read only by seeking (CAF, RF64, ADPCM and the rarer ones) is kept whole in \\fBTMPDIR\\fR first, and "
       "the progress line says the input is being read.\n"
       ".TP\nStandard output\n"
       "When it carries sound or the state, nothing else ever goes there: what a library prints goes to standard "
       "error.\n"
       ".TP\nSignals\n"
       "Waiting for a FIFO's writer or reader, or for a pipe, never makes the program deaf: Ctrl\\-C, SIGTERM and "
       "SIGHUP end it at once, with its usual message and exit status, and nothing is left behind. A batch that is "
       "stopped names the file it cut off and counts those it had not started.\n"
       ".SH \"NOTHING LOST\"\n"
       "An output file appears whole or not at all. It is written into an unnamed file that vanishes with the "
       "program however it ends, even killed with SIGKILL, and linked into place when complete. Where the file "
       "system has no unnamed files, a hidden temporary file beside it (\\fI.NAME.PID\\-*.part\\fR) is renamed "
       "instead; one that a killed render left is removed, with a warning, by the next render that writes into "
       "its folder.\n"
       ".PP\n"
       "Before anything is read or written, every output (the sound files and the state of "
       "\\fB\\-\\-save\\-state\\fR) is checked against every file of the run: an output that is an input, another "
       "output, or the state or preset file read is refused, with \\fB\\-n\\fR or without. The state is written "
       "only when every file was rendered, and the same way as they are.\n"
       ".PP\n"
       "An existing output file is replaced only where you may write it (a read-only file or another user's is "
       "refused, as \\fBcp\\fR(1) refuses it), and keeps its mode, and its owner and group where you may set them. "
       "\\fB\\-n\\fR (\\fB\\-\\-no\\-clobber\\fR) keeps every existing output file, sound or state; FIFOs, devices "
       "and \\fB\\-\\fR are written as always.\n";
  m += ".SH EXIT STATUS\n"
       "One rule for every command and file:\n"
       ".TP\n0\nThe command did what was asked.\n"
       ".TP\n1\nA file could not be read, written or rendered, whatever its role (input, output, state, preset, "
       "output folder): it is missing, damaged or of the wrong kind, may not be written, or exists where "
       "\\fB\\-n\\fR keeps it. The message says which and why; the other files of a batch are still rendered.\n"
       ".TP\n2\nA usage error, whatever the files hold: an unknown command or option, a missing argument, a value "
       "that is not accepted, words that contradict each other (\\fB\\-\\-bits\\fR and the output's container, one "
       "file named as two of a render's files), or a terminal named for sound. The message names the word; "
       "nothing is read or written.\n"
       ".TP\n128 + \\fIN\\fR\nEnded by signal \\fIN\\fR (Ctrl\\-C, SIGTERM, SIGHUP): nothing unfinished is left "
       "behind.\n";
  m += ".SH ENVIRONMENT\n"
       ".TP\n\\fBTMPDIR\\fR\n"
       "Where the program keeps a stream it reads (standard input, a FIFO, a pipe or a device) whose format is "
       "read only by seeking, and what it makes for an output that is a stream, in unnamed files that vanish with "
       "it; \\fI/tmp\\fR when unset.\n"
       ".TP\n\\fBHOME\\fR, \\fBXDG_CONFIG_HOME\\fR\n"
       "The Music folder, where the editor's artwork is also looked for: \\fBXDG_MUSIC_DIR\\fR in "
       "\\fI$XDG_CONFIG_HOME/user\\-dirs.dirs\\fR (\\fI~/.config/user\\-dirs.dirs\\fR), else \\fI~/Music\\fR.\n"
       ".TP\n\\fBDISPLAY\\fR\n"
       "The X11 display that \\fBeditor\\fR opens its window on.\n";
  m += ".SH FILES\n"
       ".TP\nPresets and saved states\n"
       "The factory presets are built into the program (\\fBcorvalstrip state presets\\fR lists them). A name given "
       "to \\fB\\-\\-preset\\fR that is a factory preset's (in any case, its words separated by spaces, "
       "\\fB\\-\\fR or \\fB_\\fR) is that preset; any other is a preset file, read where the name points, from the "
       "current folder for a bare name (\\fI./NAME\\fR for a file that has a factory preset's name). "
       "\\fB\\-\\-state\\fR reads a saved state the same way. A file with no zero byte is text, a preset file; any "
       "other is read as a saved state, and one that is neither is refused by every command.\n"
       ".TP\nThe editor's artwork\n"
       "\\fB\\-\\-resources\\fR \\fIDIR\\fR; else the first of \\fIresources\\fR, \\fI../resources\\fR and "
       "\\fI../share/corvalstrip/resources\\fR beside the program (\\fI/usr/share/corvalstrip/resources\\fR when "
       "installed); then \\fIMusic/Corvalstrip/Resources\\fR in the Music folder.\n"
       ".TP\n\\fI/usr/lib/corvalstrip/Corvalstrip.aaxplugin\\fR\n"
       "The bundle that \\fBdescribe\\fR and \\fBeditor \\-\\-bundle\\fR load by default "
       "(\\fIlib/corvalstrip\\fR beside the program's \\fIbin\\fR folder).\n"
       ".TP\n\\fI/usr/lib/lv2/corvalstrip.lv2\\fR, \\fI~/.lv2/corvalstrip.lv2\\fR\n"
       "The LV2 plug-ins, for hosts.\n";
  m += ".SH EXAMPLES\n";
  // Between .nf and .fi the line breaks of a command are kept, and .RS 4 with .RE indents it. The
  // \n after the command puts .fi at the start of a line, where roff reads it as a request.
  for (const Example& example : kExamples)
    m += ".PP\n" + Roff(example.what) + "\n.PP\n.RS 4\n.nf\n" + RoffCode(example.line) + "\n.fi\n.RE\n";
  m += ".SH \"SEE ALSO\"\n"
       ".BR sox (1),\n.BR sndfile\\-info (1),\n.BR lv2apply (1),\n.BR lv2info (1),\n.BR jalv (1)\n";
  return m;
}

// The gain knobs' marks against what the sections give, as corvalstrip response --table prints
// them, in a block set as it stands.
std::string KnobMarksSection()
{
  // The marks are measured each time the page is made, so the table follows the processing code.
  // Roff runs before RoffName, which keeps the minus signs' escapes intact. Nothing is put between
  // the table and .fi, so the table's text has to end in a newline.
  return ".SH GAIN KNOBS\n"
         "The gain knobs are marked as the console's panel is, not in the dB the sections give: only 0 and the "
         "ends of the knobs give what they are marked with. Measured through the strip at 48 kHz, the same for "
         "every frequency selected (the low shelf far below its corner, the mid bell at its centre, the high "
         "shelf at the top of the band):\n"
         ".PP\n.nf\n" +
         RoffName(Roff(analysis::KnobMarkTable(analysis::MeasureKnobMarks(), analysis::TableStyle::kPlain))) +
         ".fi\n";
}

// Assembles the whole page in order: heading, name, synopsis, description, one subsection for each
// visible command, then the fixed sections. It reads the registered commands, so they must all
// have been added to the app before it is called.
std::string ManPage(CLI::App& app, const std::string& version)
{
  // A copy with its line breaks turned into spaces, used for both the NAME line and DESCRIPTION.
  // The NAME line must not break, and roff refills the description anyway.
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
    // The depth drops to 0 on the closing parenthesis itself, so that character needs its own test
    // below to be left out.
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    // A space is dropped at the start or after another space, which closes the gap an aside
    // leaves. "corvalstrip: a strip (offline) for files." becomes "a strip for files.", and the
    // loop below takes off the full stop.
    if (depth == 0 && c != ')' && !(c == ' ' && (summary.empty() || summary.back() == ' ')))
      summary += c;
  }
  while (!summary.empty() && (summary.back() == '.' || summary.back() == ' '))
    summary.pop_back();

  std::string m;
  // The empty third field is the date, so the heading carries none.
  m += ".TH CORVALSTRIP 1 \"\" \"" + Roff(version) + "\" \"User Commands\"\n";
  // Tools that index manual pages read this line and expect the name, \- and a summary on one
  // line.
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
    // A vector searched linearly keeps the order of first appearance, which a sorted set would
    // lose. An empty group name marks an option as hidden, so such options get no entry.
    for (const CLI::Option* opt : cmd->get_options())
      if (!opt->get_group().empty() && std::find(groups.begin(), groups.end(), opt->get_group()) == groups.end())
        groups.push_back(opt->get_group());
    for (const std::string& group : groups)
    {
      // A heading appears only when there are groups to tell apart; with a single group the
      // entries follow the description directly.
      if (groups.size() > 1)
        m += ".PP\n\\fI" + Roff(group) + "\\fR\n";
      for (const CLI::Option* opt : cmd->get_options())
      {
        if (opt->get_group() != group)
          continue;
        std::string about = opt->get_description();
        const std::vector<std::string> choices = Choices(*opt);
        // The first choice brings ". One of: " with it, so a description that has choices should
        // come without a final full stop: "Container" with {wav,flac} reads "Container. One of:
        // wav, flac".
        for (size_t i = 0; i < choices.size(); ++i)
          about += (i ? ", " : ". One of: ") + choices[i];
        // A positional has no dashed name, so its value's name is the tag. The description goes on
        // its own line because .TP ends the tag at the line break.
        m += ".TP\n" + (opt->get_positional() ? "\\fI" + Roff(ValueName(*opt)) + "\\fR" : Names(*opt)) + "\n" +
             Roff(about) + "\n";
      }
    }
    const std::string footer = cmd->get_footer();
    // Each line of the footer becomes a paragraph, since roff would otherwise join them. Blank
    // lines are skipped: "a\n\nb" gives two paragraphs, a and b.
    size_t start = 0;
    while (start < footer.size())
    {
      size_t end = footer.find('\n', start);
      // The last line may lack a newline. Taking the end of the text instead makes start size + 1
      // afterwards, which ends the loop.
      if (end == std::string::npos)
        end = footer.size();
      if (end > start)
        m += ".PP\n" + Roff(footer.substr(start, end - start)) + "\n";
      start = end + 1;
    }
  }
  m += KnobMarksSection();
  m += ManSections();
  return m;
}

// The values to offer after an option: its check's choices, or for a parameter the display
// texts (those without spaces, which a shell would split) and, for a switch, the words it takes.
std::vector<std::string> Offered(const CLI::Option& opt)
{
  // A validator's own list wins. The parameter table is asked only for an option of the
  // "Parameters" group that has a long name, since that name is the key for FindParam. An empty
  // result lets CommandCompletion choose by the kind of value instead.
  std::vector<std::string> offered = Choices(opt);
  if (!offered.empty() || opt.get_lnames().empty() || opt.get_group() != "Parameters")
    return offered;
  const int index = FindParam(opt.get_lnames().front());
  // FindParam reports an unknown name with a negative index, which must not reach the cast below:
  // as a size_t it would index far outside the table.
  if (index < 0)
    return offered;
  const ParamSpec& param = kParamTable[static_cast<size_t>(index)];
  // The list is still empty at this point, so the assignment discards nothing. The numbers come
  // first, then the display texts, then the words a switch also takes.
  if (IsSwitch(index))
    offered = {"0", "1"};
  for (int t = 0; t < param.nTexts; ++t)
  {
    const std::string text = param.texts[static_cast<size_t>(t)];
    if (text.find(' ') == std::string::npos)
      offered.push_back(text);
  }
  if (IsSwitch(index))
    offered.insert(offered.end(), SwitchWords().begin(), SwitchWords().end());
  return offered;
}

// Joins with single spaces, the form the generated compgen -W lists use. The shell splits the list
// again at spaces, so a word containing one would turn into two suggestions.
std::string Words(const std::vector<std::string>& words)
{
  std::string s;
  for (const std::string& w : words)
    s += (s.empty() ? "" : " ") + w;
  return s;
}

// Lists the option names to offer for a word that starts with a dash, long names before short
// ones. Positionals are left out as they are not typed by name. The result is pasted between
// single quotes in the script, so names must not contain one.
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

// A value a preset is named by: a factory preset's name or a preset file.
bool NamesAPreset(const std::string& value)
{
  // An exact match with the type name given where the option is registered. If that text changes
  // there, this must change too, or the option loses its preset suggestions.
  return value == "NAME|FILE";
}

// The completion of one command that has no commands of its own: the values of the option
// just typed, its options, and its files or presets.
std::string CommandCompletion(CLI::App& cmd, const std::string& indent)
{
  // The generated code runs in a fixed order, each step returning when it applies: the value of
  // the option before the cursor, then option names after a dash, then files or presets. A command
  // without value options yields a case with no arms, which bash accepts.
  std::string b = indent + "case $prev in\n";
  std::string positional;
  for (const CLI::Option* opt : cmd.get_options())
  {
    const std::string value = ValueName(*opt);
    if (opt->get_positional())
    {
      // The first positional that names a file, folder or preset decides for all of them, because
      // the script does not count which positional the cursor is on.
      if (positional.empty() && (value == "FILE" || value == "DIR" || NamesAPreset(value)))
        positional = NamesAPreset(value) ? "_corvalstrip_presets" : "_filedir";
      continue;
    }
    if (!TakesValue(*opt))
      continue;
    // All spellings share one arm, joined by | as a case pattern, for example "-o|--output)".
    std::string names;
    for (const std::string& s : opt->get_snames())
      names += (names.empty() ? "" : "|") + std::string("-") + s;
    for (const std::string& l : opt->get_lnames())
      names += (names.empty() ? "" : "|") + std::string("--") + l;
    const std::vector<std::string> offered = Offered(*opt);
    std::string action;
    // The known values come before the kind of value, so a list from a validator or the parameter
    // table is offered even where the type name is FILE.
    if (!offered.empty())
      action = "COMPREPLY=($(compgen -W '" + Words(offered) + "' -- \"$cur\"))";
    else if (NamesAPreset(value))
      action = "_corvalstrip_presets";
    else if (value == "FILE")
      action = "_filedir";
    else if (value == "DIR")
      action = "_filedir -d";
    else
      action = ":";
    b += indent + "    " + names + ")\n" + indent + "        " + action + "\n" + indent + "        return\n" + indent +
         "        ;;\n";
  }
  // $split is true when the word was typed as --option=value. If no arm above knew the option, the
  // script stops here, so that no option names or files are offered after the equals sign.
  b += indent + "esac\n" + indent + "$split && return\n" + indent + "if [[ $cur == -* ]]; then\n" + indent +
       "    COMPREPLY=($(compgen -W '" + OptionWords(cmd) + "' -- \"$cur\"))\n" + indent + "    return\n" + indent +
       "fi\n";
  if (!positional.empty())
    b += indent + positional + "\n";
  // This return also keeps a matched subcommand from running on into the code after the inner
  // esac, which would replace its suggestions with the parent's words.
  b += indent + "return\n";
  return b;
}

// A name for the shell between $'...': backslashes and single quotes escaped.
std::string ShellQuoted(const std::string& text)
{
  // Within $'...' a backslash starts an escape and a single quote ends the string, so both get a
  // backslash: "Bob's" becomes "Bob\'s".
  std::string out;
  for (const char c : text)
    out += c == '\\' || c == '\'' ? std::string("\\") + c : std::string(1, c);
  return out;
}

// Writes the script as two bash functions, one for preset names and one that finds the command
// being typed and branches on it. The arms come from the same registered commands as the manual
// page, so it too needs them all added beforehand.
std::string BashCompletion(CLI::App& app)
{
  const std::vector<std::string> commands = CommandNames(app);
  std::string presets;
  // Names are joined by a backslash and an n, which $'...' turns into a newline in bash. Each name
  // is escaped before joining, as escaping afterwards would double the backslash of the separator.
  for (const FactoryPreset& preset : kFactoryPresets)
    presets += (presets.empty() ? "" : "\\n") + ShellQuoted(preset.name);

  std::string b;
  b += "# bash completion for corvalstrip, made from the program's own command line.\n"
       "\n"
       "# The factory presets by name (readline quotes their spaces) and preset files. The word is\n"
       "# taken as typed, less an opening quote and a backslash before each space, never evaluated.\n"
       "_corvalstrip_presets()\n"
       "{\n"
       "    local IFS=$'\\n' word=${cur#[\\\"\\']}\n"
       "    word=${word//\\\\ / }\n"
       "    compopt -o filenames 2>/dev/null\n"
       "    COMPREPLY=($(compgen -W $'" + presets + "' -- \"$word\"))\n"
       "    _filedir\n"
       "}\n"
       "\n"
       "_corvalstrip()\n"
       "{\n"
       "    local cur prev words cword split\n"
       "    _init_completion -s || return\n"
       "\n"
       "    # The command, and the command of a command (state show) or the command help is asked about.\n"
       "    local command=\"\" sub=\"\" i\n"
       "    for ((i = 1; i < cword; i++)); do\n"
       "        if [[ ${words[i]} != -* ]]; then\n"
       "            if [[ -z $command ]]; then\n"
       "                command=${words[i]}\n"
       "            elif [[ -z $sub ]]; then\n"
       "                sub=${words[i]}\n"
       "            fi\n"
       "        fi\n"
       "    done\n"
       "\n"
       "    case $command in\n"
       "        \"\")\n"
       "            COMPREPLY=($(compgen -W '" + Words(commands) + " " + OptionWords(app) + "' -- \"$cur\"))\n"
       "            return\n"
       "            ;;\n"
       "        help)\n"
       "            case $sub in\n";
  // After help, only commands that have commands of their own get an arm. For another command
  // already named, no arm matches and nothing is suggested, as help has no further word to take.
  for (CLI::App* cmd : VisibleCommands(app))
    if (!CommandNames(*cmd).empty())
      b += "                " + cmd->get_name() + ")\n"
           "                    COMPREPLY=($(compgen -W '" + Words(CommandNames(*cmd)) + "' -- \"$cur\"))\n"
           "                    ;;\n";
  b += "                \"\")\n"
       "                    COMPREPLY=($(compgen -W '" + Words(commands) + "' -- \"$cur\"))\n"
       "                    ;;\n"
       "            esac\n"
       "            return\n"
       "            ;;\n";
  for (CLI::App* cmd : VisibleCommands(app))
  {
    // Its arm is written above. Bash takes the first matching pattern, so a second one would not
    // be reached.
    if (cmd->get_name() == "help")
      continue;
    b += "        " + cmd->get_name() + ")\n";
    const std::vector<std::string> subs = CommandNames(*cmd);
    // Such a command needs no look at $sub: its first plain word is an argument, and
    // CommandCompletion's code handles it and returns.
    if (subs.empty())
    {
      b += CommandCompletion(*cmd, "            ") + "            ;;\n";
      continue;
    }
    b += "            case $sub in\n";
    for (CLI::App* sub : VisibleCommands(*cmd))
      b += "                " + sub->get_name() + ")\n" + CommandCompletion(*sub, "                    ") +
           "                    ;;\n";
    // Reached when $sub is empty or matches no subcommand: the subcommands and the command's own
    // options are offered together.
    b += "            esac\n"
         "            COMPREPLY=($(compgen -W '" + Words(subs) + " " + OptionWords(*cmd) + "' -- \"$cur\"))\n"
         "            return\n"
         "            ;;\n";
  }
  // Defining a function succeeds, so && goes on to register it for the program's name.
  b += "    esac\n"
       "} &&\n"
       "    complete -F _corvalstrip corvalstrip\n";
  return b;
}

} // namespace

// Registers the command and leaves the work to a callback that runs during parsing. Both
// references are kept by that callback, so app and outcome must outlive the parse.
void AddDocsCommand(CLI::App& app, Outcome& outcome)
{
  // The options write into these strings after this function has returned. Locals would be gone by
  // then; the copies of the pointers held by the callback keep the storage alive as long as the
  // command.
  auto kind = std::make_shared<std::string>();
  auto path = std::make_shared<std::string>();
  // The empty group is what hides the command from the help listing.
  CLI::App* cmd = app.add_subcommand("docs", "Write the manual page or the bash completion")->group("");
  // The check admits just these two words, so the callback can treat anything but "man" as the
  // bash completion.
  cmd->add_option("kind", *kind, "man or bash-completion")->required()->check(OneOf({"man", "bash-completion"}));
  cmd->add_option("file", *path, "Where to write it")->required()->type_name("FILE");
  cmd->callback([&app, kind, path, &outcome] {
    // The text is built here, not at registration, so commands added to the app after this one are
    // included as well.
    const std::string text = *kind == "man" ? ManPage(app, app.version()) : BashCompletion(app);
    std::string error;
    // The text is complete in memory before the file is touched. A failed write is reported on
    // standard error and gives exit status 1, which lets a build step stop on it.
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
