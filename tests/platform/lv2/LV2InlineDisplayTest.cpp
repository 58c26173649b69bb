// The inline display as a host sees it through lilv in the built bundle: offered in the
// description and by the instance, an image of the size the host allows, the curve drawn where
// the strip's measured response lies, kept while nothing changes, and asked for from run only
// when a setting moved.

#include "LV2TestHost.h"
#include "PanelColours.h"
#include "StripResponse.h"

#include <gtest/gtest.h>

#include <lilv/lilv.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

using analysis::ParamValues;

struct Rgb
{
  double r, g, b;
};

Rgb Hex(uint32_t v)
{
  return {static_cast<double>((v >> 16) & 0xff), static_cast<double>((v >> 8) & 0xff), static_cast<double>(v & 0xff)};
}

uint32_t PixelAt(const iplug::LV2InlineDisplayImage& image, int x, int y)
{
  uint32_t p;
  std::memcpy(&p, image.data + static_cast<ptrdiff_t>(y) * image.stride + 4 * x, sizeof p);
  return p;
}

Rgb ColourAt(const iplug::LV2InlineDisplayImage& image, int x, int y)
{
  return Hex(PixelAt(image, x, y) & 0xffffff);
}

TEST(LV2InlineDisplay, IsOfferedByBothPlugins)
{
  World& world = World::Get();
  for (const char* uri : {kMonoURI, kStereoURI})
  {
    const LilvPlugin* plugin = world.Plugin(uri);
    ASSERT_NE(plugin, nullptr) << uri;
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, world.Uri(iplug::kLV2InlineDisplayInterfaceURI))) << uri;
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    EXPECT_TRUE(lilv_nodes_contains(optional, world.Uri(iplug::kLV2InlineDisplayQueueDrawURI))) << uri;
    lilv_nodes_free(optional);
    // A host that gives no queue_draw still has the picture.
    Instance lv2(uri);
    ASSERT_TRUE(lv2.Valid());
    ASSERT_NE(lv2.InlineDisplay(), nullptr) << uri;
    EXPECT_NE(lv2.InlineDisplay()->render, nullptr) << uri;
  }
}

struct SizeCase
{
  uint32_t maxWidth, maxHeight;
  int width, height; // 0 x 0: no image
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
  *os << c.maxWidth << " x " << c.maxHeight;
}

class LV2InlineDisplaySize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(LV2InlineDisplaySize, IsTheWidthOfferedAndHalfAsHighWithinTheHeightAllowed)
{
  const SizeCase& c = GetParam();
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  const iplug::LV2InlineDisplayImage* image = lv2.Render(c.maxWidth, c.maxHeight);
  if (c.width == 0)
  {
    EXPECT_EQ(image, nullptr);
    return;
  }
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, c.width);
  EXPECT_EQ(image->height, c.height);
  ASSERT_NE(image->data, nullptr);
  EXPECT_GE(image->stride, 4 * image->width);
  // Opaque everywhere, so premultiplied and plain colours are the same; and the curve is in it:
  // only the gold makes a pixel warm (red well above blue), the steel and the cream do not,
  // even where the curve falls between two rows of a tiny image.
  int golden = 0;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
    {
      EXPECT_EQ(PixelAt(*image, x, y) >> 24, 0xffu) << x << ", " << y;
      const Rgb p = ColourAt(*image, x, y);
      golden += p.r - p.b > 40.0 ? 1 : 0;
    }
  EXPECT_GT(golden, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LV2InlineDisplaySize,
                         ::testing::Values(SizeCase{240, 400, 240, 120}, SizeCase{240, 80, 240, 80},
                                           SizeCase{120, 60, 120, 60}, SizeCase{100, 1, 100, 1},
                                           SizeCase{7, 2, 7, 2}, SizeCase{3, 9, 3, 1}, SizeCase{2, 9, 2, 1},
                                           SizeCase{1, 1, 1, 1}, SizeCase{100000, 100000, 2048, 1024},
                                           SizeCase{0, 50, 0, 0}, SizeCase{50, 0, 0, 0}));

