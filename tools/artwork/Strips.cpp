// The knob and switch filmstrips. Light falls from the upper left in every frame; only
// the parts that turn with a knob (pointer, knurling) move from frame to frame.

#include "Artwork.h"

#include <cmath>
#include <numbers>

namespace corvalstrip::artwork {

namespace {

constexpr double kPi = std::numbers::pi;

struct CapShades
{
  Rgb light;
  Rgb base;
  Rgb dark;
};

CapShades Shades(CapColour cap)
{
  switch (cap)
  {
  case CapColour::kRed:
    return {Hex(0xf0806c), Hex(0xc23a2a), Hex(0x6e170e)};
  case CapColour::kGrey:
    return {Hex(0xe2e4e6), Hex(0xa3a7ab), Hex(0x55585c)};
  case CapColour::kBlue:
    return {Hex(0x86b2de), Hex(0x3b70a8), Hex(0x1a3a60)};
  case CapColour::kBlack:
  case CapColour::kNone:
    break;
  }
  return {Hex(0x6a6a70), Hex(0x2a2a2e), Hex(0x0a0a0b)};
}

// Knob geometry, layout units from the frame centre.
constexpr double kShadowRadius = 25.4; // with its offset it stays inside the panel's tick ring
constexpr double kSkirtRadius = 24.0;
constexpr double kCapRadius = 17.0;
constexpr double kCapTopRadius = 14.5;

void DrawKnob(cairo_t* cr, const Strip& strip, double angle)
{
  const double cx = strip.width / 2.0;
  const double cy = strip.height / 2.0;
  const CapShades shades = Shades(strip.cap);

  // Soft shadow cast down and to the right onto the panel.
  {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx + 1.0, cy + 2.2, kSkirtRadius - 4, cx + 1.0, cy + 2.2,
                                                     kShadowRadius);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.55);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
    Circle(cr, cx + 1.0, cy + 2.2, kShadowRadius);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }

  // Skirt: a dark, slightly dished disc with a bright rim on the lit side.
  Circle(cr, cx, cy, kSkirtRadius);
  FillLinear(cr, cx - kSkirtRadius, cy - kSkirtRadius, cx + kSkirtRadius, cy + kSkirtRadius, Hex(0x4a4a4f),
             Hex(0x101012));
  Circle(cr, cx, cy, kSkirtRadius - 0.5);
  {
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - 17, cy - 17, cx + 17, cy + 17);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.5);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
  }

  // Pointer line on the skirt, out to its rim.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  RadialLine(cr, cx, cy, kCapRadius + 1.0, kSkirtRadius - 1.6, angle);
  SetColour(cr, Hex(0xf6f4ea));
  cairo_set_line_width(cr, 2.4);
  cairo_stroke(cr);

  // The cap's shadow on the skirt.
  Circle(cr, cx + 0.6, cy + 1.4, kCapRadius + 0.4);
  SetColour(cr, Hex(0x000000), 0.45);
  cairo_fill(cr);

  // Cap side: knurled, the ridges turn with the knob.
  Circle(cr, cx, cy, kCapRadius);
  FillLinear(cr, cx - kCapRadius, cy - kCapRadius, cx + kCapRadius, cy + kCapRadius,
             Mix(shades.base, shades.light, 0.25), shades.dark);
  cairo_save(cr);
  Circle(cr, cx, cy, kCapRadius);
  cairo_clip(cr);
  constexpr int kRidges = 40;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (int i = 0; i < kRidges; ++i)
  {
    const double a = angle + 2 * kPi * (i + 0.5) / kRidges;
    RadialLine(cr, cx, cy, kCapTopRadius - 0.2, kCapRadius + 1, a);
  }
  SetColour(cr, Hex(0x000000), 0.35);
  cairo_set_line_width(cr, 0.7);
  cairo_stroke(cr);
  cairo_restore(cr);

  // Cap top: a shallow dome lit from the upper left.
  Circle(cr, cx, cy, kCapTopRadius);
  {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx - 5, cy - 6, 0.5, cx - 2, cy - 2, kCapTopRadius + 5);
    cairo_pattern_add_color_stop_rgb(p, 0, shades.light.r, shades.light.g, shades.light.b);
    cairo_pattern_add_color_stop_rgb(p, 0.45, shades.base.r, shades.base.g, shades.base.b);
    cairo_pattern_add_color_stop_rgb(p, 1, shades.dark.r, shades.dark.g, shades.dark.b);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
  }
  Circle(cr, cx, cy, kCapTopRadius - 0.3);
  {
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - 10, cy - 10, cx + 10, cy + 10);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, 0.6);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
  }

  // Pointer line across the cap top, from near the centre to the edge.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  RadialLine(cr, cx, cy, 3.5, kCapTopRadius - 1.6, angle);
  SetColour(cr, Hex(0x000000), 0.35);
  cairo_set_line_width(cr, 2.6);
  cairo_stroke(cr);
  RadialLine(cr, cx, cy, 3.5, kCapTopRadius - 1.6, angle);
  SetColour(cr, Hex(0xf6f4ea));
  cairo_set_line_width(cr, 1.8);
  cairo_stroke(cr);
}

