// The panel: painted steel with a fine grain, screws, the name plate, section dividers,
// and the silk-screened legends and scales around every control.

#include "Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace corvalstrip::artwork {

namespace {

constexpr Rgb kPaintTop = Hex(0x4c5866);
constexpr Rgb kPaintBottom = Hex(0x3c4653);
constexpr Rgb kInk = Hex(0xf2f0e6);  // silk-screen legends

constexpr TextStyle kLegendStyle{7.6, kInk, 0.5, true};
constexpr TextStyle kScaleStyle{7.6, kInk, 0.0, false, 0.92};

// Radii of the marks round a knob, from its centre.
constexpr double kTickInner = 28.0;
constexpr double kTickMinor = 30.5;
constexpr double kTickMajor = 32.5;
constexpr double kFigureRadius = 35.5;
constexpr double kLegendDrop = 45.5; // legend centre below the knob centre

// A small fixed-seed generator, so the grain is the same in every run and at every scale.
class Grain
{
public:
  double Next()
  {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (state_ & 0xffffff) / static_cast<double>(0x1000000);
  }

private:
  std::uint32_t state_ = 0x9e3779b9u;
};

void DrawPaint(cairo_t* cr)
{
  cairo_rectangle(cr, 0, 0, kPanelWidth, kPanelHeight);
  FillLinear(cr, 0, 0, 0, kPanelHeight, kPaintTop, kPaintBottom);

  // Brushed grain: faint horizontal strokes of random length, lighter and darker.
  Grain grain;
  cairo_set_line_width(cr, 0.5);
  for (double y = 0.25; y < kPanelHeight; y += 0.5)
  {
    for (int k = 0; k < 3; ++k)
    {
      const double x0 = grain.Next() * kPanelWidth - 40;
      const double len = 30 + grain.Next() * 160;
      const bool light = grain.Next() < 0.5;
      const double alpha = 0.010 + grain.Next() * 0.024;
      cairo_move_to(cr, x0, y);
      cairo_line_to(cr, x0 + len, y);
      SetColour(cr, light ? Hex(0xffffff) : Hex(0x000000), alpha);
      cairo_stroke(cr);
    }
  }

  // Folded edges: lit along the top and left, in shade along the bottom and right.
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, 0.5, kPanelHeight);
  cairo_line_to(cr, 0.5, 0.5);
  cairo_line_to(cr, kPanelWidth, 0.5);
  SetColour(cr, Hex(0xffffff), 0.22);
  cairo_stroke(cr);
  cairo_move_to(cr, kPanelWidth - 0.5, 0);
  cairo_line_to(cr, kPanelWidth - 0.5, kPanelHeight - 0.5);
  cairo_line_to(cr, 0, kPanelHeight - 0.5);
  SetColour(cr, Hex(0x000000), 0.45);
  cairo_stroke(cr);
  cairo_rectangle(cr, 1.5, 1.5, kPanelWidth - 3, kPanelHeight - 3);
  SetColour(cr, Hex(0x000000), 0.12);
  cairo_stroke(cr);
}

// A cross-head panel screw, sunk in a countersink.
void DrawScrew(cairo_t* cr, double x, double y, double slotAngle)
{
  constexpr double r = 4.2;
  Circle(cr, x, y, r + 1.1);
  FillLinear(cr, x, y - r, x, y + r, Hex(0x1c2228), Hex(0x6a7480), 0.85);
  Circle(cr, x, y, r);
  {
    cairo_pattern_t* p = cairo_pattern_create_radial(x - 1.5, y - 1.8, 0.3, x, y, r + 1);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.93, 0.94, 0.95);
    cairo_pattern_add_color_stop_rgb(p, 0.55, 0.64, 0.66, 0.69);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.30, 0.32, 0.35);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 2; ++i)
  {
    const double a = slotAngle + i * std::numbers::pi / 2;
    RadialLine(cr, x, y, -2.6, 2.6, a);
  }
  SetColour(cr, Hex(0x1a1c1f), 0.9);
  cairo_set_line_width(cr, 1.1);
  cairo_stroke(cr);
  for (int i = 0; i < 2; ++i)
  {
    const double a = slotAngle + i * std::numbers::pi / 2;
    const Point o = Polar(0, 0, 0.45, a + std::numbers::pi * 0.75);
    RadialLine(cr, x + o.x, y + o.y, -2.4, 2.4, a);
  }
  SetColour(cr, Hex(0xffffff), 0.25);
  cairo_set_line_width(cr, 0.35);
  cairo_stroke(cr);
}

// An engraved line across the panel between two sections.
void DrawDivider(cairo_t* cr, double y, double x0, double x1)
{
  cairo_set_line_width(cr, 0.8);
  cairo_move_to(cr, x0, y);
  cairo_line_to(cr, x1, y);
  SetColour(cr, Hex(0x000000), 0.45);
  cairo_stroke(cr);
  cairo_move_to(cr, x0, y + 0.8);
  cairo_line_to(cr, x1, y + 0.8);
  SetColour(cr, Hex(0xffffff), 0.16);
  cairo_stroke(cr);
}

