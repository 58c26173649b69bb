// The response command's charts as a PNG file: drawn one under the other with Cairo into one
// image, with the font found in the program's resources or on the system, and encoded.

#include "ResponsePng.h"

#include "ChartDrawing.h"
#include "EditorSession.h"

#include <cairo.h>

#include <unistd.h>

namespace corvalstrip::app::response {

using analysis::Figure;

namespace {

// The font of the charts: the editor's own, from the program's resources, else the same font
// or a common one installed on the system; nullptr if none can be read.
cairo_font_face_t* ChartFont()
{
  const std::string resources = ProgramResources();
  std::vector<std::string> candidates;
  if (!resources.empty())
    candidates.push_back(resources + "/Roboto-Regular.ttf");
  candidates.push_back("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
  candidates.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  for (const std::string& path : candidates)
    if (access(path.c_str(), R_OK) == 0)
      if (cairo_font_face_t* face = analysis::LoadFontFace(path))
        return face;
  return nullptr;
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length)
{
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

} // namespace

// The figures one under the other, each width x height, as the bytes of a PNG file.
bool ChartsPng(const std::vector<Figure>& charts, int width, int height, std::string& png, std::string& error)
{
  cairo_surface_t* surface =
    cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height * static_cast<int>(charts.size()));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    error = "cannot make an image of " + std::to_string(width) + " x " +
            std::to_string(height * static_cast<int>(charts.size())) + " pixels";
    return false;
  }
  cairo_font_face_t* font = ChartFont();
  if (!font)
  {
    cairo_surface_destroy(surface);
    error = "no font found for the charts' texts (looked for Roboto-Regular.ttf in the program's resources and on "
            "the system)";
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  for (size_t i = 0; i < charts.size(); ++i)
  {
    cairo_save(cr);
    cairo_translate(cr, 0, static_cast<double>(height) * static_cast<double>(i));
    analysis::DrawFigure(cr, width, height, charts[i], font);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  if (font)
    cairo_font_face_destroy(font);
  cairo_surface_flush(surface);
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendPng, &png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
  {
    error = std::string("cannot encode the PNG: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

} // namespace corvalstrip::app::response
