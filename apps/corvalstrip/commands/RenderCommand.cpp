// corvalstrip render: sound files through the strip, as a host renders a session offline.

#include "AtomicFile.h"
#include "AudioFile.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ProgressBar.h"
#include "RenderPlan.h"
#include "RenderPool.h"
#include "Renderer.h"
#include "Settings.h"
#include "StateFile.h"
#include "StopRequest.h"
#include "Streams.h"
#include "StripOptions.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace corvalstrip::app {

namespace {

// The request that the stop handlers raise, while a render runs. The handler only raises it
// (see StopRequest); the renders see it, and every wait of theirs ends on it, and they remove
// their unfinished outputs themselves.
std::atomic<StopRequest*> gStop{nullptr};
// The handler may interrupt any instruction of the program. An atomic that used a lock could leave
// it waiting for a lock that the interrupted thread holds.
static_assert(std::atomic<StopRequest*>::is_always_lock_free);

// Reads the pointer once, so that the test and the call see the same value. The signal number goes
// into the request because RunRender needs it later to end the process by that same signal.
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
  // The pointer is set before the first handler goes in, so a signal that arrives at once finds
  // its request. The request must outlive this object, and only one such object may exist at a
  // time, as they would share gStop.
  explicit StopSignals(StopRequest& stop)
  {
    gStop.store(&stop, std::memory_order_relaxed);
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it, instead of
    // failing with EINTR. A wait therefore can't count on the signal alone to end it; it has to
    // watch the request.
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &sa, &mOld[i]);
  }
  // Undoes the constructor in reverse: the earlier handlers come back first, then the pointer is
  // cleared.
  ~StopSignals()
  {
    for (size_t i = 0; i < kSignals.size(); ++i)
      sigaction(kSignals[i], &mOld[i], nullptr);
    gStop.store(nullptr, std::memory_order_relaxed);
  }
  // A copy's destructor would put the old handlers back and clear gStop while the original still
  // counts on both.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

private:
  // mOld[i] keeps the earlier action of kSignals[i], so both arrays need the same length.
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> mOld{};
};

// The command line as parsed. A default of 0, -1 or an empty string means that the option was not
// given. Quality and compression use -1 because 0 is a real choice for them.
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

// Prints the message on one line and hands the exit code back, so that a caller can report and
// return in one statement.
int Refuse(const std::string& message, int exitCode)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, OneLine(message).c_str());
  return exitCode;
}

// The files of a batch that a stop cut off are named one by one (RenderFile says how far each
// came); those it found not yet started (waiting for their turn, or for their writer) are
// counted.
void ReportResults(const RenderArgs& args, const std::vector<RenderTask>& tasks,
                   const std::vector<RenderResult>& results, const std::vector<bool>& started, FILE* report,
                   const std::string& settingsNote, size_t& failed)
{
  // These files are counted in failed as well. With five files, two rendered, one cut off and two
  // not started, failed is 3 and notStarted is 2.
  size_t notStarted = 0;
  for (size_t i = 0; i < tasks.size(); ++i)
  {
    const RenderResult& r = results[i];
    const std::string in = tasks[i].in == "-" ? "standard input" : tasks[i].in;
    // Warnings are printed for failed files too, and --quiet does not hold them back.
    for (const std::string& warning : r.warnings)
      std::fprintf(stderr, "%swarning: %s\n", kPrefix, OneLine(in + ": " + warning).c_str());
    if (r.ok)
    {
      if (!args.quiet)
        std::fprintf(report, "%s\n", OneLine(Summary(r, tasks[i].in, tasks[i].out) + settingsNote).c_str());
      continue;
    }
    ++failed;
    // A single file always gets its own message, even if it was stopped before it started, since a
    // count says nothing useful about one file.
    if (r.interrupted && !started[i] && tasks.size() > 1)
      ++notStarted;
    else
      std::fprintf(stderr, "%s%s\n", kPrefix, OneLine(in + ": " + r.error).c_str());
  }
  if (notStarted > 0)
    std::fprintf(stderr, "%sinterrupted; %zu of the %zu files %s not started, and nothing was written for %s\n",
                 kPrefix, notStarted, tasks.size(), notStarted == 1 ? "was" : "were",
                 notStarted == 1 ? "it" : "them");
}

