/*
 * Draws each frame into an in-memory Cairo image and, when a window is open, hands that image to
 * it to show. BeginFrameDraw makes the drawing context, the draw methods work through it in layout
 * units, and EndFrameDraw destroys it and presents the frame; between frames the context is null,
 * and the draw methods then do nothing. Text takes its faces from one map of fonts, and measuring
 * uses a small context of its own, so it works outside a frame too. The helpers at the top decode
 * PNG and JPEG files and tie the lifetime of a FreeType face to that of its Cairo face.
 */
#include "IGraphicsCairo.h"

#include "IGEditorDelegate.h"
#include "IPlugAPIBase.h"
#include "X11Window.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

namespace iplug::igraphics {

// One FreeType library per context; each font face made from it keeps it alive, since Cairo may
// release a face after the context is gone.
struct FreeTypeLibrary
{
  // Null when FreeType could not be started; LoadPlatformFont tests this before it uses the
  // library.
  FT_Library library = nullptr;
  FreeTypeLibrary()
  {
    if (FT_Init_FreeType(&library) != 0)
      library = nullptr;
  }
  ~FreeTypeLibrary()
  {
    if (library)
      FT_Done_FreeType(library);
  }
  // A copy would release the same FT_Library twice, so holders share the object through a
  // shared_ptr instead.
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

namespace {

// Text in a font that could not be loaded is drawn in the first of these that exists.
constexpr const char* kFallbackFontID = "\x01" "fallback";
constexpr const char* kFallbackFontFiles[] = {
  "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf",
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

// What a Cairo font face needs released with it: the FreeType face it reads from, and a share in
// the library that made that face.
struct FontFaceHolder
{
  FT_Face face;
  std::shared_ptr<FreeTypeLibrary> library;
};

// Identifies the holder attached to a Cairo font face; only its address is used.
const cairo_user_data_key_t kFontFaceKey{};

// Cairo calls this when the last reference to the font face goes. The face must be released before
// the holder is deleted: deleting the holder may drop the last share in the library, and closing a
// FreeType library also frees its remaining faces.
void ReleaseFontFace(void* data)
{
  auto* holder = static_cast<FontFaceHolder*>(data);
  FT_Done_Face(holder->face);
  delete holder;
}

cairo_surface_t* DecodePng(const std::string& path)
{
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failure through an error surface, not a null pointer, so the status has to be
  // read and the error surface still released.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return surface;
}

// The jump target travels with the libjpeg error manager. The manager must stay the first member,
// because JpegErrorExit casts a pointer to it back to the whole struct.
struct JpegErrorManager
{
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would end the whole process. It may not return to
// libjpeg, so it jumps to the setjmp in DecodeJpegBytes, which must still be running.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
  std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Drops libjpeg's messages, which would otherwise go to the standard error stream.
void JpegQuiet(j_common_ptr) {}

// Decodes JPEG bytes into an opaque Cairo image. libjpeg reports errors by a long jump back to
// here; nothing between the jump's two ends has a destructor.
cairo_surface_t* DecodeJpegBytes(const std::vector<unsigned char>& bytes)
{
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegErrorExit;
  errors.manager.output_message = JpegQuiet;
  // The surface is assigned after setjmp and read again after a jump. Without volatile its value
  // would then be indeterminate, and the error path could miss the image or release a wrong
  // pointer.
  cairo_surface_t* volatile surface = nullptr;
  // Set before the decompressor is created, since that call can already report an error. On a
  // jump, execution continues here with a nonzero result, and both the decompressor and any image
  // made so far are released.
  if (setjmp(errors.jump))
  {
    jpeg_destroy_decompress(&info);
    if (surface)
      cairo_surface_destroy(surface);
    return nullptr;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  // Cairo's RGB24 pixel is a native-endian 0xXXRRGGBB word.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  info.out_color_space = JCS_EXT_BGRX;
#else
  info.out_color_space = JCS_EXT_XRGB;
#endif
  jpeg_start_decompress(&info);
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height));
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
  {
    jpeg_destroy_decompress(&info);
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // Pixels are written behind Cairo's back from here on: the flush must come before the direct
  // access, and the mark_dirty after it, so that Cairo does not rely on stale contents.
  cairo_surface_flush(surface);
  unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  while (info.output_scanline < info.output_height)
  {
    // Rows are decoded straight into the image. Cairo's stride gives the distance between rows,
    // and jpeg_read_scanlines advances output_scanline, which ends the loop.
    JSAMPROW row = pixels + static_cast<size_t>(stride) * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  cairo_surface_mark_dirty(surface);
  return surface;
}

cairo_surface_t* DecodeJpeg(const std::string& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return nullptr;
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes.empty() ? nullptr : DecodeJpegBytes(bytes);
}

// The write callback for cairo_surface_write_to_png_stream; closure is the open FILE. A short
// write becomes an error status, which stops the PNG writer and reaches WritePNG as its result.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length)
{
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

IGraphicsCairo::IGraphicsCairo(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
  : IGraphics(delegate, width, height, fps, scale)
{
}

// The window goes first, because it was given a reference to this object. The map's references to
// the fonts are dropped here, while the holders keep the FreeType library alive for faces Cairo
// still uses. The destructor is defined in this file because the header only declares X11Window,
// and deleting it needs the full type.
IGraphicsCairo::~IGraphicsCairo()
{
  CloseWindow();
  if (mCr)
    cairo_destroy(mCr);
  if (mFrame)
    cairo_surface_destroy(mFrame);
  if (mMeasureCr)
    cairo_destroy(mMeasureCr);
  if (mMeasureSurface)
    cairo_surface_destroy(mMeasureSurface);
  for (auto& [id, face] : mFonts)
    cairo_font_face_destroy(face);
}

bool IGraphicsCairo::OpenPlatformWindow(void* parent)
{
  if (!parent)
    return true; // headless: frames are drawn into memory only
  auto window = std::make_unique<X11Window>(*this);
  // The parent pointer carries a window number, not an address. On failure the local window is
  // destroyed and mWindow stays as it was.
  if (!window->Open(reinterpret_cast<uintptr_t>(parent), PixelWidth(), PixelHeight()))
    return false;
  mWindow = std::move(window);
  // PlatformBackdrop does nothing while there is no window, so a backdrop chosen earlier has to be
  // passed on now.
  mWindow->SetBackdrop(GetBackdropTop(), GetBackdropBottom());
  SetScreenScale(mWindow->ReadDisplayScale());
  return true;
}

void IGraphicsCairo::CloseWindow()
{
  mWindow.reset();
}

void* IGraphicsCairo::GetWindow() const
{
  return mWindow ? reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow->GetWindowID())) : nullptr;
}

// False without a window, in which case width and height are left untouched.
bool IGraphicsCairo::VisiblePixelSize(int& width, int& height) const
{
  return mWindow && mWindow->VisibleSize(width, height);
}

void IGraphicsCairo::ProcessPlatformEvents()
{
  if (mWindow)
    mWindow->ProcessEvents();
}

// Only the window changes size here; the frame image is remade by the next BeginFrameDraw, when it
// finds that the sizes differ.
void IGraphicsCairo::PlatformResize()
{
  if (mWindow)
    mWindow->Resize(PixelWidth(), PixelHeight());
}

void IGraphicsCairo::PlatformBackdrop()
{
  if (mWindow)
    mWindow->SetBackdrop(GetBackdropTop(), GetBackdropBottom());
}

void IGraphicsCairo::PlatformHideCursor(bool hide)
{
  if (mWindow)
    mWindow->HideCursor(hide);
}

void IGraphicsCairo::BeginFrameDraw()
{
  const int w = PixelWidth();
  const int h = PixelHeight();
  // The image is reused while its pixel size stays the same, and replaced when a resize or a scale
  // change alters it.
  if (!mFrame || cairo_image_surface_get_width(mFrame) != w || cairo_image_surface_get_height(mFrame) != h)
  {
    if (mFrame)
      cairo_surface_destroy(mFrame);
    mFrame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  }
  if (mCr)
    cairo_destroy(mCr);
  // A new context starts with an identity matrix, so the scale below is applied once per frame and
  // does not build up.
  mCr = cairo_create(mFrame);
  // An opaque panel: black wherever the artwork leaves a gap.
  cairo_set_source_rgb(mCr, 0.0, 0.0, 0.0);
  // Painted before scaling, over the whole image, which also wipes the previous frame from a
  // reused image.
  cairo_paint(mCr);
  const double pixelsPerUnit = static_cast<double>(GetDrawScale()) * GetScreenScale();
  // From here on coordinates are layout units. With a draw scale of 1.5 and a screen scale of 2,
  // one unit is 3 pixels, so a rectangle 10 units wide covers 30.
  cairo_scale(mCr, pixelsPerUnit, pixelsPerUnit);
}

void IGraphicsCairo::EndFrameDraw()
{
  if (mCr)
  {
    cairo_destroy(mCr);
    mCr = nullptr;
  }
  // Pending drawing must reach the pixels before the window reads them. The image itself is kept
  // for GetFrame and WritePNG.
  cairo_surface_flush(mFrame);
  if (mWindow)
    mWindow->Present(mFrame);
}

std::shared_ptr<const APIBitmap> IGraphicsCairo::DecodeImage(const std::string& path, int scale)
{
  cairo_surface_t* surface = IsJpegName(path) ? DecodeJpeg(path) : DecodePng(path);
  if (!surface)
    return nullptr;
  // The bitmap receives the surface together with the scale of its file, which DrawBitmap needs to
  // turn layout units into file pixels.
  return std::make_shared<const APIBitmap>(surface, scale);
}

// Loads the first face of a font file and keeps it under fontID; a face already kept there is
// replaced. On failure the map is unchanged.
bool IGraphicsCairo::LoadPlatformFont(const char* fontID, const std::string& path)
{
  if (!mFreeType)
    mFreeType = std::make_shared<FreeTypeLibrary>();
  if (!mFreeType->library)
    return false;
  FT_Face face = nullptr;
  if (FT_New_Face(mFreeType->library, path.c_str(), 0, &face) != 0)
    return false;
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  auto* holder = new FontFaceHolder{face, mFreeType};
  // Once this succeeds, the holder belongs to the Cairo face and is released with it. If it fails,
  // Cairo will not call ReleaseFontFace, so the holder is released by hand.
  if (cairo_font_face_set_user_data(cairoFace, &kFontFaceKey, holder, ReleaseFontFace) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(cairoFace);
    ReleaseFontFace(holder);
    return false;
  }
  if (auto it = mFonts.find(fontID); it != mFonts.end())
  {
    // This drops only the map's reference; a context that still uses the old face holds its own.
    cairo_font_face_destroy(it->second);
    it->second = cairoFace;
  }
  else
  {
    mFonts.emplace(fontID, cairoFace);
  }
  return true;
}

// Turns 0-255 channels into Cairo's 0-1 range and multiplies the blend weight into the alpha
// alone. Alpha 128 with weight 0.5 gives about 0.25. The caller must have checked mCr.
void IGraphicsCairo::SetSource(const IColor& color, const IBlend* blend)
{
  const double weight = blend ? blend->mWeight : 1.0;
  cairo_set_source_rgba(mCr, color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0 * weight);
}

// Draws one frame of a bitmap at dest. srcX and srcY are in layout units: with a file of scale 2,
// a dest of 40 x 40 and srcY 80, the part read starts at pixel row 160 and is 80 x 80 pixels,
// drawn at half size.
void IGraphicsCairo::DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend)
{
  const APIBitmap* image = bitmap.GetAPIBitmap();
  if (!mCr || !image || dest.Empty())
    return;
  const int scale = image->GetScale();
  // The frame's pixels in the file, drawn at the layout size of one frame.
  cairo_surface_t* frame = cairo_surface_create_for_rectangle(image->GetSurface(), srcX * scale, srcY * scale,
                                                              dest.W() * scale, dest.H() * scale);
  cairo_save(mCr);
  // The move comes before the scaling, so that dest.L and dest.T still count as layout units.
  cairo_translate(mCr, dest.L, dest.T);
  cairo_scale(mCr, 1.0 / scale, 1.0 / scale);
  cairo_set_source_surface(mCr, frame, 0.0, 0.0);
  // Smoothing at the frame's border repeats its edge pixels instead of mixing in transparency. A
  // padded source has no end, so the clip below is what keeps the paint inside dest.
  cairo_pattern_set_extend(cairo_get_source(mCr), CAIRO_EXTEND_PAD);
  cairo_rectangle(mCr, 0.0, 0.0, dest.W() * scale, dest.H() * scale);
  cairo_clip(mCr);
  cairo_paint_with_alpha(mCr, blend ? blend->mWeight : 1.0);
  cairo_restore(mCr);
  // The context took its own reference to the frame and cairo_restore dropped it, so this releases
  // ours.
  cairo_surface_destroy(frame);
}

void IGraphicsCairo::FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend)
{
  if (!mCr)
    return;
  SetSource(color, blend);
  cairo_rectangle(mCr, bounds.L, bounds.T, bounds.W(), bounds.H());
  cairo_fill(mCr);
}

void IGraphicsCairo::RoundRectPath(const IRECT& b, float cornerRadius)
{
  // The radius is capped at half the shorter side, so that opposite corners cannot overlap: a 100
  // x 20 rectangle with radius 15 gets 10.
  const double r = std::min({static_cast<double>(cornerRadius), b.W() / 2.0, b.H() / 2.0});
  constexpr double kQuarter = 1.5707963267948966;
  // DrawText leaves a current point behind, as cairo_restore does not restore the path. Without a
  // new sub-path, the first arc would be joined to that point by a line.
  cairo_new_sub_path(mCr);
  // With y pointing down, growing angles run clockwise: top right, bottom right, bottom left, top
  // left. cairo_arc draws a line from the end of the previous arc to its own start, which makes
  // the straight sides.
  cairo_arc(mCr, b.R - r, b.T + r, r, -kQuarter, 0.0);
  cairo_arc(mCr, b.R - r, b.B - r, r, 0.0, kQuarter);
  cairo_arc(mCr, b.L + r, b.B - r, r, kQuarter, 2.0 * kQuarter);
  cairo_arc(mCr, b.L + r, b.T + r, r, 2.0 * kQuarter, 3.0 * kQuarter);
  cairo_close_path(mCr);
}

void IGraphicsCairo::FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend)
{
  if (!mCr || bounds.Empty())
    return;
  SetSource(color, blend);
  RoundRectPath(bounds, cornerRadius);
  cairo_fill(mCr);
}

void IGraphicsCairo::DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend,
                                   float thickness)
{
  if (!mCr || bounds.Empty())
    return;
  // The outline lies just inside the rectangle.
  const float inset = 0.5f * thickness;
  SetSource(color, blend);
  // The stroke is centred on its path. With thickness 2, a rectangle from 0 to 100 gets a path
  // from 1 to 99, and the line covers 0 to 2 and 98 to 100. The corner radius is that of the
  // line's middle.
  RoundRectPath(IRECT(bounds.L + inset, bounds.T + inset, bounds.R - inset, bounds.B - inset), cornerRadius);
  cairo_set_line_width(mCr, thickness);
  cairo_stroke(mCr);
}

void IGraphicsCairo::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                                  const IBlend* blend)
{
  if (!mCr)
    return;
  SetSource(color, blend);
  cairo_move_to(mCr, x1, y1);
  cairo_line_to(mCr, x2, y2);
  cairo_line_to(mCr, x3, y3);
  cairo_close_path(mCr);
  cairo_fill(mCr);
}

void IGraphicsCairo::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend)
{
  if (!mCr)
    return;
  SetSource(color, blend);
  // As in RoundRectPath, this keeps a leftover current point from being joined to the circle.
  cairo_new_sub_path(mCr);
  cairo_arc(mCr, cx, cy, r, 0.0, 6.283185307179586);
  cairo_fill(mCr);
}

