/*
 * Wraps Cairo for the artwork: it makes images and contexts, builds paths, fills them, sets text
 * and saves the result as PNG. Drawing code passes layout units throughout, because the context
 * carries the scale to pixels. The path functions only add to the context's current path, and a
 * later fill or stroke consumes it. Text goes through one route for measuring and drawing, font
 * selection followed by glyph layout, so both agree on letter spacing. Failures to make an image,
 * load a font, lay out text or write a file surface as std::runtime_error.
 */
#include "Canvas.h"

#include "CairoFont.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace corvalstrip::artwork {

namespace {
constexpr double kPi = std::numbers::pi;
}

Surface MakeImage(int pixelWidth, int pixelHeight)
{
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight));
  // Cairo reports failure through an error surface rather than null, so the status has to be asked
  // for. The image is already owned here and is released when the throw unwinds.
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot make a " + std::to_string(pixelWidth) + " x " + std::to_string(pixelHeight) +
                             " image: " + cairo_status_to_string(cairo_surface_status(image.get())));
  return image;
}

Context MakeContext(cairo_surface_t* image, double scale)
{
  Context cr(cairo_create(image));
  cairo_scale(cr.get(), scale, scale);
  return cr;
}

// Blends each channel linearly: t = 0 gives a, t = 1 gives b, and 0.2 to 0.6 at t = 0.25 gives
// 0.3. t is not clamped.
Rgb Mix(Rgb a, Rgb b, double t)
{
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void SetColour(cairo_t* cr, Rgb c, double alpha)
{
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Point at `radius` from (cx, cy) in the direction `angle` (clockwise from 12 o'clock).
Point Polar(double cx, double cy, double radius, double angle)
{
  // y grows downwards, hence the minus: angle 0 gives (cx, cy - radius), and a quarter turn gives
  // (cx + radius, cy).
  return {cx + radius * std::sin(angle), cy - radius * std::cos(angle)};
}

void RadialLine(cairo_t* cr, double cx, double cy, double r0, double r1, double angle)
{
  const Point a = Polar(cx, cy, r0, angle);
  const Point b = Polar(cx, cy, r1, angle);
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
}

void Circle(cairo_t* cr, double cx, double cy, double r)
{
  // Without a new sub-path, the arc would be joined by a line to the point where the path last
  // stopped.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
}

// Four quarter arcs run clockwise from the top right corner. Cairo joins each arc to the end of
// the one before, which draws the straight sides, and closing the path adds the top edge. r should
// be at most half the shorter side, or the corners overlap.
void RoundedRect(cairo_t* cr, double x0, double y0, double x1, double y1, double r)
{
  cairo_new_sub_path(cr);
  cairo_arc(cr, x1 - r, y0 + r, r, -kPi / 2, 0);
  cairo_arc(cr, x1 - r, y1 - r, r, 0, kPi / 2);
  cairo_arc(cr, x0 + r, y1 - r, r, kPi / 2, kPi);
  cairo_arc(cr, x0 + r, y0 + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void FillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb from, Rgb to, double alpha)
{
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, from.r, from.g, from.b, alpha);
  cairo_pattern_add_color_stop_rgba(p, 1, to.r, to.g, to.b, alpha);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the gradient, so this drops only the local one.
  cairo_pattern_destroy(p);
}

namespace {

cairo_font_face_t* LoadFace(const std::string& path, bool bold)
{
  cairo_font_face_t* cf = iplug::igraphics::LoadFontFile(path);
  if (!cf)
    throw std::runtime_error("cannot read the font file " + path + " (a TrueType or OpenType font is needed)");
  // The thickening is set on the face itself, so the two weights are loaded by separate calls.
  if (bold)
    cairo_ft_font_face_set_synthesize(cf, CAIRO_FT_SYNTHESIZE_BOLD);
  return cf;
}

// Glyphs of `text` in the current font, with `tracking` added after every letter.
std::vector<cairo_glyph_t> Glyphs(cairo_t* cr, std::string_view text, double x, double y, double tracking)
{
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), x, y, text.data(),
                                                           static_cast<int>(text.size()), &glyphs, &count, nullptr,
                                                           nullptr, nullptr);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("cannot set text: ") + cairo_status_to_string(status));
  std::vector<cairo_glyph_t> out(glyphs, glyphs + count);
  cairo_glyph_free(glyphs);
  // Glyph i moves by i spacings: with tracking 0.5 the third letter shifts by 1.0 and the first
  // stays at x.
  for (int i = 0; i < count; ++i)
    out[i].x += tracking * i;
  return out;
}

} // namespace

