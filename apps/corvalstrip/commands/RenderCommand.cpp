// corvalstrip render: sound files through the strip, as a host renders a session offline.

#include "AtomicFile.h"
#include "AudioFile.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ProgressBar.h"
#include "RenderPool.h"
#include "Renderer.h"
#include "Settings.h"
#include "StateFile.h"
#include "StopRequest.h"
#include "Streams.h"
#include "StripOptions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

// The request that the stop handlers raise, while a render runs. The handler only raises it
// (see StopRequest); the renders see it, and every wait of theirs ends on it, and they remove
// their unfinished outputs themselves.
std::atomic<StopRequest*> gStop{nullptr};
static_assert(std::atomic<StopRequest*>::is_always_lock_free);

extern "C" void OnStopSignal(int sig)
{
  if (StopRequest* stop = gStop.load(std::memory_order_relaxed))
    stop->Raise(sig);
}

// Installs the stop handler for Ctrl-C (SIGINT), SIGTERM and a closing terminal (SIGHUP) while
// a render runs.
class StopSignals
{
public:
  explicit StopSignals(StopRequest& stop)
  {
    gStop.store(&stop, std::memory_order_relaxed);
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &sa, &mOld[i]);
  }
  ~StopSignals()
  {
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &mOld[i], nullptr);
    gStop.store(nullptr, std::memory_order_relaxed);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> mOld{};
};

struct RenderArgs
{
  std::vector<std::string> files;
  std::string outDir;
  int block = 512;
  bool noCompensate = false;
  std::string format;
  int bits = 0;
  bool dither = false;
  double quality = -1.0;
  int compression = -1;
  std::string stateOut;
  int jobs = 0;
  bool quiet = false;
  bool noClobber = false;
  StripOptions strip;
};

constexpr const char* kPrefix = "corvalstrip render: ";

int UsageError(const std::string& message)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, message.c_str());
  return kUsageExit;
}

bool IsFolder(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// In a folder of outputs each file keeps its name; a new container brings its extension.
std::string OutputName(const std::string& in, int container)
{
  const std::string name = NameOf(in);
  if (!container)
    return name;
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return stem + "." + ExtensionOf(container);
}

// Whether the path is this program's standard output, under any of its names.
bool IsStandardOutput(const std::string& path)
{
  return path == "-" || DescriptorNamed(path) == STDOUT_FILENO;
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
  options.quality = args.quality;
  options.compression = args.compression;
  options.noClobber = args.noClobber;

  // What to render where.
  std::vector<RenderTask> tasks;
  if (args.outDir.empty())
  {
    if (args.files.size() != 2)
      return UsageError("give an input and an output file (IN OUT), or several inputs with -o DIR");
    if (!CheckOutputName(args.files[1], options.container, true, error))
      return UsageError(error);
    tasks.push_back({args.files[0], args.files[1]});
  }
  else
  {
    if (!IsFolder(args.outDir))
      return UsageError("the output folder " + args.outDir + " does not exist");
    const std::string folder = args.outDir.back() == '/' ? args.outDir : args.outDir + "/";
    for (const std::string& in : args.files)
    {
      if (in == "-")
        return UsageError("- (standard input) has no name to give its output in " + args.outDir +
                          "; render it with IN OUT");
      tasks.push_back({in, folder + OutputName(in, options.container), true});
    }
  }
  if (tasks.size() == 1 && tasks[0].in == "-" && isatty(STDIN_FILENO))
    return UsageError("standard input is a terminal, not a sound file; pipe one into it, or name the input file");
  const bool toStandardOutput = std::any_of(tasks.begin(), tasks.end(), [](const RenderTask& t) {
    return IsStandardOutput(t.out);
  });
  if (toStandardOutput && isatty(STDOUT_FILENO))
    return UsageError("standard output is a terminal; redirect it into a file or a pipe, or name the output file");
  const bool stateToStandardOutput = !args.stateOut.empty() && IsStandardOutput(args.stateOut);
  if (toStandardOutput && stateToStandardOutput)
    return UsageError("--save-state " + args.stateOut + " would mix the state into the sound on standard output");
  // The closing lines go where the sound (or the state) does not, and so does whatever a
  // library prints.
  FILE* report = toStandardOutput || stateToStandardOutput ? stderr : stdout;
  std::optional<StdioOutputToStandardError> soundOnly;
  if (toStandardOutput || stateToStandardOutput)
    soundOnly.emplace();

  const std::string& stateIn = args.strip.StatePath();
  const std::string presetIn = args.strip.PresetPath();
  std::string changed;
  {
    std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
    args.strip.Apply(*strip, setup, kPrefix);
    for (const std::string& note : NotesOnSettings(setup.settings, *strip))
      std::fprintf(stderr, "%snote: %s\n", kPrefix, note.c_str());
    changed = ChangedSettings(*strip);
    if (!args.stateOut.empty())
    {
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
    for (size_t j = 0; j < i && !isRefused[i]; ++j)
      if (tasks[j].out == tasks[i].out)
      {
        isRefused[i] = true;
        refused[i].error = "its output " + tasks[i].out + " would replace that of " + tasks[j].in;
      }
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
  std::vector<RenderTask> toRun;
  std::vector<size_t> runIndex;
  for (size_t i = 0; i < tasks.size(); ++i)
    if (!isRefused[i])
    {
      toRun.push_back(tasks[i]);
      runIndex.push_back(i);
    }

  const int jobs = args.jobs > 0 ? args.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const bool showProgress = !args.quiet && isatty(STDERR_FILENO);
  std::vector<RenderProgress> progress(toRun.size());
  std::vector<RenderResult> ran;
  StopRequest stop;
  {
    StopSignals signals(stop);
    ProgressBar bar(toRun, progress);
    ran = RenderAll(toRun, setup, options, jobs, [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); }, &stop,
                    progress, [&] {
                      if (showProgress)
                        bar.Draw();
                    });
    bar.Clear();
  }

  std::vector<RenderResult> results = std::move(refused);
  for (size_t k = 0; k < ran.size(); ++k)
    results[runIndex[k]] = std::move(ran[k]);

  const std::string settingsNote = "; settings: " + (changed.empty() ? std::string("all at their defaults") : changed);
  size_t failed = 0;
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    const RenderResult& r = results[i];
    const std::string in = tasks[i].in == "-" ? "standard input" : tasks[i].in;
    for (const std::string& warning : r.warnings)
      std::fprintf(stderr, "%swarning: %s: %s\n", kPrefix, in.c_str(), warning.c_str());
    if (r.ok)
    {
      if (!args.quiet)
        std::fprintf(report, "%s%s\n", Summary(r, tasks[i].in, tasks[i].out).c_str(), settingsNote.c_str());
    }
    else
    {
      ++failed;
      std::fprintf(stderr, "%s%s: %s\n", kPrefix, in.c_str(), r.error.c_str());
    }
  }
  if (tasks.size() > 1 && !args.quiet)
    std::fprintf(report, "rendered %zu of %zu files into %s; %zu failed\n", tasks.size() - failed, tasks.size(),
                 args.outDir.c_str(), failed);
  std::fflush(stdout);
  std::fflush(stderr);

  if (const int sig = stop.Signal())
  {
    // Unfinished outputs are gone; end the way the signal asked for.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return 128 + sig;
  }
  return failed ? 1 : 0;
}

} // namespace

