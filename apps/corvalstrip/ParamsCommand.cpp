// corvalstrip params: every parameter as a host sees it.

#include "Commands.h"
#include "Corvalstrip.h"
#include "HostParamID.h"

#include <cstdio>
#include <memory>
#include <string>

namespace corvalstrip::app {

namespace {

// Only continuous parameters use the display precision; the other types are cast to int, which
// drops any fraction.
std::string Number(const iplug::IParam& p, double v)
{
  char buf[64];
  if (p.Type() == iplug::IParam::kTypeDouble)
    std::snprintf(buf, sizeof buf, "%.*f", p.GetDisplayPrecision(), v);
  else
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  return buf;
}

std::string Texts(const iplug::IParam& p)
{
  std::string texts;
  for (int t = 0; t < p.NDisplayTexts(); ++t)
  {
    // The value is printed in the parameter's own number format, followed by its quoted text, so
    // an entry reads like 1 "ON".
    const auto& [value, text] = p.GetDisplayTextAtIdx(t);
    texts += (t ? ", " : "") + Number(p, value) + " \"" + text + "\"";
  }
  return texts;
}

// The same list as a Markdown table, for the README.
void PrintMarkdown()
{
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  std::printf("| ID | Name | Kind | Range | Default | Step | Label | Display texts |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (int i = 0; i < plug->NParams(); ++i)
  {
    const iplug::IParam& p = *plug->GetParam(i);
    const std::string texts = Texts(p);
    // The strings behind the c_str() pointers are temporaries that last until the end of this
    // statement, so the calls must stay inside the printf.
    std::printf("| %d | %s | %s | %s to %s | %s | %s | %s | %s |\n", iplug::HostParamNumber(i), p.GetName(),
                p.Type() == iplug::IParam::kTypeDouble ? "continuous" : "integer", Number(p, p.GetMin()).c_str(),
                Number(p, p.GetMax()).c_str(), Number(p, p.GetDefault()).c_str(), Number(p, p.GetStep()).c_str(),
                *p.GetLabel() ? p.GetLabel() : "", texts.c_str());
  }
}

void PrintParams()
{
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  // These column widths are repeated in the row format below; change both together or the headings
  // drift away from their columns.
  std::printf("%-3s %-13s %-7s %-6s %-6s %-8s %-5s %-6s %s\n", "ID", "Name", "Kind", "Min", "Max", "Default",
              "Step", "Label", "Display texts");
  for (int i = 0; i < plug->NParams(); ++i)
  {
    const iplug::IParam& p = *plug->GetParam(i);
    const std::string texts = Texts(p);
    // A dash stands in for an empty label or text list, so that a row split at spaces keeps its
    // column count.
    std::printf("%-3d %-13s %-7s %-6s %-6s %-8s %-5s %-6s %s\n", iplug::HostParamNumber(i), p.GetName(),
                p.Type() == iplug::IParam::kTypeDouble ? "double" : "int", Number(p, p.GetMin()).c_str(),
                Number(p, p.GetMax()).c_str(), Number(p, p.GetDefault()).c_str(), Number(p, p.GetStep()).c_str(),
                *p.GetLabel() ? p.GetLabel() : "-", texts.empty() ? "-" : texts.c_str());
  }
  std::printf("\n\"Bypass\" 1 puts the strip in circuit; 0 takes it out.\n");
}

} // namespace

void AddParamsCommand(CLI::App& app, Outcome& outcome)
{
  CLI::App* cmd = app.add_subcommand("params", "List the parameters as a host sees them: host ID, name, kind, "
                                               "range, default, step, label and display texts");
  // The flag is bound by reference and written during parsing, after this function has returned.
  // The callback's copy of the shared pointer keeps it alive until then; outcome is held by
  // reference and must outlive the parse.
  auto markdown = std::make_shared<bool>(false);
  cmd->add_flag("--markdown", *markdown, "Print the list as a Markdown table");
  cmd->callback([&outcome, markdown] {
    if (*markdown)
      PrintMarkdown();
    else
      PrintParams();
    outcome.exitCode = 0;
  });
}

} // namespace corvalstrip::app
