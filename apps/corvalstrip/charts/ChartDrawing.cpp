#include "ChartDrawing.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace corvalstrip::analysis {

namespace {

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

  // s broken into lines at most width wide: between the items of a " \u00b7 "-separated list
  // where it can (the separator ending the line), else between words. A word wider than the
  // line stands alone on its line: nothing is cut.
  std::vector<std::string> Wrap(const std::string& s, double size, double width) const
  {
    static const std::string kSeparator = " \u00b7 ";
    std::vector<std::string> lines;
    std::string line;
    const auto fits = [&](const std::string& candidate) { return Width(candidate, size) <= width; };
    size_t start = 0;
    while (start <= s.size())
    {
      size_t end = s.find(kSeparator, start);
      const std::string item = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
      start = end == std::string::npos ? s.size() + 1 : end + kSeparator.size();
      if (line.empty() ? fits(item) : fits(line + kSeparator + item))
      {
        line = line.empty() ? item : line + kSeparator + item;
        continue;
      }
      if (!line.empty())
        lines.push_back(line + kSeparator.substr(0, kSeparator.size() - 1));
      line.clear();
      // The item by itself, broken between its words where it is too wide.
      size_t from = 0;
      while (from <= item.size())
      {
        const size_t space = item.find(' ', from);
        const std::string word = item.substr(from, space == std::string::npos ? std::string::npos : space - from);
        from = space == std::string::npos ? item.size() + 1 : space + 1;
        if (line.empty() || fits(line + " " + word))
          line = line.empty() ? word : line + " " + word;
        else
        {
          lines.push_back(line);
          line = word;
        }
      }
    }
    if (!line.empty() || lines.empty())
      lines.push_back(line);
    return lines;
  }

private:
  cairo_t* mCr;
};

// The sizes of a chart's texts and gaps, in pixels: scaled with the chart, the texts never
// smaller than kSmallestText.
struct Sizes
{
  double scale = 1.0; // of the lines
  double title = 18.0;
  double note = 12.5;
  double tick = 12.5;
  double legend = 12.5;
  double pad = 8.0;
};

// How much bigger than at the nominal size the lines of a chart of this size are.
double Scale(double width, double height)
{
  return std::clamp(std::min(width / kNominalWidth, height / kNominalHeight), 0.25, 4.0);
}

Sizes SizesFor(double width, double height)
{
  Sizes z;
  z.scale = Scale(width, height);
  z.title = std::max(18.0 * z.scale, kSmallestText + 2.0);
  z.note = std::max(12.5 * z.scale, kSmallestText);
  z.tick = std::max(12.5 * z.scale, kSmallestText);
  z.legend = z.tick;
  z.pad = std::max(8.0 * z.scale, 4.0);
  return z;
}

// A Cairo context to measure texts with when nothing is drawn yet.
class Measuring
{
public:
  Measuring()
    : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1))
    , mCr(cairo_create(mSurface))
  {
  }
  ~Measuring()
  {
    cairo_destroy(mCr);
    cairo_surface_destroy(mSurface);
  }
  Measuring(const Measuring&) = delete;
  Measuring& operator=(const Measuring&) = delete;
  cairo_t* Context() const { return mCr; }

private:
  cairo_surface_t* mSurface;
  cairo_t* mCr;
};

// The lines of a chart's header under its title: the notes and the caution, each wrapped to
// the width.
struct Header
{
  std::vector<std::string> notes;
  std::vector<std::string> caution;
};

Header WrapHeader(const Text& text, const Chart& chart, const Sizes& z, double width)
{
  Header h;
  for (const std::string& note : chart.notes)
    for (const std::string& line : text.Wrap(note, z.note, width))
      h.notes.push_back(line);
  if (!chart.caution.empty())
    h.caution = text.Wrap(chart.caution, z.note, width);
  return h;
}

// Where everything of a chart with texts goes.
struct Frame
{
  Sizes z;
  Rect plot;
  Header header;
  bool axisTitle = true;
  LegendLayout legend;
};

double NoteRow(const Sizes& z)
{
  return 1.35 * z.note;
}

