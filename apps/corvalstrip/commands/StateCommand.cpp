// corvalstrip state: the strip's settings as files, without rendering anything. `state presets`
// lists the factory presets, `state save` writes a preset file or a saved state, `state show`
// prints either kind of file (or a factory preset) by name.

#include "AtomicFile.h"
#include "CommandLine.h"
#include "Commands.h"
#include "Corvalstrip.h"
#include "PresetFile.h"
#include "StandardStreams.h"
#include "StateFile.h"
#include "StripOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

constexpr const char* kPrefix = "corvalstrip state: ";

// Prints the message and hands code back, so that a caller can report and leave in one return
// statement.
int Refuse(const std::string& message, int code)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, OneLine(message).c_str());
  return code;
}

// A strip with no host behind it, used to turn settings into a state or a state into settings. The
// caller owns it.
std::unique_ptr<Corvalstrip> NewStrip()
{
  return std::unique_ptr<Corvalstrip>(MakePlug(iplug::InstanceInfo{}));
}

// --- presets ---

void PrintPresets()
{
  // The longest name sets the width of the first column. With names of 4 and 9 characters both are
  // padded to 9, and the use follows after two more spaces. The cast below is needed because
  // printf's * takes an int.
  size_t width = 0;
  for (const FactoryPreset& preset : kFactoryPresets)
    width = std::max(width, std::strlen(preset.name));
  for (const FactoryPreset& preset : kFactoryPresets)
    std::printf("%-*s  %s\n", static_cast<int>(width), preset.name, preset.use);
}

// The presets with every value as a host shows it, for the README.
void PrintPresetsMarkdown()
{
  // The two fixed columns come first, then one per parameter. The header follows the order of
  // kParamTable while the cells below go by index from 0 to kNumParams - 1, so the table must list
  // the parameters in index order or values land under the wrong name.
  std::string head = "| Preset | For |";
  std::string rule = "|---|---|";
  for (const ParamSpec& row : kParamTable)
  {
    head += std::string(" ") + row.name + " |";
    rule += "---|";
  }
  std::printf("%s\n%s\n", head.c_str(), rule.c_str());
  for (const FactoryPreset& preset : kFactoryPresets)
  {
    std::string line = std::string("| ") + preset.name + " | " + preset.use + " |";
    for (int i = 0; i < kNumParams; ++i)
      line += " " + FormatValue(i, preset.Value(i)) + " |";
    std::printf("%s\n", line.c_str());
  }
}

// --- show ---

// A saved state's settings: the values it holds, as restoring it into a new instance gives them.
int ShowState(const std::string& path, const std::string& bytes)
{
  iplug::IByteChunk chunk;
  std::string error;
  if (!StateFromBytes(path, bytes, chunk, error))
    return Refuse(error, kFileExit);
  std::unique_ptr<Corvalstrip> strip = NewStrip();
  strip->UnserializeState(chunk, 0);

  // Each value takes 8 bytes after the first kMinStateBytes, and the division drops a value that
  // is cut in the middle: with 20 bytes after them, 20 / 8 gives 2 values and the last 4 bytes do
  // not count. min keeps a longer file from claiming more than kNumParams.
  const int held = std::min<int>(kNumParams, (chunk.Size() - kMinStateBytes) / 8);
  if (held < kNumParams)
    std::fprintf(stderr, "%swarning: the state file %s ends early (%d bytes): it holds the first %d of the %d values\n",
                 kPrefix, path.c_str(), chunk.Size(), held, kNumParams);

  // These become the comment lines above the settings, so what is not a parameter, such as the
  // editor's size, is still shown without being a setting.
  std::vector<std::string> comments{"saved state " + QuotedName(path)};
  // The size is shown only when width, height and scale are all above zero; otherwise the output
  // says that none was saved.
  if (strip->GetEditorWidth() > 0 && strip->GetEditorHeight() > 0 && strip->GetEditorScale() > 0.0f)
  {
    char editor[96];
    std::snprintf(editor, sizeof editor, "editor %d x %d at scale %g", strip->GetEditorWidth(),
                  strip->GetEditorHeight(), static_cast<double>(strip->GetEditorScale()));
    comments.emplace_back(editor);
  }
  else
    comments.emplace_back("no editor size saved");
  std::vector<Setting> settings = CurrentSettings(*strip);
  // For values that the file does not hold, the new strip would report its own, as if they had
  // been saved. Cutting the list to the first held entries leaves them out, which relies on
  // CurrentSettings giving them in parameter order.
  settings.resize(static_cast<size_t>(held));
  std::fputs(PresetText(comments, settings).c_str(), stdout);
  return 0;
}

// Tries the name as a factory preset first, so a preset wins over a file of the same name. Only
// then is it taken as a path, read whole and passed on by its kind. Returns the exit code.
int RunShow(const std::string& what)
{
  if (const FactoryPreset* preset = FindFactoryPreset(what))
  {
    std::fputs(PresetText({std::string("factory preset \"") + preset->name + "\": " + preset->use},
                          PresetSettings(*preset))
                 .c_str(),
               stdout);
    return 0;
  }

  // The kind of file is told by its bytes: text is a preset file, anything else a saved state.
  std::string bytes;
  int64_t size = 0;
  std::string error;
  if (NamesNothing(what, error))
    return Refuse(error, kFileExit);
  // Which kind of file it is shows only once the bytes are read, so the limit is the larger of the
  // two kinds' limits.
  if (!ReadRegularFile(what, "the file", std::max<int64_t>(kMaxPresetBytes, kMaxStateBytes), bytes, size, error))
    return Refuse(error, kFileExit);
  // Tested before the bytes are looked at, so that a file over the limit is refused for its size
  // and never reaches either parser.
  if (size > std::max<int64_t>(kMaxPresetBytes, kMaxStateBytes))
    return Refuse("the file " + what + " holds " + std::to_string(size) +
                    " bytes, far more than a preset file or a saved state",
                  kFileExit);
  if (!IsText(bytes))
    return ShowState(what, bytes);

  std::vector<Setting> settings;
  if (!ParsePresetText(bytes, "the preset file " + what, settings, error))
    return Refuse(error, kFileExit);
  // A preset file may list its parameters in another order. Sorting by index prints them in
  // parameter order, so two files that differ only in the order of their lines show the same
  // settings. Parameters that the file does not name are not added.
  std::sort(settings.begin(), settings.end(), [](const Setting& a, const Setting& b) { return a.index < b.index; });
  std::fputs(PresetText({"preset file " + QuotedName(what)}, settings).c_str(), stdout);
  return 0;
}