// The pointer returned is borrowed from mFonts; a context that is given the face takes its own
// reference.
cairo_font_face_t* IGraphicsCairo::FontFor(const IText& text)
{
  if (auto it = mFonts.find(text.mFont); it != mFonts.end())
    return it->second;
  // A font that was not registered (its file is missing): the first system font found stands
  // in, read through FreeType like our own.
  if (auto it = mFonts.find(kFallbackFontID); it != mFonts.end())
    return it->second;
  if (!mFallbackFontTried)
  {
    // Set before the search, so that a system with none of these fonts is searched once and not
    // again for every text.
    mFallbackFontTried = true;
    // A file that is readable but fails to load is passed over for the next. The face found is
    // stored in mFonts under kFallbackFontID, so later calls find it above.
    for (const char* path : kFallbackFontFiles)
      if (::access(path, R_OK) == 0 && LoadPlatformFont(kFallbackFontID, path))
        return mFonts[kFallbackFontID];
  }
  return nullptr;
}

bool IGraphicsCairo::SetFont(cairo_t* cr, const IText& text)
{
  cairo_font_face_t* face = FontFor(text);
  if (!face)
    return false;
  cairo_set_font_face(cr, face);
  // The size is in the units of the context: layout units in the scaled frame as well as in the
  // unscaled measuring context.
  cairo_set_font_size(cr, text.mSize);
  return true;
}

