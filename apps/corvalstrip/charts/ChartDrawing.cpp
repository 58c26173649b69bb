#include "ChartDrawing.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace corvalstrip::analysis {

namespace {

// Text sizes at the nominal chart size, in pixels.
constexpr double kTitleSize = 18.0;
constexpr double kNoteSize = 12.5;
constexpr double kTickSize = 12.5;
constexpr double kLegendSize = 12.5;

void SetColour(cairo_t* cr, Colour c, double alpha = 1.0)
{
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Position of v along an axis drawn from `from` to `to` (pixels); v beyond the axis maps
// beyond them, but never so far that Cairo's fixed-point coordinates overflow.
double Place(const Axis& axis, double v, double from, double to)
{
  double t;
  if (axis.logarithmic)
    t = v > 0.0 ? std::log(v / axis.min) / std::log(axis.max / axis.min) : -1.0;
  else
    t = (v - axis.min) / (axis.max - axis.min);
  if (std::isnan(t))
    return t;
  t = std::clamp(t, -1.0, 2.0);
  return from + t * (to - from);
}

std::string DefaultLabel(double v)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string TickLabel(const Axis& axis, double v)
{
  return axis.label ? axis.label(v) : DefaultLabel(v);
}

// The texts of a chart: one face, set without any of the machine's font settings so that
// every machine draws the same letters.
class Text
{
public:
  Text(cairo_t* cr, cairo_font_face_t* font)
    : mCr(cr)
  {
    cairo_set_font_face(cr, font);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }

  double Width(const std::string& s, double size) const
  {
    cairo_set_font_size(mCr, size);
    cairo_text_extents_t e;
    cairo_text_extents(mCr, s.c_str(), &e);
    return e.x_advance;
  }

  // align: 0 left end at x, 0.5 centred, 1 right end at x; y is the middle of the capitals.
  void Draw(const std::string& s, double size, double x, double y, double align, Colour c, double alpha = 1.0) const
  {
    cairo_set_font_size(mCr, size);
    cairo_text_extents_t e;
    cairo_text_extents(mCr, s.c_str(), &e);
    SetColour(mCr, c, alpha);
    cairo_move_to(mCr, x - align * e.x_advance, y + 0.36 * size);
    cairo_show_text(mCr, s.c_str());
  }

  // s cut short with an ellipsis so that it is at most width wide.
  std::string Fit(const std::string& s, double size, double width) const
  {
    if (Width(s, size) <= width)
      return s;
    std::string cut = s;
    while (!cut.empty() && Width(cut + "\u2026", size) > width)
    {
      cut.pop_back();
      while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
        cut.pop_back(); // never half a UTF-8 character
    }
    return cut + "\u2026";
  }

private:
  cairo_t* mCr;
};

void DrawBackground(cairo_t* cr, double width, double height)
{
  cairo_pattern_t* paint = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(paint, 0, kPaintTop.r, kPaintTop.g, kPaintTop.b);
  cairo_pattern_add_color_stop_rgb(paint, 1, kPaintBottom.r, kPaintBottom.g, kPaintBottom.b);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_set_source(cr, paint);
  cairo_fill(cr);
  cairo_pattern_destroy(paint);
}

// minor: the faint grid lines too (a small chart keeps to the labelled ones).
void DrawGrid(cairo_t* cr, const Chart& chart, const Rect& area, double scale, bool minor)
{
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.16);
  cairo_fill(cr);

  const double line = std::max(1.0, scale);
  const auto vertical = [&](double v, double alpha) {
    const double px = Place(chart.x, v, area.x, area.x + area.width);
    if (!(px >= area.x && px <= area.x + area.width))
      return;
    cairo_move_to(cr, px, area.y);
    cairo_line_to(cr, px, area.y + area.height);
    SetColour(cr, kInk, alpha);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
  };
  const auto horizontal = [&](double v, double alpha) {
    const double py = Place(chart.y, v, area.y + area.height, area.y);
    if (!(py >= area.y && py <= area.y + area.height))
      return;
    cairo_move_to(cr, area.x, py);
    cairo_line_to(cr, area.x + area.width, py);
    SetColour(cr, kInk, alpha);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
  };
  if (minor)
  {
    for (double v : chart.x.minorTicks)
      vertical(v, 0.06);
    for (double v : chart.y.minorTicks)
      horizontal(v, 0.06);
  }
  for (double v : chart.x.ticks)
    vertical(v, 0.16);
  for (double v : chart.y.ticks)
    horizontal(v, 0.16);
  if (!std::isnan(chart.x.emphasis))
    vertical(chart.x.emphasis, 0.36);
  if (!std::isnan(chart.y.emphasis))
    horizontal(chart.y.emphasis, 0.36);

  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  SetColour(cr, kInk, 0.4);
  cairo_set_line_width(cr, line);
  cairo_stroke(cr);
}

void DrawSeries(cairo_t* cr, const Chart& chart, const Rect& area, double scale)
{
  cairo_save(cr);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const Series& s : chart.series)
  {
    bool drawing = false;
    for (size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
    {
      const double px = Place(chart.x, s.x[i], area.x, area.x + area.width);
      const double py = Place(chart.y, s.y[i], area.y + area.height, area.y);
      if (std::isnan(px) || std::isnan(py))
      {
        drawing = false;
        continue;
      }
      if (drawing)
        cairo_line_to(cr, px, py);
      else
        cairo_move_to(cr, px, py);
      drawing = true;
    }
    const double width = std::max(1.0, s.width * scale);
    const double dash[] = {5.0 * width, 3.0 * width};
    cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0.0);
    cairo_set_line_width(cr, width);
    SetColour(cr, s.colour, s.alpha);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void DrawLabels(const Text& text, const Chart& chart, const Rect& area, double scale)
{
  const double tick = kTickSize * scale;
  for (double v : chart.x.ticks)
  {
    const double px = Place(chart.x, v, area.x, area.x + area.width);
    if (px >= area.x - 0.5 && px <= area.x + area.width + 0.5)
      text.Draw(TickLabel(chart.x, v), tick, px, area.y + area.height + 14.0 * scale, 0.5, kInk, 0.85);
  }
  for (double v : chart.y.ticks)
  {
    const double py = Place(chart.y, v, area.y + area.height, area.y);
    if (py >= area.y - 0.5 && py <= area.y + area.height + 0.5)
      text.Draw(TickLabel(chart.y, v), tick, area.x - 8.0 * scale, py, 1.0, kInk, 0.85);
  }
  text.Draw(chart.x.title, tick, area.x + area.width / 2, area.y + area.height + 38.0 * scale, 0.5, kInk, 0.85);
  text.Draw(chart.y.title, tick, area.x - 8.0 * scale, area.y - 14.0 * scale, 1.0, kInk, 0.85);

  text.Draw(chart.title, kTitleSize * scale, area.x, 22.0 * scale, 0.0, kGold);
  text.Draw(text.Fit(chart.note, kNoteSize * scale, area.width + kMarginRight * scale), kNoteSize * scale, area.x,
            44.0 * scale, 0.0, kInk, 0.7);
}

// How much of the chart's lines runs through the rectangle, counted at points along them.
int LineCover(const Chart& chart, const Rect& area, const Rect& box)
{
  constexpr int kPerSegment = 8;
  int cover = 0;
  const auto inside = [&](double px, double py) {
    return px >= box.x && px <= box.x + box.width && py >= box.y && py <= box.y + box.height;
  };
  for (const Series& s : chart.series)
    for (size_t i = 1; i < s.x.size() && i < s.y.size(); ++i)
    {
      const double x0 = Place(chart.x, s.x[i - 1], area.x, area.x + area.width);
      const double y0 = Place(chart.y, s.y[i - 1], area.y + area.height, area.y);
      const double x1 = Place(chart.x, s.x[i], area.x, area.x + area.width);
      const double y1 = Place(chart.y, s.y[i], area.y + area.height, area.y);
      if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
        continue;
      for (int k = 0; k < kPerSegment; ++k)
      {
        const double t = (k + 0.5) / kPerSegment;
        cover += inside(x0 + t * (x1 - x0), y0 + t * (y1 - y0)) ? 1 : 0;
      }
    }
  return cover;
}

// The corner of the plot for a legend of w x h that hides the least of the lines: top right,
// top left, bottom right or bottom left, the first of them on a tie.
Rect LegendBox(const Chart& chart, const Rect& area, double w, double h, double inset)
{
  const double left = area.x + inset;
  const double right = area.x + area.width - w - inset;
  const double top = area.y + inset;
  const double bottom = area.y + area.height - h - inset;
  const Rect corners[] = {{right, top, w, h}, {left, top, w, h}, {right, bottom, w, h}, {left, bottom, w, h}};
  Rect best = corners[0];
  int least = -1;
  for (const Rect& corner : corners)
  {
    const int cover = LineCover(chart, area, corner);
    if (least < 0 || cover < least)
    {
      least = cover;
      best = corner;
    }
  }
  return best;
}

void DrawLegend(cairo_t* cr, const Text& text, const Chart& chart, const Rect& area, double scale)
{
  if (chart.legend.empty())
    return;
  const double size = kLegendSize * scale;
  const double pad = 8.0 * scale;
  const double sample = 26.0 * scale;
  const double row = 18.0 * scale;
  const double widest = 0.6 * area.width - 2 * pad - sample - pad;
  std::vector<std::string> lines;
  double textWidth = 0.0;
  for (const LegendEntry& e : chart.legend)
  {
    lines.push_back(text.Fit(e.text, size, widest));
    textWidth = std::max(textWidth, text.Width(lines.back(), size));
  }
  const double w = pad + sample + pad + textWidth + pad;
  const double h = pad + row * static_cast<double>(lines.size()) + pad - (row - size);
  const Rect box = LegendBox(chart, area, w, h, 10.0 * scale);
  const double x0 = box.x;
  const double y0 = box.y;
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_set_source_rgba(cr, 0.05, 0.055, 0.063, 0.72);
  cairo_fill_preserve(cr);
  SetColour(cr, kInk, 0.25);
  cairo_set_line_width(cr, std::max(1.0, scale));
  cairo_stroke(cr);

  for (size_t i = 0; i < lines.size(); ++i)
  {
    const LegendEntry& e = chart.legend[i];
    const double y = y0 + pad + size / 2 + row * static_cast<double>(i);
    const double width = std::max(1.0, 2.0 * scale);
    const double dash[] = {5.0 * width, 3.0 * width};
    cairo_set_dash(cr, dash, e.dashed ? 2 : 0, 0.0);
    cairo_move_to(cr, x0 + pad, y);
    cairo_line_to(cr, x0 + pad + sample, y);
    cairo_set_line_width(cr, width);
    SetColour(cr, e.colour, e.alpha);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    text.Draw(lines[i], size, x0 + pad + sample + pad, y, 0.0, kInk, 0.9);
  }
}

// A FreeType face and the library it came from, kept while Cairo holds the face.
struct FaceHolder
{
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

const cairo_user_data_key_t kFaceKey{};

void ReleaseFace(void* data)
{
  auto* holder = static_cast<FaceHolder*>(data);
  FT_Done_Face(holder->face);
  FT_Done_FreeType(holder->library);
  delete holder;
}

} // namespace

void DrawChart(cairo_t* cr, double width, double height, const Chart& chart, cairo_font_face_t* font)
{
  cairo_save(cr);
  const double scale = ChartScale(width, height);
  const Rect area = PlotArea(width, height, font != nullptr);
  DrawBackground(cr, width, height);
  DrawGrid(cr, chart, area, font ? scale : std::min(scale, 0.5), font != nullptr);
  DrawSeries(cr, chart, area, font ? scale : std::max(scale, 0.5));
  if (font)
  {
    const Text text(cr, font);
    DrawLabels(text, chart, area, scale);
    DrawLegend(cr, text, chart, area, scale);
  }
  cairo_restore(cr);
}

cairo_font_face_t* LoadFontFace(const std::string& path)
{
  auto* holder = new FaceHolder;
  if (FT_Init_FreeType(&holder->library) != 0)
  {
    delete holder;
    return nullptr;
  }
  if (FT_New_Face(holder->library, path.c_str(), 0, &holder->face) != 0)
  {
    FT_Done_FreeType(holder->library);
    delete holder;
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kFaceKey, holder, ReleaseFace) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(face);
    ReleaseFace(holder);
    return nullptr;
  }
  return face;
}

} // namespace corvalstrip::analysis
