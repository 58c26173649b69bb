// The bundle as a host reads it: lilv finds it through LV2_PATH and must see two valid
// plug-ins whose ports agree with the parameter table the strip is built from.

#include "LV2TestHost.h"
#include "LV2Turtle.h"

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

namespace corvalstrip::lv2::test {
namespace {

// A lilv node's text read as a double: the exact number the Turtle holds.
double NumberOf(const LilvNode* node)
{
  // The text goes through strtod because the tests compare with EXPECT_EQ on doubles. A float
  // would not do: 0.1 narrowed to float and widened again is about 0.1000000015, which differs
  // from the double 0.1 that a table row would hold.
  return std::strtod(lilv_node_as_string(node), nullptr);
}

// Keeps the nodes that lilv hands over to its caller alive until the owner of this object goes. In
// the fixture that is the end of one test, as gtest builds a new fixture for every test, so a
// pointer from Own() can be used through the whole test body.
class Nodes
{
public:
  ~Nodes()
  {
    for (LilvNode* n : mOwned)
      lilv_node_free(n);
  }
  // Takes a node that the caller must free.
  LilvNode* Own(LilvNode* n)
  {
    // Null passes straight through, so a lilv call that may find nothing can be wrapped directly
    // and its result asserted afterwards. Give a node here once: each entry is freed once by the
    // destructor.
    if (n)
      mOwned.push_back(n);
    return n;
  }
  // The node comes from World and does not enter mOwned, so it must not be passed to Own() or
  // freed by the caller.
  const LilvNode* Uri(const char* uri) { return World::Get().Uri(uri); }

private:
  std::vector<LilvNode*> mOwned;
};

struct VariantCase
{
  // The URI finds the plug-in, and the channel count picks the port indices and the expected
  // groups. The name must equal the plug-in's name in the Turtle exactly.
  const char* uri;
  int nChans;
  const char* name;
};

void PrintTo(const VariantCase& c, std::ostream* os)
{
  *os << c.name;
}

const VariantCase kVariantCases[] = {
  {kMonoURI, 1, "Corvalstrip Mono"},
  {kStereoURI, 2, "Corvalstrip Stereo"},
};

// Runs every test below once per variant. SetUp() finds the plug-in, the Port helpers ask lilv
// about one port of it, and nodes holds what those answers leave to be freed.
class BundlePlugin : public ::testing::TestWithParam<VariantCase>
{
protected:
  void SetUp() override
  {
    plugin = World::Get().Plugin(GetParam().uri);
    // A fatal failure in SetUp() makes gtest skip the test body, so the tests use plugin without
    // checking it. The variable is tested before it is streamed because getenv gives null when it
    // is unset.
    ASSERT_NE(plugin, nullptr) << "lilv does not find " << GetParam().uri << " through LV2_PATH="
                               << (std::getenv("LV2_PATH") ? std::getenv("LV2_PATH") : "(unset)");
  }

  // lilv answers an index past the last port with nullptr, hence the ASSERT_NE after most uses.
  // The port belongs to the plug-in and is not freed.
  const LilvPort* PortAt(uint32_t index) { return lilv_plugin_get_port_by_index(plugin, index); }

  bool PortIs(const LilvPort* port, const char* classUri) { return lilv_port_is_a(plugin, port, nodes.Uri(classUri)); }

  bool PortHas(const LilvPort* port, const char* propertyUri)
  {
    return lilv_port_has_property(plugin, port, nodes.Uri(propertyUri));
  }

  // The single value of a predicate on a port, or nullptr.
  const LilvNode* PortValue(const LilvPort* port, const char* predicateUri)
  {
    LilvNodes* values = lilv_port_get_value(plugin, port, nodes.Uri(predicateUri));
    if (!values)
      return nullptr;
    // Exactly one value counts. With two units on a port, say, the size is 2 and the caller gets
    // nullptr, the same as with none.
    const LilvNode* first = lilv_nodes_size(values) == 1 ? lilv_nodes_get(values, lilv_nodes_begin(values)) : nullptr;
    // The node found belongs to the collection and goes with it, so it must be copied before
    // lilv_nodes_free. The copy is then kept by nodes until the test ends.
    LilvNode* copy = first ? lilv_node_duplicate(first) : nullptr;
    lilv_nodes_free(values);
    return nodes.Own(copy);
  }

