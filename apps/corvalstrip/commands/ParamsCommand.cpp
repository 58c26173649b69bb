// corvalstrip params: every parameter as a host sees it, with its value after the settings, and
// what the gain knobs then do, measured through the strip.

#include "CommandLine.h"
#include "Commands.h"
#include "Corvalstrip.h"
#include "HostParamID.h"
#include "PresetFile.h"
#include "SectionCurves.h"
#include "StripOptions.h"

#include <cstdio>
#include <memory>
#include <string>

namespace corvalstrip::app {

namespace {

std::string Number(const iplug::IParam& p, double v)
{
  char buf[64];
  if (p.Type() == iplug::IParam::kTypeDouble)
    std::snprintf(buf, sizeof buf, "%.*f", p.GetDisplayPrecision(), v);
  else
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  return buf;
}

// Joins the parameter's named values into one string, such as 0 "Off", 1 "On". The separator goes
// in front of every entry but the first, so none trails. A parameter without display texts gives
// an empty string, which PrintParams shows as "-" and PrintMarkdown as a blank cell.
std::string Texts(const iplug::IParam& p)
{
  std::string texts;
  for (int t = 0; t < p.NDisplayTexts(); ++t)
  {
    const auto& [value, text] = p.GetDisplayTextAtIdx(t);
    texts += (t ? ", " : "") + Number(p, value) + " \"" + text + "\"";
  }
  return texts;
}

// The same list as a Markdown table, for the README; with a column of values when settings
// were given.
void PrintMarkdown(const Corvalstrip& plug, bool withValues)
{
  // The header, the rule below it and each row add their value column on the same flag. Changing
  // one without the others breaks the table.
  std::printf("| ID | Name | Kind | Range | Default | Step | Label | Display texts |%s\n", withValues ? " Value |" : "");
  std::printf("|---|---|---|---|---|---|---|---|%s\n", withValues ? "---|" : "");
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const iplug::IParam& p = *plug.GetParam(i);
    const std::string texts = Texts(p);
    // The cell brings its own closing bar, so an empty string leaves the row at its eight fixed
    // columns.
    const std::string value = withValues ? " " + PresetValueText(i, p.Value()) + " |" : "";
    // The first column is the host's number for the parameter, not the loop index. The strings
    // that Number returns are temporaries, but they live until the whole printf call ends, so
    // their c_str pointers stay valid for it.
    std::printf("| %d | %s | %s | %s to %s | %s | %s | %s | %s |%s\n", iplug::HostParamNumber(i), p.GetName(),
                p.Type() == iplug::IParam::kTypeDouble ? "continuous" : "integer", Number(p, p.GetMin()).c_str(),
                Number(p, p.GetMax()).c_str(), Number(p, p.GetDefault()).c_str(), Number(p, p.GetStep()).c_str(),
                *p.GetLabel() ? p.GetLabel() : "", texts.c_str(), value.c_str());
  }
}

// The header and the rows share the same column widths and must change together. The widths are
// minimums: a longer text pushes its row to the right and is not cut off. An empty label or text
// list prints as "-", so that every column has something in it.
void PrintParams(const Corvalstrip& plug)
{
  std::printf("%-3s %-13s %-16s %-7s %-6s %-6s %-8s %-5s %-6s %s\n", "ID", "Name", "Value", "Kind", "Min", "Max",
              "Default", "Step", "Label", "Display texts");
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const iplug::IParam& p = *plug.GetParam(i);
    const std::string texts = Texts(p);
    std::printf("%-3d %-13s %-16s %-7s %-6s %-6s %-8s %-5s %-6s %s\n", iplug::HostParamNumber(i), p.GetName(),
                PresetValueText(i, p.Value()).c_str(), p.Type() == iplug::IParam::kTypeDouble ? "double" : "int",
                Number(p, p.GetMin()).c_str(), Number(p, p.GetMax()).c_str(), Number(p, p.GetDefault()).c_str(),
                Number(p, p.GetStep()).c_str(), *p.GetLabel() ? p.GetLabel() : "-", texts.empty() ? "-" : texts.c_str());
  }
  std::printf("\n\"Bypass\" 1 puts the strip in circuit; 0 takes it out.\n");
}

// The gain knobs are marked as the console's panel is, not in the dB their sections give: what
// each one does at its value, measured through the strip.
void PrintGainEffects(const Corvalstrip& plug)
{
  // Copies the values by parameter index, so that the measurement and its text work from the same
  // settings as the table printed before them.
  analysis::ParamValues values{};
  for (int i = 0; i < kNumParams; ++i)
    values[static_cast<size_t>(i)] = plug.GetParam(i)->Value();
  std::printf("\nWhat the gain knobs do, measured through the strip at %g kHz:\n", analysis::kDefaultSampleRate / 1000.0);
  for (const analysis::Section section : analysis::kGainSections)
    std::printf("  %s\n", analysis::EffectText(values, section,
                                               analysis::MeasureEffect(values, section, analysis::kDefaultSampleRate))
                             .c_str());
}

struct ParamsArgs
{
  bool markdown = false;
  StripOptions settings;
};

// Resolves the settings before an instance is made, so a wrong one ends the command with its
// message on stderr and nothing on stdout. Apply must come before the printing, which reads the
// values from the instance.
int RunParams(const ParamsArgs& args)
{
  constexpr const char* kPrefix = "corvalstrip params: ";
  StripSetup setup;
  std::string error;
  if (const SetupFault fault = args.settings.Resolve(setup, error); fault != SetupFault::kNone)
  {
    std::fprintf(stderr, "%s%s\n", kPrefix, error.c_str());
    return ExitCodeOf(fault);
  }
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  args.settings.Apply(*plug, setup, kPrefix);
  if (args.markdown)
    PrintMarkdown(*plug, setup.state || !setup.settings.empty());
  else
  {
    PrintParams(*plug);
    PrintGainEffects(*plug);
  }
  return 0;
}

} // namespace

void AddParamsCommand(CLI::App& app, Outcome& outcome)
{
  CLI::App* cmd = app.add_subcommand("params", "List the parameters as a host sees them: host ID, name, value "
                                               "(after the settings given), kind, range, default, step, label and "
                                               "display texts; then what the gain knobs do at their values");
  // Shared, because the parser writes into these fields and runs the callback after this function
  // has returned. The callback's copy of the pointer keeps them alive. The outcome is held by
  // reference, so the caller must keep it until parsing is done.
  auto args = std::make_shared<ParamsArgs>();
  cmd->add_flag("--markdown", args->markdown, "Print the list as a Markdown table (with a column of values when "
                                              "settings are given)");
  args->settings.AddTo(*cmd);
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp());
  cmd->callback([&outcome, args] { outcome.exitCode = RunParams(*args); });
}

} // namespace corvalstrip::app
