// The plug-ins inside Ardour 7 itself, headless, as a user's session holds them: a new session
// (ardour7-new_session), one track playing a file of clicks through the plug-in (set up by
// ardour7-lua running BuildSession.lua) and the session exported by ardour7-export, each in a
// process of its own. Every click of the export is then located against what must be there:
// the strip's own render of the file (`corvalstrip render`, which takes the reported latency
// out) where the strip processes, the file itself where it is bypassed. Ardour compensates the
// latency that the plug-in reports, so a click found anywhere but at lag 0 means that the
// plug-in delays its output by something else than it reports.
//
// Ardour runs on its dummy backend with a home folder of the test's own, and finds the build's
// bundle (and the LV2 vocabulary, but no other copy of this plug-in) through LV2_PATH.

#include "LV2Ports.h"
#include "Subprocess.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace corvalstrip::lv2::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kFrames = 2 * kRate;

// A click (a single sample, 0.5 left and -0.25 right) every 100 ms. Switches of the automated
// cases fall on beats of Ardour's default tempo (120 bpm: 24000 samples), where its beat-time
// automation lists hold them exactly, and 75 ms away from every click, more than any fade
// between the dry and the processed signal may take.
constexpr int kFirstClick = 3600;
constexpr int kClickSpacing = 4800;
constexpr int kOffAt = 24000;
constexpr int kOnAt = 72000;
// The frames over which automation of a list parameter (not a switch) changes position.
constexpr int kRamp = 64;

// Around each click the export is compared with the reference over this window, at lags up to
// kMaxLag either way (more than the largest latency the strip reports).
constexpr int kWindowBefore = 100;
constexpr int kWindowAfter = 800;
constexpr int kMaxLag = 120;
// Where the lag is right, what the export may differ from the reference by: a click one sample
// off differs by tenths, a switch that is not clean by far more than this. Where nothing changed
// the latency, the strip's output reaches the export as it is, up to the rounding of the tails:
// after the host's bypass is switched off again the strip must sound as if it had never been
// bypassed (playing on from a state kept from before the bypass differs by some 1e-6).
constexpr double kTolerance = 1e-5;
constexpr double kExact = 1e-9;

constexpr const char* kSession = "corvalstrip";