  // lilv keeps ownership of a port's symbol, so nothing is freed here, unlike the name below,
  // which lilv returns as a new node.
  std::string PortSymbol(const LilvPort* port) { return lilv_node_as_string(lilv_port_get_symbol(plugin, port)); }

  std::string PortName(const LilvPort* port)
  {
    return lilv_node_as_string(nodes.Own(lilv_port_get_name(plugin, port)));
  }

  // Borrowed from lilv's world: set by SetUp() and never freed here.
  const LilvPlugin* plugin = nullptr;
  Nodes nodes;
};

TEST_P(BundlePlugin, IsValidAndNamedAsTheVariant)
{
  EXPECT_TRUE(lilv_plugin_verify(plugin));
  EXPECT_STREQ(lilv_node_as_string(nodes.Own(lilv_plugin_get_name(plugin))), GetParam().name);
  EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(lilv_plugin_get_class(plugin))), LV2_CORE__EQPlugin);
  EXPECT_STREQ(lilv_node_as_string(nodes.Own(lilv_plugin_get_author_name(plugin))), "Hollowmere Craft");
  EXPECT_EQ(lilv_plugin_get_num_ports(plugin), NumPorts(GetParam().nChans));

  const std::string binary = lilv_node_as_uri(lilv_plugin_get_library_uri(plugin));
  const std::string bundle = lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin));
  // The bundle's URI ends with a slash, so the binary's file name can be appended as it is.
  EXPECT_EQ(binary, bundle + kDspBinary);
  EXPECT_NE(bundle.find(std::string(kBundleName) + "/"), std::string::npos) << bundle;
}

// The plug-ins' own version as hosts read it: a release's, an even minor version above 0 and an
// even micro version (0 or odd marks a development release, which hosts hide), as the bundle's
// binding names it.
TEST_P(BundlePlugin, CarriesTheReleasedVersionThatTheBindingNames)
{
  // Gives -1 when the predicate is missing or has several values. The number is read before the
  // collection is freed, as the value node lives inside it.
  const auto version = [&](const char* predicate) {
    LilvNodes* values = lilv_plugin_get_value(plugin, nodes.Uri(predicate));
    const LilvNode* value = lilv_nodes_size(values) == 1 ? lilv_nodes_get(values, lilv_nodes_begin(values)) : nullptr;
    const int number = value ? lilv_node_as_int(value) : -1;
    lilv_nodes_free(values);
    return number;
  };
  const int minor = version(LV2_CORE__minorVersion);
  const int micro = version(LV2_CORE__microVersion);
  EXPECT_EQ(minor, kMinorVersion);
  EXPECT_EQ(micro, kMicroVersion);
  EXPECT_GT(minor, 0);
  // A missing version fails here too: -1 % 2 is -1 in C++, not 0.
  EXPECT_EQ(minor % 2, 0);
  EXPECT_EQ(micro % 2, 0);
}

TEST_P(BundlePlugin, AsksForNoFeatureAndOffersState)
{
  LilvNodes* required = lilv_plugin_get_required_features(plugin);
  EXPECT_EQ(lilv_nodes_size(required), 0u) << "a host without features (lv2apply) must be able to load it";
  lilv_nodes_free(required);
  // lilv says yes to a feature that is either required or optional. Since the count of required
  // ones above must be 0, a yes here means optional.
  EXPECT_TRUE(lilv_plugin_has_feature(plugin, nodes.Uri(LV2_URID__map)));
  EXPECT_TRUE(lilv_plugin_has_feature(plugin, nodes.Uri(LV2_CORE__hardRTCapable)));
  EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, nodes.Uri(LV2_STATE__interface)));
}

// How each parameter must show itself to a host, written out here rather than derived, so
// that a wrong rule in the generator shows.
struct ParamShape
{
  bool integer;
  bool toggled;
  bool enumeration;
  bool decibels;
};

