// corvalstrip render: sound files through the strip, as a host renders a session offline.

#include "AtomicFile.h"
#include "AudioFile.h"
#include "Commands.h"
#include "Renderer.h"
#include "Settings.h"
#include "StateFile.h"
#include "StripOptions.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

// The signal that asked the program to stop, or 0. The handler only stores it (a lock-free
// atomic store is safe in a signal handler); the renders see it between blocks and remove
// their unfinished outputs themselves.
std::atomic<int> gStopSignal{0};
// If the atomic used a lock, a signal arriving while that lock was held could leave the handler
// waiting on the very thread it interrupted.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int sig)
{
  gStopSignal.store(sig, std::memory_order_relaxed);
}

// Installs the stop handler for SIGINT and SIGTERM while a render runs.
class StopSignals
{
public:
  StopSignals()
  {
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted carry on after the signal instead of failing with EINTR,
    // so a stop request does not look like a file error.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &mOldInt);
    sigaction(SIGTERM, &sa, &mOldTerm);
  }
  // Puts back the handlers that were in place before, so that after the render a signal acts as it
  // did earlier.
  ~StopSignals()
  {
    sigaction(SIGINT, &mOldInt, nullptr);
    sigaction(SIGTERM, &mOldTerm, nullptr);
  }
  // A copy would restore the old handlers a second time, perhaps while the other object still
  // needs the new ones.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  struct sigaction mOldInt{};
  struct sigaction mOldTerm{};
};

// Filled in by the command-line parser. An empty format and 0 for bits or jobs mean "not given";
// the option checks refuse 0 for both, so it cannot be confused with a user's choice.
struct RenderArgs
{
  std::vector<std::string> files;
  std::string outDir;
  int block = 512;
  bool noCompensate = false;
  std::string format;
  int bits = 0;
  bool dither = false;
  std::string stateOut;
  int jobs = 0;
  bool quiet = false;
  StripOptions strip;
};

constexpr const char* kPrefix = "corvalstrip render: ";

// Status 2 marks a run refused as a whole, apart from status 1, which means that some files
// failed.
int UsageError(const std::string& message)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, message.c_str());
  return 2;
}

bool IsFolder(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// In a folder of outputs each file keeps its name; a new container brings its extension.
std::string OutputName(const std::string& in, int container)
{
  // Only the last extension is replaced: "take.1.wav" becomes "take.1.flac" for FLAC. A name whose
  // only dot comes first, like ".wav", counts as having no extension and becomes ".wav.flac".
  const std::string name = NameOf(in);
  if (!container)
    return name;
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return stem + "." + ExtensionOf(container);
}

// A bar on stderr: how much of all the input has been rendered.
void DrawProgress(const std::vector<RenderProgress>& progress)
{
  // Each file weighs the same whatever its length. With four files, two finished, one half done
  // and one not started, the sum is 2.5 and the fraction 0.625: 20 of the 32 marks and "62%". A
  // file whose total is still 0 adds nothing, which also avoids a division by zero. The cap at 1.0
  // keeps filled within kWidth; beyond it the count of dashes would go negative and turn into a
  // huge size.
  double sum = 0.0;
  size_t finished = 0;
  for (const RenderProgress& p : progress)
  {
    const int64_t total = p.total.load(std::memory_order_relaxed);
    if (p.finished.load(std::memory_order_relaxed))
    {
      sum += 1.0;
      ++finished;
    }
    else if (total > 0)
      sum += std::min(1.0, static_cast<double>(p.done.load(std::memory_order_relaxed)) / static_cast<double>(total));
  }
  const double fraction = progress.empty() ? 1.0 : sum / static_cast<double>(progress.size());
  constexpr int kWidth = 32;
  const int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100.0));
  if (progress.size() > 1)
    std::fprintf(stderr, "  %zu of %zu files", finished, progress.size());
  std::fflush(stderr);
}

