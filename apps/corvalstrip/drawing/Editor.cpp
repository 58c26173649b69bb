// corvalstrip editor's drawing: the editor of a live instance in a window on the X11 display. This
// program plays the host: it makes the top-level window, lets the editor open inside it,
// resizes it when the editor asks, and prints every parameter change on stdout. With --bundle
// the instance is one of a built plug-in bundle, loaded and run by the host simulator, which
// gives the editor its window, its user-interface thread and its periodic call as a host does.

#include "AAXHostWindow.h"
#include "DrawingCommands.h"
#include "EditorSession.h"
#include "IGraphics.h"
#include "IPlugAAX.h"
#include "ResourceLocator.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace corvalstrip::app {

namespace {

constexpr const char* kCommand = "editor";

// The host's side of the editor's window: the top-level window that holds it.
class TopLevelView : public iplug::IHostViewContainer
{
public:
  TopLevelView(Display* display, Window window, Corvalstrip& plug)
    : mDisplay(display)
    , mWindow(window)
    , mPlug(plug)
  {
  }

  bool SetViewSize(int width, int height) override
  {
    // Points to pixels at the display's scale, which the editor has read.
    const iplug::igraphics::IGraphics* graphics = mPlug.GetUI();
    const float screenScale = graphics ? graphics->GetScreenScale() : 1.0f;
    const int w = std::max(1, static_cast<int>(std::lround(width * screenScale)));
    const int h = std::max(1, static_cast<int>(std::lround(height * screenScale)));
    FixSize(w, h);
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFlush(mDisplay);
    return true;
  }

  bool HandleParameterMouseDown(const char*, uint32_t) override { return false; }

  // The window manager keeps the window at the editor's size; only the corner handle scales.
  void FixSize(int w, int h)
  {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = w;
    hints->min_height = hints->max_height = h;
    XSetWMNormalHints(mDisplay, mWindow, hints);
    XFree(hints);
  }

private:
  Display* mDisplay;
  Window mWindow;
  Corvalstrip& mPlug;
};

// Prints "Name: display label" for every parameter whose value changed since the last call.
class ChangePrinter
{
public:
  explicit ChangePrinter(const Corvalstrip& plug)
    : mPlug(plug)
  {
    for (int i = 0; i < plug.NParams(); ++i)
      mValues.push_back(plug.GetParam(i)->Value());
  }