// The name plate: black anodised aluminium in a bright bezel, held by two small screws.
void DrawNamePlate(cairo_t* cr, const Font& font, double x0, double y0, double x1, double y1)
{
  RoundedRect(cr, x0 + 0.6, y0 + 1.2, x1 + 0.6, y1 + 1.2, 3.5);
  SetColour(cr, Hex(0x000000), 0.45);
  cairo_fill(cr);
  RoundedRect(cr, x0, y0, x1, y1, 3.5);
  FillLinear(cr, x0, y0, x1, y1, Hex(0xdfe2e4), Hex(0x7d8388));
  RoundedRect(cr, x0 + 1.6, y0 + 1.6, x1 - 1.6, y1 - 1.6, 2.4);
  FillLinear(cr, 0, y0, 0, y1, Hex(0x24272b), Hex(0x0d0e10));

  const double cx = (x0 + x1) / 2;
  DrawText(cr, font, TextStyle{15.5, Hex(0xf4f1e4), 0.2, true}, "Corvalstrip", cx, y0 + (y1 - y0) * 0.40);
  const double ruleY = y0 + (y1 - y0) * 0.62;
  cairo_move_to(cr, x0 + 14, ruleY);
  cairo_line_to(cr, x1 - 14, ruleY);
  SetColour(cr, Hex(0xc8a45a), 0.9);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
  DrawText(cr, font, TextStyle{5.6, Hex(0xd9b86a), 1.3, false}, "CHANNEL STRIP", cx, y0 + (y1 - y0) * 0.78);

  DrawScrew(cr, x0 + 7, (y0 + y1) / 2, 0.3);
  DrawScrew(cr, x1 - 7, (y0 + y1) / 2, 1.1);
}

// The maker's badge: a brushed aluminium oval with the name engraved in black.
void DrawBadge(cairo_t* cr, const Font& font, Point c)
{
  constexpr double rx = 33, ry = 17;
  auto oval = [&](double grow, double dx, double dy) {
    cairo_save(cr);
    cairo_translate(cr, c.x + dx, c.y + dy);
    cairo_scale(cr, rx + grow, ry + grow);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_restore(cr);
  };
  oval(0.5, 0.6, 1.3);
  SetColour(cr, Hex(0x000000), 0.45);
  cairo_fill(cr);
  oval(0, 0, 0);
  FillLinear(cr, c.x - rx, c.y - ry, c.x + rx, c.y + ry, Hex(0xeceff1), Hex(0x8a9096));
  // Circular brushing of the face.
  cairo_save(cr);
  oval(-1.6, 0, 0);
  cairo_clip(cr);
  oval(-1.6, 0, 0);
  FillLinear(cr, c.x, c.y - ry, c.x, c.y + ry, Hex(0xc9ced2), Hex(0xa4aab0));
  Grain grain;
  cairo_set_line_width(cr, 0.35);
  for (double r = 2; r < rx; r += 0.7)
  {
    cairo_new_sub_path(cr);
    cairo_arc(cr, c.x, c.y, r, 0, 2 * std::numbers::pi);
    SetColour(cr, grain.Next() < 0.5 ? Hex(0xffffff) : Hex(0x000000), 0.05 + grain.Next() * 0.08);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  oval(-1.6, 0, 0);
  SetColour(cr, Hex(0x000000), 0.35);
  cairo_set_line_width(cr, 0.5);
  cairo_stroke(cr);

  const TextStyle name{7.0, Hex(0x1b1d20), 0.35, true};
  const TextStyle craft{5.4, Hex(0x2b2e33), 1.6, false};
  DrawText(cr, font, name, "HOLLOWMERE", c.x, c.y - 2.4);
  DrawText(cr, font, craft, "CRAFT", c.x, c.y + 6.4);
}

// Places a scale figure just outside `radius` in the direction `angle`: the side of the
// text facing the knob touches the circle, so the figures sit evenly all the way round.
void DrawFigure(cairo_t* cr, const Font& font, const TextStyle& style, const std::string& text, Point c,
                double radius, double angle)
{
  const TextBox box = Measure(cr, font, style, text);
  const double dx = std::sin(angle);
  const double dy = -std::cos(angle);
  DrawText(cr, font, style, text, c.x + dx * (radius + box.width / 2), c.y + dy * (radius + box.height / 2));
}

std::string SignedFigure(double v)
{
  char buf[16];
  if (v == 0)
    return "0";
  std::snprintf(buf, sizeof buf, "%s%g", v < 0 ? "\u2212" : "+", std::fabs(v));
  return buf;
}

// Decibel scale of a gain knob: a tick every minor step, longer ticks and figures every major step.
void DrawGainScale(cairo_t* cr, const Font& font, const Control& control)
{
  const ParamSpec& param = kParamTable[control.param];
  const Point c = control.Centre();
  const double range = param.max - param.min;
  const double major = range > 30 ? 6 : 5;
  const double minor = range > 30 ? 2 : 1;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (double v = param.min; v <= param.max + 1e-9; v += minor)
  {
    const bool isMajor = std::fmod(std::fabs(v), major) < 1e-9;
    const double a = ValueAngle(v, param.min, param.max);
    RadialLine(cr, c.x, c.y, kTickInner, isMajor ? kTickMajor : kTickMinor, a);
    SetColour(cr, kInk, isMajor ? 1.0 : 0.75);
    cairo_set_line_width(cr, isMajor ? 1.0 : 0.6);
    cairo_stroke(cr);
    if (isMajor)
      DrawFigure(cr, font, kScaleStyle, SignedFigure(v), c, kFigureRadius, a);
  }
}

// A position's text as printed round its selector: kilohertz figures drop the "Hz" (".36kHz"
// is printed ".36k"), which leaves room to set the figures large enough to read at 1x.
std::string PositionFigure(const std::string& text)
{
  const std::string kHz = "kHz";
  if (text.size() > kHz.size() && text.compare(text.size() - kHz.size(), kHz.size(), kHz) == 0)
    return text.substr(0, text.size() - 2);
  return text;
}

// Position marks of a selector with the display text of each position at the angle its frame points to.
void DrawSelectorScale(cairo_t* cr, const Font& font, const Control& control)
{
  const ParamSpec& param = kParamTable[control.param];
  const Point c = control.Centre();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < param.nTexts; ++i)
  {
    const double a = PointerAngle(i, control.strip->frames);
    RadialLine(cr, c.x, c.y, kTickInner, kTickMajor, a);
    SetColour(cr, kInk);
    cairo_set_line_width(cr, 1.2);
    cairo_stroke(cr);
    DrawFigure(cr, font, kScaleStyle, PositionFigure(param.texts[i]), c, kFigureRadius, a);
  }
}

