// The UI test's process tells Cairo that the X server has no shared-memory extension, so the
// editor's frames reach the window through ordinary requests. Cairo's shared-memory upload
// path leaves a 32-byte record behind now and then when a display closes while an upload is
// still pending (seen in about one run in eight of the 2x-scale window test under load, never
// with this in place), which the leak checker of the sanitizer build would report against
// the test. The executable's definitions take the place of the X library's (the test program
// exports its symbols).

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

extern "C" Bool XShmQueryExtension(Display* display)
{
  (void)display;
  return False;
}

extern "C" Bool XShmQueryVersion(Display* display, int* majorVersion, int* minorVersion, Bool* sharedPixmaps)
{
  (void)display;
  (void)majorVersion;
  (void)minorVersion;
  (void)sharedPixmaps;
  return False;
}
