// Several renders at once: the tasks shared out among up to jobs threads, each render with an
// instance of its own, while the calling thread ticks the progress about ten times a second.
// An input that waits for its writer (a FIFO, a pipe) takes a job only once it has something to
// read: one thread watches all such inputs, so that one whose writer never comes holds up no
// other file.

#include "RenderPool.h"

#include "Streams.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// Where the stop request has no pipe, the watcher looks at its flag this often.
constexpr int kStopPollMs = 100;

// The tasks in the order they take their turns: every input that can be read at once in the
// order given, then each waiting input as it becomes readable.
class TaskQueue
{
public:
  void Push(size_t task)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mReady.push_back(task);
    mChanged.notify_all();
  }
  // One waiting input fewer, once it is ready or the wait has ended.
  void Expect(size_t waiting)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mWaiting = waiting;
  }
  void Arrived(size_t task)
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mReady.push_back(task);
    --mWaiting;
    mChanged.notify_all();
  }
  // The next task, or false once there is none left and none waiting.
  bool Next(size_t& task)
  {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return !mReady.empty() || mWaiting == 0; });
    if (mReady.empty())
      return false;
    task = mReady.front();
    mReady.pop_front();
    return true;
  }

private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::deque<size_t> mReady;
  size_t mWaiting = 0;
};

// An input that may wait for a writer, open on a descriptor of its own without waiting, or -1
// for any other (a file is read at once; one that cannot be opened is left to the render to
// report).
int OpenWaitingInput(const std::string& in)
{
  if (in == "-" || DescriptorNamed(in) >= 0)
    return -1;
  struct stat st{};
  if (stat(in.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
    return -1;
  return open(in.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Hands each waiting input to the queue once it is readable (data, or its writer gone), and
// all that still wait once a stop is raised.
void WatchWaitingInputs(std::vector<std::pair<size_t, int>> waiting, const StopRequest* stop, TaskQueue& queue)
{
  const int stopFd = stop ? stop->WaitFd() : -1;
  while (!waiting.empty())
  {
    if (Stopped(stop))
    {
      for (const auto& [task, fd] : waiting)
        queue.Arrived(task);
      return;
    }
    std::vector<pollfd> fds;
    for (const auto& entry : waiting)
      fds.push_back({entry.second, POLLIN, 0});
    fds.push_back({stopFd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), stop && stopFd < 0 ? kStopPollMs : -1) < 0)
      continue;
    for (size_t k = waiting.size(); k-- > 0;)
      if (fds[k].revents != 0)
      {
        queue.Arrived(waiting[k].first);
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(k));
      }
  }
}

} // namespace

int UsableCores()
{
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
    return CPU_COUNT(&cores);
  // A machine with more cores than the set holds: every core the system has.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

std::vector<RenderResult> RenderAll(const std::vector<RenderTask>& tasks, const StripSetup& setup,
                                    const RenderOptions& options, int jobs, const StripFactory& makeStrip,
                                    const StopRequest* stop, std::vector<RenderProgress>& progress,
                                    const std::function<void()>& tick)
{
  std::vector<RenderResult> results(tasks.size());
  std::mutex mutex;
  std::condition_variable allDone;
  size_t finished = 0;

  // The waiting inputs are opened now, so that a writer waiting for its reader goes on at
  // once, and read by the render through the descriptor.
  TaskQueue queue;
  std::vector<int> opened(tasks.size(), -1);
  std::vector<std::pair<size_t, int>> waiting;
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    opened[i] = OpenWaitingInput(tasks[i].in);
    if (opened[i] >= 0)
      waiting.emplace_back(i, opened[i]);
    else
      queue.Push(i);
  }
  queue.Expect(waiting.size());
  std::thread watcher(WatchWaitingInputs, waiting, stop, std::ref(queue));

  auto work = [&] {
    size_t i = 0;
    while (queue.Next(i))
    {
      RenderResult& result = results[i];
      // A file whose turn comes after a stop is not started: the render ends it at once, and
      // its progress says it never began.
      if (!Stopped(stop))
        progress[i].started.store(true, std::memory_order_relaxed);
      try
      {
        std::unique_ptr<Corvalstrip> strip = makeStrip();
        ApplySetup(*strip, setup);
        RenderOptions taskOptions = options;
        taskOptions.refuseUnknownExtension = options.refuseUnknownExtension && !tasks[i].nameFromInput;
        const std::string in = opened[i] >= 0 ? "/proc/self/fd/" + std::to_string(opened[i]) : tasks[i].in;
        result = RenderFile(*strip, in, tasks[i].out, taskOptions, {stop, &progress[i]});
      }
      catch (const std::exception& e)
      {
        result = RenderResult{};
        result.error = std::string("cannot be rendered: ") + e.what();
      }
      if (opened[i] >= 0)
        close(opened[i]);
      progress[i].finished.store(true, std::memory_order_relaxed);
      std::lock_guard<std::mutex> lock(mutex);
      ++finished;
      allDone.notify_all();
    }
  };

  const size_t threads = std::clamp<size_t>(static_cast<size_t>(std::max(jobs, 1)), 1, std::max<size_t>(tasks.size(), 1));
  std::vector<std::thread> workers;
  for (size_t t = 0; t < threads; ++t)
    workers.emplace_back(work);

  {
    std::unique_lock<std::mutex> lock(mutex);
    while (!allDone.wait_for(lock, std::chrono::milliseconds(100), [&] { return finished == tasks.size(); }))
    {
      if (tick)
      {
        lock.unlock();
        tick();
        lock.lock();
      }
    }
  }
  for (std::thread& w : workers)
    w.join();
  watcher.join();
  return results;
}

} // namespace corvalstrip::app