void DrawKnobMarks(cairo_t* cr, const Font& font, const Control& control)
{
  const ParamSpec& param = kParamTable[control.param];
  if (param.nTexts > 0)
    DrawSelectorScale(cr, font, control);
  else
    DrawGainScale(cr, font, control);
  const Point c = control.Centre();
  DrawText(cr, font, kLegendStyle, control.legend, c.x, c.y + kLegendDrop);
}

void DrawSwitchLegend(cairo_t* cr, const Font& font, const Control& control)
{
  const double midY = (control.y + control.Bottom()) / 2.0;
  if (control.strip->kind == StripKind::kOver)
  {
    // Printed inside the control's own rectangle, right of the button, so a click on the
    // words works the switch too.
    DrawText(cr, font, kLegendStyle, control.legend, control.x + 33, midY - 0.5, Align::kLeft);
    return;
  }
  DrawText(cr, font, kLegendStyle, control.legend, control.Right() + 4, midY, Align::kLeft);
}

// The knob rows from top to bottom: the centre heights of the knobs, the two knobs of a
// row counting once (their corners differ by up to two units).
std::vector<double> KnobRows()
{
  std::vector<double> rows;
  for (const Control& control : kControls)
    if (control.strip->kind == StripKind::kKnob)
      rows.push_back(control.Centre().y);
  std::sort(rows.begin(), rows.end());
  std::vector<double> merged;
  for (double y : rows)
  {
    if (!merged.empty() && y - merged.back() < 8)
      merged.back() = (merged.back() + y) / 2;
    else
      merged.push_back(y);
  }
  return merged;
}

} // namespace

Surface DrawBackground(const Font& font, int scale)
{
  Surface image = MakeImage(kPanelWidth * scale, kPanelHeight * scale);
  Context ctx = MakeContext(image.get(), scale);
  cairo_t* cr = ctx.get();

  DrawPaint(cr);

  // Screws: two at the top corners, two level with the switches at the bottom, clear of
  // the scaling handle in the bottom-right corner.
  const double switchRow = ControlFor(kBypass).Centre().y;
  DrawScrew(cr, 11, 11, 0.4);
  DrawScrew(cr, kPanelWidth - 11, 11, 1.2);
  DrawScrew(cr, 11, switchRow, 0.9);
  DrawScrew(cr, kPanelWidth - 11, switchRow, 0.1);

  // The name plate fills the free corner left of the high shelf knob, level with it; the
  // maker's badge the free place right of the high-pass knob.
  const double highRow = ControlFor(kHighGain).Centre().y;
  DrawNamePlate(cr, font, 12, highRow - 29, 122, highRow + 29);
  DrawBadge(cr, font, {ControlFor(kHighGain).Centre().x, ControlFor(kHighPass).Centre().y});

  // Dividers between the knob rows (high, mid, low, high pass, preamp and output), a little
  // below halfway, since each row's legend hangs below its knobs.
  const std::vector<double> rows = KnobRows();
  for (std::size_t i = 0; i + 1 < rows.size(); ++i)
    DrawDivider(cr, (rows[i] + rows[i + 1]) / 2 + 4, 8, kPanelWidth - 8);

  for (const Control& control : kControls)
  {
    if (control.strip->kind == StripKind::kKnob)
      DrawKnobMarks(cr, font, control);
    else
      DrawSwitchLegend(cr, font, control);
  }

  cairo_surface_flush(image.get());
  return image;
}

} // namespace corvalstrip::artwork
