#include "X11Window.h"

#include "IGraphics.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cstdlib>

namespace iplug::igraphics {

namespace {

// Black, fully opaque, as a pixel of a true-colour visual of that depth: the bits outside the
// colour masks are the alpha of a visual that has one (depth 32), and must be set.
unsigned long OpaqueBlack(const Visual& visual, int depth)
{
  if (visual.c_class != TrueColor && visual.c_class != DirectColor)
    return 0;
  const unsigned long all = depth >= 32 ? 0xffffffffUL : (1UL << depth) - 1UL;
  return all & ~(visual.red_mask | visual.green_mask | visual.blue_mask);
}

void SetSourceColour(cairo_pattern_t* pattern, double offset, uint32_t rgb)
{
  cairo_pattern_add_color_stop_rgb(pattern, offset, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                                   (rgb & 0xff) / 255.0);
}

} // namespace

struct X11Window::Impl
{
  explicit Impl(IGraphics& g)
    : graphics(g)
  {
  }

  IGraphics& graphics;
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  cairo_surface_t* surface = nullptr;
  cairo_surface_t* lastFrame = nullptr;
  Cursor invisibleCursor = 0;
  int lastX = 0;
  int lastY = 0;
  unsigned int lastButton = 0;
  Time lastPressTime = 0;
  int lastPressX = 0;
  int lastPressY = 0;
  int clickCount = 0;
  int frameWidth = 0; // the frame's pixel size, as asked for
  int frameHeight = 0;
  int windowWidth = 0; // the window's, as the server last reported or was asked
  int windowHeight = 0;
  uint32_t backdropTop = 0;
  uint32_t backdropBottom = 0;

  // A draw scale of 1.5 on a screen scale of 2 gives 3 pixels per unit, so an event at pixel 300
  // lies at 100 layout units.
  float PixelsPerUnit() const { return graphics.GetDrawScale() * graphics.GetScreenScale(); }

  // The state of an X event describes the moment before it, so a press does not yet show its own
  // button there. Presses and releases therefore pass the button, while movements and wheel steps
  // pass 0 and read the held buttons from the state.
  static IMouseMod Modifiers(unsigned int state, unsigned int button)
  {
    IMouseMod mod;
    mod.L = button == Button1 || (button == 0 && (state & Button1Mask));
    mod.R = button == Button3 || (button == 0 && (state & Button3Mask));
    mod.S = (state & ShiftMask) != 0;
    mod.C = (state & ControlMask) != 0;
    mod.A = (state & Mod1Mask) != 0;
    return mod;
  }

  void OnButtonPress(const XButtonEvent& e)
  {
    const float ppu = PixelsPerUnit();
    const float x = e.x / ppu;
    const float y = e.y / ppu;
    // X reports wheel steps as presses of buttons 4 and 5. Returning here leaves the click record
    // untouched, and OnButtonRelease ignores the matching releases.
    if (e.button == Button4 || e.button == Button5)
    {
      graphics.OnMouseWheel(x, y, Modifiers(e.state, 0), e.button == Button4 ? 1.0f : -1.0f);
      return;
    }
    if (e.button != Button1 && e.button != Button3)
      return;
    // On the first press lastButton is still 0, which matches neither accepted button, so the
    // count starts at 1.
    const bool again = e.button == lastButton && e.time - lastPressTime <= kDoubleClickMs &&
                       std::abs(e.x - lastPressX) <= kDoubleClickDistance &&
                       std::abs(e.y - lastPressY) <= kDoubleClickDistance;
    clickCount = again ? clickCount + 1 : 1;
    lastButton = e.button;
    lastPressTime = e.time;
    lastPressX = e.x;
    lastPressY = e.y;
    lastX = e.x;
    lastY = e.y;
    // Quick presses alternate: the first and third are plain presses, the second and fourth double
    // clicks.
    if (clickCount % 2 == 1)
      graphics.OnMouseDown(x, y, Modifiers(e.state, e.button));
    else
      graphics.OnMouseDblClick(x, y, Modifiers(e.state, e.button));
  }

  void OnButtonRelease(const XButtonEvent& e)
  {
    if (e.button != Button1 && e.button != Button3)
      return;
    const float ppu = PixelsPerUnit();
    graphics.OnMouseUp(e.x / ppu, e.y / ppu, Modifiers(e.state, e.button));
  }

  void OnMotion(XMotionEvent e)
  {
    // Only the latest position of a run of movements matters; a run ends at any other event
    // (a movement after a press must stay after it).
    XEvent next;
    // XPending is checked first because XPeekEvent would block on an empty queue.
    while (XPending(display) > 0)
    {
      XPeekEvent(display, &next);
      if (next.type != MotionNotify || next.xmotion.window != window)
        break;
      XNextEvent(display, &next);
      e = next.xmotion;
    }
    const float ppu = PixelsPerUnit();
    // Measured from the last handled position, so merging loses no distance: from 100, movements
    // to 104 and 109 give one step of 9 pixels.
    const float dX = (e.x - lastX) / ppu;
    const float dY = (e.y - lastY) / ppu;
    lastX = e.x;
    lastY = e.y;
    if (e.state & (Button1Mask | Button3Mask))
      graphics.OnMouseDrag(e.x / ppu, e.y / ppu, dX, dY, Modifiers(e.state, 0));
    else
      graphics.OnMouseOver(e.x / ppu, e.y / ppu, Modifiers(e.state, 0));
  }