struct CurveCase
{
  const char* what;
  double rate;
  std::vector<std::pair<int, double>> settings; // parameter values in their own units
};

void PrintTo(const CurveCase& c, std::ostream* os)
{
  *os << c.what;
}

class LV2InlineDisplayCurve : public ::testing::TestWithParam<CurveCase>
{
};

// The curve crosses column x at the middle of its gold, read within a few rows of where it is
// expected, against the colour just outside them.
double CurveRow(const iplug::LV2InlineDisplayImage& image, int x, double expected, int window)
{
  const int centre = static_cast<int>(std::floor(expected));
  const Rgb above = ColourAt(image, x, centre - window), below = ColourAt(image, x, centre + window);
  const Rgb gold = Hex(kPanelGold);
  double sum = 0.0, weight = 0.0;
  for (int y = centre - window + 1; y < centre + window; ++y)
  {
    const double t = (y - (centre - window)) / (2.0 * window);
    const Rgb behind{above.r + t * (below.r - above.r), above.g + t * (below.g - above.g), above.b + t * (below.b - above.b)};
    const Rgb p = ColourAt(image, x, y);
    const Rgb to{gold.r - behind.r, gold.g - behind.g, gold.b - behind.b};
    const double along = ((p.r - behind.r) * to.r + (p.g - behind.g) * to.g + (p.b - behind.b) * to.b) /
                         (to.r * to.r + to.g * to.g + to.b * to.b);
    const double w = std::clamp(along, 0.0, 1.0);
    sum += w * (y + 0.5);
    weight += w;
  }
  return weight > 0.0 ? sum / weight : std::nan("");
}

TEST_P(LV2InlineDisplayCurve, LiesWhereTheMeasuredResponseSays)
{
  const CurveCase& c = GetParam();
  Instance lv2(kStereoURI, HostSetup{c.rate});
  ASSERT_TRUE(lv2.Valid());
  ParamValues values = analysis::DefaultParamValues();
  for (auto [index, value] : c.settings)
  {
    lv2.Param(index) = static_cast<float>(value);
    values[static_cast<size_t>(index)] = value;
  }
  // The ports take effect in run.
  Audio in(2, 64), out(2, 64);
  lv2.Activate();
  lv2.Run(in.In(), out.Out(), 64);

  constexpr uint32_t kWidth = 300;
  const iplug::LV2InlineDisplayImage* image = lv2.Render(kWidth, 1000);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, 300);
  ASSERT_EQ(image->height, 150);
  const double h = image->height;

  // Every column's frequency and where its level lies: +18 dB at the top edge, -18 dB at the
  // bottom, 20 Hz to 20 kHz on a logarithmic scale, each column at its centre.
  const iplug::LV2CurveLook& look = kCurveLook;
  std::vector<double> frequencies(kWidth);
  for (uint32_t x = 0; x < kWidth; ++x)
    frequencies[x] = look.lowestHz * std::pow(look.highestHz / look.lowestHz, (x + 0.5) / kWidth);
  std::vector<analysis::ResponsePoint> response(kWidth);
  ASSERT_GE(analysis::MeasureResponse(values, c.rate, frequencies, response), 0);
  const auto rowOf = [&](double db) { return h * (look.dbSpan - db) / (2.0 * look.dbSpan); };

  // Columns where nothing but the curve lies near it: away from the grid lines and the edges,
  // where the curve is not steep.
  constexpr int kWindow = 5;
  std::vector<int> clear;
  for (int x = 2; x + 2 < static_cast<int>(kWidth); ++x)
  {
    const double y = rowOf(response[static_cast<size_t>(x)].magnitudeDb);
    bool nearGrid = y < kWindow + 1 || y > h - kWindow - 1;
    for (double db : look.gridDb)
      nearGrid = nearGrid || std::fabs(rowOf(db) - y) < kWindow + 1;
    nearGrid = nearGrid || std::fabs(rowOf(0.0) - y) < kWindow + 1;
    for (double hz : look.gridHz)
      nearGrid = nearGrid || std::fabs(kWidth * std::log(hz / look.lowestHz) / std::log(look.highestHz / look.lowestHz) -
                                       (x + 0.5)) < 3.0;
    const double slope = rowOf(response[static_cast<size_t>(x + 1)].magnitudeDb) -
                         rowOf(response[static_cast<size_t>(x - 1)].magnitudeDb);
    if (!nearGrid && std::fabs(slope) < 1.0)
      clear.push_back(x);
  }
  ASSERT_GE(clear.size(), 8u);
  for (size_t i = 0; i < 8; ++i)
  {
    const int x = clear[i * (clear.size() - 1) / 7];
    const double expected = rowOf(response[static_cast<size_t>(x)].magnitudeDb);
    EXPECT_NEAR(CurveRow(*image, x, expected, kWindow), expected, 0.1)
      << "column " << x << ", " << frequencies[static_cast<size_t>(x)] << " Hz, "
      << response[static_cast<size_t>(x)].magnitudeDb << " dB";
  }
}

