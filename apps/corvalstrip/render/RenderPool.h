#pragma once
// Several renders at once: a list of tasks (an input and its output each) rendered by up to jobs
// threads, each with a new instance of the strip given the same settings.

#include "Renderer.h"
#include "Settings.h"
#include "StopRequest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvalstrip::app {

struct RenderTask
{
  std::string in;
  std::string out;
  bool nameFromInput = false; // out was made from in's name (an unknown extension is kept)
};

// The cores this process may run on (its affinity, which taskset and container limits set), at
// least 1: the default number of renders at once.
int UsableCores();

using StripFactory = std::function<std::unique_ptr<Corvalstrip>()>;

// Renders every task, up to jobs at once, each with its own instance made by makeStrip and
// given setup; an input that waits for a writer (a FIFO) takes its turn once it can be read, so
// that it holds up none of the others. progress has one entry per task; a task whose turn comes
// after a stop is reported interrupted and never marked started. tick runs on the calling
// thread about ten times a second while the renders run. One failing task does not stop the
// others.
std::vector<RenderResult> RenderAll(const std::vector<RenderTask>& tasks, const StripSetup& setup,
                                    const RenderOptions& options, int jobs, const StripFactory& makeStrip,
                                    const StopRequest* stop, std::vector<RenderProgress>& progress,
                                    const std::function<void()>& tick = {});

} // namespace corvalstrip::app