  // The panel's size is the window's base size: what embedding hosts take as the editor's
  // natural size. No minimum or maximum is given: a host follows the size the editor asks for
  // through its resize feature, and may make the window larger for its own reasons.
  void SetSizeHints()
  {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
      return;
    hints->flags = PBaseSize;
    hints->base_width = frameWidth;
    hints->base_height = frameHeight;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }

  void Redraw()
  {
    if (!surface || !lastFrame)
      return;
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const int w = cairo_image_surface_get_width(lastFrame);
    const int h = cairo_image_surface_get_height(lastFrame);
    if (windowWidth > w || windowHeight > h)
    {
      cairo_pattern_t* shade = cairo_pattern_create_linear(0.0, 0.0, 0.0, h);
      SetSourceColour(shade, 0.0, backdropTop);
      SetSourceColour(shade, 1.0, backdropBottom);
      cairo_set_source(cr, shade);
      cairo_rectangle(cr, w, 0, windowWidth - w, windowHeight);
      cairo_rectangle(cr, 0, h, w, windowHeight - h);
      cairo_fill(cr);
      cairo_pattern_destroy(shade);
    }
    cairo_set_source_surface(cr, lastFrame, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    XFlush(display);
  }

  // The window's size changed, by the host's hand or at our request.
  void OnConfigure(const XConfigureEvent& e)
  {
    if (e.width == windowWidth && e.height == windowHeight)
      return;
    windowWidth = e.width;
    windowHeight = e.height;
    cairo_xlib_surface_set_size(surface, windowWidth, windowHeight);
    Redraw();
  }

  void ForgetWindow()
  {
    // The surface is finished while the display is still open, since cairo may still use the
    // connection to release what it holds there.
    if (surface)
    {
      cairo_surface_finish(surface);
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    window = 0;
  }
};

X11Window::X11Window(IGraphics& graphics)
  : mImpl(std::make_unique<Impl>(graphics))
{
}

X11Window::~X11Window()
{
  Impl& d = *mImpl;
  if (d.lastFrame)
    cairo_surface_destroy(d.lastFrame);
  if (!d.display)
    return;
  // The host may have destroyed its window, and ours with it, before it closes the editor (a
  // host quitting does): once the server has answered, a destruction of ours is waiting on the
  // connection, and then nothing is asked of the window that is gone.
  if (d.window)
  {
    XSync(d.display, False);
    XEvent gone;
    if (XCheckTypedWindowEvent(d.display, d.window, DestroyNotify, &gone))
      d.ForgetWindow();
  }
  const Window window = d.window;
  d.ForgetWindow();
  if (window)
    XDestroyWindow(d.display, window);
  if (d.invisibleCursor)
    XFreeCursor(d.display, d.invisibleCursor);
  if (d.colormap)
    XFreeColormap(d.display, d.colormap);
  XCloseDisplay(d.display);
}

bool X11Window::Open(unsigned long parent, int pixelWidth, int pixelHeight)
{
  Impl& d = *mImpl;
  d.display = XOpenDisplay(nullptr);
  if (!d.display)
    return false;
  const int screen = DefaultScreen(d.display);

  // The child takes its parent's visual and depth, with a colormap of its own for that visual:
  // a host's window need not use the screen's default visual (GTK picks one that suits GL on
  // a display with GLX), and a child whose depth or colormap does not match what its visual
  // needs is refused by the server. A border pixel is given for the same reason.
  XWindowAttributes parentAttributes{};
  int depth = DefaultDepth(d.display, screen);
  d.visual = DefaultVisual(d.display, screen);
  if (parent && XGetWindowAttributes(d.display, static_cast<Window>(parent), &parentAttributes) &&
      parentAttributes.visual && parentAttributes.c_class == InputOutput)
  {
    d.visual = parentAttributes.visual;
    depth = parentAttributes.depth;
  }
  d.colormap = XCreateColormap(d.display, RootWindow(d.display, screen), d.visual, AllocNone);

  XSetWindowAttributes attributes{};
  attributes.background_pixel = OpaqueBlack(*d.visual, depth);
  attributes.border_pixel = attributes.background_pixel;
  attributes.colormap = d.colormap;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                          LeaveWindowMask | StructureNotifyMask;
  d.window = XCreateWindow(d.display, static_cast<Window>(parent), 0, 0, static_cast<unsigned>(pixelWidth),
                           static_cast<unsigned>(pixelHeight), 0, depth, InputOutput, d.visual,
                           CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
  XMapWindow(d.display, d.window);

  // An all-transparent cursor stands for the hidden pointer.
  char empty[1] = {0};
  const Pixmap pixmap = XCreateBitmapFromData(d.display, d.window, empty, 1, 1);
  XColor black{};
  d.invisibleCursor = XCreatePixmapCursor(d.display, pixmap, pixmap, &black, &black, 0, 0);
  XFreePixmap(d.display, pixmap);

  d.frameWidth = d.windowWidth = pixelWidth;
  d.frameHeight = d.windowHeight = pixelHeight;
  d.SetSizeHints();
  d.surface = cairo_xlib_surface_create(d.display, d.window, d.visual, pixelWidth, pixelHeight);
  XFlush(d.display);
  return true;
}

float X11Window::ReadDisplayScale() const
{
  const Impl& d = *mImpl;
  if (!d.display)
    return 1.0f;
  const char* resources = XResourceManagerString(d.display);
  if (!resources)
    return 1.0f;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  float scale = 1.0f;
  char* type = nullptr;
  XrmValue value{};
  if (db && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
  {
    // 96 dpi is scale 1, so 144 gives 1.5. Text that is not a number reads as 0 and leaves the
    // scale at 1. The value points into the database, so it is read before that is destroyed.
    const double dpi = std::atof(value.addr);
    if (dpi > 0.0)
      scale = static_cast<float>(dpi / 96.0);
  }
  if (db)
    XrmDestroyDatabase(db);
  // Displays below 96 dpi are not scaled down: 72 would give 0.75 and is raised to 1.
  return scale < 1.0f ? 1.0f : scale;
}

void X11Window::Resize(int pixelWidth, int pixelHeight)
{
  Impl& d = *mImpl;
  if (!d.window)
    return;
  d.frameWidth = d.windowWidth = pixelWidth;
  d.frameHeight = d.windowHeight = pixelHeight;
  d.SetSizeHints();
  XResizeWindow(d.display, d.window, static_cast<unsigned>(pixelWidth), static_cast<unsigned>(pixelHeight));
  cairo_xlib_surface_set_size(d.surface, pixelWidth, pixelHeight);
  XFlush(d.display);
}

bool X11Window::VisibleSize(int& width, int& height) const
{
  const Impl& d = *mImpl;
  if (!d.window)
    return false;
  // The window's rectangle in the root's coordinates, cut down by every ancestor's below the
  // root (the screen's edges are no host's doing).
  const Window root = DefaultRootWindow(d.display);
  long left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (Window w = d.window; w && w != root;)
  {
    XWindowAttributes a{};
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(d.display, w, &a) || !XTranslateCoordinates(d.display, w, root, 0, 0, &x, &y, &child))
      return false;
    const long r = x + a.width, b = y + a.height;
    left = first ? x : std::max<long>(left, x);
    top = first ? y : std::max<long>(top, y);
    right = first ? r : std::min(right, r);
    bottom = first ? b : std::min(bottom, b);
    first = false;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d.display, w, &rootReturn, &parent, &children, &n))
      return false;
    if (children)
      XFree(children);
    w = parent;
  }
  width = static_cast<int>(std::max(0L, right - left));
  height = static_cast<int>(std::max(0L, bottom - top));
  return true;
}

void X11Window::SetBackdrop(uint32_t top, uint32_t bottom)
{
  Impl& d = *mImpl;
  d.backdropTop = top;
  d.backdropBottom = bottom;
  if (d.window)
    d.Redraw();
}

void X11Window::Present(cairo_surface_t* frame)
{
  Impl& d = *mImpl;
  // The same surface may come back with new pixels, so only the reference handling is skipped and
  // the redraw still happens.
  if (frame != d.lastFrame)
  {
    cairo_surface_reference(frame);
    if (d.lastFrame)
      cairo_surface_destroy(d.lastFrame);
    d.lastFrame = frame;
  }
  d.Redraw();
}

void X11Window::ProcessEvents()
{
  Impl& d = *mImpl;
  while (d.display && d.window && XPending(d.display) > 0)
  {
    XEvent event;
    XNextEvent(d.display, &event);
    if (event.xany.window != d.window)
      continue;
    switch (event.type)
    {
      case ButtonPress: d.OnButtonPress(event.xbutton); break;
      case ButtonRelease: d.OnButtonRelease(event.xbutton); break;
      case MotionNotify: d.OnMotion(event.xmotion); break;
      case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal)
          d.graphics.OnMouseOut();
        break;
      case Expose:
        if (event.xexpose.count == 0)
          d.Redraw();
        break;
      case ConfigureNotify: d.OnConfigure(event.xconfigure); break;
      case DestroyNotify:
        // The host destroyed its window and ours with it.
        if (event.xdestroywindow.window == d.window)
          d.ForgetWindow();
        break;
      default: break;
    }
  }
}

void X11Window::HideCursor(bool hide)
{
  Impl& d = *mImpl;
  if (!d.window)
    return;
  if (hide)
    XDefineCursor(d.display, d.window, d.invisibleCursor);
  else
    XUndefineCursor(d.display, d.window);
  XFlush(d.display);
}

unsigned long X11Window::GetWindowID() const
{
  return mImpl->window;
}

} // namespace iplug::igraphics
