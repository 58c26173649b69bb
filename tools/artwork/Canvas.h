#pragma once
// Drawing helpers shared by the panel and the filmstrips: owned Cairo images, the bundled
// font loaded straight from its file through FreeType (never looked up by name, so every
// machine draws the same letters), text set with letter spacing, colours.

#include <cairo.h>

#include <memory>
#include <string>
#include <string_view>

namespace corvalstrip::artwork {

struct SurfaceDeleter
{
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter
{
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A transparent ARGB image of the given pixel size; throws if Cairo cannot make one.
Surface MakeImage(int pixelWidth, int pixelHeight);

// A drawing context on `image`, scaled so that one layout unit is `scale` pixels.
Context MakeContext(cairo_surface_t* image, double scale);

struct Rgb
{
  double r;
  double g;
  double b;
};

constexpr Rgb Hex(unsigned v)
{
  return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}

Rgb Mix(Rgb a, Rgb b, double t);
void SetColour(cairo_t* cr, Rgb c, double alpha = 1.0);

struct Point
{
  double x;
  double y;
};

// Point at `radius` from (cx, cy) in the direction `angle` (radians clockwise from 12 o'clock).
Point Polar(double cx, double cy, double radius, double angle);

// Path helpers: each adds to the current path.
void RadialLine(cairo_t* cr, double cx, double cy, double r0, double r1, double angle);
void Circle(cairo_t* cr, double cx, double cy, double r);
void RoundedRect(cairo_t* cr, double x0, double y0, double x1, double y1, double r);

// Fills the current path with a linear gradient from `from` at (x0, y0) to `to` at (x1, y1).
void FillLinear(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb from, Rgb to, double alpha = 1.0);

// The bundled font in two weights: as drawn, and thickened for titles.
class Font
{
public:
  // Throws std::runtime_error with a readable message when the file cannot be used.
  explicit Font(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  cairo_font_face_t* Regular() const { return regular_; }
  cairo_font_face_t* Bold() const { return bold_; }

private:
  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
};

struct TextStyle
{
  double size;          // em size in layout units
  Rgb colour;
  double tracking = 0;  // extra space after every letter, layout units
  bool bold = false;
  double alpha = 1.0;
};

enum class Align
{
  kLeft,
  kCentre,
  kRight,
};

struct TextBox
{
  double width;  // advance width including letter spacing
  double height; // height of a capital letter
};

// Selects the font and the hinting-free options on `cr`.
void UseFont(cairo_t* cr, const Font& font, const TextStyle& style);

TextBox Measure(cairo_t* cr, const Font& font, const TextStyle& style, std::string_view text);

// Draws `text` with its capitals vertically centred on y; x is the left end, the middle or
// the right end of the text as `align` says.
void DrawText(cairo_t* cr, const Font& font, const TextStyle& style, std::string_view text, double x, double y,
              Align align = Align::kCentre);

// Writes `image` as a PNG file at `path` through a temporary file beside it, so that a
// failed write never leaves a half-written file; throws std::runtime_error on failure.
void WritePng(cairo_surface_t* image, const std::string& path);

} // namespace corvalstrip::artwork
