#include "LV2Turtle.h"

#include "CorvalstripLV2.h"
#include "FactoryPresets.h"
#include "LV2InlineDisplayExtension.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace corvalstrip::lv2 {

namespace {

constexpr const char* kPrefixes =
  "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
  "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
  "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
  "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
  "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
  "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
  "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
  "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
  "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
  "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
  "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
  "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n";

// Adds the brackets only and escapes nothing, so the argument must already be a valid URI.
std::string Uri(const std::string& uri)
{
  return "<" + uri + ">";
}

// The group's own description and the references to it from ports and plugin all get the name
// here, so they cannot drift apart.
std::string GroupUri(const Variant& v, bool input)
{
  return std::string(v.uri) + (input ? "-in" : "-out");
}

// The labels the bundle gives the values of a parameter, or nullptr.
const PortLabels* BundleLabels(int index)
{
  const auto found = std::find_if(std::begin(kPortLabels), std::end(kPortLabels),
                                  [&](const PortLabels& p) { return p.param == index; });
  return found == std::end(kPortLabels) ? nullptr : found;
}

// The labels of a parameter's scale points: the bundle's port labels where it gives some, else
// its display texts, each as a host may sort it by its number (a leading point gets a zero:
// ".36kHz" sorts as 36, "0.36kHz" as 0.36).
std::vector<std::string> ScaleLabels(int index)
{
  if (const PortLabels* bundle = BundleLabels(index))
    return {bundle->labels.begin(), bundle->labels.end()};
  std::vector<std::string> labels;
  const ParamSpec& row = kParamTable[static_cast<size_t>(index)];
  for (int i = 0; i < row.nTexts; ++i)
  {
    const std::string text = row.texts[static_cast<size_t>(i)];
    labels.push_back(text.starts_with(".") ? "0" + text : text);
  }
  return labels;
}

// How a parameter shows itself to a host, from its row of the table: integer parameters with
// the range 0-1 are switches unless the bundle labels their values, which, like the other
// integer parameters with display texts, makes them lists to choose from; a parameter
// labelled in decibels carries the decibel unit.
struct PortKind
{
  bool integer;
  bool toggled;
  bool enumeration;
  bool decibels;
};

PortKind KindOf(int index)
{
  const ParamSpec& row = kParamTable[static_cast<size_t>(index)];
  const bool labelled = BundleLabels(index) != nullptr;
  PortKind kind{};
  kind.integer = row.isInt;
  kind.toggled = row.isInt && row.min == 0.0 && row.max == 1.0 && !labelled;
  kind.enumeration = row.isInt && !kind.toggled && (row.nTexts > 0 || labelled);
  kind.decibels = std::string_view(row.label) == "dB";
  return kind;
}

// An integer parameter's range and points are written as integers, the others as decimals.
std::string PortNumber(const ParamSpec& row, double value)
{
  // The cast drops any fraction: 3.0 is written as 3.
  if (row.isInt)
    return std::to_string(static_cast<long long>(value));
  return TurtleNumber(value);
}

std::string ParamPortTurtle(int index)
{
  const ParamSpec& row = kParamTable[static_cast<size_t>(index)];
  const PortKind kind = KindOf(index);
  const std::string symbol = ParamSymbol(row);
  if (!IsPortSymbol(symbol))
    throw std::runtime_error("the parameter \"" + std::string(row.name) + "\" gives the port symbol \"" + symbol +
                             "\", which LV2 does not accept");

  std::string t;
  t += "\t\ta lv2:InputPort , lv2:ControlPort ;\n";
  t += "\t\tlv2:index " + std::to_string(ParamPort(index)) + " ;\n";
  t += "\t\tlv2:symbol " + TurtleString(symbol) + " ;\n";
  t += "\t\tlv2:name " + TurtleString(row.name) + " ;\n";
  t += "\t\tlv2:default " + PortNumber(row, row.defaultValue) + " ;\n";
  t += "\t\tlv2:minimum " + PortNumber(row, row.min) + " ;\n";
  t += "\t\tlv2:maximum " + PortNumber(row, row.max);
  std::string props;
  if (kind.integer)
    props += "lv2:integer";
  if (kind.toggled)
    props += " , lv2:toggled";
  if (kind.enumeration)
    props += " , lv2:enumeration";
  if (!props.empty())
    t += " ;\n\t\tlv2:portProperty " + props;
  if (kind.decibels)
    t += " ;\n\t\tunits:unit units:db";
  const std::vector<std::string> labels = ScaleLabels(index);
  if (!labels.empty())
  {
    t += " ;\n\t\tlv2:scalePoint";
    for (size_t i = 0; i < labels.size(); ++i)
      t += std::string(i ? " ," : "") + "\n\t\t\t[ rdfs:label " + TurtleString(labels[i]) + " ; rdf:value " +
           PortNumber(row, static_cast<double>(i)) + " ]";
  }
  return t + "\n";
}

// The host's bypass switch. Hosts that drive it find it by its designation and need no control
// for it, so generic GUIs leave it out. A toggled port, which Ardour's automation of it follows
// from point to point without a ramp between.
std::string EnabledPortTurtle()
{
  return "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
         "\t\tlv2:index " + std::to_string(kEnabledPort) + " ;\n"
         "\t\tlv2:symbol \"enabled\" ;\n"
         "\t\tlv2:name \"Enabled\" ;\n"
         "\t\tlv2:designation lv2:enabled ;\n"
         "\t\tlv2:default 1 ;\n"
         "\t\tlv2:minimum 0 ;\n"
         "\t\tlv2:maximum 1 ;\n"
         "\t\tlv2:portProperty lv2:integer , lv2:toggled , pprop:notOnGUI\n";
}

// An output that the plugin writes, so it has no default. The value counts sample frames, with
// kMaxLatency as the declared upper limit.
std::string LatencyPortTurtle()
{
  return "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
         "\t\tlv2:index " + std::to_string(kLatencyPort) + " ;\n"
         "\t\tlv2:symbol \"latency\" ;\n"
         "\t\tlv2:name \"Latency\" ;\n"
         "\t\tlv2:designation lv2:latency ;\n"
         "\t\tlv2:minimum 0 ;\n"
         "\t\tlv2:maximum " + std::to_string(kMaxLatency) + " ;\n"
         "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
         "\t\tunits:unit units:frame\n";
}

// The atom ports between the plug-in and its editor (LV2EditorWords.h), which a host without
// the editor may leave unconnected.
std::string AtomPortTurtle(const Variant& v, bool input)
{
  std::string t;
  t += std::string("\t\ta ") + (input ? "lv2:InputPort" : "lv2:OutputPort") + " , atom:AtomPort ;\n";
  t += "\t\tatom:bufferType atom:Sequence ;\n";
  t += "\t\tatom:supports patch:Message ;\n";
  t += "\t\tlv2:designation lv2:control ;\n";
  t += "\t\tlv2:index " + std::to_string(input ? ControlPort(v.nChans) : NotifyPort(v.nChans)) + " ;\n";
  t += std::string("\t\tlv2:symbol ") + (input ? "\"control\"" : "\"notify\"") + " ;\n";
  t += std::string("\t\tlv2:name ") + (input ? "\"Control\"" : "\"Notify\"") + " ;\n";
  t += std::string("\t\trdfs:comment ") +
       (input ? "\"The editor's size and scale, from the editor\"" : "\"The editor's size and scale, to the editor\"") +
       " ;\n";
  t += "\t\tlv2:portProperty lv2:connectionOptional\n";
  return t;
}

std::string AudioPortTurtle(const Variant& v, int channel, bool input)
{
  // The first index is the input flag used as a number, so outputs come first: input true with
  // channel 1 picks "in_r". Channel must be 0 or 1.
  static constexpr const char* kStereoSymbols[2][2] = {{"out_l", "out_r"}, {"in_l", "in_r"}};
  static constexpr const char* kStereoNames[2][2] = {{"Output Left", "Output Right"}, {"Input Left", "Input Right"}};
  const bool stereo = v.nChans == 2;
  const uint32_t index = input ? AudioInPort(channel) : AudioOutPort(channel, v.nChans);
  const std::string symbol = stereo ? kStereoSymbols[input][channel] : (input ? "in" : "out");
  const std::string name = stereo ? kStereoNames[input][channel] : (input ? "Input" : "Output");
  const char* designation = stereo ? (channel == 0 ? "pg:left" : "pg:right") : "pg:center";

  std::string t;
  t += std::string("\t\ta ") + (input ? "lv2:InputPort" : "lv2:OutputPort") + " , lv2:AudioPort ;\n";
  t += "\t\tlv2:index " + std::to_string(index) + " ;\n";
  t += "\t\tlv2:symbol " + TurtleString(symbol) + " ;\n";
  t += "\t\tlv2:name " + TurtleString(name) + " ;\n";
  t += "\t\tpg:group " + Uri(GroupUri(v, input)) + " ;\n";
  t += std::string("\t\tlv2:designation ") + designation + "\n";
  return t;
}

// A complete statement of its own, closed with a full stop, so it has to stand outside the
// plugin's statement.
std::string GroupTurtle(const Variant& v, bool input)
{
  const char* type = v.nChans == 2 ? "pg:StereoGroup" : "pg:MonoGroup";
  return Uri(GroupUri(v, input)) + "\n\ta " + type + " , " + (input ? "pg:InputGroup" : "pg:OutputGroup") +
         " ;\n\tlv2:symbol " + (input ? "\"in\"" : "\"out\"") + " ;\n\trdfs:label " +
         (input ? "\"Input\"" : "\"Output\"") + " .\n\n";
}

std::string VariantTurtle(const Variant& v, const TurtleOptions& options)
{
  std::string t = GroupTurtle(v, true) + GroupTurtle(v, false);
  t += Uri(v.uri) + "\n";
  t += "\ta lv2:Plugin , lv2:EQPlugin ;\n";
  t += "\tlv2:project " + Uri(kProjectURI) + " ;\n";
  t += "\tdoap:name " + TurtleString(v.name) + " ;\n";
  t += "\trdfs:comment " + TurtleString(kPluginComment) + " ;\n";
  t += "\tdoap:license " + Uri(kLicenseURI) + " ;\n";
  t += "\tlv2:minorVersion " + std::to_string(options.minorVersion) + " ;\n";
  t += "\tlv2:microVersion " + std::to_string(options.microVersion) + " ;\n";
  // The inline display (the strip's curve in a host's mixer strip) and the host's request to
  // draw it again.
  t += "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , " +
       Uri(iplug::kLV2InlineDisplayQueueDrawURI) + " ;\n";
  t += "\topts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n";
  t += "\tlv2:extensionData state:interface , " + Uri(iplug::kLV2InlineDisplayInterfaceURI) + " ;\n";
  t += "\tui:ui " + Uri(kUIURI) + " ;\n";
  t += "\tpg:mainInput " + Uri(GroupUri(v, true)) + " ;\n";
  t += "\tpg:mainOutput " + Uri(GroupUri(v, false)) + " ;\n";
  t += "\tlv2:port";

  std::vector<std::string> ports;
  for (int i = 0; i < kNumParams; ++i)
    ports.push_back(ParamPortTurtle(i));
  ports.push_back(EnabledPortTurtle());
  ports.push_back(LatencyPortTurtle());
  for (int input = 1; input >= 0; --input)
    for (int c = 0; c < v.nChans; ++c)
      ports.push_back(AudioPortTurtle(v, c, input == 1));
  ports.push_back(AtomPortTurtle(v, true));
  ports.push_back(AtomPortTurtle(v, false));
  for (size_t i = 0; i < ports.size(); ++i)
    t += std::string(i ? " , " : " ") + "[\n" + ports[i] + "\t]";
  return t + " .\n\n";
}

// Both plug-ins have the same parameter ports, so every preset applies to both.
std::string AppliesToBoth()
{
  std::string t = "\tlv2:appliesTo";
  for (size_t i = 0; i < std::size(kVariants); ++i)
    t += std::string(i ? " ," : "") + " " + Uri(kVariants[i].uri);
  return t + " ;\n";
}

std::string PresetTurtle(const FactoryPreset& preset)
{
  std::string t = Uri(PresetURI(preset)) + "\n\ta pset:Preset ;\n" + AppliesToBoth();
  t += "\trdfs:label " + TurtleString(preset.name) + " ;\n";
  t += "\trdfs:comment " + TurtleString(preset.use) + " ;\n";
  t += "\tlv2:port";
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamSpec& row = kParamTable[static_cast<size_t>(i)];
    // Every value as a decimal, which lilv hands hosts as a float: some hosts take no other
    // type of port value, and would leave a selector where it was.
    t += std::string(i ? " ," : "") + " [\n\t\tlv2:symbol " + TurtleString(ParamSymbol(row)) + " ;\n\t\tpset:value " +
         TurtleNumber(preset.Value(i)) + "\n\t]";
  }
  return t + " .\n\n";
}

