// The bundle in Debian's command-line LV2 hosts, as their users run them: lv2file (with its
// settings and with a factory preset), ffmpeg's lv2 filter, ecasound's -elv2 and GStreamer's
// lv2 elements each process a file, and each output must be what `corvalstrip render
// --no-compensate` makes of the same file with the same settings at the host's block length,
// bit for bit. Every host is made to run blocks of one length (lv2file -b, ffmpeg's
// asetnsamples, ecasound -b, GStreamer's audiobuffersplit). A case whose host is not installed
// is skipped with a message.

#include "LV2TestHost.h"
#include "RenderCommand.h"
#include "Subprocess.h"
#include "WavFile.h"
#include "XvfbServer.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef CORVALSTRIP_PROGRAM
#error "CORVALSTRIP_PROGRAM: the path of the corvalstrip program"
#endif

namespace corvalstrip::lv2::test {
namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;
// Not a whole number of blocks: the last one is shorter.
constexpr size_t kFrames = 3000;

// The hosts are no sanitized programs: the sanitizer builds preload their runtime for them so
// that they can load the instrumented bundle, and leave the hosts' own leaks to them.
std::vector<std::string> HostEnvironment(const TempFolder& folder)
{
  std::vector<std::string> env = {"GST_REGISTRY=" + folder.File("gst-registry.bin"), "HOME=" + folder.Path()};
#ifdef CORVALSTRIP_SANITIZER_RUNTIME
  env.push_back(std::string("LD_PRELOAD=") + CORVALSTRIP_SANITIZER_RUNTIME);
  env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
  return env;
}

enum class Host
{
  Lv2file,
  Ffmpeg,
  Ecasound,
  Gstreamer
};

struct HostCase
{
  const char* name;
  Host host;
  int nChans;
  std::vector<Setting> settings;
  const char* preset = nullptr; // a factory preset the host loads first
};

void PrintTo(const HostCase& c, std::ostream* os)
{
  *os << c.name;
}

const char* Program(Host host)
{
  switch (host)
  {
    case Host::Lv2file: return "lv2file";
    case Host::Ffmpeg: return "ffmpeg";
    case Host::Ecasound: return "ecasound";
    case Host::Gstreamer: return "gst-launch-1.0";
  }
  return "";
}

const char* Package(Host host)
{
  switch (host)
  {
    case Host::Lv2file: return "lv2file";
    case Host::Ffmpeg: return "ffmpeg";
    case Host::Ecasound: return "ecasound";
    case Host::Gstreamer: return "gstreamer1.0-tools, gstreamer1.0-plugins-good and -bad";
  }
  return "";
}

// The value the case gives a parameter, or nullptr.
const char* ValueOf(const HostCase& c, int param)
{
  const char* value = nullptr;
  for (const Setting& s : c.settings)
    if (s.param == param)
      value = s.value;
  return value;
}

// The host's command line that processes in into out.
std::vector<std::string> HostCommand(const HostCase& c, const std::string& in, const std::string& out)
{
  const char* uri = c.nChans == 1 ? kMonoURI : kStereoURI;
  std::vector<std::string> args = {Program(c.host)};
  switch (c.host)
  {
    case Host::Lv2file:
      args.insert(args.end(), {"-i", in, "-o", out, "-b", std::to_string(kBlock), "--ignore-clipping"});
      if (c.preset)
        args.insert(args.end(), {"-P", c.preset});
      for (const Setting& s : c.settings)
        args.insert(args.end(), {"-p", ParamSymbol(kParamTable[static_cast<size_t>(s.param)]) + ":" + s.value});
      args.push_back(uri);
      break;
    case Host::Ffmpeg:
    {
      // The filter's options are separated by colons, so those of the URI are escaped.
      std::string filter = "asetnsamples=n=" + std::to_string(kBlock) + ":p=0,lv2=p=";
      for (const char* u = uri; *u; ++u)
        filter += *u == ':' ? std::string("\\\\:") : std::string(1, *u);
      for (size_t i = 0; i < c.settings.size(); ++i)
        filter += std::string(i ? "|" : ":c=") + ParamSymbol(kParamTable[static_cast<size_t>(c.settings[i].param)]) +
                  "=" + c.settings[i].value;
      args.insert(args.end(), {"-nostdin", "-loglevel", "error", "-y", "-i", in, "-af", filter, "-c:a", "pcm_f32le", out});
      break;
    }
    case Host::Ecasound:
    {
      // Every control input in port order (ecasound sets the ones not given to 0), the host's
      // bypass switch last.
      std::string effect = std::string("-elv2:") + uri;
      for (int i = 0; i < kNumParams; ++i)
      {
        const char* value = ValueOf(c, i);
        effect += "," + (value ? std::string(value) : std::to_string(kParamTable[static_cast<size_t>(i)].defaultValue));
      }
      effect += ",1";
      args.insert(args.end(), {"-q", "-b:" + std::to_string(kBlock),
                               "-f:f32_le," + std::to_string(c.nChans) + "," + std::to_string(kRate), "-i", in,
                               effect, "-o", out});
      break;
    }
    case Host::Gstreamer:
    {
      std::string element = uri;
      for (char& ch : element)
        if (ch == ':' || ch == '.')
          ch = '-';
      args.insert(args.end(), {"-q", "filesrc", "location=" + in, "!", "wavparse", "!", "audiobuffersplit",
                               "output-buffer-duration=" + std::to_string(kBlock) + "/" + std::to_string(kRate), "!",
                               element});
      // GStreamer makes every toggled port a property that is false whatever its default: the
      // host's bypass switch, too, is switched on here ("Bypass" is a list, whose default it
      // keeps).
      args.push_back("enabled=true");
      for (const Setting& s : c.settings)
      {
        std::string property = ParamSymbol(kParamTable[static_cast<size_t>(s.param)], '-');
        args.push_back(property + "=" + s.value);
      }
      args.insert(args.end(), {"!", "wavenc", "!", "filesink", "location=" + out});
      break;
    }
  }
  return args;
}

class CommandLineHost : public ::testing::TestWithParam<HostCase>
{
};

TEST_P(CommandLineHost, GivesTheRenderedFileBitForBit)
{
  const HostCase& c = GetParam();
#ifdef CORVALSTRIP_THREAD_SANITIZER
  if (c.host == Host::Gstreamer)
    GTEST_SKIP() << "GStreamer's own threads, in its uninstrumented code, give the thread sanitizer reports of "
                 << "GStreamer's; the GStreamer cases run in the plain and the address-sanitizer builds";
#endif
  if (!graphics_test::OnPath(Program(c.host)))
    GTEST_SKIP() << Program(c.host) << " is not installed (Debian " << Package(c.host) << "): the case is skipped";
  TempFolder folder;
  const std::string in = folder.File("in.wav");
  ASSERT_TRUE(WriteWav(in, Audio::Signal(c.nChans, kFrames, 5), kRate));

  const ProgramResult hosted = RunProgram(HostCommand(c, in, folder.File("host.wav")), HostEnvironment(folder));
  ASSERT_EQ(hosted.exitCode, 0) << hosted.output;
  std::string error;
  const Audio out = ReadWav(folder.File("host.wav"), error);
  ASSERT_TRUE(error.empty()) << error << hosted.output;
  ASSERT_EQ(out.nChans, c.nChans);
  // ecasound writes its last block whole.
  ASSERT_GE(out.frames, kFrames);

  const ProgramResult rendered =
    RunProgram(RenderCommand(CORVALSTRIP_PROGRAM, in, folder.File("render.wav"), kBlock, c.settings, c.preset));
  ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
  const Audio expected = ReadWav(folder.File("render.wav"), error);
  ASSERT_TRUE(error.empty()) << error;

  Audio head(c.nChans, kFrames);
  for (int ch = 0; ch < c.nChans; ++ch)
    head.data[static_cast<size_t>(ch)].assign(out.data[static_cast<size_t>(ch)].begin(),
                                              out.data[static_cast<size_t>(ch)].begin() + kFrames);
  std::string difference;
  EXPECT_TRUE(SameBits(head, expected, difference)) << difference;
}

const std::vector<Setting> kColoured = {{kPreampGain, "9.5"}, {kHighPass, "2"},  {kLowFreq, "3"}, {kLowGain, "6"},
                                        {kMidFreq, "4"},      {kMidGain, "-4.5"}, {kMicPre, "1"}, {kOutputTrim, "-3"}};
const std::vector<Setting> kOversampled = {{kOversampling, "1"}, {kPreampGain, "18"}, {kHighGain, "7.25"}};

INSTANTIATE_TEST_SUITE_P(
  Files, CommandLineHost,
  ::testing::Values(HostCase{"lv2file_stereo_coloured", Host::Lv2file, 2, kColoured},
                    HostCase{"lv2file_mono_oversampled", Host::Lv2file, 1, kOversampled},
                    HostCase{"lv2file_preset_warm_vocal", Host::Lv2file, 2, {}, "Warm Vocal"},
                    HostCase{"lv2file_preset_and_a_setting", Host::Lv2file, 1, {{kHighGain, "2"}}, "Bass DI Grit"},
                    HostCase{"ffmpeg_stereo_coloured", Host::Ffmpeg, 2, kColoured},
                    HostCase{"ffmpeg_mono_oversampled", Host::Ffmpeg, 1, kOversampled},
                    HostCase{"ecasound_stereo_coloured", Host::Ecasound, 2, kColoured},
                    HostCase{"ecasound_mono_strip_out", Host::Ecasound, 1, {{kBypass, "0"}, {kPreampGain, "12"}}},
                    HostCase{"gstreamer_stereo_defaults", Host::Gstreamer, 2, {}},
                    HostCase{"gstreamer_stereo_oversampled", Host::Gstreamer, 2, kOversampled},
                    HostCase{"gstreamer_mono_coloured", Host::Gstreamer, 1, kColoured}), corvalstrip::test::PrintedName{});

} // namespace
} // namespace corvalstrip::lv2::test
