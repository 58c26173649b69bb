#pragma once
// The host's window for an instance's editor on the X11 display ($DISPLAY), run as a host runs
// it: a top-level window that the editor opens inside, and a user-interface thread of the
// host's own with its event loop. The loop handles the window's events (a window manager's
// close), keeps the window at the size of the editor's window inside it (which changes as the
// editor asks the host for another size), and makes the editor's periodic call every
// kTimerIntervalMs. Every call to the editor object runs on that thread.

#include "AAXHostSimulator.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace aaxhost {

class EditorWindow
{
public:
  // About sixty periodic calls a second.
  static constexpr int kTimerIntervalMs = 16;

  // Makes the window, titled `title`, and opens the instance's editor inside it on the host's
  // new user-interface thread; the window takes the size of the editor's and is shown.
  // nullptr, with one sentence in error, when there is no display or no editor opens.
  static std::unique_ptr<EditorWindow> Open(Instance& instance, const std::string& title, std::string& error);
  // Closes the editor on the user-interface thread, ends that thread and destroys the window.
  ~EditorWindow();
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;

  // The top-level window's X11 id.
  unsigned long WindowID() const { return mWindow; }
  // Whether the window was closed (a window manager's close) or destroyed from outside.
  bool Closed() const { return mClosed.load(); }
  // Runs fn on the user-interface thread and returns once it has run.
  void Call(const std::function<void()>& fn);
  // How many periodic calls the editor has had.
  int64_t TimerCalls() const { return mTimerCalls.load(); }

private:
  struct Display;
  explicit EditorWindow(Instance& instance);

  // The user-interface thread: opens the display, the window and the editor (reporting the
  // outcome through `opened`), then runs the event loop until stopped.
  void Run(const std::string& title);
  bool OpenOnThread(const std::string& title, std::string& error);
  void Loop();
  void CloseOnThread();
  void RunCalls();
  void HandleEvents();
  // Takes the size (in pixels) of the editor's window.
  void Follow(int width, int height);
  void Wake();

  Instance& mInstance;
  std::unique_ptr<Display> mDisplay;
  unsigned long mWindow = 0;
  std::thread mThread;
  std::atomic<std::thread::id> mThreadID{};
  std::atomic<bool> mStop{false};
  std::atomic<bool> mClosed{false};
  std::atomic<int64_t> mTimerCalls{0};
  int mWakeFD = -1;

  std::mutex mMutex;
  std::condition_variable mDone;
  std::deque<std::function<void()>> mCalls;
  int64_t mCallsQueued = 0;
  int64_t mCallsRun = 0;

  // The outcome of opening, handed from the thread to Open.
  bool mOpenFinished = false;
  bool mOpened = false;
  std::string mOpenError;
};

} // namespace aaxhost