std::string ReadText(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool HaveArdour()
{
  return std::string(CORVALSTRIP_ARDOUR_LUA).size() > 0 && std::string(CORVALSTRIP_ARDOUR_NEW_SESSION).size() > 0 &&
         std::string(CORVALSTRIP_ARDOUR_EXPORT).size() > 0;
}

Audio Clicks(int nChans)
{
  Audio audio(nChans, kFrames);
  for (int at = kFirstClick; at < kFrames; at += kClickSpacing)
  {
    audio.data[0][static_cast<size_t>(at)] = 0.5f;
    if (nChans == 2)
      audio.data[1][static_cast<size_t>(at)] = -0.25f;
  }
  return audio;
}

// A parameter value by index (Ardour's port; `corvalstrip render` gets the host ID, index + 1).
struct Setting
{
  int param;
  double value;
};

std::string Number(double v)
{
  std::ostringstream s;
  s.precision(9);
  s << v;
  return s.str();
}

// One Ardour session in a folder of its own, with the environment every Ardour program of it runs in.
class ArdourSession
{
public:
  ArdourSession()
  {
    const std::string home = mFolder.File("home");
    fs::create_directories(home);
    // Only the build's bundle and the vocabulary (the build's folder of it, which leaves out a
    // copy of the plug-in installed on the system, so that none stands in for the one under test).
    const std::string lv2 = mFolder.File("lv2");
    fs::create_directories(lv2);
    fs::create_directory_symlink(CORVALSTRIP_LV2_BUNDLE_DIR, lv2 + "/" + kBundleName);
    for (const fs::directory_entry& e : fs::directory_iterator(CORVALSTRIP_LV2_VOCABULARY_DIR))
      fs::create_directory_symlink(e.path(), lv2 + "/" + e.path().filename().string());
    mEnv = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_CACHE_HOME=" + home + "/.cache",
            "XDG_DATA_HOME=" + home + "/.local/share", "LV2_PATH=" + lv2};
  }

  std::string Dir() const { return mFolder.File(kSession); }
  std::string File(const std::string& name) const { return mFolder.File(name); }

  // ardour7-new_session, then the source file into the session's audio folder.
  void Create(const Audio& source)
  {
    Run({CORVALSTRIP_ARDOUR_NEW_SESSION, "-s", std::to_string(kRate), Dir(), kSession}, "ardour7-new_session");
    ASSERT_TRUE(WriteWav(Dir() + "/interchange/" + kSession + "/audiofiles/source.wav", source, kRate));
    mChannels = source.nChans;
  }

  // BuildSession.lua with the plug-in of the source's channel count and these arguments.
  void Build(const std::vector<std::string>& extra)
  {
    std::vector<std::string> args = {CORVALSTRIP_ARDOUR_LUA, CORVALSTRIP_ARDOUR_SCRIPTS "/BuildSession.lua",
                                      "dir=" + Dir(), "name=" + std::string(kSession), "file=source.wav",
                                      "frames=" + std::to_string(kFrames), "channels=" + std::to_string(mChannels),
                                      std::string("plugin=") + (mChannels == 1 ? kMonoURI : kStereoURI)};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string out = Run(args, "ardour7-lua BuildSession.lua").output;
    EXPECT_NE(out.find("\nbuilt"), std::string::npos) << out;
  }

  // InspectSession.lua: the session reopened, saved again as the snapshot.
  std::string Inspect(const std::string& snapshot)
  {
    const std::string out = Run({CORVALSTRIP_ARDOUR_LUA, CORVALSTRIP_ARDOUR_SCRIPTS "/InspectSession.lua",
                                 "dir=" + Dir(), "name=" + std::string(kSession), "snapshot=" + snapshot,
                                 "parameters=" + std::to_string(kNumParams)},
                                "ardour7-lua InspectSession.lua")
                              .output;
    EXPECT_NE(out.find("\ninspected"), std::string::npos) << out;
    return out;
  }

  // ardour7-export of the snapshot's session range as 32-bit float. ardour7-export has been
  // seen to hang, rarely, before its export had started, and on a loaded machine to abort in
  // its own export code ("double free or corruption", about one export in ten when eight run at
  // once, whatever plug-in the session holds: x42's fil4 as often as this one). An export that
  // does not finish in time, or that ends by a signal, is made again, and the test says so.
  Audio Export(const std::string& snapshot)
  {
    const std::string path = File(snapshot + "-export.wav");
    const std::vector<std::string> command = {CORVALSTRIP_ARDOUR_EXPORT, "-b", "float", "-o", path, Dir(), snapshot};
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt)
    {
      std::error_code ec;
      fs::remove(path, ec);
      const bool last = attempt == kAttempts;
      const ProgramResult run = Run(command, "ardour7-export", !last);
      if (last || (run.exitCode != kTimedOut && run.exitCode != kEndedBySignal))
        break;
      std::cout << "ardour7-export " << (run.exitCode == kTimedOut ? "did not finish in time" : "ended by a signal")
                << " (attempt " << attempt << "): exporting again\n"
                << run.output << "\n";
    }
    std::string error;
    Audio exported = ReadWav(path, error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(exported.frames, static_cast<size_t>(kFrames));
    return exported;
  }

  // `corvalstrip render` of the source with these settings (latency taken out).
  Audio Render(const std::vector<Setting>& settings)
  {
    std::vector<std::string> args = {CORVALSTRIP_PROGRAM, "render", Dir() + "/interchange/" + kSession + "/audiofiles/source.wav",
                                     File("render.wav"), "--quiet"};
    for (const Setting& s : settings)
    {
      args.push_back("--set");
      args.push_back(std::to_string(s.param + 1) + "=" + Number(s.value));
    }
    const ProgramResult run = RunProgram(args);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::string error;
    Audio rendered = ReadWav(File("render.wav"), error);
    EXPECT_TRUE(error.empty()) << error;
    return rendered;
  }

private:
  // Runs an Ardour program under a time limit (a hung Ardour must not hold the suite); a
  // failure is the test's unless it is a time-out or a death by a signal that the caller takes
  // care of.
  ProgramResult Run(const std::vector<std::string>& command, const char* what, bool mayEndAbnormally = false)
  {
    std::vector<std::string> args = {"timeout", "-k", "10", std::to_string(kTimeLimit)};
    args.insert(args.end(), command.begin(), command.end());
    const ProgramResult run = RunProgram(args, mEnv);
    if (!(mayEndAbnormally && (run.exitCode == kTimedOut || run.exitCode == kEndedBySignal)))
    {
      EXPECT_EQ(run.exitCode, 0) << what << " failed"
                                 << (run.exitCode == kTimedOut ? " (it did not finish in time)" : "") << ":\n"
                                 << run.output;
    }
    return run;
  }

  // Ardour's programs take a few seconds here; `timeout` exits with 124 when the limit ends one.
  static constexpr int kTimeLimit = 90;
  static constexpr int kTimedOut = 124;
  // `timeout` passes on a signal that ended the program by ending itself with it.
  static constexpr int kEndedBySignal = -1;

  TempFolder mFolder;
  std::vector<std::string> mEnv;
  int mChannels = 2;
};