INSTANTIATE_TEST_SUITE_P(
  Settings, LV2InlineDisplayCurve,
  ::testing::Values(CurveCase{"presence boost over a high-pass at 48 kHz", 48000.0, {{kMidFreq, 3}, {kMidGain, 9}, {kHighPass, 2}}},
                    CurveCase{"low boost, high cut and trim at 96 kHz", 96000.0,
                              {{kLowFreq, 3}, {kLowGain, 12}, {kHighGain, -10}, {kOutputTrim, -3}}},
                    CurveCase{"oversampled mid cut at 44.1 kHz", 44100.0,
                              {{kMidFreq, 2}, {kMidGain, -9}, {kOversampling, 1}}}),
  [](const ::testing::TestParamInfo<CurveCase>& info) { return "case" + std::to_string(info.index); });

TEST(LV2InlineDisplay, KeepsItsImageUntilASettingOrTheSizeChanges)
{
  Instance lv2(kStereoURI);
  ASSERT_TRUE(lv2.Valid());
  Audio in(2, 64), out(2, 64);
  lv2.Activate();
  lv2.Run(in.In(), out.Out(), 64);
  const iplug::LV2InlineDisplayImage* first = lv2.Render(160, 80);
  ASSERT_NE(first, nullptr);
  const std::vector<uint8_t> before(first->data, first->data + first->stride * first->height);
  const iplug::LV2InlineDisplayImage* again = lv2.Render(160, 80);
  ASSERT_EQ(again, first);
  EXPECT_EQ(std::vector<uint8_t>(again->data, again->data + again->stride * again->height), before);

  lv2.Param(kMidFreq) = 3.0f;
  lv2.Param(kMidGain) = 9.0f;
  lv2.Run(in.In(), out.Out(), 64);
  const iplug::LV2InlineDisplayImage* moved = lv2.Render(160, 80);
  ASSERT_NE(moved, nullptr);
  EXPECT_NE(std::vector<uint8_t>(moved->data, moved->data + moved->stride * moved->height), before);

  const iplug::LV2InlineDisplayImage* lower = lv2.Render(160, 40);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->width, 160);
  EXPECT_EQ(lower->height, 40);
}

