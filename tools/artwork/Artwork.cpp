/*
 * Builds the artwork in memory as Cairo surfaces, one background and one image per filmstrip at
 * each scale, paired with file names; nothing is written to disk here. The preview redraws the
 * same pieces at a single scale and composes them on one panel, taking places from the control
 * table.
 */
#include "Artwork.h"

namespace corvalstrip::artwork {

std::string ScaledName(const std::string& base, int scale)
{
  if (scale == 1)
    return base;
  // Splitting at the last dot means a name without one gets the suffix at its end.
  const std::size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : base.substr(dot);
  return stem + "@" + std::to_string(scale) + "x" + ext;
}

std::vector<ArtworkFile> DrawAll(const Font& font)
{
  std::vector<ArtworkFile> files;
  for (int scale : kScales)
  {
    files.push_back({ScaledName(kBackgroundFile, scale), DrawBackground(font, scale)});
    for (const Strip* strip : kStrips)
      files.push_back({ScaledName(strip->file, scale), DrawStrip(*strip, scale)});
  }
  return files;
}

Surface DrawPreview(const Font& font, int scale, double value, bool outlines)
{
  Surface panel = MakeImage(kPanelWidth * scale, kPanelHeight * scale);
  Context ctx(cairo_create(panel.get()));
  cairo_t* cr = ctx.get();

  Surface background = DrawBackground(font, scale);
  cairo_set_source_surface(cr, background.get(), 0, 0);
  cairo_paint(cr);

  // Each control shows one frame of its strip, cut out as the editor cuts it, in pixels.
  for (const Control& control : kControls)
  {
    const Strip& strip = *control.strip;
    Surface image = DrawStrip(strip, scale);
    const int frame = FrameForValue(value, strip.frames);
    const double x = control.x * scale;
    const double y = control.y * scale;
    const double h = strip.height * scale;
    // Clips only ever shrink by intersection, so without this save and its restore the next
    // control would be cut away.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, strip.width * scale, h);
    cairo_clip(cr);
    // Slides the strip up until the wanted frame fills the clip: value 0.5 of 61 frames gives
    // frame 31, so at scale 2 it moves 30 x 144 = 4320 pixels.
    cairo_set_source_surface(cr, image.get(), x, y - h * (frame - 1));
    cairo_paint(cr);
    cairo_restore(cr);
  }

  if (outlines)
  {
    // Coordinates were pixels until now; from here they are layout units, so a width of 1 / scale
    // is one pixel.
    cairo_scale(cr, scale, scale);
    cairo_set_line_width(cr, 1.0 / scale);
    for (const Control& control : kControls)
    {
      // The half-pixel inset keeps the line crisp and inside the control's own rectangle.
      cairo_rectangle(cr, control.x + 0.5 / scale, control.y + 0.5 / scale, control.strip->width - 1.0 / scale,
                      control.strip->height - 1.0 / scale);
      cairo_set_source_rgba(cr, 0.1, 1.0, 0.3, 0.8);
      cairo_stroke(cr);
    }
    cairo_rectangle(cr, kHandleLeft, kHandleTop, kPanelWidth - kHandleLeft, kPanelHeight - kHandleTop);
    cairo_set_source_rgba(cr, 1.0, 0.2, 0.8, 0.8);
    cairo_stroke(cr);
  }

  cairo_surface_flush(panel.get());
  return panel;
}

} // namespace corvalstrip::artwork
