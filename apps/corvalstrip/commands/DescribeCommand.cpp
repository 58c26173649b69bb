// corvalstrip describe: what a host sees of the built plug-in bundle. The bundle is loaded and
// driven through the host simulator, exactly as the host would: registration gives the effects
// and their components, an instance gives the parameters.

#include "AAXHostSimulator.h"
#include "AtomicFile.h"
#include "Commands.h"
#include "ProgramFiles.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace corvalstrip::app {

namespace {

// The folder name looked for when --bundle is not given, and the name the message gives when no
// candidate is found.
constexpr const char* kBundleName = "Corvalstrip.aaxplugin";

// Digits is the least number of hex digits after "0x", filled with zeros: Hex(0x1F, 4) gives
// "0x001F". A value that needs more digits is printed whole rather than cut. The buffer has room
// for the widest case, "0x" and 16 digits.
std::string Hex(uint64_t value, int digits)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

// The two low bytes are the last two numbers and everything above them is the first: 0x00010203
// gives "1.2.3". The first number is not cut to a byte, so 0x01020304 gives "258.3.4".
std::string VersionText(uint32_t v)
{
  return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

// Returns the text with its surrounding quotes, so callers add none; an empty text becomes a pair
// of quotes.
std::string Json(const std::string& text)
{
  std::string out = "\"";
  // Read as unsigned, so the bytes of a UTF-8 character (0x80 and up) are not negative, do not
  // fall under the control character test below, and are copied unchanged.
  for (unsigned char c : text)
  {
    switch (c)
    {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20)
        {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        }
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

const char* PropertyName(int32_t id)
{
  switch (id)
  {
    case AAX_eProperty_ManufacturerID: return "manufacturer ID";
    case AAX_eProperty_ProductID: return "product ID";
    case AAX_eProperty_PlugInID_Native: return "native plug-in type ID";
    case AAX_eProperty_PlugInID_AudioSuite: return "AudioSuite plug-in type ID";
    case AAX_eProperty_InputStemFormat: return "input stem format";
    case AAX_eProperty_OutputStemFormat: return "output stem format";
    case AAX_eProperty_UsesTransport: return "uses the transport";
    // An unlisted property is still shown with its number and value; only its name stays empty, in
    // the text and in the JSON.
    default: return "";
  }
}

// A range test on the property numbers, not a list: any id numbered between the two ends also
// counts, and its value is then shown as four characters and hex.
bool IsTypeID(int32_t id)
{
  return id >= AAX_eProperty_ManufacturerID && id <= AAX_eProperty_PlugInID_AudioSuite;
}

bool IsStemFormat(int32_t id)
{
  return id == AAX_eProperty_InputStemFormat || id == AAX_eProperty_OutputStemFormat;
}

// Formats other than mono and stereo share "other"; the exact value is still to be read in the
// component's property lines.
const char* StemName(uint32_t format)
{
  switch (format)
  {
    case AAX_eStemFormat_Mono: return "mono";
    case AAX_eStemFormat_Stereo: return "stereo";
    default: return "other";
  }
}

// Takes the whole field, since a MIDI node's kind alone does not tell a transport node from
// another one; detail does.
const char* FieldKindName(const aaxhost::Field& f)
{
  switch (f.kind)
  {
    case AAX_eFieldKind_AudioIn: return "audio inputs";
    case AAX_eFieldKind_AudioOut: return "audio outputs";
    case AAX_eFieldKind_AudioBufferLength: return "buffer length";
    case AAX_eFieldKind_Clock: return "clock";
    case AAX_eFieldKind_MIDINode: return f.detail == AAX_eMIDINodeType_Transport ? "transport node" : "MIDI node";
    case AAX_eFieldKind_Placeholder: return "placeholder";
    case AAX_eFieldKind_PrivateData: return "private data";
    case AAX_eFieldKind_DataInPort: return "data-in port";
    default: return "unknown";
  }
}

const char* KindName(int32_t kind)
{
  switch (kind)
  {
    case AAX_eParameterValueKind_Boolean: return "boolean";
    case AAX_eParameterValueKind_Integer: return "integer";
    case AAX_eParameterValueKind_Double: return "double";
    default: return "unknown";
  }
}

// Whatever is not discrete is called continuous, with no "unknown" as KindName has.
const char* TypeName(int32_t type)
{
  return type == AAX_eParameterType_Discrete ? "discrete" : "continuous";
}

// What describe shows: the bundle's description and, per effect, the parameters of an instance.
struct View
{
  std::string library;
  uint64_t interfaceVersion;
  // Held by value, because the view outlives the bundle pointer, which is local to Describe.
  aaxhost::Description description;
  // Entry e belongs to description.effects[e]. Describe adds one list per effect or returns no
  // view at all, so both printers index it without a check.
  std::vector<std::vector<aaxhost::Parameter>> parameters; // per effect
};

std::string PropertyValueText(const AAX_SProperty& p)
{
  // Brought to 32 unsigned bits before Hex widens it to 64: a value of -1 gives 0xFFFFFFFF, not
  // sixteen digits. Plain numbers, below, keep their sign.
  const auto value = static_cast<uint32_t>(p.value);
  if (IsTypeID(p.id))
    return "'" + aaxhost::FourCCText(value) + "' " + Hex(value, 8);
  if (IsStemFormat(p.id))
    return Hex(value, 8) + " (" + StemName(value) + ")";
  return std::to_string(p.value);
}

std::string FieldText(const aaxhost::Field& f)
{
  std::string text = std::to_string(f.index) + " " + FieldKindName(f);
  if (f.kind == AAX_eFieldKind_MIDINode)
    text += " \"" + f.name + "\" mask " + Hex(f.mask, 4);
  // Only these three kinds show a size, and only a data-in port its type, as in "3 data-in port
  // (16 bytes, port type 2)". The JSON gives the size of every field.
  if (f.kind == AAX_eFieldKind_Placeholder || f.kind == AAX_eFieldKind_PrivateData ||
      f.kind == AAX_eFieldKind_DataInPort)
    text += " (" + std::to_string(f.size) + " bytes" +
            (f.kind == AAX_eFieldKind_DataInPort ? ", port type " + std::to_string(f.detail) : "") + ")";
  return text;
}

// One line per field, a run of placeholders with consecutive numbers on one line.
void PrintFields(const std::vector<aaxhost::Field>& fields)
{
  for (size_t i = 0; i < fields.size();)
  {
    size_t end = i + 1;
    // The run goes on while the next field is a placeholder of the same size whose number follows
    // directly. Any other kind of field at i stops the loop at once and stands alone.
    while (end < fields.size() && fields[i].kind == AAX_eFieldKind_Placeholder &&
           fields[end].kind == AAX_eFieldKind_Placeholder && fields[end].size == fields[i].size &&
           fields[end].index == fields[end - 1].index + 1)
      ++end;
    // Only three or more are drawn together: 4, 5, 6 of 8 bytes print as "4-6 placeholders (8
    // bytes each)", while 4, 5, 7 print as three single lines, because the gap ends the run after
    // two.
    if (end - i > 2)
      std::printf("      %d-%d placeholders (%u bytes each)\n", fields[i].index, fields[end - 1].index, fields[i].size);
    else
      for (size_t k = i; k < end; ++k)
        std::printf("      %s\n", FieldText(fields[k]).c_str());
    // The loop header has no step of its own; end is at least i + 1, so each pass moves forward
    // and no field is printed twice.
    i = end;
  }
}

void PrintText(const View& v)
{
  const aaxhost::Description& d = v.description;
  std::printf("Bundle library   %s\n", v.library.c_str());
  std::printf("Interface        %s\n", Hex(v.interfaceVersion, 16).c_str());
  std::printf("Manufacturer     %s\n", d.manufacturer.c_str());
  std::string packages;
  for (const std::string& name : d.packageNames)
    packages += (packages.empty() ? "" : ", ") + name;
  std::printf("Package          %s, version %s (%s)\n", packages.c_str(), VersionText(d.packageVersion).c_str(),
              Hex(d.packageVersion, 8).c_str());

  for (size_t e = 0; e < d.effects.size(); ++e)
  {
    const aaxhost::Effect& effect = d.effects[e];
    std::string names, categories;
    // The opening quote is part of the separator, so two names come out as "A", "B" and an effect
    // without names leaves the text empty.
    for (const std::string& n : effect.names)
      names += (names.empty() ? "\"" : ", \"") + n + "\"";
    for (uint32_t c : effect.categories)
      categories += (categories.empty() ? "" : ", ") + std::to_string(c) + (c == AAX_ePlugInCategory_EQ ? " (EQ)" : "");
    std::printf("\nEffect %s\n", names.c_str());
    std::printf("  identifier     %s\n", effect.id.c_str());
    std::printf("  category       %s\n", categories.c_str());
    for (size_t c = 0; c < effect.components.size(); ++c)
    {
      const aaxhost::Component& comp = effect.components[c];
      // Both start at 0 because the results of the Property calls are not looked at; a component
      // that lacks a stem format must not print an unset value.
      AAX_CPropertyValue in = 0, out = 0;
      comp.Property(AAX_eProperty_InputStemFormat, in);
      comp.Property(AAX_eProperty_OutputStemFormat, out);
      std::printf("  Component %zu: %s in, %s out\n", c + 1, StemName(static_cast<uint32_t>(in)),
                  StemName(static_cast<uint32_t>(out)));
      for (const AAX_SProperty& p : comp.properties)
        std::printf("    property %-4d %-27s %s\n", p.id, PropertyName(p.id), PropertyValueText(p).c_str());
      std::printf("    render record fields, in the order described:\n");
      PrintFields(comp.fields);
    }
    std::printf("  Parameters\n");
    std::printf("    %-8s %-14s %-8s %-6s %-11s %s\n", "host ID", "name", "kind", "steps", "type", "default");
    // The quoted id is a temporary string; it lives until the end of the printf statement, so its
    // c_str() stays valid for the call.
    for (const aaxhost::Parameter& p : v.parameters[e])
      std::printf("    %-8s %-14s %-8s %-6d %-11s %s\n", ("\"" + p.id + "\"").c_str(), p.name.c_str(), KindName(p.kind),
                  p.steps, TypeName(p.type), p.defaultDisplay.c_str());
  }
}

void PrintJson(const View& v)
{
  const aaxhost::Description& d = v.description;
  // The whole document is gathered first and written with one call at the end. Separators go
  // before each item but the first, so no list ends in a comma and an empty list is still valid
  // JSON.
  std::string out = "{\n";
  out += "  \"bundleLibrary\": " + Json(v.library) + ",\n";
  // Written as text, so a script that keeps numbers as doubles loses no digits of a 64-bit value
  // above 2^53.
  out += "  \"interfaceVersion\": " + Json(Hex(v.interfaceVersion, 16)) + ",\n";
  out += "  \"manufacturer\": " + Json(d.manufacturer) + ",\n";
  out += "  \"packageNames\": [";
  for (size_t i = 0; i < d.packageNames.size(); ++i)
    out += (i ? ", " : "") + Json(d.packageNames[i]);
  out += "],\n";
  out += "  \"packageVersion\": {\"value\": " + std::to_string(d.packageVersion) +
         ", \"hex\": " + Json(Hex(d.packageVersion, 8)) + ", \"text\": " + Json(VersionText(d.packageVersion)) + "},\n";
  out += "  \"effects\": [";
  for (size_t e = 0; e < d.effects.size(); ++e)
  {
    const aaxhost::Effect& effect = d.effects[e];
    out += e ? ",\n    {\n" : "\n    {\n";
    out += "      \"id\": " + Json(effect.id) + ",\n";
    out += "      \"names\": [";
    for (size_t i = 0; i < effect.names.size(); ++i)
      out += (i ? ", " : "") + Json(effect.names[i]);
    out += "],\n      \"categories\": [";
    for (size_t i = 0; i < effect.categories.size(); ++i)
      out += (i ? ", " : "") + std::to_string(effect.categories[i]);
    out += "],\n      \"components\": [";
    for (size_t c = 0; c < effect.components.size(); ++c)
    {
      const aaxhost::Component& comp = effect.components[c];
      out += c ? ",\n        {\n" : "\n        {\n";
      out += "          \"properties\": [";
      for (size_t i = 0; i < comp.properties.size(); ++i)
      {
        const AAX_SProperty& p = comp.properties[i];
        const auto value = static_cast<uint32_t>(p.value);
        out += (i ? ",\n            " : "\n            ");
        out += "{\"id\": " + std::to_string(p.id) + ", \"name\": " + Json(PropertyName(p.id)) +
               ", \"value\": " + std::to_string(p.value);
        // The number above keeps its sign; the hex shows the same 32 bits unsigned, as in the text
        // output.
        if (IsTypeID(p.id) || IsStemFormat(p.id))
          out += ", \"hex\": " + Json(Hex(value, 8));
        if (IsTypeID(p.id))
          out += ", \"fourCC\": " + Json(aaxhost::FourCCText(value));
        out += "}";
      }
      out += "\n          ],\n          \"fields\": [";
      for (size_t i = 0; i < comp.fields.size(); ++i)
      {
        const aaxhost::Field& f = comp.fields[i];
        out += (i ? ",\n            " : "\n            ");
        out += "{\"index\": " + std::to_string(f.index) + ", \"kind\": " + Json(FieldKindName(f)) +
               ", \"size\": " + std::to_string(f.size);
        if (f.kind == AAX_eFieldKind_MIDINode)
          out += ", \"name\": " + Json(f.name) + ", \"mask\": " + std::to_string(f.mask);
        if (f.kind == AAX_eFieldKind_DataInPort)
          out += ", \"portType\": " + std::to_string(f.detail);
        out += "}";
      }
      out += "\n          ]\n        }";
    }
    out += "\n      ],\n      \"parameters\": [";
    const std::vector<aaxhost::Parameter>& params = v.parameters[e];
    for (size_t i = 0; i < params.size(); ++i)
    {
      const aaxhost::Parameter& p = params[i];
      char def[32];
      // 17 significant digits are enough to read the same double back. The result goes in without
      // quotes, as a JSON number.
      std::snprintf(def, sizeof def, "%.17g", p.defaultNormalized);
      out += (i ? ",\n        " : "\n        ");
      out += "{\"id\": " + Json(p.id) + ", \"name\": " + Json(p.name) + ", \"kind\": " + Json(KindName(p.kind)) +
             ", \"steps\": " + std::to_string(p.steps) + ", \"type\": " + Json(TypeName(p.type)) +
             ", \"automatable\": " + (p.automatable ? "true" : "false") + ", \"defaultNormalized\": " + def +
             ", \"defaultDisplay\": " + Json(p.defaultDisplay) + "}";
    }
    out += "\n      ]\n    }";
  }
  out += "\n  ]\n}\n";
  std::fputs(out.c_str(), stdout);
}

// Loads and describes the bundle; one sentence in error if that fails.
std::optional<View> Describe(const std::string& bundlePath, std::string& error)
{
  // The bundle is shared with each instance made below. Load and Create are handed the caller's
  // error text, while Register returns only a number, so its sentence is made here.
  std::shared_ptr<aaxhost::Bundle> bundle = aaxhost::Bundle::Load(bundlePath, error);
  if (!bundle)
    return std::nullopt;
  const ACFRESULT registered = bundle->Register();
  if (registered != ACF_OK)
  {
    error = "the bundle " + bundlePath + " failed to describe itself (result " + std::to_string(registered) + ").";
    return std::nullopt;
  }
  // Filled by position: the order here must follow the order of View's members. The parameter
  // lists start empty and are added in the loop.
  View view{bundle->LibraryPath(), bundle->SDKVersion(), bundle->GetDescription(), {}};
  for (size_t e = 0; e < view.description.effects.size(); ++e)
  {
    // One instance at a time: it is destroyed at the end of each pass, once its parameters are in
    // the view. If one effect cannot be made the whole description is given up, so a partial one
    // is never printed.
    std::unique_ptr<aaxhost::Instance> instance =
      aaxhost::Instance::Create(bundle, static_cast<int>(e), 0, 48000.0f, 1024, error);
    if (!instance)
      return std::nullopt;
    view.parameters.push_back(instance->ListParameters());
  }
  return view;
}

// Finds the bundle, describes it completely, and only then prints. A failure therefore leaves
// standard output empty, puts one line on standard error and returns 1.
int Run(const std::string& bundleOption, bool json)
{
  std::string path = bundleOption;
  if (path.empty())
  {
    // Beside the program, in the folder above it (where the build puts it), or where an
    // installation puts it.
    const std::vector<std::string> candidates = ProgramFileCandidates(kBundleName);
    // The first candidate that is a folder wins, so the order of the list is the order of
    // preference. A path given with --bundle skips this test, as it may name the library itself.
    for (const std::string& candidate : candidates)
    {
      if (IsDirectory(candidate))
      {
        path = candidate;
        break;
      }
    }
    if (path.empty())
    {
      // The message names the first two candidates, so ProgramFileCandidates has to return at
      // least two.
      std::fprintf(stderr, "corvalstrip describe: no %s beside the program (looked in %s and %s); give one with --bundle.\n",
                   kBundleName, candidates[0].c_str(), candidates[1].c_str());
      return 1;
    }
  }
  std::string error;
  const std::optional<View> view = Describe(path, error);
  if (!view)
  {
    std::fprintf(stderr, "corvalstrip describe: %s\n", error.c_str());
    return 1;
  }
  if (json)
    PrintJson(*view);
  else
    PrintText(*view);
  return 0;
}

} // namespace

// Registers the options and the callback; nothing is loaded until the command is chosen.
void AddDescribeCommand(CLI::App& app, Outcome& outcome)
{
  CLI::App* cmd = app.add_subcommand("describe", "Load the built plug-in bundle as a host does and show what the host "
                                                 "sees: effects, manufacturer, IDs, category, version, components "
                                                 "with their properties, and every parameter");
  // CLI11 writes the parsed values into these after this function has returned, so they live on
  // the heap and the callback's copies of the pointers keep them alive. Left empty, the bundle
  // path makes Run search for it.
  auto bundle = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  cmd->add_option("--bundle", *bundle,
                  "The bundle folder (Corvalstrip.aaxplugin) or its library; by default the one beside the program");
  cmd->add_flag("--json", *json, "Write JSON for scripts");
  // The outcome is held by reference and must outlive the parsing, during which CLI11 runs the
  // callback.
  cmd->callback([&outcome, bundle, json] { outcome.exitCode = Run(*bundle, *json); });
}

} // namespace corvalstrip::app