void CheckSymbolsUnique()
{
  std::set<std::string> seen{"enabled", "latency", "in", "out", "in_l", "in_r", "out_l", "out_r", "control", "notify"};
  for (const ParamSpec& row : kParamTable)
    if (!seen.insert(ParamSymbol(row)).second)
      throw std::runtime_error("the port symbol \"" + ParamSymbol(row) + "\" of \"" + row.name +
                               "\" is taken by another port");
}

} // namespace

// Expects a finite value. to_chars gives the shortest text that reads back as the same double and
// ignores the locale, so the decimal mark is always a point.
std::string TurtleNumber(double value)
{
  char buf[64];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, result.ptr);
  // Without a point or exponent Turtle would read an integer: 12 becomes "12.0", while "0.5" and
  // "1e-05" stay as they are.
  if (text.find_first_of(".e") == std::string::npos)
    text += ".0";
  return text;
}

// Quotes the text and escapes what would end or break a Turtle string; other bytes pass unchanged,
// so UTF-8 survives.
std::string TurtleString(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text)
  {
    switch (c)
    {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c; break;
    }
  }
  return out + "\"";
}

bool IsPortSymbol(const std::string& text)
{
  if (text.empty())
    return false;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    // Spelled out as ASCII ranges so that the locale has no say. "band3" passes, "3band" fails on
    // its first character.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!(letter || (digit && i > 0)))
      return false;
  }
  return true;
}