// Keyed by parameter index. The integer parameters are either switches of two states (toggled) or
// choices from a list (enumeration), never both; the continuous ones are in decibels. kBypass has
// two positions yet counts as an enumeration, with its own labels in kScalePoints.
const std::map<int, ParamShape> kShapes = {
  {kPreampGain, {false, false, false, true}}, {kOutputTrim, {false, false, false, true}},
  {kHighPass, {true, false, true, false}},    {kLowFreq, {true, false, true, false}},
  {kLowGain, {false, false, false, true}},    {kMidFreq, {true, false, true, false}},
  {kMidGain, {false, false, false, true}},    {kHighGain, {false, false, false, true}},
  {kBypass, {true, false, true, false}},      {kMicPre, {true, true, false, false}},
  {kOversampling, {true, true, false, false}},
};

// The scale points each parameter port lists, by value. They are the display texts, except
// where generic controls need more: "Bypass" reads as the editor's lamp ("In" while the strip
// works), and a leading point gets a zero, so that a host that sorts the points by the number
// in their labels puts them in the order of their values.
const std::map<int, std::map<double, std::string>> kScalePoints = {
  {kHighPass, {{0, "OFF"}, {1, "50Hz"}, {2, "80Hz"}, {3, "160Hz"}, {4, "300Hz"}}},
  {kLowFreq, {{0, "OFF"}, {1, "35Hz"}, {2, "60Hz"}, {3, "110Hz"}, {4, "220Hz"}}},
  {kMidFreq, {{0, "OFF"}, {1, "0.36kHz"}, {2, "0.7kHz"}, {3, "1.6kHz"}, {4, "3.2kHz"}, {5, "4.8kHz"}, {6, "7.2kHz"}}},
  {kBypass, {{0, "Out"}, {1, "In"}}},
  {kOversampling, {{0, "Oversampling Off"}, {1, "Oversampling On"}}},
};

TEST_P(BundlePlugin, ParameterPortsMatchTheTable)
{
  // A parameter added to the table without a row in kShapes stops the test here, before
  // kShapes.at(i) could throw for it.
  ASSERT_EQ(kShapes.size(), static_cast<size_t>(kNumParams));
  for (int i = 0; i < kNumParams; ++i)
  {
    SCOPED_TRACE(kParamTable[static_cast<size_t>(i)].name);
    const ParamSpec& row = kParamTable[static_cast<size_t>(i)];
    const ParamShape& shape = kShapes.at(i);
    const LilvPort* port = PortAt(ParamPort(i));
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(PortIs(port, LV2_CORE__InputPort));
    EXPECT_TRUE(PortIs(port, LV2_CORE__ControlPort));
    EXPECT_EQ(PortSymbol(port), ParamSymbol(row));
    EXPECT_EQ(PortName(port), row.name);

    // lilv fills these with new nodes that the caller must free. They start as null so that a part
    // of the range that is not set shows in the assertion below.
    LilvNode* def = nullptr;
    LilvNode* min = nullptr;
    LilvNode* max = nullptr;
    lilv_port_get_range(plugin, port, &def, &min, &max);
    // Owned before the assertion: ASSERT_TRUE returns from the test when it fails, and the nodes
    // must still be freed then.
    nodes.Own(def);
    nodes.Own(min);
    nodes.Own(max);
    ASSERT_TRUE(def && min && max);
    EXPECT_EQ(NumberOf(def), row.defaultValue);
    EXPECT_EQ(NumberOf(min), row.min);
    EXPECT_EQ(NumberOf(max), row.max);

    // Compared with the expected flag rather than only checked when it is true, so a property that
    // a port should not have fails as well. The same goes for the unit, which must be absent on
    // ports without decibels.
    EXPECT_EQ(PortHas(port, LV2_CORE__integer), shape.integer);
    EXPECT_EQ(PortHas(port, LV2_CORE__toggled), shape.toggled);
    EXPECT_EQ(PortHas(port, LV2_CORE__enumeration), shape.enumeration);
    const LilvNode* unit = PortValue(port, LV2_UNITS__unit);
    if (shape.decibels)
    {
      ASSERT_NE(unit, nullptr);
      EXPECT_STREQ(lilv_node_as_uri(unit), LV2_UNITS__db);
    }
    else
    {
      EXPECT_EQ(unit, nullptr);
    }

    // Sorted by value, so the order in which lilv returns the points does not matter. Labels are
    // copied into strings here, before the collection that holds them is freed.
    std::map<double, std::string> points;
    LilvScalePoints* sp = lilv_port_get_scale_points(plugin, port);
    LILV_FOREACH (scale_points, it, sp)
    {
      const LilvScalePoint* p = lilv_scale_points_get(sp, it);
      points[NumberOf(lilv_scale_point_get_value(p))] = lilv_node_as_string(lilv_scale_point_get_label(p));
    }
    lilv_scale_points_free(sp);
    const auto listed = kScalePoints.find(i);
    // A parameter without a row in kScalePoints, such as kMidGain, must list no points at all: its
    // expected map is empty.
    const std::map<double, std::string> expected = listed == kScalePoints.end() ? std::map<double, std::string>{} : listed->second;
    EXPECT_EQ(points, expected);
  }
}