// Where a click of the reference is found in the export, and by how much the two differ there;
// silent when the export holds nothing there at all.
struct Found
{
  int lag = 0;
  double difference = 0.0;
  bool silent = false;
};

Found Locate(const Audio& exported, const Audio& reference, int at)
{
  // The export is the master bus, always stereo; a mono track feeds its first channel only.
  auto window = [&](int lag, bool squares) {
    double sum = 0.0;
    double largest = 0.0;
    for (int c = 0; c < reference.nChans; ++c)
      for (int i = at - kWindowBefore; i < at + kWindowAfter; ++i)
      {
        const double d = static_cast<double>(exported.data[static_cast<size_t>(c)][static_cast<size_t>(i + lag)]) -
                         reference.data[static_cast<size_t>(c)][static_cast<size_t>(i)];
        sum += d * d;
        largest = std::max(largest, std::abs(d));
      }
    return squares ? sum : largest;
  };
  Found best;
  double bestSum = window(0, true);
  for (int lag = -kMaxLag; lag <= kMaxLag; ++lag)
  {
    const double sum = window(lag, true);
    if (sum < bestSum)
    {
      bestSum = sum;
      best.lag = lag;
    }
  }
  best.difference = window(best.lag, false);
  double peak = 0.0;
  for (int c = 0; c < reference.nChans; ++c)
    for (int i = at - kWindowBefore - kMaxLag; i < at + kWindowAfter + kMaxLag; ++i)
      peak = std::max(peak, std::abs(static_cast<double>(exported.data[static_cast<size_t>(c)][static_cast<size_t>(i)])));
  best.silent = peak < 1e-3;
  return best;
}

// What the export must hold around each click: the processed render or the dry file. Where the
// strip's own switch changes the latency it reports, Ardour takes the new latency in a while
// later (its latency compensation is recomputed by a thread of its own, which a freewheeling
// export does not wait for): the first clicks after such a switch may be found at staleLag, the
// lag that the latency compensated before the switch gives, until the export is aligned again
// for the rest of the stretch.
struct Expected
{
  int at;
  bool processed;
  int staleLag = 0;
  double tolerance = kTolerance;
};