// Goes from checks to work to report: settings and plan are settled first, then the state file is
// opened, the files are rendered, the results are printed, and only then is the state put in
// place. Each early return comes before any rendering.
int RunRender(RenderArgs& args)
{
  // The session: a saved state, a preset, then the single settings, as a host applies them
  // before playback.
  StripSetup setup;
  std::string error;
  if (const SetupFault fault = args.strip.Resolve(setup, error); fault != SetupFault::kNone)
    return Refuse(error, ExitCodeOf(fault));

  RenderOptions options;
  options.blockSize = args.block;
  options.compensate = !args.noCompensate;
  // 0 means that no container was asked for, which leaves the choice to the output's name or to
  // the input.
  options.container = args.format.empty() ? 0 : FormatFromName(args.format);
  options.bits = args.bits;
  options.dither = args.dither;
  options.quality = args.quality;
  options.compression = args.compression;
  options.noClobber = args.noClobber;

  // What to render where, every output checked against every file of the run before anything
  // is read or written.
  RenderRequest request;
  request.files = args.files;
  request.outDir = args.outDir;
  request.container = options.container;
  request.bits = args.bits;
  request.noClobber = args.noClobber;
  request.stateIn = args.strip.StatePath();
  request.presetIn = args.strip.PresetPath();
  request.stateOut = args.stateOut;
  RenderPlan plan;
  int planned = 0;
  // Make sets the exit code along with the message, because a plan can fail as a usage error or as
  // a file error.
  if (!plan.Make(request, error, planned))
    return Refuse(error, planned);
  // A reference into the plan, which therefore has to stay alive and unchanged for the rest of the
  // function.
  const std::vector<RenderTask>& tasks = plan.Tasks();
  // The closing lines go where the sound (or the state) does not, and so does whatever a
  // library prints.
  FILE* report = plan.SoundToStandardOutput() || plan.StateToStandardOutput() ? stderr : stdout;
  // Optional, so that it is created only when standard output carries sound or state, yet lasts
  // until the function returns and not just to the end of the if.
  std::optional<StdioOutputToStandardError> soundOnly;
  if (plan.SoundToStandardOutput() || plan.StateToStandardOutput())
    soundOnly.emplace();

  std::string changed;
  PendingStateFile stateOut;
  {
    // This instance renders nothing. It yields the notes, the list of changed settings and the
    // state to save, and is gone at the end of the block; the renders get instances of their own
    // from the factory passed to RenderAll.
    std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
    args.strip.Apply(*strip, setup, kPrefix);
    for (const std::string& note : NotesOnSettings(setup.settings, *strip))
      std::fprintf(stderr, "%snote: %s\n", kPrefix, note.c_str());
    changed = ChangedSettings(*strip);
    // Made now and put in place only once every file has been rendered.
    if (!args.stateOut.empty() && !stateOut.Open(args.stateOut, *strip, args.noClobber, error))
      return Refuse("--save-state " + args.stateOut + ": " + error, kFileExit);
  }

  // Only files that the plan did not refuse are rendered, and runIndex leads back to their place
  // in tasks. If the second of three is refused, toRun holds tasks 0 and 2, runIndex is {0, 2},
  // and ran[1] ends up in results[2].
  std::vector<RenderTask> toRun;
  std::vector<size_t> runIndex;
  for (size_t i = 0; i < tasks.size(); ++i)
    if (plan.Refused()[i].empty())
    {
      toRun.push_back(tasks[i]);
      runIndex.push_back(i);
    }

  const int jobs = args.jobs > 0 ? args.jobs : UsableCores();
  // The bar is drawn only on a terminal, so a redirected stderr holds nothing but messages.
  const bool showProgress = !args.quiet && isatty(STDERR_FILENO);
  // Runs parallel to toRun, not to tasks: progress[k] belongs to toRun[k].
  std::vector<RenderProgress> progress(toRun.size());
  std::vector<RenderResult> ran;
  // Declared outside the block because its signal is still read after the handlers have been
  // removed.
  StopRequest stop;
  {
    // Declared first and so destroyed last: the stop handlers stay in place until the bar is gone.
    StopSignals signals(stop);
    ProgressBar bar(toRun, progress);
    ran = RenderAll(toRun, setup, options, jobs, [] { return std::unique_ptr<Corvalstrip>(MakePlug({})); }, &stop,
                    progress, [&] {
                      if (showProgress)
                        bar.Draw();
                    });
    // Takes the bar off the terminal before the warnings and closing lines are printed.
    bar.Clear();
  }

  std::vector<RenderResult> results(tasks.size());
  // Starts out true, so that a refused file is reported by name with its own reason and not
  // counted among those that a stop kept from starting.
  std::vector<bool> started(tasks.size(), true);
  // For files that ran this text is empty, and the loop below replaces the whole result.
  for (size_t i = 0; i < tasks.size(); ++i)
    results[i].error = plan.Refused()[i];
  for (size_t k = 0; k < ran.size(); ++k)
  {
    results[runIndex[k]] = std::move(ran[k]);
    started[runIndex[k]] = progress[k].started.load(std::memory_order_relaxed);
  }

  const std::string settingsNote = "; settings: " + (changed.empty() ? std::string("all at their defaults") : changed);
  size_t failed = 0;
  ReportResults(args, tasks, results, started, report, settingsNote, failed);
  if (tasks.size() > 1 && !args.quiet)
    std::fprintf(report, "rendered %zu of %zu files into %s; %zu failed\n", tasks.size() - failed, tasks.size(),
                 args.outDir.c_str(), failed);

  // The state of a render that did not succeed is not saved.
  int exitCode = failed ? kFileExit : 0;
  if (!args.stateOut.empty())
  {
    // A stop keeps the state from being saved even if every file had already been rendered.
    if (failed || stop.Signal())
    {
      stateOut.Abandon();
      std::fprintf(stderr, "%s\n",
                   OneLine(kPrefix + ("--save-state " + args.stateOut + ": not written, as the render ") +
                           (stop.Signal() ? "was interrupted" : "did not succeed"))
                     .c_str());
    }
    else if (stateOut.Commit(&stop, error) == Step::kFailed)
    {
      // A state that can't be put in place fails the command, although all the sound files were
      // written.
      std::fprintf(stderr, "%s\n", OneLine(kPrefix + ("--save-state " + args.stateOut + ": " + error)).c_str());
      exitCode = kFileExit;
    }
  }
  // Must come before the raise below: a process ended by a signal's default action does not flush
  // its stdio buffers, and the report would be lost.
  std::fflush(stdout);
  std::fflush(stderr);

  if (const int sig = stop.Signal())
  {
    // Unfinished outputs are gone; end the way the signal asked for.
    std::signal(sig, SIG_DFL);
    // With the default action restored this normally ends the process, so the calling shell sees a
    // death by signal and not an ordinary exit. The return after it counts only if the signal is
    // blocked, and follows the shell's convention: SIGINT, 2, gives 130 and SIGTERM, 15, gives
    // 143.
    std::raise(sig);
    return 128 + sig;
  }
  return exitCode;
}

} // namespace