Font::Font(const std::string& path)
{
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error("the font file " + path + " does not exist");
  regular_ = LoadFace(path, false);
  try
  {
    bold_ = LoadFace(path, true);
  }
  catch (...)
  {
    // The destructor does not run when a constructor throws, so the regular face is released here.
    cairo_font_face_destroy(regular_);
    throw;
  }
}

Font::~Font()
{
  cairo_font_face_destroy(bold_);
  cairo_font_face_destroy(regular_);
}

void UseFont(cairo_t* cr, const Font& font, const TextStyle& style)
{
  cairo_set_font_face(cr, style.bold ? font.Bold() : font.Regular());
  cairo_set_font_size(cr, style.size);
  // The 1x and 2x files set every line to the same width.
  iplug::igraphics::SetTextOptions(cr);
}

TextBox Measure(cairo_t* cr, const Font& font, const TextStyle& style, std::string_view text)
{
  cairo_save(cr);
  UseFont(cr, font, style);
  const std::vector<cairo_glyph_t> glyphs = Glyphs(cr, text, 0, 0, style.tracking);
  cairo_text_extents_t ext;
  cairo_glyph_extents(cr, glyphs.data(), static_cast<int>(glyphs.size()), &ext);
  cairo_text_extents_t cap;
  cairo_text_extents(cr, "H", &cap);
  cairo_restore(cr);
  // The advance of the last letter carries no letter spacing after it.
  const double width = glyphs.empty() ? 0.0 : ext.x_advance + style.tracking * (glyphs.size() - 1);
  // The bearing of a capital is negative because it rises above the baseline; the sign is turned
  // to give a height.
  return {width, -cap.y_bearing};
}

// The context should have no path pending, since cairo_save does not set the path aside and the
// fill would paint it too.
void DrawText(cairo_t* cr, const Font& font, const TextStyle& style, std::string_view text, double x, double y,
              Align align)
{
  const TextBox box = Measure(cr, font, style, text);
  double left = x;
  if (align == Align::kCentre)
    left = x - box.width / 2;
  else if (align == Align::kRight)
    left = x - box.width;
  cairo_save(cr);
  UseFont(cr, font, style);
  // The baseline sits on a whole pixel, so the hinted capitals land on the pixel grid.
  double bx = 0, by = y + box.height / 2;
  // Rounding happens in pixels: with y = 10 and capitals 7 high the baseline is 13.5, which
  // becomes 14 at scale 1 but stays 13.5 (pixel 27) at scale 2.
  cairo_user_to_device(cr, &bx, &by);
  by = std::round(by);
  cairo_device_to_user(cr, &bx, &by);
  const std::vector<cairo_glyph_t> glyphs = Glyphs(cr, text, left, by, style.tracking);
  // Filled as outlines rather than placed as glyph images, which would snap each letter to
  // a whole pixel and space small text unevenly at 1x.
  SetColour(cr, style.colour, style.alpha);
  cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_fill(cr);
  cairo_restore(cr);
}

void WritePng(cairo_surface_t* image, const std::string& path)
{
  namespace fs = std::filesystem;
  const fs::path target(path);
  // Being in the target's own directory keeps the rename within one file system, and the process
  // id keeps concurrent runs apart: process 42 writes GAIN.png as .GAIN.png.42.tmp.
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(getpid()) + ".tmp");
  const cairo_status_t status = cairo_surface_write_to_png(image, temp.c_str());
  std::error_code ec;
  if (status != CAIRO_STATUS_SUCCESS)
  {
    fs::remove(temp, ec);
    throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
  }
  fs::rename(temp, target, ec);
  if (ec)
  {
    // A separate code for the clean-up keeps the rename's error for the message.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw std::runtime_error("cannot write " + path + ": " + ec.message());
  }
}

} // namespace corvalstrip::artwork
