#pragma once
// Fonts for Cairo from font files, as every drawing of ours sets its texts (the editor, the
// program's charts, the artwork): a face read with FreeType from the file, and the text options
// that leave out every font setting of the machine, so that every machine draws the same
// letters. Header-only, for the tools that draw without the graphics library.

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace iplug::igraphics {

namespace cairofont {

// A FreeType face and the library it came from, kept while Cairo holds the face (which may be
// after the caller let go of it: Cairo's font caches hold faces too).
struct Holder
{
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

inline const cairo_user_data_key_t kHolderKey{};

inline void Release(void* data)
{
  auto* holder = static_cast<Holder*>(data);
  if (holder->face)
    FT_Done_Face(holder->face);
  if (holder->library)
    FT_Done_FreeType(holder->library);
  delete holder;
}

} // namespace cairofont

// The first face of the font file at path (TrueType or OpenType), or nullptr when the file
// cannot be read as a font. The caller destroys the face; what FreeType holds goes with it.
inline cairo_font_face_t* LoadFontFile(const std::string& path)
{
  auto* holder = new cairofont::Holder;
  if (FT_Init_FreeType(&holder->library) != 0 || FT_New_Face(holder->library, path.c_str(), 0, &holder->face) != 0)
  {
    cairofont::Release(holder);
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &cairofont::kHolderKey, holder, cairofont::Release) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(face);
    cairofont::Release(holder);
    return nullptr;
  }
  return face;
}

// Grey antialiasing and light vertical hinting, which keeps small letters crisp; advances stay
// unrounded, so a text sets to the same width at every scale. Only these options apply.
inline void SetTextOptions(cairo_t* cr)
{
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

} // namespace iplug::igraphics
