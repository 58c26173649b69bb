#pragma once
// The window part of the Cairo context on an X11 display: a child window of the host's window
// that shows the frames the context draws, and turns the pointer's events into the context's
// mouse calls (with double-clicks, the wheel, the modifier keys and a hidden pointer).
//
// The window tells the host its size in its size hints (the base size: the panel's size now),
// which embedding hosts read as the size the editor wants. A host may still make the window
// larger than the frame (to fit a toolbar of its own above it, say): the frame stays at the
// top-left corner and the rest is painted with the backdrop, a vertical shade that runs from
// one colour at the frame's top edge to another at its bottom edge, so that the panel's paint
// goes on beside it instead of a black band.

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace iplug::igraphics {

class IGraphics;

class X11Window
{
public:
  // Two presses of one button within this time and distance make a double-click.
  static constexpr unsigned long kDoubleClickMs = 400;
  static constexpr int kDoubleClickDistance = 4;

  explicit X11Window(IGraphics& graphics);
  ~X11Window();
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Connects to the display named by $DISPLAY and opens a window of that pixel size inside the
  // parent window. False if there is no display.
  bool Open(unsigned long parent, int pixelWidth, int pixelHeight);
  // The display's scale: the X resource Xft.dpi over 96 where it is set, else 1.
  float ReadDisplayScale() const;
  // The frame's new pixel size: the window takes it and says so in its size hints.
  void Resize(int pixelWidth, int pixelHeight);
  // The backdrop's colours, 0xRRGGBB (black until set).
  void SetBackdrop(uint32_t top, uint32_t bottom);
  // The pixel size of the part of the window that its ancestors leave visible (a host may
  // give the window a size its own window does not make room for). False when closed.
  bool VisibleSize(int& width, int& height) const;
  // Shows a frame (kept for redrawing exposed parts).
  void Present(cairo_surface_t* frame);
  // Handles every event waiting on the connection.
  void ProcessEvents();
  void HideCursor(bool hide);
  // The X11 window id (0 when closed or destroyed by the host).
  unsigned long GetWindowID() const;

private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

} // namespace iplug::igraphics