// Only declares the options; the work starts in the callback, once the parser has filled in the
// arguments. They are shared with the callback because they must outlive this function, and the
// exit code leaves through the outcome, which the caller has to keep alive.
void AddRenderCommand(CLI::App& app, Outcome& outcome)
{
  auto args = std::make_shared<RenderArgs>();
  CLI::App* cmd = app.add_subcommand(
    "render", "Render sound files through the strip: corvalstrip render IN OUT [settings], or "
              "corvalstrip render IN... -o DIR [settings]");

  // The parser only asks for at least one name. That there must be exactly two without -o is
  // checked in RenderPlan::MakeTasks.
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
                  "Host block size in frames, 1 to 65536 (default 512). The strip updates its filter coefficients "
                  "once per block, so results depend on it")
    ->check(WholeNumber(kMinBlockSize, kMaxBlockSize))
    ->type_name("N");
  cmd->add_flag("--no-compensate", args->noCompensate,
                "Write the stream a host would record, latency included, as long as the input. By default "
                "the reported latency is taken out: the output lines up with the input, its tail flushed "
                "with silence");
  cmd->add_option("--format", args->format,
                  "Output container (default: the one the output name's extension picks, else the input's)")
    ->check(OneOf(FormatNames(), true))
    ->type_name("NAME");
  cmd->add_option("--bits", args->bits,
                  "Output sample format: 16 or 24 (integer PCM) or 32 (32-bit float); default: the input's")
    ->check(OneOf({"16", "24", "32"}))
    ->type_name("N");
  cmd->add_flag("--dither", args->dither,
                "Add TPDF dither at the output word length to 8-, 16- and 24-bit output (from a fixed seed). "
                "Without it integer output is rounded, not dithered, so renders are reproducible");
  // The range applies to a value that is typed in, not to the default, so -1 stays available as
  // the mark for an option not given. The same holds for --compression.
  cmd->add_option("--quality", args->quality,
                  "Quality of Ogg Vorbis, Opus and MP3 output, from 0 (smallest file) to 10 (best sound); "
                  "default: the encoder's own (4 for Vorbis)")
    ->check(Number(0.0, kMaxQuality))
    ->type_name("Q");
  cmd->add_option("--compression", args->compression,
                  "Compression of FLAC output, from 0 (fastest) to 8 (smallest file), as flac -0 to -8; "
                  "default 5. The sound is the same at every level")
    ->check(WholeNumber(0, kMaxCompression))
    ->type_name("N");
  cmd->add_option("--save-state", args->stateOut, "Save the state, after the settings, to this file")
    ->type_name("FILE");
  // 0 can't be typed in, so in RunRender it can only mean that the option is absent, and the
  // number of usable cores is taken.
  cmd->add_option("--jobs", args->jobs,
                  "Files rendered at once with -o, 1 to 1024 (default: the number of cores the program may run on)")
    ->check(WholeNumber(1, 1024))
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
              "; another one is refused unless --format names the container. The sample format is the input's "
              "where the container holds it, else the container's nearest (the input's word length, float for "
              "a lossy input, else 24-bit PCM), as the closing line says. Every tag of the input goes to the "
              "output where its container holds it (FLAC, Ogg and Opus any Vorbis comment, MP3 an ID3v2 tag); "
              "one warning names the rest. An output file appears whole or not at all, and one that exists is "
              "replaced only where you may write it, keeping its mode.");

  cmd->callback([args, &outcome] { outcome.exitCode = RunRender(*args); });
}

} // namespace corvalstrip::app