void AddRenderCommand(CLI::App& app, Outcome& outcome)
{
  auto args = std::make_shared<RenderArgs>();
  CLI::App* cmd = app.add_subcommand(
    "render", "Render sound files through the strip: corvalstrip render IN OUT [settings], or "
              "corvalstrip render IN... -o DIR [settings]");

  cmd->add_option("files", args->files,
                  "IN OUT: the input (any file libsndfile reads, mono or stereo, any rate) and the output; "
                  "with -o, every name is an input. - is standard input as IN and standard output as OUT; a "
                  "FIFO or device is read or written in place")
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
                  "Output container (default: the one the output name's extension picks, else the input's)")
    ->check(CLI::IsMember(FormatNames(), CLI::ignore_case))
    ->type_name("NAME");
  cmd->add_option("--bits", args->bits,
                  "Output sample format: 16 or 24 (integer PCM) or 32 (32-bit float); default: the input's")
    ->check(CLI::IsMember({16, 24, 32}))
    ->type_name("N");
  cmd->add_flag("--dither", args->dither,
                "Add TPDF dither at the output word length to 8-, 16- and 24-bit output (from a fixed seed). "
                "Without it integer output is rounded, not dithered, so renders are reproducible");
  cmd->add_option("--quality", args->quality,
                  "Quality of Ogg Vorbis, Opus and MP3 output, from 0 (smallest file) to 10 (best sound); "
                  "default: the encoder's own (4 for Vorbis)")
    ->check(CLI::Range(0.0, kMaxQuality))
    ->type_name("Q");
  cmd->add_option("--compression", args->compression,
                  "Compression of FLAC output, from 0 (fastest) to 8 (smallest file), as flac -0 to -8; "
                  "default 5. The sound is the same at every level")
    ->check(CLI::Range(0, kMaxCompression))
    ->type_name("N");
  cmd->add_option("--save-state", args->stateOut, "Save the state, after the settings, to this file")
    ->type_name("FILE");
  cmd->add_option("--jobs", args->jobs, "Files rendered at once with -o (default: the number of cores)")
    ->check(CLI::Range(1, 1024))
    ->type_name("N");
  cmd->add_flag("-n,--no-clobber", args->noClobber,
                "Refuse to replace an output file that exists (FIFOs, devices and - are written as always)");
  cmd->add_flag("-q,--quiet", args->quiet,
                "No progress bar and no closing lines; errors, warnings and notes still show");
  args->strip.AddTo(*cmd);
  cmd->footer(SettingOptions::ParameterHelp() + "\n" + StripOptions::OrderHelp() +
              "\nSettings and a loaded state take effect before playback starts, so the file starts at them "
              "without a glide. Integer output clips at full scale, with a warning.\n"
              "The output name's extension picks the container: " + KnownExtensions() +
              "; another one is refused unless --format names the container. An output file appears whole "
              "or not at all, and one that exists is replaced only where you may write it, keeping its mode.");

  cmd->callback([args, &outcome] { outcome.exitCode = RunRender(*args); });
}

} // namespace corvalstrip::app
