// The charts as a person reads them: a curve drawn where its values lie on the axes, at the
// program's size and at the size of a small display, and a legend that keeps clear of the
// lines.

#include "ChartDrawing.h"
#include "ResponseCharts.h"
#include "StripResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

namespace corvalstrip::analysis {
namespace {

struct SurfaceDeleter
{
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct FontDeleter
{
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using Font = std::unique_ptr<cairo_font_face_t, FontDeleter>;

Surface Draw(const Chart& chart, int width, int height, cairo_font_face_t* font)
{
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  cairo_t* cr = cairo_create(surface.get());
  DrawChart(cr, width, height, chart, font);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  return surface;
}

struct Rgba
{
  double r, g, b, a;
};

Rgba Pixel(cairo_surface_t* s, int x, int y)
{
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  uint32_t p;
  std::memcpy(&p, data + y * stride + 4 * x, 4);
  const double a = ((p >> 24) & 0xff) / 255.0;
  const auto channel = [&](int shift) { return a > 0 ? ((p >> shift) & 0xff) / 255.0 / a : 0.0; };
  return {channel(16), channel(8), channel(0), a};
}

double Distance(const Rgba& p, Colour c)
{
  return std::sqrt((p.r - c.r) * (p.r - c.r) + (p.g - c.g) * (p.g - c.g) + (p.b - c.b) * (p.b - c.b));
}

// The curve under test is drawn in pure green, which nothing else in a chart comes near (the
// gold of the titles and the legend is the greenest, at 0.09): how much of a pixel the curve
// covers is how much greener than grey the pixel is.
constexpr Colour kProbe{0.0, 1.0, 0.0};

double Cover(const Rgba& p)
{
  return std::max(0.0, p.g - (p.r + p.b) / 2 - 0.1);
}

// The middle of the curve in column x of the plot: the rows weighted by how much of each it
// covers.
std::optional<double> RowOf(cairo_surface_t* s, const Rect& area, int x)
{
  double sum = 0.0, weight = 0.0;
  for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
  {
    const double w = Cover(Pixel(s, x, y));
    sum += w * (y + 0.5);
    weight += w;
  }
  if (weight < 0.5)
    return std::nullopt;
  return sum / weight;
}

// A point's place in the plot, as the axes say: frequency from 20 Hz at the left edge to
// 20 kHz at the right on a logarithmic scale, dB from the axis's lowest value at the bottom
// edge to its highest at the top, evenly.
double Column(const Rect& area, double hz)
{
  return area.x + area.width * std::log10(hz / 20.0) / 3.0;
}
double FrequencyAt(const Rect& area, double column)
{
  return 20.0 * std::pow(10.0, 3.0 * (column - area.x) / area.width);
}
double Row(const Rect& area, const Axis& y, double db)
{
  return area.y + area.height * (y.max - db) / (y.max - y.min);
}

ParamValues MidBoost()
{
  ParamValues values = DefaultParamValues();
  values[kMidFreq] = 3;
  values[kMidGain] = 6;
  values[kHighPass] = 2;
  return values;
}

class PlottedCurve : public ::testing::TestWithParam<std::tuple<int, int, bool>>
{
};

TEST_P(PlottedCurve, SitsAtTheMeasuredResponse)
{
  const auto [width, height, withText] = GetParam();
  const std::vector<double> frequencies = LogFrequencies(kLowestFrequency, kHighestFrequency, 241);
  std::vector<ResponsePoint> points(frequencies.size());
  ASSERT_GE(MeasureResponse(MidBoost(), 48000, frequencies, points), 0);
  const std::vector<ResponseCurve> curves = {{"mid", points}};
  Chart chart = MakeMagnitudeChart(curves, {}, "note");
  ASSERT_EQ(chart.series.size(), 1u);
  chart.series[0].colour = kProbe;

  Font font(withText ? LoadFontFace(CORVALSTRIP_FONT) : nullptr);
  ASSERT_EQ(withText, font != nullptr);
  const Surface image = Draw(chart, width, height, font.get());
  const Rect area = PlotArea(width, height, withText);

  // Away from the plot's edges, between the measured frequencies: the column's middle reads
  // the measurement at the frequency of the column's centre, to a pixel.
  for (double hz : {47.0, 180.0, 1000.0, 1600.0, 4700.0, 12000.0})
  {
    const int x = static_cast<int>(std::floor(Column(area, hz)));
    const double f[] = {FrequencyAt(area, x + 0.5)};
    ResponsePoint measured[1];
    ASSERT_GE(MeasureResponse(MidBoost(), 48000, f, measured), 0);
    const std::optional<double> y = RowOf(image.get(), area, x);
    ASSERT_TRUE(y) << "no curve at " << hz << " Hz";
    EXPECT_NEAR(*y, Row(area, chart.y, measured[0].magnitudeDb), 1.0) << f[0] << " Hz, " << measured[0].magnitudeDb << " dB";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PlottedCurve,
                         ::testing::Values(std::tuple{960, 540, true}, std::tuple{1920, 1080, true},
                                           std::tuple{480, 270, true}, std::tuple{960, 540, false},
                                           std::tuple{120, 60, false}));

TEST(Chart, SmallChartWithoutTextsFillsTheSurface)
{
  const std::vector<double> frequencies = LogFrequencies(kLowestFrequency, kHighestFrequency, 64);
  std::vector<ResponsePoint> points(frequencies.size());
  ASSERT_GE(MeasureResponse(MidBoost(), 48000, frequencies, points), 0);
  const std::vector<ResponseCurve> curves = {{"", points}};
  const Chart chart = MakeMagnitudeChart(curves, points, "");
  const Surface image = Draw(chart, 64, 32, nullptr);
  ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  int gold = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
    {
      const Rgba p = Pixel(image.get(), x, y);
      EXPECT_EQ(p.a, 1.0) << x << "," << y;
      gold += Distance(p, kGold) < 0.15 ? 1 : 0;
    }
  EXPECT_GT(gold, 40); // a line across the width
}

TEST(Chart, LegendTakesACornerClearOfTheLines)
{
  // A line through the top right of the plot: the legend goes to the top left.
  Chart chart;
  chart.x.min = chart.y.min = 0.0;
  chart.x.max = chart.y.max = 1.0;
  chart.series.push_back({{0.0, 0.5, 1.0}, {0.0, 0.97, 0.97}, kRed, 1.0, 2.0, false});
  chart.legend.push_back({"a line", kRed, 1.0, false});
  Font font(LoadFontFace(CORVALSTRIP_FONT));
  ASSERT_TRUE(font);
  const Surface image = Draw(chart, 960, 540, font.get());
  const Rect area = PlotArea(960, 540, true);
  // The legend's box is the darkest thing in a chart, less than half as bright as the plot.
  const auto brightness = [&](double fx, double fy) {
    const Rgba p = Pixel(image.get(), static_cast<int>(area.x + fx * area.width), static_cast<int>(area.y + fy * area.height));
    return p.r + p.g + p.b;
  };
  const double plot = brightness(0.5, 0.5);
  const auto dark = [&](double fx, double fy) { return brightness(fx, fy) < 0.5 * plot; };
  EXPECT_TRUE(dark(0.04, 0.04));
  EXPECT_FALSE(dark(0.96, 0.04));
}

TEST(Chart, MagnitudeAxisWidensToHoldEveryCurve)
{
  struct Case
  {
    double lowest;
    double highest;
    double lo;
    double hi;
  };
  for (const Case& c : {Case{-3, 5, -18, 18}, Case{-41, 2, -42, 18}, Case{-90, 30, -60, 36}, Case{0, 47.5, -18, 48}})
  {
    const std::vector<ResponseCurve> curves = {{"", {{100, c.lowest, 0}, {1000, c.highest, 0}}}};
    double lo = 0, hi = 0;
    MagnitudeRange(curves, {}, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.lowest;
    EXPECT_EQ(hi, c.hi) << c.highest;
  }
}

TEST(Chart, FrequencyLabelsReadAsOnAnEqualiser)
{
  EXPECT_EQ(FrequencyLabel(20), "20");
  EXPECT_EQ(FrequencyLabel(500), "500");
  EXPECT_EQ(FrequencyLabel(1000), "1k");
  EXPECT_EQ(FrequencyLabel(20000), "20k");
}

TEST(Chart, UnreadableFontIsRefused)
{
  EXPECT_EQ(LoadFontFace("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(LoadFontFace(__FILE__), nullptr);
}

} // namespace
} // namespace corvalstrip::analysis