// Every click located. true when each is at lag 0 within the tolerance, but for the clicks
// that may still be at their stale lag; the last click before a switch and at the end must be
// aligned. report gets the lags in runs of clicks ("clicks 1-5 at lag 0, 6-15 at lag -16, ...")
// and the largest difference where aligned.
bool LocateAll(const Audio& exported, const Audio& processed, const Audio& dry, const std::vector<Expected>& clicks,
               std::string& report)
{
  bool aligned = true;
  double largest = 0.0;
  std::ostringstream runs;
  size_t runStart = 0;
  std::string runText;
  bool stale = false; // the clicks of this stretch so far were all at their stale lag
  for (size_t k = 0; k < clicks.size(); ++k)
  {
    const Expected& e = clicks[k];
    const Found f = Locate(exported, e.processed ? processed : dry, e.at);
    const bool newStretch = k == 0 || clicks[k - 1].processed != e.processed;
    const bool lastOfStretch = k + 1 == clicks.size() || clicks[k + 1].processed != e.processed;
    stale = (newStretch || stale) && e.staleLag != 0 && f.lag == e.staleLag && !lastOfStretch;
    aligned = aligned && f.difference <= e.tolerance && (f.lag == 0 || stale);
    if (f.lag == 0)
      largest = std::max(largest, f.difference);
    const std::string text = f.silent ? "silent" : "at lag " + std::to_string(f.lag);
    if (k > 0 && text != runText)
    {
      runs << "clicks " << runStart + 1 << "-" << k << " " << runText << ", ";
      runStart = k;
    }
    runText = text;
  }
  runs << "clicks " << runStart + 1 << "-" << clicks.size() << " " << runText;
  runs << "; largest difference where aligned " << largest;
  report = runs.str();
  return aligned;
}

// The rest of the line that a script printed after "key ", or "?".
std::string Printed(const std::string& output, const std::string& key)
{
  const std::string text = "\n" + output;
  const size_t at = text.find("\n" + key + " ");
  if (at == std::string::npos)
    return "?";
  const size_t from = at + key.size() + 2;
  return text.substr(from, text.find('\n', from) - from);
}

// The BuildSession.lua arguments that set these values.
std::vector<std::string> SetArguments(const std::vector<Setting>& settings)
{
  std::vector<std::string> args;
  for (const Setting& s : settings)
    args.push_back("set=" + std::to_string(s.param) + ":" + Number(s.value));
  return args;
}

// A case in Ardour: skipped where Ardour is not installed, else a new session with the file of
// clicks of the case's channel count.
template <typename Case>
class InArdour : public ::testing::TestWithParam<Case>
{
protected:
  void SetUp() override
  {
    if (!HaveArdour())
      GTEST_SKIP() << "Ardour 7 is not installed (ardour7-lua, ardour7-new_session, ardour7-export of Debian's "
                      "ardour package); the tests in Ardour are skipped";
    source = Clicks(this->GetParam().nChans);
    ASSERT_NO_FATAL_FAILURE(session.Create(source));
  }

  Audio source{1, 0};
  ArdourSession session;
};

// ---------------------------------------------------------------------------------------------
// Exports: processing, the host's bypass for the whole session and switched off and on again,
// the strip's own "Bypass" switched off and on by automation.

enum class Bypass
{
  None,
  Host,
  HostOffAndOn,
  StripOffAndOn,
};

struct ExportCase
{
  int nChans;
  bool oversampling;
  Bypass bypass;
};

std::string CaseName(const ExportCase& c)
{
  static const char* const kBypassNames[] = {"processing", "host_bypass", "host_bypass_off_and_on",
                                             "strip_bypass_automated"};
  return std::string(c.nChans == 1 ? "mono" : "stereo") + (c.oversampling ? "_oversampling_on_" : "_oversampling_off_") +
         kBypassNames[static_cast<int>(c.bypass)];
}

void PrintTo(const ExportCase& c, std::ostream* os)
{
  *os << CaseName(c);
}

class ArdourExport : public InArdour<ExportCase>
{
};

