// The charts as a person reads them: a curve drawn where its values lie on the axes, at the
// program's size and at the size of a small display, and a legend that keeps clear of the
// lines.

#include "ChartDrawing.h"
#include "CurveNames.h"
#include "HarmonicSweep.h"
#include "ResponseCharts.h"
#include "StripResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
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
  const std::vector<ResponseCurve> curves = {{"mid", points, "", {}}};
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
  const std::vector<ResponseCurve> curves = {{"", points, "", {}}};
  const Chart chart = MakeMagnitudeChart(curves, points, "");
  const Surface image = Draw(chart, 64, 32, nullptr);
  ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  int gold = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
    {
      const Rgba p = Pixel(image.get(), x, y);
      EXPECT_EQ(p.a, 1.0) << x << "," << y;
      gold += Distance(p, CurveStyle(0).colour) < 0.15 ? 1 : 0;
    }
  EXPECT_GT(gold, 40); // a line across the width
}

TEST(Chart, LegendTakesACornerClearOfTheLines)
{
  // A line through the top right of the plot: the legend goes to the top left.
  Chart chart;
  chart.x.min = chart.y.min = 0.0;
  chart.x.max = chart.y.max = 1.0;
  Series line;
  line.x = {0.0, 0.5, 1.0};
  line.y = {0.0, 0.97, 0.97};
  line.colour = kRed;
  chart.series.push_back(line);
  chart.legend.push_back({"a line", kRed, 1.0, Stroke::kSolid, ""});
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

// The rows of a column band that hold text: pixels much brighter than the steel around them.
struct Ink
{
  int top = -1;
  int bottom = -1; // inclusive
  int Height() const { return top < 0 ? 0 : bottom - top + 1; }
};

Ink InkRows(cairo_surface_t* s, int x0, int x1, int y0, int y1)
{
  Ink ink;
  for (int y = std::max(0, y0); y < y1 && y < cairo_image_surface_get_height(s); ++y)
    for (int x = std::max(0, x0); x < x1 && x < cairo_image_surface_get_width(s); ++x)
    {
      const Rgba p = Pixel(s, x, y);
      if (p.r + p.g + p.b > 1.6)
      {
        ink.top = ink.top < 0 ? y : ink.top;
        ink.bottom = y;
        break;
      }
    }
  return ink;
}

// A curve of constant level at every frequency of a chart.
ResponseCurve Flat(double db, int points = 31)
{
  ResponseCurve curve;
  curve.label = "flat";
  for (double f : LogFrequencies(kLowestFrequency, kHighestFrequency, points))
    curve.points.push_back({f, db, 0.0});
  return curve;
}

struct Extremes
{
  double lowest;
  double highest;
};

void PrintTo(const Extremes& e, std::ostream* os)
{
  *os << e.lowest << " to " << e.highest << " dB";
}

class MagnitudeAxis : public ::testing::TestWithParam<Extremes>
{
};

TEST_P(MagnitudeAxis, HoldsTheWholeCurveWithBothEndsLabelled)
{
  const Extremes e = GetParam();
  ResponseCurve curve = Flat(0.0, 3);
  curve.points[0].magnitudeDb = e.lowest;
  curve.points[2].magnitudeDb = e.highest;
  const std::vector<ResponseCurve> curves = {curve};
  const Chart chart = MakeMagnitudeChart(curves, {}, "");
  // Every point inside, with room to spare; never narrower than -18 to +18 dB.
  EXPECT_LE(chart.y.min, std::min(e.lowest - 0.5, -18.0));
  EXPECT_GE(chart.y.max, std::max(e.highest + 0.5, 18.0));
  ASSERT_FALSE(chart.y.ticks.empty());
  EXPECT_EQ(chart.y.ticks.front(), chart.y.min);
  EXPECT_EQ(chart.y.ticks.back(), chart.y.max);
  EXPECT_LE(chart.y.ticks.size(), 12u);

  // Both ends carry a label beside the plot: text ink in the margin at the top and bottom rows.
  Font font(LoadFontFace(CORVALSTRIP_FONT));
  ASSERT_TRUE(font);
  const Surface image = Draw(chart, 960, 540, font.get());
  const Rect area = PlotArea(chart, 960, 540, font.get());
  const int left = static_cast<int>(area.x);
  for (double row : {area.y, area.y + area.height})
    EXPECT_GT(InkRows(image.get(), left - 40, left - 4, static_cast<int>(row) - 3, static_cast<int>(row) + 4).Height(), 0)
      << "no label at row " << row;
}

INSTANTIATE_TEST_SUITE_P(Curves, MagnitudeAxis,
                         ::testing::Values(Extremes{-3, 5}, Extremes{-41, 2}, Extremes{-61.3, 0}, Extremes{-90, 30},
                                           Extremes{0, 47.5}, Extremes{-130, 4}, Extremes{-17.5, 17.5}),
                         [](const auto& info) {
                           // "Minus61p3To0": the extremes as a name.
                           const auto figure = [](double v) {
                             char buf[32];
                             std::snprintf(buf, sizeof buf, "%s%g", v < 0 ? "Minus" : "", std::fabs(v));
                             std::string s = buf;
                             std::replace(s.begin(), s.end(), '.', 'p');
                             return s;
                           };
                           return figure(info.param.lowest) + "To" + figure(info.param.highest);
                         });

TEST(Chart, ZeroDecibelLineIsBrighterThanTheGridAndTheDefaultCurveDotted)
{
  // The default settings' curve at +3 dB, a curve at -12 dB: the 0 dB line and the +6 dB grid
  // line have a clear stretch between them.
  const std::vector<ResponseCurve> curves = {Flat(-12.0)};
  const ResponseCurve reference = Flat(3.0, 241);
  const Chart chart = MakeMagnitudeChart(curves, reference.points, "");
  const Surface image = Draw(chart, 960, 540, nullptr);
  const Rect area = PlotArea(960, 540, false);
  const auto brightness = [&](int x, int y) {
    const Rgba p = Pixel(image.get(), x, y);
    return p.r + p.g + p.b;
  };
  const auto rowBrightness = [&](double db) {
    const int y = static_cast<int>(std::floor(Row(area, chart.y, db)));
    double best = 0.0;
    for (int dy : {-1, 0, 1})
    {
      double sum = 0.0;
      for (int x = static_cast<int>(area.x + 0.3 * area.width); x < static_cast<int>(area.x + 0.35 * area.width); ++x)
        sum += brightness(x, y + dy);
      best = std::max(best, sum);
    }
    return best;
  };
  EXPECT_GT(rowBrightness(0.0), 1.5 * rowBrightness(6.0));

  // Along the default curve, lit dots and the plot between them.
  const int y = static_cast<int>(std::floor(Row(area, chart.y, 3.0)));
  int lit = 0, dark = 0;
  const double behind = brightness(static_cast<int>(area.x + area.width / 2), y + 12);
  for (int x = static_cast<int>(area.x + 0.2 * area.width); x < static_cast<int>(area.x + 0.8 * area.width); ++x)
  {
    const double b = std::max({brightness(x, y - 1), brightness(x, y), brightness(x, y + 1)});
    lit += b > behind + 0.6 ? 1 : 0;
    dark += b < behind + 0.15 ? 1 : 0;
  }
  EXPECT_GT(lit, 60);
  EXPECT_GT(dark, 60);
}

TEST(Chart, TextsKeepTheirSizeOnASmallChart)
{
  const std::vector<ResponseCurve> curves = {Flat(2.0)};
  const Chart chart = MakeMagnitudeChart(curves, {}, "a note");
  Font font(LoadFontFace(CORVALSTRIP_FONT));
  ASSERT_TRUE(font);
  // The smallest chart the program draws, a quarter of the default one, the default.
  for (const auto& [width, height] : {std::pair{120, 120}, std::pair{480, 270}, std::pair{960, 540}})
  {
    const Surface image = Draw(chart, width, height, font.get());
    const Rect area = PlotArea(chart, width, height, font.get());
    ASSERT_GT(area.width, 0.2 * width) << width << "x" << height;
    ASSERT_GT(area.height, 0.15 * height) << width << "x" << height;
    // The frequency labels under the plot: their figures at least 7 pixels tall.
    const int below = static_cast<int>(area.y + area.height) + 2;
    const Ink ink = InkRows(image.get(), 0, width, below, below + static_cast<int>(2 * kSmallestText));
    EXPECT_GE(ink.Height(), 7) << width << "x" << height;
    // The title: at least as tall.
    const Ink title = InkRows(image.get(), static_cast<int>(area.x), width, 0, static_cast<int>(area.y) - 4);
    EXPECT_GE(title.Height(), 7) << width << "x" << height;
  }
}

// sRGB as light, through a simulated colour-vision deficiency (Machado, Oliveira and Fernandes
// 2009, full severity, on linear sRGB), into OKLab (Ottosson 2020); distances in OKLab, times
// 100, are roughly just-noticeable at 1 to 2 and clearly apart above 10.
struct OkLab
{
  double L, a, b;
};

using Matrix = std::array<std::array<double, 3>, 3>;
constexpr Matrix kNormal{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
constexpr Matrix kProtanopia{{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}};
constexpr Matrix kDeuteranopia{{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}};
constexpr Matrix kTritanopia{{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}};

OkLab Seen(Colour c, const Matrix& vision)
{
  const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double in[3] = {linear(c.r), linear(c.g), linear(c.b)};
  double rgb[3];
  for (int i = 0; i < 3; ++i)
    rgb[i] = std::clamp(vision[i][0] * in[0] + vision[i][1] * in[1] + vision[i][2] * in[2], 0.0, 1.0);
  const double l = std::cbrt(0.4122214708 * rgb[0] + 0.5363325363 * rgb[1] + 0.0514459929 * rgb[2]);
  const double m = std::cbrt(0.2119034982 * rgb[0] + 0.6806995451 * rgb[1] + 0.1073969566 * rgb[2]);
  const double s = std::cbrt(0.0883024619 * rgb[0] + 0.2817188376 * rgb[1] + 0.6299787005 * rgb[2]);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double Apart(Colour x, Colour y, const Matrix& vision)
{
  const OkLab p = Seen(x, vision), q = Seen(y, vision);
  return 100.0 * std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

struct Vision
{
  const char* name;
  const Matrix* matrix;
  double apart; // the least distance between two curves' colours
};

void PrintTo(const Vision& v, std::ostream* os)
{
  *os << v.name;
}

class Palette : public ::testing::TestWithParam<Vision>
{
};

TEST_P(Palette, EveryTwoCurveColoursStayApartAndOffTheBackground)
{
  const Vision& v = GetParam();
  ASSERT_GE(kPaletteSize, 8);
  for (int i = 0; i < kPaletteSize; ++i)
    for (int j = i + 1; j < kPaletteSize; ++j)
      EXPECT_GE(Apart(PaletteColour(i), PaletteColour(j), *v.matrix), v.apart) << i << " and " << j;

  // The plot's steel at its top and bottom, and the legend's box, as drawn.
  Chart chart;
  chart.legend.push_back({"a curve", kInk, 0.0, Stroke::kSolid, ""});
  Font font(LoadFontFace(CORVALSTRIP_FONT));
  ASSERT_TRUE(font);
  const Surface image = Draw(chart, 960, 540, font.get());
  const Rect area = PlotArea(chart, 960, 540, font.get());
  const LegendLayout legend = LayOutLegend(chart, 960, 540, font.get());
  std::vector<Colour> behind;
  for (const auto& [x, y] : {std::pair{area.x + 20, area.y + 3}, std::pair{area.x + 20, area.y + area.height - 3},
                             std::pair{legend.box.x + legend.box.width - 4, legend.box.y + 4}})
  {
    const Rgba p = Pixel(image.get(), static_cast<int>(x), static_cast<int>(y));
    behind.push_back({p.r, p.g, p.b});
  }
  for (int i = 0; i < kPaletteSize; ++i)
    for (const Colour& b : behind)
      EXPECT_GE(Apart(PaletteColour(i), b, *v.matrix), 25.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Visions, Palette,
                         ::testing::Values(Vision{"Normal", &kNormal, 14.0}, Vision{"Protanopia", &kProtanopia, 6.0},
                                           Vision{"Deuteranopia", &kDeuteranopia, 6.0},
                                           Vision{"Tritanopia", &kTritanopia, 6.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Palette, HuesDifferAndDashesTakeOverWhereTheColoursRunOut)
{
  // Eight hues, each at least 25 degrees round the colour wheel from every other.
  for (int i = 0; i < kPaletteSize; ++i)
    for (int j = i + 1; j < kPaletteSize; ++j)
    {
      const OkLab p = Seen(PaletteColour(i), kNormal), q = Seen(PaletteColour(j), kNormal);
      double turn = std::fabs(std::atan2(p.b, p.a) - std::atan2(q.b, q.a)) * 180.0 / std::numbers::pi;
      turn = std::min(turn, 360.0 - turn);
      EXPECT_GE(turn, 25.0) << i << " and " << j;
    }
  // Three rounds of curves: any two of the same colour are stroked differently.
  for (int i = 0; i < 3 * kPaletteSize; ++i)
    for (int j = i + 1; j < 3 * kPaletteSize; ++j)
    {
      const LineStyle a = CurveStyle(i), b = CurveStyle(j);
      if (a.colour.r == b.colour.r && a.colour.g == b.colour.g && a.colour.b == b.colour.b)
      {
        EXPECT_NE(a.stroke, b.stroke) << i << " and " << j;
      }
    }
}

TEST(Chart, LongLegendNamesWrapAndKeepEveryWord)
{
  const std::string name = "HP 80 \u00b7 LF 110 +3 \u00b7 MF 3.2k \u22123 \u00b7 HG +2 \u00b7 Pre +8 \u00b7 Mic Pre 1 \u00b7 "
                           "2\u00d7 OS \u00b7 Trim \u22121.5";
  const std::string detail = "Low Gain +3.0 (shelf +2.5 dB) \u00b7 Mid Gain \u22123.0 (dip \u22122.2 dB at 3.09 kHz) "
                             "\u00b7 High Gain +2.0 (shelf +0.9 dB at 20 kHz)";
  Chart chart;
  for (int c = 0; c < 5; ++c)
    chart.legend.push_back({name, PaletteColour(c), 1.0, Stroke::kSolid, detail});
  Font font(LoadFontFace(CORVALSTRIP_FONT));
  ASSERT_TRUE(font);
  // A line ends where a space was, after a separator or between words.
  const auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
      text += (text.empty() ? "" : " ") + line;
    return text;
  };
  for (const auto& [width, height] : {std::pair{960, 540}, std::pair{1920, 1080}})
  {
    const LegendLayout legend = LayOutLegend(chart, width, height, font.get());
    ASSERT_EQ(legend.entries.size(), chart.legend.size()) << width;
    EXPECT_EQ(legend.leftOut, 0u);
    const Rect area = PlotArea(chart, width, height, font.get());
    EXPECT_LE(legend.box.x + legend.box.width, width);
    EXPECT_TRUE(legend.box.x >= area.x + area.width || legend.inside) << "the legend covers the plot";
    for (const LegendLayout::Entry& e : legend.entries)
    {
      EXPECT_GT(e.name.size() + e.detail.size(), 2u); // wrapped
      EXPECT_EQ(joined(e.name), name);
      EXPECT_EQ(joined(e.detail), detail);
      for (const auto* lines : {&e.name, &e.detail})
        for (const std::string& line : *lines)
          EXPECT_EQ(line.find("\u2026"), std::string::npos) << line;
    }
  }
}

TEST(Harmonics, PanelsOfThdCompressionAndEachCurvesHarmonics)
{
  HarmonicSweepOptions options;
  options.stepDb = 3.0;
  ParamValues values = DefaultParamValues();
  values[kPreampGain] = 12;
  std::array<HarmonicSweep, 2> sweeps;
  for (int m = 0; m < 2; ++m)
  {
    values[kMicPre] = m;
    sweeps[static_cast<size_t>(m)] = MeasureHarmonics(values, options);
    ASSERT_FALSE(sweeps[static_cast<size_t>(m)].levels.empty());
  }
  const Figure figure = MakeHarmonicsFigure(sweeps, "note");
  ASSERT_EQ(figure.panels.size(), 4u);
  const Chart& thd = figure.panels[0];
  const Chart& compression = figure.panels[1];

  // THD in percent on a logarithmic axis, 1 % and 10 % drawn across it.
  EXPECT_TRUE(thd.y.logarithmic);
  ASSERT_EQ(thd.guides.size(), 2u);
  EXPECT_EQ(thd.guides[0].y, 1.0);
  EXPECT_EQ(thd.guides[1].y, 10.0);
  ASSERT_EQ(thd.series.size(), 2u);
  for (size_t m = 0; m < 2; ++m)
    for (size_t i = 0; i < sweeps[m].levels.size(); ++i)
    {
      // The root of the harmonics' summed power, relative to the fundamental.
      double power = 0.0;
      for (double dbc : sweeps[m].levels[i].harmonicsDbc)
        power += dbc > kHarmonicFloorDbc ? std::pow(10.0, dbc / 10.0) : 0.0;
      if (power > 0.0)
      {
        EXPECT_NEAR(thd.series[m].y[i], 100.0 * std::sqrt(power), 1e-9 * thd.series[m].y[i]);
      }
    }

  // The output level against the input, and the line of no compression through the quietest.
  ASSERT_EQ(compression.series.size(), 3u);
  EXPECT_EQ(compression.series[0].stroke, Stroke::kDotted);
  for (size_t m = 0; m < 2; ++m)
    for (size_t i = 0; i < sweeps[m].levels.size(); ++i)
    {
      EXPECT_EQ(compression.series[m + 1].x[i], sweeps[m].levels[i].inputDbfs);
      EXPECT_EQ(compression.series[m + 1].y[i], sweeps[m].levels[i].fundamentalDbfs);
    }
  // Where each curve reaches 1 % and 10 % THD: the driven preamp does both below full scale.
  EXPECT_EQ(compression.markers.size(), 4u);
  for (const Marker& marker : compression.markers)
    EXPECT_LT(marker.x, 0.0);

  // A panel per curve, its harmonics stopped where they sink to the floor of the measurement.
  for (size_t m = 0; m < 2; ++m)
  {
    const Chart& panel = figure.panels[2 + m];
    ASSERT_EQ(panel.series.size(), 4u);
    for (const Series& harmonic : panel.series)
    {
      int measured = 0;
      for (double y : harmonic.y)
      {
        EXPECT_TRUE(std::isnan(y) || y > kHarmonicFloorDbc) << y;
        measured += std::isnan(y) ? 0 : 1;
      }
      EXPECT_GT(measured, 2);
    }
  }
}

struct Written
{
  const char* name;
  std::vector<std::pair<int, double>> values; // over the defaults
  std::vector<int> named;                     // the parameters the shorthand is of
  const char* shorthand;
};

void PrintTo(const Written& w, std::ostream* os)
{
  *os << "\"" << w.shorthand << "\"";
}

class Shorthand : public ::testing::TestWithParam<Written>
{
};

TEST_P(Shorthand, WritesSettingsAsEngineersDo)
{
  const Written& w = GetParam();
  ParamValues values = DefaultParamValues();
  for (const auto& [index, value] : w.values)
    values[static_cast<size_t>(index)] = value;
  EXPECT_EQ(corvalstrip::analysis::Shorthand(values, w.named), w.shorthand);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, Shorthand,
  ::testing::Values(
    Written{"EqualiserInSignalOrder",
            {{kHighPass, 2}, {kLowFreq, 3}, {kLowGain, 3}, {kMidFreq, 4}, {kMidGain, -3}, {kHighGain, 2}},
            {kHighGain, kMidGain, kLowFreq, kHighPass},
            "HP 80 \u00b7 LF 110 +3 \u00b7 MF 3.2k \u22123 \u00b7 HG +2"},
    Written{"GainWithItsFrequency", {{kMidFreq, 1}, {kMidGain, 2.5}}, {kMidGain}, "MF .36k +2.5"},
    Written{"SectionSwitchedOff", {{kLowGain, 4}}, {kLowGain}, "LF off"},
    Written{"PreampTrimAndSwitches",
            {{kPreampGain, 8}, {kMicPre, 1}, {kOversampling, 1}, {kOutputTrim, -1.5}, {kBypass, 0}},
            {kBypass, kOutputTrim, kOversampling, kMicPre, kPreampGain},
            "Pre +8 \u00b7 Mic Pre 1 \u00b7 2\u00d7 OS \u00b7 Trim \u22121.5 \u00b7 strip out"},
    Written{"GainToATenth", {{kMidFreq, 3}, {kMidGain, 0.04}}, {kMidFreq}, "MF 1.6k 0"},
    Written{"Nothing", {}, {}, ""}),
  [](const auto& info) { return std::string(info.param.name); });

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
