// Several renders at once: the tasks shared out among up to jobs threads, each render with an
// instance of its own, while the calling thread ticks the progress about ten times a second.

#include "RenderPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace corvalstrip::app {

std::vector<RenderResult> RenderAll(const std::vector<RenderTask>& tasks, const StripSetup& setup,
                                    const RenderOptions& options, int jobs, const StripFactory& makeStrip,
                                    const StopRequest* stop, std::vector<RenderProgress>& progress,
                                    const std::function<void()>& tick)
{
  std::vector<RenderResult> results(tasks.size());
  std::atomic<size_t> next{0};
  std::mutex mutex;
  std::condition_variable allDone;
  size_t finished = 0;

  auto work = [&] {
    for (size_t i = next.fetch_add(1); i < tasks.size(); i = next.fetch_add(1))
    {
      RenderResult& result = results[i];
      progress[i].started.store(true, std::memory_order_relaxed);
      try
      {
        std::unique_ptr<Corvalstrip> strip = makeStrip();
        ApplySetup(*strip, setup);
        RenderOptions taskOptions = options;
        taskOptions.refuseUnknownExtension = options.refuseUnknownExtension && !tasks[i].nameFromInput;
        result = RenderFile(*strip, tasks[i].in, tasks[i].out, taskOptions, {stop, &progress[i]});
      }
      catch (const std::exception& e)
      {
        result = RenderResult{};
        result.error = std::string("cannot be rendered: ") + e.what();
      }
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
  return results;
}

} // namespace corvalstrip::app