// The plot inside the margins, with the header's lines above it and the legend's column (of
// this width, or none) beside it.
Rect PlotInside(double width, double height, const Sizes& z, size_t headerLines, bool axisTitle, double column)
{
  const double left = z.pad + 4.0 * z.tick;
  const double right = std::max(24.0 * z.scale, 1.2 * z.tick) + (column > 0.0 ? column + z.pad : 0.0);
  const double top = z.pad + 1.3 * z.title + static_cast<double>(headerLines) * NoteRow(z) + 0.9 * z.tick;
  const double bottom = 1.6 * z.tick + (axisTitle ? 1.5 * z.tick : 0.0) + z.pad;
  return {left, top, std::max(0.0, width - left - right), std::max(0.0, height - top - bottom)};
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
Rect LegendCorner(const Chart& chart, const Rect& area, double w, double h, double inset)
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

// The legend's entries wrapped to a width of text, with or without the details.
std::vector<LegendLayout::Entry> LegendLines(const Text& text, const Chart& chart, const Sizes& z, double width,
                                             bool details)
{
  std::vector<LegendLayout::Entry> entries;
  for (const LegendEntry& e : chart.legend)
  {
    LegendLayout::Entry entry;
    entry.name = text.Wrap(e.text, z.legend, width);
    if (details && !e.detail.empty())
      entry.detail = text.Wrap(e.detail, z.legend, width);
    entries.push_back(std::move(entry));
  }
  return entries;
}

struct LegendMetrics
{
  double pad, sample, row;
};

LegendMetrics LegendSpacing(const Sizes& z)
{
  return {0.65 * z.legend, 2.1 * z.legend, 1.4 * z.legend};
}

// The box that holds the legend's lines.
void SizeLegend(const Text& text, const Sizes& z, LegendLayout& legend)
{
  const LegendMetrics m = LegendSpacing(z);
  double widest = 0.0;
  size_t rows = legend.leftOut > 0 ? 1 : 0;
  for (const LegendLayout::Entry& entry : legend.entries)
    for (const auto* lines : {&entry.name, &entry.detail})
      for (const std::string& line : *lines)
      {
        widest = std::max(widest, text.Width(line, z.legend));
        ++rows;
      }
  legend.box.width = m.pad + m.sample + m.pad + widest + m.pad;
  legend.box.height = 2 * m.pad + m.row * static_cast<double>(rows) - (m.row - z.legend);
}

// Printed from one format, whose text stays whole in the binary (built up from pieces, " more"
// could be stored as immediate bytes, which lintian's spelling check reads as "mor").
std::string LeftOutLine(size_t count)
{
  char line[32];
  std::snprintf(line, sizeof line, "+%zu more", count);
  return line;
}

Frame LayOut(const Text& text, const Chart& chart, double width, double height)
{
  Frame f;
  f.z = SizesFor(width, height);
  const Sizes& z = f.z;
  const double headerWidth = width - z.pad - (z.pad + 4.0 * z.tick);
  f.header = WrapHeader(text, chart, z, headerWidth);
  size_t headerLines = f.header.notes.size() + f.header.caution.size();
  f.plot = PlotInside(width, height, z, headerLines, true, 0.0);
  // A small chart gives its notes up first, then its caution and its axis title, before the
  // plot gets too low to read.
  for (std::vector<std::string>* lines : {&f.header.notes, &f.header.caution})
    if (f.plot.height < 4.0 * z.tick && !lines->empty())
    {
      lines->clear();
      headerLines = f.header.notes.size() + f.header.caution.size();
      f.plot = PlotInside(width, height, z, headerLines, true, 0.0);
    }
  if (f.plot.height < 4.0 * z.tick)
  {
    f.axisTitle = false;
    f.plot = PlotInside(width, height, z, headerLines, false, 0.0);
  }
  if (chart.legend.empty())
    return f;

  // In a corner of the plot when it covers little of it; else in a column of its own beside
  // it, where the plot gives way. A chart too small for either shows the curves alone.
  const LegendMetrics m = LegendSpacing(z);
  f.legend.entries = LegendLines(text, chart, z, 0.55 * f.plot.width - m.sample - 3 * m.pad, true);
  SizeLegend(text, z, f.legend);
  if (f.legend.box.height <= 0.45 * f.plot.height && f.legend.box.width <= 0.62 * f.plot.width)
  {
    f.legend.inside = true;
    const Rect corner = LegendCorner(chart, f.plot, f.legend.box.width, f.legend.box.height, 0.8 * z.tick);
    f.legend.box.x = corner.x;
    f.legend.box.y = corner.y;
    return f;
  }
  const double column = std::min(std::clamp(0.3 * width, 11.0 * z.legend, 30.0 * z.legend), 0.4 * width);
  if (column < 8.0 * z.legend)
  {
    f.legend = {};
    return f;
  }
  f.legend.inside = false;
  f.plot = PlotInside(width, height, z, headerLines, f.axisTitle, column);
  const double room = height - f.plot.y - z.pad;
  for (bool details : {true, false})
  {
    f.legend.entries = LegendLines(text, chart, z, column - m.sample - 3 * m.pad, details);
    SizeLegend(text, z, f.legend);
    if (f.legend.box.height <= room)
      break;
  }
  // Entries that still find no room are left out, and a last line says how many.
  while (f.legend.box.height > room && f.legend.entries.size() > 1)
  {
    f.legend.entries.pop_back();
    ++f.legend.leftOut;
    SizeLegend(text, z, f.legend);
  }
  f.legend.box.x = width - z.pad - column;
  f.legend.box.y = f.plot.y;
  f.legend.box.width = column;
  return f;
}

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
  const auto vertical = [&](double v, double alpha, double width) {
    const double px = Place(chart.x, v, area.x, area.x + area.width);
    if (!(px >= area.x && px <= area.x + area.width))
      return;
    cairo_move_to(cr, px, area.y);
    cairo_line_to(cr, px, area.y + area.height);
    SetColour(cr, kInk, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  };
  const auto horizontal = [&](double v, double alpha, double width) {
    const double py = Place(chart.y, v, area.y + area.height, area.y);
    if (!(py >= area.y && py <= area.y + area.height))
      return;
    cairo_move_to(cr, area.x, py);
    cairo_line_to(cr, area.x + area.width, py);
    SetColour(cr, kInk, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  };
  if (minor)
  {
    for (double v : chart.x.minorTicks)
      vertical(v, 0.06, line);
    for (double v : chart.y.minorTicks)
      horizontal(v, 0.06, line);
  }
  for (double v : chart.x.ticks)
    vertical(v, 0.16, line);
  for (double v : chart.y.ticks)
    horizontal(v, 0.16, line);
  // The line a curve is read against (0 dB) stands out from the grid.
  if (!std::isnan(chart.x.emphasis))
    vertical(chart.x.emphasis, 0.55, 1.5 * line);
  if (!std::isnan(chart.y.emphasis))
    horizontal(chart.y.emphasis, 0.55, 1.5 * line);

  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  SetColour(cr, kInk, 0.4);
  cairo_set_line_width(cr, line);
  cairo_stroke(cr);
}

// The stroke's dashes for a line of this width (round caps make the dots).
void SetStroke(cairo_t* cr, Stroke stroke, double width)
{
  const double dashed[] = {5.0 * width, 3.0 * width};
  const double dotted[] = {0.0, 2.4 * width};
  const double dashDot[] = {5.0 * width, 2.4 * width, 0.0, 2.4 * width};
  switch (stroke)
  {
    case Stroke::kSolid: cairo_set_dash(cr, nullptr, 0, 0.0); break;
    case Stroke::kDashed: cairo_set_dash(cr, dashed, 2, 0.0); break;
    case Stroke::kDotted: cairo_set_dash(cr, dotted, 2, 0.0); break;
    case Stroke::kDashDot: cairo_set_dash(cr, dashDot, 4, 0.0); break;
  }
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
    SetStroke(cr, s.stroke, width);
    cairo_set_line_width(cr, width);
    SetColour(cr, s.colour, s.alpha);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// The series' value at x, read between its points (NaN where it has none).
double SeriesAt(const Chart& chart, const Series& s, double x)
{
  const auto coordinate = [&](double v) { return chart.x.logarithmic ? std::log(v) : v; };
  for (size_t i = 1; i < s.x.size() && i < s.y.size(); ++i)
    if ((s.x[i - 1] <= x && x <= s.x[i]) || (s.x[i] <= x && x <= s.x[i - 1]))
    {
      const double span = coordinate(s.x[i]) - coordinate(s.x[i - 1]);
      const double t = span != 0.0 ? (coordinate(x) - coordinate(s.x[i - 1])) / span : 0.0;
      return s.y[i - 1] + t * (s.y[i] - s.y[i - 1]);
    }
  return std::nan("");
}

// The names written on lines, just over the line where it crosses its tag's place.
void DrawTags(const Text& text, const Chart& chart, const Rect& area, const Sizes& z)
{
  const double size = kSmallestText;
  for (const Series& s : chart.series)
  {
    if (s.tag.empty() || std::isnan(s.tagX))
      continue;
    const double v = SeriesAt(chart, s, s.tagX);
    if (std::isnan(v))
      continue;
    const double px = Place(chart.x, s.tagX, area.x, area.x + area.width);
    const double py = Place(chart.y, v, area.y + area.height, area.y);
    const double half = text.Width(s.tag, size) / 2;
    const double x = std::clamp(px, area.x + half + 2, area.x + area.width - half - 2);
    const double y = std::clamp(py - 0.9 * size, area.y + size, area.y + area.height - 1.5 * z.tick);
    text.Draw(s.tag, size, x, y, 0.5, s.colour, 0.95);
  }
}

// The markers: a pointer on the horizontal axis and its name over it. Markers of the same name
// at the same place (several curves with one setting) share their name, written in ink when
// their colours differ; names that would run into each other are set one above the other.
void DrawMarkers(cairo_t* cr, const Text& text, const Chart& chart, const Rect& area, const Sizes& z)
{
  struct Name
  {
    double x;
    std::string text;
    Colour colour;
    bool mixed;
  };
  std::vector<Name> names;
  const double h = 0.55 * z.tick;
  const double bottom = area.y + area.height;
  for (const Marker& m : chart.markers)
  {
    const double px = Place(chart.x, m.x, area.x, area.x + area.width);
    if (!(px >= area.x && px <= area.x + area.width))
      continue;
    cairo_move_to(cr, px, bottom - h);
    cairo_line_to(cr, px - 0.55 * h, bottom);
    cairo_line_to(cr, px + 0.55 * h, bottom);
    cairo_close_path(cr);
    SetColour(cr, m.colour);
    cairo_fill(cr);
    if (m.text.empty())
      continue;
    const auto same = std::find_if(names.begin(), names.end(),
                                   [&](const Name& n) { return n.text == m.text && std::fabs(n.x - px) < 1.5; });
    if (same == names.end())
      names.push_back({px, m.text, m.colour, false});
    else if (same->colour.r != m.colour.r || same->colour.g != m.colour.g || same->colour.b != m.colour.b)
      same->mixed = true;
  }
  std::stable_sort(names.begin(), names.end(), [](const Name& a, const Name& b) { return a.x < b.x; });
  const double size = kSmallestText;
  std::vector<double> rowEnds; // the right end of the last name in each row
  for (const Name& n : names)
  {
    const double half = text.Width(n.text, size) / 2;
    const double x = std::clamp(n.x, area.x + half + 2, area.x + area.width - half - 2);
    size_t row = 0;
    while (row < rowEnds.size() && rowEnds[row] > x - half - 3)
      ++row;
    if (row == rowEnds.size())
      rowEnds.push_back(0.0);
    rowEnds[row] = x + half;
    text.Draw(n.text, size, x, bottom - h - 0.75 * size - 1.25 * size * static_cast<double>(row), 0.5,
              n.mixed ? kInk : n.colour, n.mixed ? 0.85 : 1.0);
  }
}

void DrawGuides(cairo_t* cr, const Text* text, const Chart& chart, const Rect& area, const Sizes& z)
{
  for (const Guide& g : chart.guides)
  {
    const double py = Place(chart.y, g.y, area.y + area.height, area.y);
    if (!(py >= area.y && py <= area.y + area.height))
      continue;
    const double width = std::max(1.0, z.scale);
    cairo_move_to(cr, area.x, py);
    cairo_line_to(cr, area.x + area.width, py);
    SetStroke(cr, Stroke::kDashed, width);
    cairo_set_line_width(cr, width);
    SetColour(cr, kLamp, 0.6);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    if (text)
      text->Draw(g.text, kSmallestText, area.x + area.width - 0.5 * z.tick, py - 0.8 * kSmallestText, 1.0, kLamp, 0.9);
  }
}

// The labels of an axis's ticks, those that would run into a neighbour left out; the first
// and the last are always there.
std::vector<size_t> ReadableTicks(const std::vector<double>& extents, const std::vector<double>& places, double gap)
{
  std::vector<size_t> shown;
  const size_t n = places.size();
  if (n == 0)
    return shown;
  const auto apart = [&](size_t a, size_t b) {
    return std::fabs(places[a] - places[b]) >= (extents[a] + extents[b]) / 2 + gap;
  };
  shown.push_back(0);
  for (size_t i = 1; i + 1 < n; ++i)
    if (apart(i, shown.back()) && apart(i, n - 1))
      shown.push_back(i);
  if (n > 1)
    shown.push_back(n - 1);
  return shown;
}

void DrawLabels(const Text& text, const Chart& chart, const Frame& f)
{
  const Rect& area = f.plot;
  const Sizes& z = f.z;
  const double tick = z.tick;
  const auto labelled = [](const Axis& axis, double from, double to) {
    std::vector<double> values;
    for (double v : axis.ticks)
    {
      const double p = Place(axis, v, from, to);
      if (p >= std::min(from, to) - 0.5 && p <= std::max(from, to) + 0.5)
        values.push_back(v);
    }
    return values;
  };

  const std::vector<double> xs = labelled(chart.x, area.x, area.x + area.width);
  std::vector<double> widths, places;
  for (double v : xs)
  {
    widths.push_back(text.Width(TickLabel(chart.x, v), tick));
    places.push_back(Place(chart.x, v, area.x, area.x + area.width));
  }
  for (size_t i : ReadableTicks(widths, places, 0.6 * tick))
    text.Draw(TickLabel(chart.x, xs[i]), tick, places[i], area.y + area.height + 1.1 * tick, 0.5, kInk, 0.85);

  const std::vector<double> ys = labelled(chart.y, area.y + area.height, area.y);
  std::vector<double> heights(ys.size(), tick);
  places.clear();
  for (double v : ys)
    places.push_back(Place(chart.y, v, area.y + area.height, area.y));
  for (size_t i : ReadableTicks(heights, places, 0.3 * tick))
    text.Draw(TickLabel(chart.y, ys[i]), tick, area.x - 0.6 * tick, places[i], 1.0, kInk, 0.85);

  if (f.axisTitle)
    text.Draw(chart.x.title, tick, area.x + area.width / 2, area.y + area.height + 2.6 * tick, 0.5, kInk, 0.85);
  text.Draw(chart.y.title, tick, area.x - 0.6 * tick, area.y - 1.1 * tick, 1.0, kInk, 0.85);

  double y = z.pad + 0.65 * z.title;
  text.Draw(chart.title, z.title, area.x, y, 0.0, kGold);
  y += 0.65 * z.title + 0.55 * NoteRow(z);
  for (const std::string& line : f.header.notes)
  {
    text.Draw(line, z.note, area.x, y, 0.0, kInk, 0.7);
    y += NoteRow(z);
  }
  for (const std::string& line : f.header.caution)
  {
    text.Draw(line, z.note, area.x, y, 0.0, kLamp, 0.95);
    y += NoteRow(z);
  }
}

void DrawLegend(cairo_t* cr, const Text& text, const Chart& chart, const Frame& f)
{
  const LegendLayout& legend = f.legend;
  if (legend.entries.empty())
    return;
  const Sizes& z = f.z;
  const LegendMetrics m = LegendSpacing(z);
  const Rect& box = legend.box;
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_set_source_rgba(cr, 0.05, 0.055, 0.063, 0.72);
  cairo_fill_preserve(cr);
  SetColour(cr, kInk, 0.25);
  cairo_set_line_width(cr, std::max(1.0, z.scale));
  cairo_stroke(cr);

  const double textX = box.x + m.pad + m.sample + m.pad;
  double y = box.y + m.pad + z.legend / 2;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (size_t i = 0; i < legend.entries.size(); ++i)
  {
    const LegendEntry& e = chart.legend[i];
    const double width = std::max(1.0, 2.0 * z.scale);
    SetStroke(cr, e.stroke, width);
    cairo_move_to(cr, box.x + m.pad, y);
    cairo_line_to(cr, box.x + m.pad + m.sample, y);
    cairo_set_line_width(cr, width);
    SetColour(cr, e.colour, e.alpha);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    for (const std::string& line : legend.entries[i].name)
    {
      text.Draw(line, z.legend, textX, y, 0.0, kInk, 0.92);
      y += m.row;
    }
    for (const std::string& line : legend.entries[i].detail)
    {
      text.Draw(line, z.legend, textX, y, 0.0, kInk, 0.62);
      y += m.row;
    }
  }
  if (legend.leftOut > 0)
    text.Draw(LeftOutLine(legend.leftOut), z.legend, textX, y, 0.0, kInk, 0.62);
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

// Draws the chart into the rectangle (0, 0, width, height); background: whether to paint the
// steel behind it first (a figure paints it once behind all its panels).
void DrawChartIn(cairo_t* cr, double width, double height, const Chart& chart, cairo_font_face_t* font, bool background)
{
  cairo_save(cr);
  if (background)
    DrawBackground(cr, width, height);
  if (!font)
  {
    const Rect area = PlotArea(width, height, false);
    const double scale = Scale(width, height);
    DrawGrid(cr, chart, area, std::min(scale, 0.5), false);
    DrawSeries(cr, chart, area, std::max(scale, 0.5));
    DrawGuides(cr, nullptr, chart, area, SizesFor(width, height));
    cairo_restore(cr);
    return;
  }
  const Text text(cr, font);
  const Frame f = LayOut(text, chart, width, height);
  DrawGrid(cr, chart, f.plot, f.z.scale, true);
  DrawGuides(cr, &text, chart, f.plot, f.z);
  DrawSeries(cr, chart, f.plot, f.z.scale);
  DrawTags(text, chart, f.plot, f.z);
  DrawMarkers(cr, text, chart, f.plot, f.z);
  DrawLabels(text, chart, f);
  DrawLegend(cr, text, chart, f);
  cairo_restore(cr);
}

// The height of a figure's own title and notes over its panels (none without a title).
double FigureHeader(const Text* text, const Figure& figure, double width, double height, std::vector<std::string>* lines)
{
  if (figure.title.empty() || !text)
    return 0.0;
  const Sizes z = SizesFor(width, height);
  std::vector<std::string> notes;
  for (const std::string& note : figure.notes)
    for (const std::string& line : text->Wrap(note, z.note, width - 2 * z.pad))
      notes.push_back(line);
  if (lines)
    *lines = notes;
  return z.pad + 1.3 * z.title + static_cast<double>(notes.size()) * NoteRow(z) + 0.3 * z.pad;
}

} // namespace

Rect PlotArea(double width, double height, bool withText)
{
  if (!withText)
    return {0.5, 0.5, std::max(0.0, width - 1.0), std::max(0.0, height - 1.0)};
  return PlotInside(width, height, SizesFor(width, height), 1, true, 0.0);
}

Rect PlotArea(const Chart& chart, double width, double height, cairo_font_face_t* font)
{
  if (!font)
    return PlotArea(width, height, false);
  const Measuring measuring;
  const Text text(measuring.Context(), font);
  return LayOut(text, chart, width, height).plot;
}

LegendLayout LayOutLegend(const Chart& chart, double width, double height, cairo_font_face_t* font)
{
  if (!font)
    return {};
  const Measuring measuring;
  const Text text(measuring.Context(), font);
  return LayOut(text, chart, width, height).legend;
}

void DrawChart(cairo_t* cr, double width, double height, const Chart& chart, cairo_font_face_t* font)
{
  DrawChartIn(cr, width, height, chart, font, true);
}

Rect PanelCell(const Figure& figure, size_t panel, double width, double height, cairo_font_face_t* font)
{
  double header = 0.0;
  if (font)
  {
    const Measuring measuring;
    const Text text(measuring.Context(), font);
    header = FigureHeader(&text, figure, width, height, nullptr);
  }
  const size_t columns = static_cast<size_t>(std::max(1, figure.columns));
  const size_t rows = std::max<size_t>(1, (figure.panels.size() + columns - 1) / columns);
  const double w = width / static_cast<double>(columns);
  const double h = (height - header) / static_cast<double>(rows);
  return {w * static_cast<double>(panel % columns), header + h * static_cast<double>(panel / columns), w, h};
}

void DrawFigure(cairo_t* cr, double width, double height, const Figure& figure, cairo_font_face_t* font)
{
  cairo_save(cr);
  DrawBackground(cr, width, height);
  if (font && !figure.title.empty())
  {
    const Text text(cr, font);
    std::vector<std::string> notes;
    FigureHeader(&text, figure, width, height, &notes);
    const Sizes z = SizesFor(width, height);
    double y = z.pad + 0.65 * z.title;
    text.Draw(figure.title, z.title, z.pad + 4.0 * z.tick, y, 0.0, kGold);
    y += 0.65 * z.title + 0.55 * NoteRow(z);
    for (const std::string& line : notes)
    {
      text.Draw(line, z.note, z.pad + 4.0 * z.tick, y, 0.0, kInk, 0.7);
      y += NoteRow(z);
    }
  }
  for (size_t i = 0; i < figure.panels.size(); ++i)
  {
    const Rect cell = PanelCell(figure, i, width, height, font);
    cairo_save(cr);
    cairo_translate(cr, cell.x, cell.y);
    DrawChartIn(cr, cell.width, cell.height, figure.panels[i], font, false);
    cairo_restore(cr);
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