TEST_P(BundlePlugin, EnabledPortIsTheHostBypass)
{
  const LilvPort* port = PortAt(kEnabledPort);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(PortIs(port, LV2_CORE__InputPort));
  EXPECT_TRUE(PortIs(port, LV2_CORE__ControlPort));
  const LilvNode* designation = PortValue(port, LV2_CORE__designation);
  ASSERT_NE(designation, nullptr);
  EXPECT_STREQ(lilv_node_as_uri(designation), LV2_CORE__enabled);
  EXPECT_TRUE(PortHas(port, LV2_CORE__toggled));
  EXPECT_TRUE(PortHas(port, LV2_CORE__integer));
  EXPECT_TRUE(PortHas(port, LV2_PORT_PROPS__notOnGUI)) << "hosts drive it: generic controls leave it out";
  // The way a host finds the port without knowing its index: by designation among the input ports.
  // Comparing pointers works because lilv keeps one object per port.
  EXPECT_EQ(lilv_plugin_get_port_by_designation(plugin, nodes.Uri(LV2_CORE__InputPort), nodes.Uri(LV2_CORE__enabled)),
            port);
  LilvNode* def = nullptr;
  // Null for the minimum and maximum tells lilv that they are not wanted, so there is only the
  // default to free.
  lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
  nodes.Own(def);
  ASSERT_NE(def, nullptr);
  // The default is 1, enabled, so a host that just applies the defaults hears the strip at work.
  EXPECT_EQ(NumberOf(def), 1.0);
}

TEST_P(BundlePlugin, LatencyPortIsReported)
{
  EXPECT_TRUE(lilv_plugin_has_latency(plugin));
  // lilv looks the index up from the port's own data, so this ties the Turtle to the constant that
  // the code uses. The unit below must be frames, as hosts count latency in samples.
  EXPECT_EQ(lilv_plugin_get_latency_port_index(plugin), kLatencyPort);
  const LilvPort* port = PortAt(kLatencyPort);
  ASSERT_NE(port, nullptr);
  EXPECT_TRUE(PortIs(port, LV2_CORE__OutputPort));
  EXPECT_TRUE(PortIs(port, LV2_CORE__ControlPort));
  EXPECT_TRUE(PortHas(port, LV2_CORE__reportsLatency));
  const LilvNode* designation = PortValue(port, LV2_CORE__designation);
  ASSERT_NE(designation, nullptr);
  EXPECT_STREQ(lilv_node_as_uri(designation), LV2_CORE__latency);
  const LilvNode* unit = PortValue(port, LV2_UNITS__unit);
  ASSERT_NE(unit, nullptr);
  EXPECT_STREQ(lilv_node_as_uri(unit), LV2_UNITS__frame);
}

