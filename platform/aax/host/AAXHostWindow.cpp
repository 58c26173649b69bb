/*
 * Runs a plug-in editor in an X11 window on a dedicated thread and lets other threads hand work to
 * it. Open starts the thread and blocks until it reports success or failure; the thread then
 * cycles through queued calls, X events and the editor's timer, sleeping in poll between passes.
 * mMutex guards the call queue, its two counters and the opening's outcome, while mDone signals
 * both that outcome and each finished call. Teardown happens on the same thread, after a failed
 * opening too.
 */
#include "AAXHostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace aaxhost {

struct EditorWindow::Display
{
  ::Display* display = nullptr;
  Atom deleteWindow = 0;
  bool windowGone = false; // destroyed from outside: nothing left to destroy
};

EditorWindow::EditorWindow(Instance& instance)
  : mInstance(instance)
  , mDisplay(std::make_unique<Display>())
{
}

std::unique_ptr<EditorWindow> EditorWindow::Open(Instance& instance, const std::string& title, std::string& error)
{
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<EditorWindow> window(new EditorWindow(instance));
  window->mWakeFD = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (window->mWakeFD < 0)
  {
    error = "cannot make the host's event loop (eventfd failed).";
    return nullptr;
  }
  window->mThread = std::thread([w = window.get(), title] { w->Run(title); });
  std::unique_lock<std::mutex> lock(window->mMutex);
  window->mDone.wait(lock, [&] { return window->mOpenFinished; });
  if (!window->mOpened)
  {
    error = window->mOpenError;
    // The thread still takes mMutex in its last RunCalls, so the lock must be free before the
    // destructor joins.
    lock.unlock();
    return nullptr; // the thread has ended; the destructor joins it
  }
  return window;
}

EditorWindow::~EditorWindow()
{
  mStop.store(true);
  Wake();
  if (mThread.joinable())
    mThread.join();
  // Closed only after the join, because the loop polls and reads this descriptor.
  if (mWakeFD >= 0)
    close(mWakeFD);
}

void EditorWindow::Run(const std::string& title)
{
  // Stored before the editor opens, so that a Call made from inside OpenEditor runs directly
  // instead of waiting for its own thread.
  mThreadID.store(std::this_thread::get_id());
  std::string error;
  const bool opened = OpenOnThread(title, error);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mOpenFinished = true;
    mOpened = opened;
    mOpenError = error;
  }
  mDone.notify_all();
  if (opened)
    Loop();
  CloseOnThread();
}

bool EditorWindow::OpenOnThread(const std::string& title, std::string& error)
{
  Display& d = *mDisplay;
  d.display = XOpenDisplay(nullptr);
  if (!d.display)
  {
    const char* name = std::getenv("DISPLAY");
    error = std::string("cannot open the X11 display \"") + (name ? name : "") +
            "\"; run it in a graphical session or under Xvfb (DISPLAY must name the display).";
    return false;
  }
  const int screen = DefaultScreen(d.display);
  // X allows no zero-sized window, so 1 x 1 holds the place until Follow learns the editor's size.
  mWindow = XCreateSimpleWindow(d.display, RootWindow(d.display, screen), 0, 0, 1, 1, 0, BlackPixel(d.display, screen),
                                BlackPixel(d.display, screen));
  XStoreName(d.display, mWindow, title.c_str());
  XClassHint* classHint = XAllocClassHint();
  classHint->res_name = const_cast<char*>("aax-host");
  classHint->res_class = const_cast<char*>("AAXHost");
  XSetClassHint(d.display, mWindow, classHint);
  XFree(classHint);
  d.deleteWindow = XInternAtom(d.display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d.display, mWindow, &d.deleteWindow, 1);
  // Its own events, and those of the editor's window inside it: the window follows that one.
  XSelectInput(d.display, mWindow, StructureNotifyMask | SubstructureNotifyMask);
  // The window is on the server before the editor opens a child window in it.
  XSync(d.display, False);

  const AAX_Result opened = mInstance.OpenEditor(reinterpret_cast<void*>(static_cast<uintptr_t>(mWindow)));
  if (opened != AAX_SUCCESS)
  {
    error = opened == AAX_ERROR_NULL_OBJECT ? "the bundle makes no editor."
                                            : "the editor could not be opened (" + std::to_string(opened) + ").";
    return false;
  }
  XMapWindow(d.display, mWindow);
  XFlush(d.display);
  return true;
}

