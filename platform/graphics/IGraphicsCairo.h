#pragma once
// The graphics context drawn with Cairo: every frame is drawn into an image in memory (the
// headless result, and what a snapshot writes), which an X11 window shows when the editor is
// opened inside one. PNG files are read through Cairo, JPEG files through libjpeg, fonts
// through FreeType.

#include "IGraphics.h"

#include <map>
#include <memory>
#include <string>

namespace iplug::igraphics {

class X11Window;
struct FreeTypeLibrary;

class IGraphicsCairo : public IGraphics
{
public:
  IGraphicsCairo(IGEditorDelegate& delegate, int width, int height, int fps, float scale);
  ~IGraphicsCairo() override;

  void CloseWindow() override;
  void* GetWindow() const override;
  bool VisiblePixelSize(int& width, int& height) const override;

  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* blend) override;
  void FillRect(const IColor& color, const IRECT& bounds, const IBlend* blend = nullptr) override;
  void FillRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius,
                     const IBlend* blend = nullptr) override;
  void DrawRoundRect(const IColor& color, const IRECT& bounds, float cornerRadius, const IBlend* blend = nullptr,
                     float thickness = 1.0f) override;
  void FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3, float y3,
                    const IBlend* blend = nullptr) override;
  void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr) override;
  void DrawText(const IText& text, const std::string& str, const IRECT& bounds,
                const IBlend* blend = nullptr) override;
  void MeasureText(const IText& text, const std::string& str, float& width, float& height) override;

  // The last frame drawn: premultiplied ARGB32 pixels, PixelWidth() x PixelHeight().
  cairo_surface_t* GetFrame() const { return mFrame; }
  // Writes the last frame drawn as a PNG. The file appears complete or not at all: it is
  // written beside its place under a temporary name and renamed into place.
  bool WritePNG(const std::string& path, std::string& error) const;

protected:
  bool OpenPlatformWindow(void* parent) override;
  void ProcessPlatformEvents() override;
  void PlatformResize() override;
  void PlatformBackdrop() override;
  void PlatformHideCursor(bool hide) override;
  void BeginFrameDraw() override;
  void EndFrameDraw() override;
  std::shared_ptr<const APIBitmap> DecodeImage(const std::string& path, int scale) override;
  bool LoadPlatformFont(const char* fontID, const std::string& path) override;

private:
  void SetSource(const IColor& color, const IBlend* blend);
  // The face for a text style: its registered font, else a system font; nullptr if none.
  cairo_font_face_t* FontFor(const IText& text);
  bool SetFont(cairo_t* cr, const IText& text);
  void RoundRectPath(const IRECT& bounds, float cornerRadius);

  cairo_surface_t* mFrame = nullptr;
  cairo_t* mCr = nullptr;
  cairo_surface_t* mMeasureSurface = nullptr;
  cairo_t* mMeasureCr = nullptr;
  std::shared_ptr<FreeTypeLibrary> mFreeType;
  std::map<std::string, cairo_font_face_t*> mFonts;
  bool mFallbackFontTried = false;
  std::unique_ptr<X11Window> mWindow;
};

} // namespace iplug::igraphics
