// corvalstrip demo: a short piece of music made in code, rendered through the strip with a
// setting that shows what it does, written as a dry and a processed file side by side.

#include "AtomicFile.h"
#include "AudioFile.h"
#include "Commands.h"
#include "DemoSignal.h"
#include "Renderer.h"
#include "Settings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace corvalstrip::app {

namespace {

constexpr const char* kPrefix = "corvalstrip demo: ";

// Some drive into the preamp, a gentle high-pass, a low lift, presence in the mids, air on
// top, with oversampling for the cleanest saturation, and the level brought back to about
// the dry one's so that the two compare fairly.
constexpr const char* kDemoSettings[] = {
  "Preamp Gain=6",   "HighPass=50Hz", "Low Freq=110Hz",  "Low Gain=3",
  "Mid Freq=3.2kHz", "Mid Gain=2",    "High Gain=4",     "Oversampling=Oversampling On",
  "Output Trim=-1",
};

int Fail(const std::string& message)
{
  std::fprintf(stderr, "%s%s\n", kPrefix, message.c_str());
  return 1;
}

bool MakeFolder(const std::string& dir, std::string& error)
{
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0)
  {
    if (S_ISDIR(st.st_mode))
      return true;
    error = dir + " exists and is not a folder";
    return false;
  }
  if (mkdir(dir.c_str(), 0777) != 0)
  {
    error = "cannot make the folder " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

int RunDemo(const std::string& dir)
{
  std::string error;
  StripSetup setup;
  for (const char* text : kDemoSettings)
  {
    Setting setting{};
    if (!ParseAssignment(text, setting, error))
      return Fail(error);
    setup.settings.push_back(setting);
  }
  if (!MakeFolder(dir, error))
    return Fail(error);

  const std::string dry = dir + "/dry.wav";
  const std::string processed = dir + "/processed.wav";
  const int format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  if (!WriteSoundFile(dry, format, 2, kDemoSampleRate, MakeDemoSignal(), error))
    return Fail(error);

  std::unique_ptr<Corvalstrip> strip(MakePlug(iplug::InstanceInfo{}));
  ApplySetup(*strip, setup);
  const RenderResult result = RenderFile(*strip, dry, processed, RenderOptions{});
  if (!result.ok)
    return Fail(dry + ": " + result.error);

  std::printf("Made %.0f seconds of music (bass line, chord, drums; stereo, %d Hz, 24-bit WAV):\n  %s\n",
              kDemoSeconds, kDemoSampleRate, dry.c_str());
  std::printf("Rendered it through the strip with %s:\n  %s\n", DescribeSettings(setup.settings).c_str(),
              processed.c_str());
  std::printf("%s\n", Summary(result, dry, processed).c_str());
  return 0;
}

} // namespace

void AddDemoCommand(CLI::App& app, Outcome& outcome)
{
  auto dir = std::make_shared<std::string>("corvalstrip-demo");
  CLI::App* cmd = app.add_subcommand("demo", "Make a short piece of music, render it through the strip with a "
                                             "flattering setting, and write the dry and processed files");
  cmd->add_option("--out", *dir, "Folder for the two files (made if missing; default ./corvalstrip-demo)")
    ->type_name("DIR");
  cmd->callback([dir, &outcome] { outcome.exitCode = RunDemo(*dir); });
}

} // namespace corvalstrip::app