// The width is the advance, which counts trailing spaces; the height is the font's ascent plus
// descent, so it does not depend on the string.
void IGraphicsCairo::MeasureText(const IText& text, const std::string& str, float& width, float& height)
{
  if (!mMeasureCr)
  {
    mMeasureSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    mMeasureCr = cairo_create(mMeasureSurface);
  }
  if (!SetFont(mMeasureCr, text))
  {
    // No font at all: an estimate, so that boxes around text still have a sensible size.
    width = 0.6f * text.mSize * static_cast<float>(str.size());
    // Size 14 and five bytes of text give 42 x 16.8. The length is in bytes, so a character of
    // several bytes counts more than once.
    height = 1.2f * text.mSize;
    return;
  }
  cairo_text_extents_t extents;
  cairo_text_extents(mMeasureCr, str.c_str(), &extents);
  cairo_font_extents_t font;
  cairo_font_extents(mMeasureCr, &font);
  width = static_cast<float>(extents.x_advance);
  height = static_cast<float>(font.ascent + font.descent);
}

// Aligns text horizontally by its ink and vertically by the font's ascent and descent, so that
// different strings in one style share a baseline. Without any font nothing is drawn.
void IGraphicsCairo::DrawText(const IText& text, const std::string& str, const IRECT& bounds, const IBlend* blend)
{
  if (!mCr || str.empty())
    return;
  cairo_save(mCr);
  if (!SetFont(mCr, text))
  {
    cairo_restore(mCr);
    return;
  }
  cairo_text_extents_t extents;
  cairo_text_extents(mCr, str.c_str(), &extents);
  cairo_font_extents_t font;
  cairo_font_extents(mCr, &font);

  // x is where the pen starts, and the ink begins x_bearing to its right. For centred text in
  // bounds from 0 to 100, with bearing 1 and ink width 40, x is 29 and the ink runs from 30 to 70.
  double x = bounds.L - extents.x_bearing;
  if (text.mAlign == EAlign::Center)
    x = bounds.MW() - (extents.x_bearing + extents.width / 2.0);
  else if (text.mAlign == EAlign::Far)
    x = bounds.R - (extents.x_bearing + extents.width);
  // y is the baseline. In the middle case, a centre of 50 with ascent 12 and descent 4 gives 54,
  // so the line of text reaches from 42 to 58.
  double y = bounds.T + font.ascent;
  if (text.mVAlign == EVAlign::Middle)
    y = bounds.MH() + (font.ascent - font.descent) / 2.0;
  else if (text.mVAlign == EVAlign::Bottom)
    y = bounds.B - font.descent;

  // The origin moves to the start of the baseline first, so the rotation turns the text about that
  // point; a positive angle turns it clockwise.
  cairo_translate(mCr, x, y);
  if (text.mAngle != 0.0f)
    cairo_rotate(mCr, text.mAngle * 3.141592653589793 / 180.0);
  SetSource(text.mFGColor, blend);
  cairo_move_to(mCr, 0.0, 0.0);
  cairo_show_text(mCr, str.c_str());
  cairo_restore(mCr);
}