TEST_P(BundlePlugin, AtomPortsCarryTheEditorsMessagesAndMayStayUnconnected)
{
  const int nChans = GetParam().nChans;
  // The indices depend on the channel count, because a stereo plug-in has more audio ports than a
  // mono one. Both tuples need the same element types for the braced list to compile.
  for (const auto& [index, input, symbol] :
       {std::tuple{ControlPort(nChans), true, "control"}, std::tuple{NotifyPort(nChans), false, "notify"}})
  {
    SCOPED_TRACE(symbol);
    const LilvPort* port = PortAt(index);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(PortSymbol(port), symbol);
    EXPECT_TRUE(PortIs(port, LV2_ATOM__AtomPort));
    EXPECT_TRUE(PortIs(port, input ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
    EXPECT_TRUE(PortHas(port, LV2_CORE__connectionOptional)) << "hosts without the editor (lv2apply) leave it";
    const LilvNode* buffer = PortValue(port, LV2_ATOM__bufferType);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(lilv_node_as_uri(buffer), LV2_ATOM__Sequence);
    EXPECT_TRUE(lilv_port_supports_event(plugin, port, nodes.Uri(LV2_PATCH__Message)));
  }
}

TEST_P(BundlePlugin, DescribesItselfAndItsProject)
{
  // Asked of the plug-in first, which has lilv read its data.
  LilvNodes* comments = lilv_plugin_get_value(plugin, nodes.Uri(LILV_NS_RDFS "comment"));
  ASSERT_EQ(lilv_nodes_size(comments), 1u) << "hosts show it as the plug-in's description";
  // Copied before the collection is freed, as the node is read further down.
  LilvNode* comment = nodes.Own(lilv_node_duplicate(lilv_nodes_get(comments, lilv_nodes_begin(comments))));
  lilv_nodes_free(comments);
  LilvWorld* world = World::Get().lilv();
  const LilvNode* uri = lilv_plugin_get_uri(plugin);
  EXPECT_GT(std::string(lilv_node_as_string(comment)).size(), 40u);
  LilvNode* project = nodes.Own(lilv_plugin_get_project(plugin));
  ASSERT_NE(project, nullptr);
  // lilv_world_get searches only what lilv has already loaded, so it depends on the earlier
  // question to the plug-in. Moved above that, it could find nothing.
  LilvNode* name = nodes.Own(lilv_world_get(world, project, nodes.Uri(LILV_NS_DOAP "name"), nullptr));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(lilv_node_as_string(name), "Corvalstrip");
  // The plug-in and the project must each state the license. The cast gives both list entries one
  // type, which the braced list needs.
  for (const LilvNode* subject : {uri, static_cast<const LilvNode*>(project)})
  {
    LilvNode* license = nodes.Own(lilv_world_get(world, subject, nodes.Uri(LILV_NS_DOAP "license"), nullptr));
    ASSERT_NE(license, nullptr) << lilv_node_as_string(subject);
    EXPECT_STREQ(lilv_node_as_uri(license), "http://opensource.org/licenses/isc");
  }
}

TEST_P(BundlePlugin, AudioPortsAreGrouped)
{
  const int nChans = GetParam().nChans;
  const char* expectedGroup = nChans == 2 ? LV2_PORT_GROUPS__StereoGroup : LV2_PORT_GROUPS__MonoGroup;
  // Row nChans - 1, column c: mono reads [0][0], center; stereo reads [1][0] and [1][1], left and
  // right. The nullptr is never reached, as c stays below nChans.
  const char* designations[2][2] = {{LV2_PORT_GROUPS__center, nullptr},
                                    {LV2_PORT_GROUPS__left, LV2_PORT_GROUPS__right}};
  for (int input = 0; input < 2; ++input)
    for (int c = 0; c < nChans; ++c)
    {
      SCOPED_TRACE((input ? "input " : "output ") + std::to_string(c));
      const LilvPort* port = PortAt(input ? AudioInPort(c) : AudioOutPort(c, nChans));
      ASSERT_NE(port, nullptr);
      EXPECT_TRUE(PortIs(port, LV2_CORE__AudioPort));
      EXPECT_TRUE(PortIs(port, input ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
      const LilvNode* designation = PortValue(port, LV2_CORE__designation);
      ASSERT_NE(designation, nullptr);
      EXPECT_STREQ(lilv_node_as_uri(designation), designations[nChans - 1][c]);
      const LilvNode* group = PortValue(port, LV2_PORT_GROUPS__group);
      ASSERT_NE(group, nullptr);
      LilvNode* rdfType = nodes.Own(lilv_new_uri(World::Get().lilv(), "http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
      // The group is a subject of its own in the data, so its types are asked of the world. It
      // must be both of the right width (mono or stereo) and of the right direction (input or
      // output).
      EXPECT_TRUE(lilv_world_ask(World::Get().lilv(), group, rdfType, nodes.Uri(expectedGroup)));
      EXPECT_TRUE(lilv_world_ask(World::Get().lilv(), group, rdfType,
                                 nodes.Uri(input ? LV2_PORT_GROUPS__InputGroup : LV2_PORT_GROUPS__OutputGroup)));
    }
}

TEST_P(BundlePlugin, EveryPortSymbolIsValidAndUnique)
{
  std::map<std::string, uint32_t> seen;
  for (uint32_t p = 0; p < lilv_plugin_get_num_ports(plugin); ++p)
  {
    const std::string symbol = PortSymbol(PortAt(p));
    EXPECT_TRUE(IsPortSymbol(symbol)) << symbol;
    // emplace leaves the map as it was when the symbol is already there and returns false, so
    // seen[symbol] in the message still names the first port with it.
    EXPECT_TRUE(seen.emplace(symbol, p).second) << symbol << " at ports " << seen[symbol] << " and " << p;
  }
}

TEST_P(BundlePlugin, OffersTheX11Editor)
{
  // The caller frees this collection, but ui, and the URIs read from it, belong to it. It
  // therefore has to outlive the last query about uiUri, which is why it is freed at the very end.
  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), kUIURI);
  EXPECT_TRUE(lilv_ui_is_a(ui, nodes.Uri(LV2_UI__X11UI)));
  const std::string binary = lilv_node_as_uri(lilv_ui_get_binary_uri(ui));
  EXPECT_EQ(binary, std::string(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui))) + kUIBinary);

  // Resizable both ways (hosts lock the window of an editor that says it is not), and told of
  // the plug-in's notify port.
  LilvWorld* world = World::Get().lilv();
  const LilvNode* uiUri = lilv_ui_get_uri(ui);
  EXPECT_FALSE(lilv_world_ask(world, uiUri, nodes.Uri(LV2_CORE__optionalFeature), nodes.Uri(LV2_UI__noUserResize)));
  EXPECT_FALSE(lilv_world_ask(world, uiUri, nodes.Uri(LV2_CORE__requiredFeature), nodes.Uri(LV2_UI__noUserResize)));
  EXPECT_TRUE(lilv_world_ask(world, uiUri, nodes.Uri(LV2_CORE__optionalFeature), nodes.Uri(LV2_UI__resize)));
  EXPECT_TRUE(lilv_world_ask(world, uiUri, nodes.Uri(LV2_CORE__extensionData), nodes.Uri(LV2_UI__resize)));
  bool notified = false;
  LilvNodes* notifications = lilv_world_find_nodes(world, uiUri, nodes.Uri(LV2_UI__portNotification), nullptr);
  // Here "nodes" is not the fixture's member: the macro pastes the word into lilv's function
  // names, as in lilv_nodes_begin.
  LILV_FOREACH (nodes, it, notifications)
  {
    const LilvNode* n = lilv_nodes_get(notifications, it);
    LilvNode* symbol = lilv_world_get(world, n, nodes.Uri(LV2_CORE__symbol), nullptr);
    // Both variants share one editor, so a notification counts only if it names the plug-in under
    // test as well as the symbol. Once one matches, the rest no longer change the result. The
    // symbol may be null, hence the check before it is read.
    notified = notified || (lilv_world_ask(world, n, nodes.Uri(LV2_UI__plugin), lilv_plugin_get_uri(plugin)) &&
                            symbol && std::string(lilv_node_as_string(symbol)) == "notify");
    lilv_node_free(symbol);
  }
  lilv_nodes_free(notifications);
  EXPECT_TRUE(notified);
  lilv_uis_free(uis);
}

// gtest allows only letters, digits and underscores in these names, so the variant's display name,
// which has a space, cannot serve.
INSTANTIATE_TEST_SUITE_P(Variants, BundlePlugin, ::testing::ValuesIn(kVariantCases),
                         [](const auto& info) { return std::string(info.param.nChans == 1 ? "Mono" : "Stereo"); });

TEST(Bundle, HoldsExactlyTheTwoPlugins)
{
  int ours = 0;
  // Owned by the world, so not freed here.
  const LilvPlugins* all = lilv_world_get_all_plugins(World::Get().lilv());
  LILV_FOREACH (plugins, it, all)
  {
    const std::string uri = lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(all, it)));
    // rfind with position 0 can match only at the very start, which makes this a "starts with"
    // test. Plug-ins of other makers that lilv finds are passed over.
    if (uri.rfind("urn:com.hollowmerecraft:", 0) == 0)
    {
      ++ours;
      EXPECT_TRUE(uri == kMonoURI || uri == kStereoURI) << uri;
    }
  }
  // lilv lists a URI once, so two matches that are each one of the known URIs mean that both are
  // present.
  EXPECT_EQ(ours, 2);
}

