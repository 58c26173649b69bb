/*
 * Turns the counters that the render threads update into one status line on stderr. Draw takes a
 * snapshot through View, has ProgressLine lay it out for the terminal's width, and writes it over
 * the line before; Clear wipes what Draw left. The layout depends on nothing but the snapshot and
 * the width, so the clock, the shared counters and the terminal are read outside it. The counters
 * are atomics loaded one by one without a lock, so a snapshot may mix slightly different moments.
 */
#include "ProgressBar.h"

#include "AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace corvalstrip::app {

namespace {

// m:ss, or h:mm:ss from an hour on.
std::string Clock(double seconds)
{
  // Rounds before splitting, so 59.6 s reads 1:00 rather than 0:60; 3725 s gives 1:02:05.
  const long total = std::lround(std::max(0.0, seconds));
  char buf[32];
  if (total >= 3600)
    std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld:%02ld", total / 60, total % 60);
  return buf;
}

int TerminalWidth()
{
  // Falls back to 80 columns when stderr is not a terminal or reports a width of 0.
  winsize ws{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
}

} // namespace

namespace {

// The line without a bar or a share done: the name and what is known, fitted into width.
std::string PlainLine(const ProgressView& view, const std::string& figures, int width)
{
  std::string name = view.name;
  if (view.files > 1)
    name = "[" + std::to_string(view.finished) + "/" + std::to_string(view.files) + "] " + name;
  // Takes off the empty last column and the two characters of ": ". The floor of 4 leaves at least
  // one character of the name after the "...".
  const int room = std::max(4, width - 1 - static_cast<int>(figures.size()) - 2);
  if (static_cast<int>(name.size()) > room)
    name = "..." + name.substr(name.size() - static_cast<size_t>(room - 3));
  return (name + ": " + figures).substr(0, static_cast<size_t>(std::max(0, width - 1)));
}

std::string Speed(const ProgressView& view)
{
  char speed[32];
  if (view.elapsed > 0.0)
    std::snprintf(speed, sizeof speed, "%.1fx", view.audioSeconds / view.elapsed);
  else
    std::snprintf(speed, sizeof speed, "-.-x");
  return speed;
}

} // namespace

std::string ProgressLine(const ProgressView& view, int width)
{
  if (view.keeping)
  {
    char kept[64];
    std::snprintf(kept, sizeof kept, "%.1f MB", static_cast<double>(view.bytesKept) / 1e6);
    return PlainLine(view, "reading the input, " + std::string(kept) + "  " + Clock(view.elapsed) + " elapsed", width);
  }
  if (view.lengthUnknown)
    return PlainLine(view, Clock(view.audioSeconds) + " of sound  " + Clock(view.elapsed) + " elapsed  " + Speed(view),
                     width);

  const double fraction = std::clamp(view.fraction, 0.0, 1.0);
  // The time left is guessed from the pace so far, once there is a pace to go by.
  const bool paced = fraction > 0.0 && view.elapsed >= 0.5;
  char figures[128];
  // The percentage is cut, not rounded, so 99.9% done shows 99% and 100% waits for the full share.
  std::snprintf(figures, sizeof figures, " %3d%%  %s elapsed  %s left  %s", static_cast<int>(fraction * 100.0),
                Clock(view.elapsed).c_str(),
                paced ? Clock(view.elapsed * (1.0 - fraction) / fraction).c_str() : "-:--", Speed(view).c_str());

  std::string name = view.name;
  if (view.files > 1)
    name = "[" + std::to_string(view.finished) + "/" + std::to_string(view.files) + "] " + name;
  constexpr int kMinBar = 10;
  constexpr int kMaxBar = 40;
  const int fixed = static_cast<int>(std::string(figures).size()) + 3; // " [" and "]"
  const int room = width - 1 - fixed; // the last column stays empty, so that the line never wraps
  // Reserves the shortest bar first, so a long name is cut before the bar is given up.
  const int nameRoom = std::max(4, room - kMinBar);
  if (static_cast<int>(name.size()) > nameRoom)
    name = "..." + name.substr(name.size() - static_cast<size_t>(nameRoom - 3));
  // At width 80 with 37 characters of figures, fixed is 40 and room 39: "in.wav" leaves a bar of
  // 33, of which a fraction of 0.42 fills 13.
  const int barWidth = std::min(kMaxBar, room - static_cast<int>(name.size()));
  // Reached only when room is below 14, where the name's floor of 4 eats into the bar's minimum.
  if (barWidth < kMinBar)
    return (name + figures).substr(0, static_cast<size_t>(std::max(0, width - 1)));
  const int filled = static_cast<int>(fraction * barWidth);
  return name + " [" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(barWidth - filled), '-') + "]" + figures;
}

ProgressBar::ProgressBar(const std::vector<RenderTask>& tasks, const std::vector<RenderProgress>& progress)
  : mTasks(tasks)
  , mProgress(progress)
  , mStart(std::chrono::steady_clock::now())
{
}

ProgressView ProgressBar::View() const
{
  ProgressView view;
  view.files = mProgress.size();
  view.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - mStart).count();
  double sum = 0.0;
  const RenderTask* current = nullptr;
  for (size_t i = 0; i < mProgress.size(); ++i)
  {
    const RenderProgress& p = mProgress[i];
    const int64_t done = p.done.load(std::memory_order_relaxed);
    const int64_t total = p.total.load(std::memory_order_relaxed);
    const int rate = p.sampleRate.load(std::memory_order_relaxed);
    // Counted before the finished test below, so completed files stay in the speed figure.
    if (rate > 0)
      view.audioSeconds += static_cast<double>(done) / rate;
    if (p.finished.load(std::memory_order_relaxed))
    {
      // A finished file counts as whole whatever its counters say, so one that failed early cannot
      // hold the bar below 100%.
      sum += 1.0;
      ++view.finished;
      continue;
    }
    if (total > 0)
      sum += std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
    // The first file in task order that has started and not finished gives the name.
    if (!current && p.started.load(std::memory_order_relaxed))
    {
      current = &mTasks[i];
      view.keeping = p.input.keeping.load(std::memory_order_relaxed);
      view.bytesKept = p.input.bytesKept.load(std::memory_order_relaxed);
      view.lengthUnknown = !view.keeping && total == 0 && rate > 0 && mProgress.size() == 1;
    }
  }
  // Files weigh the same whatever their length: one finished and one half done out of four give
  // 1.5 / 4 = 0.375.
  view.fraction = mProgress.empty() ? 1.0 : sum / static_cast<double>(mProgress.size());
  if (!current && !mTasks.empty())
    current = &mTasks.back();
  if (current)
    view.name = current->in == "-" ? "standard input" : NameOf(current->in);
  return view;
}

void ProgressBar::Draw()
{
  // The erase after the text removes the tail of a longer previous line.
  std::fprintf(stderr, "\r%s\033[K", ProgressLine(View(), TerminalWidth()).c_str());
  std::fflush(stderr);
  mDrawn = true;
}

void ProgressBar::Clear()
{
  // Keeps escape codes out of stderr when no line was drawn.
  if (!mDrawn)
    return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  mDrawn = false;
}

} // namespace corvalstrip::app