void ClearProgress()
{
  // Returns to the start of the line and erases to its end, so the messages that follow do not
  // land on the remains of the bar.
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

int RunRender(RenderArgs& args)
{
  // The session: a saved state, a preset, then the single settings, as a host applies them
  // before playback.
  StripSetup setup;
  std::string error;
  if (!args.strip.Resolve(setup, error))
    return UsageError(error);

  RenderOptions options;
  options.blockSize = args.block;
  options.compensate = !args.noCompensate;
  options.container = args.format.empty() ? 0 : FormatFromName(args.format);
  options.bits = args.bits;
  options.dither = args.dither;

  // What to render where.
  std::vector<RenderTask> tasks;
  if (args.outDir.empty())
  {
    // Without an output folder the two names are read by position, so any other count is ambiguous
    // and refused.
    if (args.files.size() != 2)
      return UsageError("give an input and an output file (IN OUT), or several inputs with -o DIR");
    tasks.push_back({args.files[0], args.files[1]});
  }
  else
  {
    if (!IsFolder(args.outDir))
      return UsageError("the output folder " + args.outDir + " does not exist");
    // back() needs a non-empty string, which this branch guarantees.
    const std::string folder = args.outDir.back() == '/' ? args.outDir : args.outDir + "/";
    for (const std::string& in : args.files)
      tasks.push_back({in, folder + OutputName(in, options.container)});
  }

  const std::string& stateIn = args.strip.StatePath();
  const std::string presetIn = args.strip.PresetPath();
  {
    // This strip lives only for this block: it takes the setup and can be saved as a state file.
    // The renders get strips of their own from the factory passed to RenderAll.
    std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
    args.strip.Apply(*strip, setup, kPrefix);
    if (!args.stateOut.empty())
    {
      // The state is written before any input is read, so this check has to come first; otherwise
      // the input would already be lost.
      for (const RenderTask& task : tasks)
        if (SameFile(args.stateOut, task.in))
          return UsageError("--save-state " + args.stateOut + " would overwrite the input " + task.in);
      if (!WriteStateFile(args.stateOut, *strip, error))
        return UsageError(error);
    }
  }

  // Outputs that would overwrite something of this run are refused before anything starts.
  std::vector<RenderResult> refused(tasks.size());
  std::vector<bool> isRefused(tasks.size(), false);
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    // Names are compared as text here, because outputs that do not exist yet have no inode to
    // compare. The inputs a/x.wav and b/x.wav both map to x.wav in the folder: the first keeps the
    // name and the second is refused, while the other files still run.
    for (size_t j = 0; j < i && !isRefused[i]; ++j)
      if (tasks[j].out == tasks[i].out)
      {
        isRefused[i] = true;
        refused[i].error = "its output " + tasks[i].out + " would replace that of " + tasks[j].in;
      }
    // The saved state file already exists at this point, so SameFile can recognise it through
    // links as well.
    if (!isRefused[i] && ((!stateIn.empty() && SameFile(tasks[i].out, stateIn)) ||
                          (!args.stateOut.empty() && SameFile(tasks[i].out, args.stateOut))))
    {
      isRefused[i] = true;
      refused[i].error = "its output " + tasks[i].out + " is the state file";
    }
    if (!isRefused[i] && !presetIn.empty() && SameFile(tasks[i].out, presetIn))
    {
      isRefused[i] = true;
      refused[i].error = "its output " + tasks[i].out + " is the preset file";
    }
  }
  // Refused tasks are left out of the run, and runIndex remembers where the others came from. If
  // task 1 of 0, 1, 2 is refused, runIndex is {0, 2} and ran[1] belongs to task 2.
  std::vector<RenderTask> toRun;
  std::vector<size_t> runIndex;
  for (size_t i = 0; i < tasks.size(); ++i)
    if (!isRefused[i])
    {
      toRun.push_back(tasks[i]);
      runIndex.push_back(i);
    }

  // hardware_concurrency may return 0 when the number of cores is unknown; one job is then used.
  const int jobs = args.jobs > 0 ? args.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // When stderr goes to a file or pipe there is no bar, so its carriage returns and escape codes
  // stay out of logs.
  const bool showProgress = !args.quiet && isatty(STDERR_FILENO);
  // Created at full size because its elements hold atomics, which cannot be moved by a growing
  // vector. It is read by the progress callback and must outlive RenderAll.
  std::vector<RenderProgress> progress(toRun.size());
  std::vector<RenderResult> ran;
  {
    // The scope ends right after the render, so the old handlers are back before results are
    // reported. The stored signal number outlasts it and is read at the end.
    StopSignals signals;
    bool drawn = false;
    ran = RenderAll(toRun, setup, options, jobs, [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); },
                    &gStopSignal, progress, [&] {
                      if (showProgress)
                      {
                        DrawProgress(progress);
                        drawn = true;
                      }
                    });
    if (drawn)
      ClearProgress();
  }

  std::vector<RenderResult> results = std::move(refused);
  // Puts the outcomes back in task order beside the refusals, so that messages follow the order of
  // the command line.
  for (size_t k = 0; k < ran.size(); ++k)
    results[runIndex[k]] = std::move(ran[k]);

  size_t failed = 0;
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    const RenderResult& r = results[i];
    // Warnings and errors go to stderr even with --quiet; summaries go to stdout, where they can
    // be piped separately.
    for (const std::string& warning : r.warnings)
      std::fprintf(stderr, "%swarning: %s: %s\n", kPrefix, tasks[i].in.c_str(), warning.c_str());
    if (r.ok)
    {
      if (!args.quiet)
        std::printf("%s\n", Summary(r, tasks[i].in, tasks[i].out).c_str());
    }
    else
    {
      ++failed;
      std::fprintf(stderr, "%s%s: %s\n", kPrefix, tasks[i].in.c_str(), r.error.c_str());
    }
  }
  // More than one task implies an output folder, so outDir is not empty here.
  if (tasks.size() > 1 && !args.quiet)
    std::printf("rendered %zu of %zu files into %s; %zu failed\n", tasks.size() - failed, tasks.size(),
                args.outDir.c_str(), failed);
  // Must come before the raise below: a process killed by a signal does not flush its stdio
  // buffers.
  std::fflush(stdout);
  std::fflush(stderr);

  if (const int sig = gStopSignal.load(std::memory_order_relaxed))
  {
    // Unfinished outputs are gone; end the way the signal asked for.
    std::signal(sig, SIG_DFL);
    // With the default action restored this normally ends the process, and the parent sees a death
    // by signal. The return after it serves if the signal does not end the process, for instance
    // while blocked, and follows the shell's convention: SIGINT, 2, gives 130.
    std::raise(sig);
    return 128 + sig;
  }
  return failed ? 1 : 0;
}

} // namespace