// --- save ---

struct SaveArgs
{
  // A path, or "-" for the standard output.
  std::string file;
  bool binary = false;
  StripOptions settings;
};

// Everything that can be refused for its arguments is checked before any output: first the
// terminal, then the settings. The whole content is then built in memory and written last, so a
// wrong setting leaves an existing file as it was.
int RunSave(const SaveArgs& args)
{
  // The binary state never goes to a terminal, under whatever name it is reached.
  if (args.binary && ReachesTerminal(args.file, STDOUT_FILENO))
  {
    const std::string what = args.file == "-" ? "standard output is a terminal" : "it is a terminal";
    return Refuse(args.file + ": " + what + "; the state is 100 bytes of binary, so name a file or redirect it",
                  kUsageExit);
  }
  StripSetup setup;
  std::string error;
  // Resolve either fills setup, which Apply then uses, or leaves a message in error. The kind of
  // fault picks the exit code.
  if (const SetupFault fault = args.settings.Resolve(setup, error); fault != SetupFault::kNone)
    return Refuse(error, ExitCodeOf(fault));
  std::unique_ptr<Corvalstrip> strip = NewStrip();
  args.settings.Apply(*strip, setup, kPrefix);

  std::string bytes;
  if (args.binary)
  {
    iplug::IByteChunk chunk;
    strip->SerializeState(chunk);
    // Copied with its size, since the state is binary and may hold zero bytes, and because the
    // chunk ends with this block.
    bytes.assign(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
  }
  else
  {
    bytes = PresetText({"Corvalstrip preset: one \"Name = value\" line per parameter, as --set takes them.",
                        "Load it with --preset FILE; '#' begins a comment."},
                       CurrentSettings(*strip));
  }

  if (args.file == "-")
  {
    // stdout is buffered, so fwrite can succeed while the data has not left the program. The flush
    // brings out a late failure, such as a full disk, while the exit code can still report it.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
      return Refuse("cannot write to the standard output", kFileExit);
    return 0;
  }
  if (!WriteFileAtomically(args.file, bytes.data(), bytes.size(), error))
    return Refuse(error, kFileExit);
  return 0;
}

} // namespace

void AddStateCommand(CLI::App& app, Outcome& outcome)
{
  CLI::App* cmd = app.add_subcommand("state", "The strip's settings as files, without rendering: list the factory "
                                              "presets, save a preset file or a saved state, show what one holds");
  // Exactly one of presets, show and save must follow; a bare "state" is a usage error.
  cmd->require_subcommand(1);
  cmd->footer("A preset file is text: one \"Name = value\" line per parameter, in the parameter's own name and "
              "units or display text, exactly as --set takes it (\"Mid Freq = 3.2kHz\", \"Preamp Gain = 6 dB\"); "
              "'#' begins a comment. A saved state is the plug-in's 100-byte binary state, as hosts store it. "
              "A file of text is read as a preset file, any other as a saved state.");

  // The flag writes through a reference when the command line is parsed, after this function has
  // returned. The callback's copy of the pointer keeps the bool alive until then; shown and save
  // below are held in the same way.
  auto markdown = std::make_shared<bool>(false);
  CLI::App* presets =
    cmd->add_subcommand("presets", "List the factory presets, one a line: the name, then what it is for");
  presets->add_flag("--markdown", *markdown, "Print them as a Markdown table with every value");
  presets->callback([markdown, &outcome] {
    if (*markdown)
      PrintPresetsMarkdown();
    else
      PrintPresets();
    outcome.exitCode = 0;
  });

  auto shown = std::make_shared<std::string>();
  CLI::App* show = cmd->add_subcommand(
    "show", "Print the settings of a preset file, a saved state or a factory preset by name, as preset-file lines");
  show->add_option("what", *shown, "A factory preset's name, a preset file (text) or a saved state (any other file)")
    ->required()
    ->type_name("NAME|FILE");
  show->callback([shown, &outcome] { outcome.exitCode = RunShow(*shown); });

  auto save = std::make_shared<SaveArgs>();
  CLI::App* saveCmd = cmd->add_subcommand(
    "save", "Write the settings given (all eleven values) to a preset file, or with --binary a saved state; "
            "nothing is rendered");
  saveCmd->add_option("file", save->file, "The file to write (replaced whole; - for the standard output)")
    ->required()
    ->type_name("FILE");
  saveCmd->add_flag("--binary", save->binary,
                    "Write the 100-byte saved state (as --save-state and hosts do) instead of a preset file");
  // The same setting options as the drawing commands take, so a strip is described alike whether
  // it is saved or shown.
  save->settings.AddTo(*saveCmd);
  saveCmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp() +
                  " Parameters not set keep their defaults.");
  saveCmd->callback([save, &outcome] { outcome.exitCode = RunSave(*save); });
}

} // namespace corvalstrip::app
