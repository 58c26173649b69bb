#pragma once
// The progress of a render on a terminal, in one line that is redrawn in place: the file (or,
// for several, how many are done and the one under way), a bar, the share done, the time
// elapsed and left, and the speed as a multiple of real time.

#include "RenderPool.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace corvalstrip::app {

// What the line shows at one moment.
struct ProgressView
{
  std::string name;     // the file under way
  size_t files = 1;
  size_t finished = 0;
  double fraction = 0.0;    // of all the input, 0 to 1
  double elapsed = 0.0;     // seconds since the render began
  double audioSeconds = 0.0; // of sound rendered so far
  // The file under way is a stream being kept whole before it is read (bytesKept so far), or a
  // stream of unknown length being read as it comes.
  bool keeping = false;
  int64_t bytesKept = 0;
  bool lengthUnknown = false;
};

// "in.wav [########--------]  42%  0:03 elapsed  0:04 left  87.3x", fitted into width columns
// (the name shortened from its start, then the bar dropped, where they do not fit). While a
// stream is kept whole: "standard input: reading the input, 12.3 MB  0:03 elapsed"; for a
// stream of unknown length: "standard input: 1:24 of sound  0:03 elapsed  28.0x".
std::string ProgressLine(const ProgressView& view, int width);

class ProgressBar
{
public:
  // tasks and progress (one entry per task) outlive the bar.
  ProgressBar(const std::vector<RenderTask>& tasks, const std::vector<RenderProgress>& progress);

  // Redraws the line on stderr, as wide as the terminal.
  void Draw();
  // Removes the line, if one was drawn.
  void Clear();

private:
  ProgressView View() const;

  const std::vector<RenderTask>& mTasks;
  const std::vector<RenderProgress>& mProgress;
  std::chrono::steady_clock::time_point mStart;
  bool mDrawn = false;
};

} // namespace corvalstrip::app
