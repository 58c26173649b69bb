#pragma once
// Line charts in the colours of the strip's panel: painted steel behind, the silk-screen cream
// for grid and texts, the name plate's gold and the knob caps' red, blue and silver for the
// lines. What a chart and a figure of charts hold; ChartDrawing.h lays them out and draws them
// with Cairo.

#include "PanelColours.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace corvalstrip::analysis {

struct Colour
{
  double r;
  double g;
  double b;
};

constexpr Colour Hex(unsigned v)
{
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

// The panel's colours.
inline constexpr Colour kPaintTop = Hex(kPanelPaintTop);
inline constexpr Colour kPaintBottom = Hex(kPanelPaintBottom);
inline constexpr Colour kInk = Hex(kPanelInk);    // silk-screen legends
inline constexpr Colour kGold = Hex(kPanelGold);  // the name plate's lettering
inline constexpr Colour kRed = Hex(kPanelRed);    // knob caps
inline constexpr Colour kBlue = Hex(kPanelBlue);
inline constexpr Colour kSilver = Hex(kPanelSilver);
inline constexpr Colour kLamp = Hex(kPanelLamp);  // the lit switch
inline constexpr Colour kKnobShade = Hex(kPanelKnobShade); // the knobs' shaded side

// How a line is stroked. The curve of the default settings is dotted; curves beyond the
// palette's colours are told apart by dashes.
enum class Stroke
{
  kSolid,
  kDashed,
  kDotted,
  kDashDot,
};

// The curves' qualitative palette: eight hues, light enough to stand out on the painted steel
// and on the legend's dark box, and chosen so that every two of them stay apart for people with
// normal colour vision and under simulated protanopia, deuteranopia and tritanopia alike (sand,
// violet, green, sky, aqua, pink, orange, lime: the ones most apart come first).
inline constexpr int kPaletteSize = 8;
Colour PaletteColour(int index);

struct LineStyle
{
  Colour colour;
  Stroke stroke;
};

// The index-th curve of a chart with several: the palette's colours solid, then again dashed,
// then dash-dotted.
LineStyle CurveStyle(int index);

struct Axis
{
  double min = 0.0;
  double max = 1.0;
  bool logarithmic = false;
  std::vector<double> ticks;      // labelled grid lines; the first and the last are always labelled
  std::vector<double> minorTicks; // faint grid lines without labels
  double emphasis = std::numeric_limits<double>::quiet_NaN(); // a grid line drawn brighter (0 dB)
  std::string title;              // "Frequency (Hz)"; for the vertical axis, its unit ("dB")
  std::function<std::string(double)> label; // a tick's text; empty: the number as it is
};

struct Series
{
  std::vector<double> x;
  std::vector<double> y; // NaN leaves a gap; values beyond the axis run off its edge
  Colour colour = kGold;
  double alpha = 1.0;
  double width = 2.0; // line width at the chart's nominal size
  Stroke stroke = Stroke::kSolid;
  std::string tag;    // a short name written on the line where it crosses tagX ("MF")
  double tagX = std::numeric_limits<double>::quiet_NaN();
};

struct LegendEntry
{
  std::string text;   // the curve's name, wrapped where it is too long, never cut
  Colour colour = kGold;
  double alpha = 1.0;
  Stroke stroke = Stroke::kSolid;
  std::string detail; // a dimmer line under the name, wrapped too ("Mid Gain +6.0 (peak ...)")
};

// A frequency marked on the horizontal axis in a curve's colour: a small pointer on the
// axis with a short name over it ("HP", "MF").
struct Marker
{
  double x = 0.0;
  std::string text;
  Colour colour = kGold;
};

// A labelled line across the plot at a value of the vertical axis ("1 %").
struct Guide
{
  double y = 0.0;
  std::string text;
};

struct Chart
{
  std::string title;
  std::vector<std::string> notes; // lines under the title
  std::string caution;            // a line under them that stands out
  Axis x;
  Axis y;
  std::vector<Series> series; // later ones are drawn over earlier ones
  std::vector<LegendEntry> legend;
  std::vector<Marker> markers;
  std::vector<Guide> guides;
};

// Charts side by side and one under the other, under a title and notes of their own: the
// panels fill a grid of `columns` columns, row by row.
struct Figure
{
  std::string title;
  std::vector<std::string> notes;
  std::vector<Chart> panels;
  int columns = 1;
};

Figure SingleChart(Chart chart);

struct Rect
{
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// The nominal size the texts and lines are made for; other sizes scale them, the texts never
// below kSmallestText pixels: where a chart is small the plot gives way to them.
inline constexpr double kNominalWidth = 960.0;
inline constexpr double kNominalHeight = 540.0;
inline constexpr double kSmallestText = 11.0;

} // namespace corvalstrip::analysis