TEST_P(ArdourExport, EveryClickOfTheExportIsWhereTheSourceHasIt)
{
  const ExportCase& c = GetParam();
  std::vector<Setting> settings;
  if (c.oversampling)
    settings.push_back({kOversampling, 1});
  std::vector<std::string> args = SetArguments(settings);
  const std::string offAndOn = ":0:1," + std::to_string(kOffAt) + ":0," + std::to_string(kOnAt) + ":1";
  // "Bypass" is a list of two positions, whose automation Ardour follows along the line from
  // point to point (it keeps steps for switches alone): each change is a short ramp between
  // two points, which the strip takes at its nearest position.
  const std::string stepOffAndOn = ":0:1," + std::to_string(kOffAt - kRamp) + ":1," + std::to_string(kOffAt) + ":0," +
                                   std::to_string(kOnAt - kRamp) + ":0," + std::to_string(kOnAt) + ":1";
  if (c.bypass == Bypass::Host)
    args.push_back("host-bypass=1");
  else if (c.bypass == Bypass::HostOffAndOn)
    args.push_back("automate=" + std::to_string(kEnabledPort) + offAndOn);
  else if (c.bypass == Bypass::StripOffAndOn)
    args.push_back("automate=" + std::to_string(ParamPort(kBypass)) + stepOffAndOn);
  session.Build(args);
  ASSERT_FALSE(HasFailure());

  const Audio exported = session.Export(kSession);
  const Audio processed = session.Render(settings);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(exported.nChans, 2);
  ASSERT_EQ(processed.nChans, c.nChans);

  // While the strip's own "Bypass" is 0 it reports no latency; the host's bypass keeps it.
  const int latency = c.oversampling ? 80 : 16;
  std::vector<Expected> clicks;
  for (int at = kFirstClick; at < kFrames; at += kClickSpacing)
  {
    const bool switchedOff = c.bypass == Bypass::Host || (c.bypass != Bypass::None && at > kOffAt && at < kOnAt);
    int staleLag = 0;
    if (c.bypass == Bypass::StripOffAndOn && at > kOffAt)
      staleLag = switchedOff ? -latency : latency;
    const bool backOn = c.bypass == Bypass::HostOffAndOn && at > kOnAt;
    clicks.push_back({at, !switchedOff, staleLag, backOn ? kExact : kTolerance});
  }
  std::string report;
  const bool aligned = LocateAll(exported, processed, source, clicks, report);
  std::cout << "ardour export " << CaseName(c) << ": " << report << "\n";
  EXPECT_TRUE(aligned) << "Ardour's export is not time-aligned with its source, or differs from what the strip "
                          "makes of it: "
                       << report;
}

std::vector<ExportCase> ExportCases()
{
  std::vector<ExportCase> cases;
  for (int nChans : {1, 2})
    for (bool oversampling : {false, true})
      for (Bypass bypass : {Bypass::None, Bypass::Host, Bypass::HostOffAndOn, Bypass::StripOffAndOn})
        cases.push_back({nChans, oversampling, bypass});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ArdourExport, ::testing::ValuesIn(ExportCases()),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return CaseName(info.param); });

// ---------------------------------------------------------------------------------------------
// A saved session opened in a new Ardour process: every value back, in Ardour and in the
// plug-in's own 100-byte state, and the same audio as the strip gives with those values.

struct ReloadCase
{
  const char* name;
  int nChans;
  std::array<double, kNumParams> values; // in parameter-index order
};

void PrintTo(const ReloadCase& c, std::ostream* os)
{
  *os << c.name;
}

// Between the two cases every parameter has a value other than its default.
const ReloadCase kReloadCases[] = {
  {"stereo_processing", 2, {6.5, -3.2, 2, 3, 4.5, 4, -6, 3.3, 1, 1, 1}},
  {"mono_strip_bypassed", 1, {-4.2, 2.5, 4, 1, -7.5, 6, 9, -12, 0, 1, 0}},
};

std::vector<uint8_t> Base64(const std::string& text)
{
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int nBits = 0;
  for (char ch : text)
  {
    static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t v = kDigits.find(ch);
    if (v == std::string::npos)
      continue; // line breaks and the padding
    bits = (bits << 6) | static_cast<uint32_t>(v);
    nBits += 6;
    if (nBits >= 8)
    {
      nBits -= 8;
      bytes.push_back(static_cast<uint8_t>(bits >> nBits));
    }
  }
  return bytes;
}

