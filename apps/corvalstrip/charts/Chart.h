#pragma once
// Line charts in the colours of the strip's panel: painted steel behind, the silk-screen cream
// for grid and texts, the name plate's gold and the knob caps' red, blue and silver for the
// lines. What a chart holds and where its plot lies; ChartDrawing.h draws it with Cairo.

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

// The colour of the index-th line of a chart with several.
Colour LineColour(int index);

struct Axis
{
  double min = 0.0;
  double max = 1.0;
  bool logarithmic = false;
  std::vector<double> ticks;      // labelled grid lines
  std::vector<double> minorTicks; // faint grid lines without labels
  double emphasis = std::numeric_limits<double>::quiet_NaN(); // a grid line drawn stronger (0 dB)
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
  bool dashed = false;
};

struct LegendEntry
{
  std::string text;
  Colour colour = kGold;
  double alpha = 1.0;
  bool dashed = false;
};

struct Chart
{
  std::string title;
  std::string note; // a line under the title
  Axis x;
  Axis y;
  std::vector<Series> series; // later ones are drawn over earlier ones
  std::vector<LegendEntry> legend;
};

struct Rect
{
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// The nominal size the texts and lines are made for; other sizes scale them.
inline constexpr double kNominalWidth = 960.0;
inline constexpr double kNominalHeight = 540.0;
// The margins around the plot for the texts at the nominal size, in pixels.
inline constexpr double kMarginLeft = 64.0;
inline constexpr double kMarginRight = 24.0;
inline constexpr double kMarginTop = 66.0;
inline constexpr double kMarginBottom = 56.0;

// How much bigger than at the nominal size the texts and lines of a chart of this size are.
double ChartScale(double width, double height);

// Where the data goes in a chart of width x height: inside the margins for the texts, or the
// whole surface without them. The horizontal axis spans it from left to right and the vertical
// one from bottom to top.
Rect PlotArea(double width, double height, bool withText);

} // namespace corvalstrip::analysis
