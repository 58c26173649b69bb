#pragma once
// Closing a top-level window as a window manager's close button does: the WM_DELETE_WINDOW
// message of its WM_PROTOCOLS, which the program answers by closing the window itself. (It
// brings Xlib's macros along: include it where <X11/Xlib.h> would go, after the headers they
// break.)

#include <X11/Xlib.h>

namespace graphics_test {

inline void SendDeleteWindow(::Display* display, Window window)
{
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &close);
  XFlush(display);
}

} // namespace graphics_test