void EditorWindow::Loop()
{
  using Clock = std::chrono::steady_clock;
  const auto interval = std::chrono::milliseconds(kTimerIntervalMs);
  auto next = Clock::now();
  while (!mStop.load())
  {
    RunCalls();
    HandleEvents();
    const auto now = Clock::now();
    if (now >= next)
    {
      mInstance.EditorTimerWakeup();
      mTimerCalls.fetch_add(1);
      // Counted from this pass, not from the missed deadline: a call due at 100 ms but made at 150
      // sets the next to 166, so late calls are dropped rather than made in a burst.
      next = now + interval;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    pollfd fds[2] = {{ConnectionNumber(mDisplay->display), POLLIN, 0}, {mWakeFD, POLLIN, 0}};
    // If the timer call overran, wait is negative, which poll would take as no timeout; the clamp
    // makes it 0.
    poll(fds, 2, static_cast<int>(std::clamp<long long>(wait, 0, kTimerIntervalMs)));
    uint64_t count = 0;
    // One read returns the summed wakes and resets the counter; the next fails at once, as the
    // descriptor is non-blocking, and ends the loop.
    while (read(mWakeFD, &count, sizeof count) == static_cast<ssize_t>(sizeof count))
    {
    }
  }
  RunCalls();
}

void EditorWindow::CloseOnThread()
{
  mInstance.CloseEditor();
  Display& d = *mDisplay;
  if (d.display)
  {
    // Destroying a window that no longer exists raises an X error, which by default ends the
    // process.
    if (mWindow && !d.windowGone)
      XDestroyWindow(d.display, mWindow);
    XCloseDisplay(d.display);
    d.display = nullptr;
  }
  // Calls that arrive after the loop ended find no editor; they still return.
  RunCalls();
}

void EditorWindow::RunCalls()
{
  while (true)
  {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (mCalls.empty())
        return;
      fn = std::move(mCalls.front());
      mCalls.pop_front();
    }
    // Run without the lock, so other threads can queue calls meanwhile.
    fn();
    {
      std::lock_guard<std::mutex> lock(mMutex);
      ++mCallsRun;
    }
    mDone.notify_all();
  }
}

void EditorWindow::Call(const std::function<void()>& fn)
{
  if (std::this_thread::get_id() == mThreadID.load())
  {
    fn();
    return;
  }
  std::unique_lock<std::mutex> lock(mMutex);
  // Once a stop is requested, fn is not run and Call returns at once.
  if (!mThread.joinable() || mStop.load())
    return;
  mCalls.push_back(fn);
  // Calls run in queue order on one thread, so ticket 3 is done when mCallsRun reaches 3.
  const int64_t ticket = ++mCallsQueued;
  lock.unlock();
  Wake();
  lock.lock();
  mDone.wait(lock, [&] { return mCallsRun >= ticket; });
}

void EditorWindow::HandleEvents()
{
  Display& d = *mDisplay;
  while (XPending(d.display) > 0)
  {
    XEvent event;
    XNextEvent(d.display, &event);
    // A close request only sets the flag; the window stays until the destructor. Further down,
    // size changes of mWindow itself are left out, or Follow would react to its own resizing.
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == d.deleteWindow)
      mClosed.store(true);
    else if (event.type == DestroyNotify && event.xdestroywindow.window == mWindow)
    {
      d.windowGone = true;
      mClosed.store(true);
    }
    else if (event.type == CreateNotify && event.xcreatewindow.parent == mWindow)
      Follow(event.xcreatewindow.width, event.xcreatewindow.height);
    else if (event.type == ConfigureNotify && event.xconfigure.event == mWindow && event.xconfigure.window != mWindow)
      Follow(event.xconfigure.width, event.xconfigure.height);
  }
}

void EditorWindow::Follow(int w, int h)
{
  Display& d = *mDisplay;
  if (!d.display || d.windowGone || w <= 0 || h <= 0)
    return;
  // The user does not resize a plug-in's window; it follows the editor.
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = w;
  hints->min_height = hints->max_height = h;
  // Limits go first: with the old ones still fixed at 400 x 300, a window manager could refuse a
  // resize to 600 x 450.
  XSetWMNormalHints(d.display, mWindow, hints);
  XFree(hints);
  XResizeWindow(d.display, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFlush(d.display);
}

void EditorWindow::Wake()
{
  if (mWakeFD < 0)
    return;
  const uint64_t one = 1;
  // The write fails for a full counter, but then the descriptor is already readable and poll
  // returns anyway.
  [[maybe_unused]] const ssize_t n = write(mWakeFD, &one, sizeof one);
}

} // namespace aaxhost