// The Turtle writer's literals must read back as what was written.
struct NumberCase
{
  double value;
  const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
  *os << c.text;
}

// Checks the text as well as the value. Whole numbers keep a ".0" (15.0 gives "15.0"), since
// Turtle would read a bare 15 as an integer.
class TurtleNumbers : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(TurtleNumbers, ReadBackExactly)
{
  const std::string text = TurtleNumber(GetParam().value);
  EXPECT_EQ(text, GetParam().text);
  // Equality is exact, with the same strtod that NumberOf uses on the bundle, so what the writer
  // puts out is what the range checks read.
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Literals, TurtleNumbers,
                         ::testing::Values(NumberCase{-24.0, "-24.0"}, NumberCase{0.0, "0.0"}, NumberCase{15.0, "15.0"},
                                           NumberCase{0.1, "0.1"}, NumberCase{-0.5, "-0.5"},
                                           NumberCase{1e-5, "1e-05"}, NumberCase{1e21, "1e+21"}));

struct SymbolCase
{
  const char* text;
  bool valid;
};

void PrintTo(const SymbolCase& c, std::ostream* os)
{
  *os << '"' << c.text << '"';
}

class PortSymbols : public ::testing::TestWithParam<SymbolCase>
{
};

TEST_P(PortSymbols, FollowTheSymbolRule)
{
  EXPECT_EQ(IsPortSymbol(GetParam().text), GetParam().valid);
}

// The refused cases are the empty text, a leading digit, a hyphen and a space. A digit after the
// first character is fine, as in "_x1".
INSTANTIATE_TEST_SUITE_P(Rule, PortSymbols,
                         ::testing::Values(SymbolCase{"preamp_gain", true}, SymbolCase{"_x1", true},
                                           SymbolCase{"in_l", true}, SymbolCase{"", false}, SymbolCase{"1x", false},
                                           SymbolCase{"mid-gain", false}, SymbolCase{"high gain", false}));

TEST(TurtleStrings, EscapeQuotesAndBreaks)
{
  EXPECT_EQ(TurtleString("Low Gain"), "\"Low Gain\"");
  // The seven characters a, quote, b, backslash, c, line break, d become twelve: two outer quotes
  // and two characters for each of the three special ones. The line break turns into a backslash
  // and the letter n, and the backslash put before the quote must not be doubled in turn.
  EXPECT_EQ(TurtleString("a\"b\\c\nd"), "\"a\\\"b\\\\c\\nd\"");
}

} // namespace
} // namespace corvalstrip::lv2::test
