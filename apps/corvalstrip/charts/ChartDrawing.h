#pragma once
// A chart drawn with Cairo: at any size into any Cairo context; with a font it has a title,
// tick labels and a legend, without one it is the plot alone, edge to edge, for a small
// display.

#include "Chart.h"

#include <cairo.h>

#include <string>

namespace corvalstrip::analysis {

// Draws the chart over the rectangle (0, 0, width, height) of cr's user space. With font
// nullptr no text is drawn.
void DrawChart(cairo_t* cr, double width, double height, const Chart& chart, cairo_font_face_t* font);

// A Cairo font face for the font file at path (TrueType or OpenType), or nullptr when it
// cannot be read. The caller releases it with cairo_font_face_destroy.
cairo_font_face_t* LoadFontFace(const std::string& path);

} // namespace corvalstrip::analysis