  void Print()
  {
    for (int i = 0; i < mPlug.NParams(); ++i)
    {
      const iplug::IParam& p = *mPlug.GetParam(i);
      const double v = p.Value();
      if (v == mValues[static_cast<size_t>(i)])
        continue;
      mValues[static_cast<size_t>(i)] = v;
      std::string display;
      p.GetDisplay(v, display);
      std::printf("%s: %s%s%s\n", p.GetName(), display.c_str(), *p.GetLabel() ? " " : "", p.GetLabel());
      std::fflush(stdout);
    }
  }

private:
  const Corvalstrip& mPlug;
  std::vector<double> mValues;
};

// Ctrl-C and termination arrive as readable data on a descriptor, so the frame loop can wait
// for them along with the display.
int BlockQuitSignals()
{
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
    return -1;
  return signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

// The bundle's instance as the host sees it, in the strip's own parameters: every value the
// host has is given to the mirror's parameter of the same index, which then shows it.
void MirrorHostValues(const aaxhost::Instance& instance, Corvalstrip& mirror)
{
  for (int i = 0; i < mirror.NParams(); ++i)
  {
    const double normalized = instance.GetParameter(iplug::IPlugAAX::HostParamID(i));
    if (normalized >= 0.0 && normalized != mirror.GetParam(i)->GetNormalized())
      mirror.GetParam(i)->SetNormalized(normalized);
  }
}

// The bundle's editor draws with the artwork that the bundle's own library finds. The strip's own
// editor, drawn once off screen with that artwork, tells whether all of it is there.
bool BundleArtworkMissing(Corvalstrip& mirror, const std::string& library)
{
  const std::string folder = iplug::igraphics::ResourcesPathOf(library, mirror.GetConfig().productName);
  if (folder.empty())
  {
    ReportError(kCommand, "the bundle's artwork is missing: there is no resources folder beside " + library +
                            " nor in the data folder of an install prefix above it");
    return true;
  }
  ApplyEditorOptions(mirror, {folder, 0.0f, nullptr});
  mirror.OpenWindow(nullptr);
  const iplug::igraphics::IGraphics* graphics = mirror.GetUI();
  const bool missing = !graphics || ReportMissingArtwork(kCommand, *graphics, false);
  mirror.CloseWindow();
  return missing;
}

int RunBundleEditor(const EditorCommandOptions& o)
{
  // The settings are read against the strip's parameters, then handed to the host as a host
  // hands over automation: normalised, by host ID.
  int refused = 0;
  std::unique_ptr<Corvalstrip> mirror = MakeEditorInstance(kCommand, "", o.settings, refused);
  if (!mirror)
    return refused;
  std::string error;
  std::shared_ptr<aaxhost::Bundle> bundle = aaxhost::Bundle::Load(o.bundle, error);
  if (!bundle)
  {
    ReportError(kCommand, error);
    return 1;
  }
  const ACFRESULT registered = bundle->Register();
  if (registered != ACF_OK || bundle->GetDescription().effects.empty())
  {
    ReportError(kCommand, "the bundle " + o.bundle + " failed to describe itself (result " + std::to_string(registered) +
                            ").");
    return 1;
  }
  if (BundleArtworkMissing(*mirror, bundle->LibraryPath()))
    return 1;
  const aaxhost::Effect& effect = bundle->GetDescription().effects.front();
  // The stereo component where there is one, as on a stereo track.
  const int component = effect.components.size() > 1 ? 1 : 0;
  std::unique_ptr<aaxhost::Instance> instance = aaxhost::Instance::Create(bundle, 0, component, 48000.0f, 1024, error);
  if (!instance)
  {
    ReportError(kCommand, error);
    return 1;
  }
  for (int i = 0; i < mirror->NParams(); ++i)
    instance->SetParameter(iplug::IPlugAAX::HostParamID(i), mirror->GetParam(i)->GetNormalized());

  // Blocked before the host's thread starts, which inherits the mask: the signals come to the
  // descriptor below, never to that thread.
  const int signals = BlockQuitSignals();
  std::unique_ptr<aaxhost::EditorWindow> window =
    aaxhost::EditorWindow::Open(*instance, effect.names.empty() ? effect.id : effect.names.front(), error);
  if (!window)
  {
    ReportError(kCommand, error);
    if (signals >= 0)
      close(signals);
    return 1;
  }
  std::fprintf(stderr, "corvalstrip editor: window 0x%lx; close it or press Ctrl-C to quit\n", window->WindowID());

  ChangePrinter printer(*mirror);
  bool quit = false;
  while (!quit && !window->Closed())
  {
    MirrorHostValues(*instance, *mirror);
    printer.Print();
    // The values are looked at as often as the host's periodic call comes.
    pollfd fds[1] = {{signals, POLLIN, 0}};
    if (poll(fds, signals >= 0 ? 1 : 0, aaxhost::EditorWindow::kTimerIntervalMs) > 0 && (fds[0].revents & POLLIN))
      quit = true;
  }
  window.reset();
  instance.reset();
  if (signals >= 0)
    close(signals);
  return 0;
}

} // namespace

int RunEditor(const EditorCommandOptions& o)
{
  if (!o.bundle.empty())
    return RunBundleEditor(o);
  int refused = 0;
  std::unique_ptr<Corvalstrip> plug = MakeEditorInstance(kCommand, o.resources, o.settings, refused);
  if (!plug)
    return refused;
  std::string error;

  Display* display = XOpenDisplay(nullptr);
  if (!display)
  {
    const char* name = std::getenv("DISPLAY");
    ReportError(kCommand, std::string("cannot open the X11 display \"") + (name ? name : "") +
                            "\"; run it in a graphical session or under Xvfb (DISPLAY must name the display)");
    return 1;
  }
  const int screen = DefaultScreen(display);
  const iplug::Config& config = plug->GetConfig();
  const Window top = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                         static_cast<unsigned>(config.plugWidth), static_cast<unsigned>(config.plugHeight),
                                         0, BlackPixel(display, screen), BlackPixel(display, screen));
  XStoreName(display, top, "Corvalstrip");
  XClassHint* classHint = XAllocClassHint();
  classHint->res_name = const_cast<char*>("corvalstrip");
  classHint->res_class = const_cast<char*>("Corvalstrip");
  XSetClassHint(display, top, classHint);
  XFree(classHint);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, top, &deleteWindow, 1);
  XSelectInput(display, top, StructureNotifyMask);

  TopLevelView view(display, top, *plug);
  view.FixSize(config.plugWidth, config.plugHeight);
  ApplyEditorOptions(*plug, {o.resources, 0.0f, nullptr});
  plug->OpenWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(top)), &view);
  iplug::igraphics::IGraphics* graphics = plug->GetUI();
  if (!graphics)
  {
    ReportError(kCommand, "the editor's window could not be opened on this display");
    XDestroyWindow(display, top);
    XCloseDisplay(display);
    return 1;
  }
  if (ReportMissingArtwork(kCommand, *graphics))
  {
    plug->CloseWindow();
    XDestroyWindow(display, top);
    XCloseDisplay(display);
    return 1;
  }
  XMapWindow(display, top);
  XFlush(display);
  std::fprintf(stderr, "corvalstrip editor: window 0x%lx; close it or press Ctrl-C to quit\n",
               static_cast<unsigned long>(top));

  const int signals = BlockQuitSignals();
  ChangePrinter printer(*plug);
  bool quit = false;
  while (!quit)
  {
    while (XPending(display) > 0)
    {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
        quit = true;
      else if (event.type == DestroyNotify && event.xdestroywindow.window == top)
        quit = true;
    }
    graphics = plug->GetUI();
    if (quit || !graphics || !graphics->GetWindow())
      break;
    graphics->OnFrame();
    printer.Print();

    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {signals, POLLIN, 0}};
    if (poll(fds, signals >= 0 ? 2 : 1, 1000 / graphics->FPS()) > 0 && signals >= 0 && (fds[1].revents & POLLIN))
      quit = true;
  }

  plug->CloseWindow();
  XDestroyWindow(display, top);
  XCloseDisplay(display);
  if (signals >= 0)
    close(signals);
  return 0;
}

} // namespace corvalstrip::app
