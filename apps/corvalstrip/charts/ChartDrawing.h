#pragma once
// Charts and figures laid out and drawn with Cairo: at any size into any Cairo context; with a
// font a chart has a title, tick labels and a legend, without one it is the plot alone, edge to
// edge, for a small display.

#include "Chart.h"

#include <cairo.h>

#include <string>
#include <vector>

namespace corvalstrip::analysis {

// Where the data goes in a chart of width x height whose legend fits inside the plot: inside
// the margins for the texts, or the whole surface without them. The horizontal axis spans it
// from left to right and the vertical one from bottom to top.
Rect PlotArea(double width, double height, bool withText);

// Where the data goes in this chart drawn with this font (nullptr: without texts): narrower
// than the above when the legend takes a column of its own beside the plot.
Rect PlotArea(const Chart& chart, double width, double height, cairo_font_face_t* font);

// The legend as it is drawn: its box, and each entry's lines.
struct LegendLayout
{
  struct Entry
  {
    std::vector<std::string> name;
    std::vector<std::string> detail;
  };
  Rect box;
  bool inside = true; // in a corner of the plot, else in a column beside it
  std::vector<Entry> entries;
  size_t leftOut = 0; // the last entries, which found no room: a last line counts them
};
LegendLayout LayOutLegend(const Chart& chart, double width, double height, cairo_font_face_t* font);

// Draws the chart over the rectangle (0, 0, width, height) of cr's user space. With font
// nullptr no text is drawn.
void DrawChart(cairo_t* cr, double width, double height, const Chart& chart, cairo_font_face_t* font);

// Draws the figure over the rectangle (0, 0, width, height): its title and notes, then its
// panels, each drawn as a chart in its cell of the grid.
void DrawFigure(cairo_t* cr, double width, double height, const Figure& figure, cairo_font_face_t* font);

// Where the panel-th panel of a figure lies in the rectangle (0, 0, width, height).
Rect PanelCell(const Figure& figure, size_t panel, double width, double height, cairo_font_face_t* font);

// A Cairo font face for the font file at path (TrueType or OpenType), or nullptr when it
// cannot be read. The caller releases it with cairo_font_face_destroy.
cairo_font_face_t* LoadFontFace(const std::string& path);

} // namespace corvalstrip::analysis