void AddRenderCommand(CLI::App& app, Outcome& outcome)
{
  // The options below are bound to fields of this object and written when the command line is
  // parsed, after this function has returned. The callback shares ownership, which keeps the
  // fields valid until the render has run.
  auto args = std::make_shared<RenderArgs>();
  CLI::App* cmd = app.add_subcommand(
    "render", "Render sound files through the strip: corvalstrip render IN OUT [settings], or "
              "corvalstrip render IN... -o DIR [settings]");

  cmd->add_option("files", args->files,
                  "IN OUT: the input (any file libsndfile reads, mono or stereo, any rate) and the output; "
                  "with -o, every name is an input")
    ->required()
    ->type_name("FILE");
  cmd->add_option("-o,--out-dir", args->outDir,
                  "Render every input into this existing folder, under its own name, several at once")
    ->type_name("DIR");
  cmd->add_option("--block", args->block,
                  "Host block size in frames (default 512). The strip updates its filter coefficients once "
                  "per block, so results depend on it")
    ->check(CLI::Range(kMinBlockSize, kMaxBlockSize))
    ->type_name("N");
  cmd->add_flag("--no-compensate", args->noCompensate,
                "Write the stream a host would record, latency included, as long as the input. By default "
                "the reported latency is taken out: the output lines up with the input, its tail flushed "
                "with silence");
  cmd->add_option("--format", args->format,
                  "Output container (default: the input's)")
    ->check(CLI::IsMember(FormatNames(), CLI::ignore_case))
    ->type_name("NAME");
  cmd->add_option("--bits", args->bits,
                  "Output sample format: 16 or 24 (integer PCM) or 32 (32-bit float); default: the input's")
    ->check(CLI::IsMember({16, 24, 32}))
    ->type_name("N");
  cmd->add_flag("--dither", args->dither,
                "Add TPDF dither at the output word length to 8-, 16- and 24-bit output (from a fixed seed). "
                "Without it integer output is rounded, not dithered, so renders are reproducible");
  cmd->add_option("--save-state", args->stateOut, "Save the state, after the settings, to this file")
    ->type_name("FILE");
  cmd->add_option("--jobs", args->jobs, "Files rendered at once with -o (default: the number of cores)")
    ->check(CLI::Range(1, 1024))
    ->type_name("N");
  cmd->add_flag("-q,--quiet", args->quiet, "No progress bar and no closing lines; errors and warnings still show");
  args->strip.AddTo(*cmd);
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp() +
              "\nSettings and a loaded state take effect before playback starts, so the file starts at them "
              "without a glide. Integer output clips at full scale.");

  cmd->callback([args, &outcome] { outcome.exitCode = RunRender(*args); });
}

} // namespace corvalstrip::app