std::string PresetURI(const FactoryPreset& preset)
{
  return std::string(kProjectURI) + ":preset:" + NameSymbol(preset.name, '-');
}

std::string ManifestTurtle()
{
  std::string t = std::string(kPrefixes) + "\n";
  for (const Variant& v : kVariants)
    t += Uri(v.uri) + "\n\ta lv2:Plugin ;\n\tlv2:binary <" + kDspBinary +
         "> ;\n\trdfs:seeAlso <corvalstrip.ttl> .\n\n";
  // Hosts find the presets here and read them from their own file when they are asked for.
  for (const FactoryPreset& preset : kFactoryPresets)
    t += Uri(PresetURI(preset)) + "\n\ta pset:Preset ;\n" + AppliesToBoth() + "\trdfs:seeAlso <" + kPresetsFile +
         "> .\n\n";
  t += Uri(kUIURI) + "\n\ta ui:X11UI ;\n\tlv2:binary <" + kUIBinary + "> ;\n\trdfs:seeAlso <corvalstrip.ttl> .\n";
  return t;
}

std::string PluginTurtle(const TurtleOptions& options)
{
  CheckSymbolsUnique();
  std::string t = std::string(kPrefixes) + "\n";
  t += Uri(kProjectURI) + "\n\ta doap:Project ;\n\tdoap:name " + TurtleString(kProjectName) +
       " ;\n\tdoap:license " + Uri(kLicenseURI) + " ;\n\tdoap:maintainer [\n\t\tfoaf:name " +
       TurtleString(kMaintainer) + "\n\t] .\n\n";
  // The inline display's terms, which no vocabulary installed with LV2 describes.
  t += Uri(iplug::kLV2InlineDisplayInterfaceURI) + "\n\ta lv2:ExtensionData .\n\n";
  t += Uri(iplug::kLV2InlineDisplayQueueDrawURI) + "\n\ta lv2:Feature .\n\n";
  for (const Variant& v : kVariants)
    t += VariantTurtle(v, options);
  // The editor sizes itself with the corner handle and asks the host through ui:resize; a host
  // may ask it for another size through its own ui:resize interface. It hears the plug-in's
  // notify port (the editor words).
  t += Uri(kUIURI) + "\n\ta ui:X11UI ;\n"
         "\tlv2:requiredFeature ui:idleInterface , ui:parent ;\n"
         "\tlv2:optionalFeature ui:resize , ui:touch , urid:map , opts:options ;\n"
         "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
         "\topts:supportedOption ui:scaleFactor ;\n"
         "\tui:portNotification";
  for (size_t i = 0; i < std::size(kVariants); ++i)
    t += std::string(i ? " ," : "") + " [\n\t\tui:plugin " + Uri(kVariants[i].uri) +
         " ;\n\t\tlv2:symbol \"notify\" ;\n\t\tui:protocol atom:eventTransfer\n\t]";
  t += " .\n";
  return t;
}

std::string PresetsTurtle()
{
  std::set<std::string> uris;
  std::string t = std::string(kPrefixes) + "\n";
  for (const FactoryPreset& preset : kFactoryPresets)
  {
    if (!uris.insert(PresetURI(preset)).second)
      throw std::runtime_error("the preset \"" + std::string(preset.name) + "\" gives the URI " + PresetURI(preset) +
                               ", which another preset has");
    t += PresetTurtle(preset);
  }
  return t;
}

} // namespace corvalstrip::lv2