bool IGraphicsCairo::WritePNG(const std::string& path, std::string& error) const
{
  if (!mFrame)
  {
    error = "nothing has been drawn yet";
    return false;
  }
  // The temporary file lies in the folder of the target, so that the rename stays within one file
  // system and can replace the target in one step.
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the name it chose over the X's, so it needs a writable buffer that ends in a
  // null.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
  {
    error = "cannot create a file beside " + path;
    return false;
  }
  temp = name.data();
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file)
  {
    ::close(fd);
    ::unlink(temp.c_str());
    error = "cannot write " + temp;
    return false;
  }
  const cairo_status_t status = cairo_surface_write_to_png_stream(mFrame, WriteToFile, file);
  // Closed whatever the status was. Buffered data may only be written out now, so a full disk can
  // first show up here; the descriptor is closed along with the stream.
  const bool closed = std::fclose(file) == 0;
  if (status != CAIRO_STATUS_SUCCESS || !closed)
  {
    ::unlink(temp.c_str());
    error = "cannot write " + path + ": " + (status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : "write failed");
    return false;
  }
  // mkstemp makes the file private; a picture is for everyone to read.
  ::chmod(temp.c_str(), 0644);
  if (std::rename(temp.c_str(), path.c_str()) != 0)
  {
    ::unlink(temp.c_str());
    error = "cannot move the picture into place at " + path;
    return false;
  }
  return true;
}

// Returns a context made with new. A delegate that is also an IPlugAPIBase supplies the size
// limits and resource folders from its configuration; for any other delegate these calls are
// skipped.
IGraphics* MakeGraphics(IGEditorDelegate& delegate, int width, int height, int fps, float scale)
{
  auto* graphics = new IGraphicsCairo(delegate, width, height, fps, scale);
  if (const auto* plug = dynamic_cast<const IPlugAPIBase*>(&delegate))
  {
    const Config& config = plug->GetConfig();
    graphics->SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight, config.plugMaxHeight);
    graphics->SetBundleID(config.bundleID);
    // The artwork shared between the product's formats lives in a folder named after it.
    graphics->SetSharedResourcesSubPath(config.productName);
    graphics->SetResourcesPath(DefaultBundleResourcesPath(config.productName));
  }
  return graphics;
}

} // namespace iplug::igraphics