// A state restored by lilv, made from another instance with other values.
void RestoreStateWith(Instance& lv2, int index, float value)
{
  Instance other(kStereoURI);
  ASSERT_TRUE(other.Valid());
  other.Param(index) = value;
  Audio in(2, 16), out(2, 16);
  other.Activate();
  other.Run(in.In(), out.Out(), 16);
  LilvState* state = lilv_state_new_from_instance(other.Plugin(), other.lilv(), UridMap(), nullptr, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(state, nullptr);
  lilv_state_restore(state, lv2.lilv(), nullptr, nullptr, 0, nullptr);
  lilv_state_free(state);
}

TEST(LV2InlineDisplay, RunAsksForADrawOnlyWhenASettingMoved)
{
  DrawRequests requests;
  Instance lv2(kStereoURI, requests.Setup());
  ASSERT_TRUE(lv2.Valid());
  Audio in = Audio::Signal(2, 256), out(2, 256);
  const auto run = [&] {
    lv2.Run(in.In(), out.Out(), 256);
    return requests.count.load();
  };
  lv2.Activate();
  EXPECT_EQ(run(), 0) << "the defaults, as instantiated";
  EXPECT_EQ(run(), 0);
  lv2.Param(kMidGain) = 6.0f;
  EXPECT_EQ(run(), 1) << "a port moved";
  EXPECT_EQ(run(), 1) << "nothing moved since";
  lv2.Param(kMidGain) = 6.0f;
  EXPECT_EQ(run(), 1) << "a port given its own value again";
  lv2.Port(kEnabledPort) = 0.0f;
  EXPECT_EQ(run(), 2) << "the host's bypass dims the curve";
  EXPECT_EQ(run(), 2);
  lv2.Port(kEnabledPort) = 1.0f;
  lv2.Param(kHighGain) = -4.0f;
  lv2.Param(kOutputTrim) = 2.0f;
  EXPECT_EQ(run(), 3) << "the host's switch and two ports moved in one block: one request";
  EXPECT_EQ(run(), 3);
  RestoreStateWith(lv2, kLowGain, 9.0f);
  EXPECT_EQ(requests.count.load(), 3) << "restore itself never asks";
  EXPECT_EQ(run(), 4) << "the restored values, noticed by the next run";
  EXPECT_EQ(run(), 4);
}

TEST(LV2InlineDisplay, IsDrawnInGreyWhileTheHostBypassesThePlugin)
{
  // Counts the pixels in the curve's colours (the middle of the stroke has them exactly): the
  // name plate's gold, and the knobs' grey shade of a bypassed strip.
  const auto near = [](const Rgb& p, uint32_t colour) {
    const Rgb c = Hex(colour);
    return std::abs(p.r - c.r) < 6.0 && std::abs(p.g - c.g) < 6.0 && std::abs(p.b - c.b) < 6.0;
  };
  const auto count = [&](const iplug::LV2InlineDisplayImage& image, int& warm, int& grey) {
    warm = grey = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
      {
        const Rgb p = ColourAt(image, x, y);
        warm += near(p, kPanelGold) ? 1 : 0;
        grey += near(p, kPanelKnobShade) ? 1 : 0;
      }
  };
  DrawRequests requests;
  Instance lv2(kStereoURI, requests.Setup());
  ASSERT_TRUE(lv2.Valid());
  Audio in(2, 64), out(2, 64);
  lv2.Activate();
  int warm = 0, grey = 0;
  for (const float enabled : {1.0f, 0.0f, 1.0f})
  {
    SCOPED_TRACE(enabled);
    lv2.Port(kEnabledPort) = enabled;
    lv2.Run(in.In(), out.Out(), 64);
    const iplug::LV2InlineDisplayImage* image = lv2.Render(240, 120);
    ASSERT_NE(image, nullptr);
    count(*image, warm, grey);
    if (enabled > 0.0f)
    {
      EXPECT_GT(warm, 100);
      EXPECT_EQ(grey, 0);
    }
    else
    {
      EXPECT_EQ(warm, 0);
      EXPECT_GT(grey, 100);
    }
  }
}

TEST(LV2InlineDisplay, RendersBesideRun)
{
  // The host's GUI thread renders while its audio thread runs blocks with settings moving (the
  // thread sanitizer build checks that the two share nothing but atomics).
  DrawRequests requests;
  Instance lv2(kStereoURI, requests.Setup());
  ASSERT_TRUE(lv2.Valid());
  lv2.Activate();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    Audio in = Audio::Signal(2, 128), out(2, 128);
    for (int block = 0; !done.load() || block < 50; ++block)
    {
      lv2.Param(kMidGain) = static_cast<float>(block % 31) - 15.0f;
      lv2.Run(in.In(), out.Out(), 128);
    }
  });
  int rendered = 0;
  for (int i = 0; i < 6; ++i)
    rendered += lv2.Render(64, 32) != nullptr ? 1 : 0;
  done = true;
  audio.join();
  EXPECT_EQ(rendered, 6);
  EXPECT_GT(requests.count.load(), 0);
}

} // namespace
} // namespace corvalstrip::lv2::test