// An illuminated push button filling (x0, y0)-(x1, y1): a dark bezel round a lens that is
// dim amber when off and glows when lit.
void DrawButton(cairo_t* cr, double x0, double y0, double x1, double y1, bool lit)
{
  // Shadow and bezel.
  RoundedRect(cr, x0 + 0.6, y0 + 1.2, x1 + 0.4, y1 + 0.8, 3.0);
  SetColour(cr, Hex(0x000000), 0.45);
  cairo_fill(cr);
  RoundedRect(cr, x0, y0, x1, y1, 3.0);
  FillLinear(cr, 0, y0, 0, y1, Hex(0x505056), Hex(0x141416));
  RoundedRect(cr, x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, 2.6);
  {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.35);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0.4);
    cairo_set_source(cr, p);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
  }

  const double inset = (y1 - y0) > 16 ? 3.2 : 2.2;
  const double lx0 = x0 + inset, ly0 = y0 + inset, lx1 = x1 - inset, ly1 = y1 - inset;
  const double lcx = (lx0 + lx1) / 2, lcy = (ly0 + ly1) / 2;
  const double reach = std::max(lx1 - lx0, ly1 - ly0) / 2;

  // Recess round the lens.
  RoundedRect(cr, lx0 - 0.8, ly0 - 0.8, lx1 + 0.8, ly1 + 0.8, 2.2);
  SetColour(cr, Hex(0x050505), 0.9);
  cairo_fill(cr);

  RoundedRect(cr, lx0, ly0, lx1, ly1, 1.6);
  cairo_pattern_t* lens = cairo_pattern_create_radial(lcx, lcy - 1, 0.5, lcx, lcy, reach * 1.15);
  if (lit)
  {
    cairo_pattern_add_color_stop_rgb(lens, 0, 1.0, 0.97, 0.82);
    cairo_pattern_add_color_stop_rgb(lens, 0.35, 1.0, 0.80, 0.30);
    cairo_pattern_add_color_stop_rgb(lens, 1, 0.90, 0.46, 0.02);
  }
  else
  {
    cairo_pattern_add_color_stop_rgb(lens, 0, 0.40, 0.33, 0.22);
    cairo_pattern_add_color_stop_rgb(lens, 1, 0.20, 0.16, 0.11);
  }
  cairo_set_source(cr, lens);
  cairo_fill(cr);
  cairo_pattern_destroy(lens);

  // Glass: a soft reflection on the upper half.
  RoundedRect(cr, lx0 + 0.8, ly0 + 0.6, lx1 - 0.8, lcy, 1.2);
  FillLinear(cr, 0, ly0, 0, lcy, Hex(0xffffff), Hex(0xffffff), lit ? 0.30 : 0.12);
  RoundedRect(cr, lx0, ly0, lx1, ly1, 1.6);
  SetColour(cr, lit ? Hex(0xffd27a) : Hex(0x000000), lit ? 0.9 : 0.6);
  cairo_set_line_width(cr, 0.6);
  cairo_stroke(cr);
}

void DrawFrame(cairo_t* cr, const Strip& strip, int frame)
{
  switch (strip.kind)
  {
  case StripKind::kKnob:
    DrawKnob(cr, strip, PointerAngle(frame, strip.frames));
    break;
  case StripKind::kSwitch:
    DrawButton(cr, 2.5, 2.0, strip.width - 2.5, strip.height - 2.5, frame == 1);
    break;
  case StripKind::kOver:
    DrawButton(cr, 1.0, 0.5, 28.0, strip.height - 1.5, frame == 1);
    break;
  }
}

} // namespace

Surface DrawStrip(const Strip& strip, int scale)
{
  Surface image = MakeImage(strip.width * scale, strip.height * strip.frames * scale);
  Context cr = MakeContext(image.get(), scale);
  for (int f = 0; f < strip.frames; ++f)
  {
    cairo_save(cr.get());
    cairo_translate(cr.get(), 0, static_cast<double>(strip.height) * f);
    cairo_rectangle(cr.get(), 0, 0, strip.width, strip.height);
    cairo_clip(cr.get());
    DrawFrame(cr.get(), strip, f);
    cairo_restore(cr.get());
  }
  cairo_surface_flush(image.get());
  return image;
}

} // namespace corvalstrip::artwork