// The plug-in's state chunk as the snapshot's session file references it: the state folder of
// the plug-in's processor, its state.ttl, the chunk property in base64.
std::vector<uint8_t> SavedChunk(const ArdourSession& session, const std::string& snapshot, std::string& where)
{
  const std::string xml = ReadText(session.Dir() + "/" + snapshot + ".ardour");
  where = snapshot + ".ardour names no state folder for the plug-in";
  const size_t plugin = xml.find("unique-id=\"urn:com.hollowmerecraft:corvalstrip:");
  const size_t processor = xml.rfind("<Processor id=\"", plugin);
  const size_t stateDir = xml.find("state-dir=\"", plugin);
  if (plugin == std::string::npos || processor == std::string::npos || stateDir == std::string::npos)
    return {};
  auto quoted = [&](size_t from) {
    const size_t start = xml.find('"', from) + 1;
    return xml.substr(start, xml.find('"', start) - start);
  };
  where = session.Dir() + "/plugins/" + quoted(processor) + "/" + quoted(stateDir) + "/state.ttl";
  // <URI> """base64"""^^xsd:base64Binary (or in single quotes).
  const std::string ttl = ReadText(where);
  const size_t property = ttl.find("<" + std::string(kStateChunkURI) + ">");
  const size_t open = ttl.find('"', property);
  const size_t start = ttl.find_first_not_of('"', open);
  const size_t end = ttl.find('"', start);
  const size_t after = ttl.find_first_not_of('"', end);
  const std::string type = "^^xsd:base64Binary";
  if (property == std::string::npos || end == std::string::npos || after == std::string::npos ||
      ttl.compare(after, type.size(), type) != 0)
    return {};
  return Base64(ttl.substr(start, end - start));
}

class ArdourReload : public InArdour<ReloadCase>
{
};

TEST_P(ArdourReload, SavedSessionReopensWithEveryValueAndTheSameAudio)
{
  const ReloadCase& c = GetParam();
  std::vector<Setting> settings;
  for (int i = 0; i < kNumParams; ++i)
    settings.push_back({i, c.values[static_cast<size_t>(i)]});
  session.Build(SetArguments(settings));
  ASSERT_FALSE(HasFailure());

  // A new process opens it and saves it again under another name.
  const std::string inspected = session.Inspect("reopened");
  ASSERT_FALSE(HasFailure());
  for (int i = 0; i < kNumParams; ++i)
  {
    const std::string printed = Printed(inspected, "value " + std::to_string(i));
    EXPECT_NEAR(std::atof(printed.c_str()), c.values[static_cast<size_t>(i)], 1e-6)
      << "Ardour holds parameter " << i << " as " << printed << " after reopening";
  }
  EXPECT_EQ(Printed(inspected, "enabled"), "1");

  // The state that the reopened instance saved: editor words of an editor never opened, then
  // the eleven values.
  std::string where;
  const std::vector<uint8_t> chunk = SavedChunk(session, "reopened", where);
  ASSERT_EQ(chunk.size(), 100u) << "the plug-in's saved state in " << where;
  for (int b = 0; b < 12; ++b)
    EXPECT_EQ(chunk[static_cast<size_t>(b)], 0) << "editor word byte " << b;
  for (int i = 0; i < kNumParams; ++i)
  {
    double v = 0.0;
    std::memcpy(&v, chunk.data() + 12 + 8 * i, sizeof v);
    EXPECT_NEAR(v, c.values[static_cast<size_t>(i)], 1e-6) << "parameter " << i << " in the saved state";
  }

  // The reopened snapshot exported by yet another process sounds as the strip does with the values.
  const Audio exported = session.Export("reopened");
  const Audio rendered = session.Render(settings);
  ASSERT_FALSE(HasFailure());
  std::vector<Expected> clicks;
  for (int at = kFirstClick; at < kFrames; at += kClickSpacing)
    clicks.push_back({at, true});
  std::string report;
  const bool aligned = LocateAll(exported, rendered, source, clicks, report);
  double largest = 0.0;
  for (int ch = 0; ch < c.nChans; ++ch)
    for (size_t i = 0; i < rendered.frames; ++i)
      largest = std::max(largest, std::abs(static_cast<double>(exported.data[static_cast<size_t>(ch)][i]) -
                                           rendered.data[static_cast<size_t>(ch)][i]));
  std::cout << "ardour reopened " << c.name << " (latency " << Printed(inspected, "latency") << "): " << report
            << "; largest difference over the file " << largest << "\n";
  EXPECT_TRUE(aligned) << report;
  EXPECT_LE(largest, kTolerance) << "the reopened session does not sound as the strip does with its values";
}

INSTANTIATE_TEST_SUITE_P(Cases, ArdourReload, ::testing::ValuesIn(kReloadCases),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace corvalstrip::lv2::test
