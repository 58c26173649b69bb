// A mixing session's load: N instances of a plug-in, each with its own buffers, run round-robin
// block by block as a host runs the inserts of its tracks. It reports the CPU time per sample
// frame per instance for N = 1, 8, 32, 128 and blocks of 32, 64, 128 and 512 frames at 48 kHz:
// the strip through the LV2 bundle's run (loaded with lilv, as a host loads it), the strip
// through its processor entry directly (the host's float buffers, without a wrapper), each with
// oversampling off and on, and x42's fil4 equaliser through the same host loop where lilv finds
// it.
//
//   session_bench [--rounds R] [--samples S] [--instances 1,8,...] [--blocks 32,...]
//                 [--paths lv2,direct,fil4] [--oversampling off,on] [--channels mono,stereo]
//                 [--idle] [--input-blocks K] [--raw FILE]
//   session_bench --table FILE...
//
// --channels: the stereo plug-ins (the default), their mono forms (as a DAW's mono tracks hold
// them: one input and one output), or both in every round. --idle: every cell also with an input
// of digital silence, as an idle track gets it (between takes, a muted region), beside the noise.
//
// Each instance plays its own noise. By default that is one block of it, the same block at every
// run; --input-blocks K gives each instance K blocks of noise, played in turn, as a host brings
// new audio to every block. The distinction matters for a plug-in whose work branches on the
// signal (the strip's saturation, through the library's tanh and atan): a single instance that
// meets the same few samples again and again lets the processor's branch predictor learn their
// outcomes, which many instances with noise of their own, or fresh audio, never allow.
//
// Every round measures every cell once, in the same order; the table gives each cell's median
// over the rounds. --raw appends each measurement as a line to FILE, and --table prints the
// table of the medians of the lines of any number of such files, so that the runs of two builds
// can be interleaved (one round of each in turn) and compared. Pin it to one core (taskset).

#include "Corvalstrip.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#ifndef CORVALSTRIP_LV2_BUNDLE_DIR
#error "CORVALSTRIP_LV2_BUNDLE_DIR names the build's bundle folder"
#endif

namespace {

constexpr double kRate = 48000.0;
// The plug-ins' stereo and mono forms.
const char* StripURI(int channels)
{
  return channels == 1 ? "urn:com.hollowmerecraft:corvalstrip:mono" : "urn:com.hollowmerecraft:corvalstrip:stereo";
}
const char* Fil4URI(int channels)
{
  return channels == 1 ? "http://gareus.org/oss/lv2/fil4#mono" : "http://gareus.org/oss/lv2/fil4#stereo";
}

// Every section of the strip in use: "HighPass" 80Hz, low 60Hz +4 dB, mid 1.6kHz -3 dB, high
// +5 dB, "Preamp Gain" 6, "Output Trim" -2, curve A. By parameter index and by port symbol.
struct Setting
{
  int index;
  const char* symbol;
  double value;
};
constexpr Setting kStripSettings[] = {
  {corvalstrip::kHighPass, "highpass", 2},       {corvalstrip::kLowFreq, "low_freq", 2},
  {corvalstrip::kLowGain, "low_gain", 4},        {corvalstrip::kMidFreq, "mid_freq", 3},
  {corvalstrip::kMidGain, "mid_gain", -3},       {corvalstrip::kHighGain, "high_gain", 5},
  {corvalstrip::kPreampGain, "preamp_gain", 6},  {corvalstrip::kOutputTrim, "output_trim", -2},
  {corvalstrip::kMicPre, "mic_pre", 0},
};
// fil4 set to a comparable job: its high-pass at 80 Hz, its low shelf at 60 Hz +4 dB, a bell at
// 1.6 kHz -3 dB and its high shelf +5 dB; its other bells in but flat, as it starts.
constexpr Setting kFil4Settings[] = {
  {0, "HighPass", 1}, {0, "HPfreq", 80},  {0, "LSsec", 1},   {0, "LSfreq", 60}, {0, "LSgain", 4},
  {0, "freq3", 1600}, {0, "gain3", -3},   {0, "HSsec", 1},   {0, "HSgain", 5},  {0, "enable", 1},
};

// What one cell of the table runs.
enum class Path
{
  Lv2,    // the strip's LV2 run
  Direct, // the strip's block processor, on doubles
  Fil4,   // the peer's LV2 run
};

const char* PathName(Path p)
{
  switch (p)
  {
    case Path::Lv2: return "lv2";
    case Path::Direct: return "direct";
    case Path::Fil4: return "fil4";
  }
  return "?";
}

double ThreadSeconds()
{
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What the instances play.
enum class Input
{
  Noise, // single-precision noise at half of full scale, as a host delivers it
  Idle,  // digital silence
};

const char* InputName(Input in)
{
  return in == Input::Idle ? "idle" : "noise";
}

std::vector<float> Signal(Input kind, std::mt19937& rng, int n)
{
  std::uniform_real_distribution<double> dist(-0.5, 0.5);
  std::vector<float> v(static_cast<size_t>(n), 0.0f);
  if (kind == Input::Noise)
    for (float& x : v)
      x = static_cast<float>(dist(rng));
  return v;
}

// How an instance is made: its channels, oversampling, block, input, and the blocks of input it
// plays in turn.
struct InstanceSetup
{
  int channels;
  bool oversampling;
  int block;
  Input input;
  int inputBlocks;
};

// The URID map a host passes (filled while instances are made, before any run).
struct Urids
{
  std::vector<std::string> uris;
  LV2_URID_Map map{this, Map};

  static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri)
  {
    auto* self = static_cast<Urids*>(handle);
    for (size_t i = 0; i < self->uris.size(); ++i)
      if (self->uris[i] == uri)
        return static_cast<LV2_URID>(i + 1);
    self->uris.emplace_back(uri);
    return static_cast<LV2_URID>(self->uris.size());
  }
  LV2_URID Get(const char* uri) { return Map(this, uri); }
};

// One instance with its own port buffers: control values, two audio inputs and outputs, and
// for a plug-in with atom ports an empty input sequence and an output buffer.
class Lv2Instance
{
public:
  Lv2Instance(LilvWorld* world, const LilvPlugin* plugin, bool strip, Urids& urids, const InstanceSetup& setup,
              std::mt19937& rng)
    : mBlock(setup.block), mMaxBlock(setup.block), mInputBlocks(setup.inputBlocks)
  {
    const uint32_t nPorts = lilv_plugin_get_num_ports(plugin);
    mControls.assign(nPorts, 0.0f);
    std::vector<float> defaults(nPorts, NAN);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
    LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
    LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);

    mOptions = {{LV2_OPTIONS_INSTANCE, 0, urids.Get(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                 urids.Get(LV2_ATOM__Int), &mMaxBlock},
                {LV2_OPTIONS_INSTANCE, 0, urids.Get(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t),
                 urids.Get(LV2_ATOM__Int), &mBlock},
                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature mapFeature{LV2_URID__map, &urids.map};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, mOptions.data()};
    const LV2_Feature* features[] = {&mapFeature, &optionsFeature, nullptr};
    mInstance = lilv_plugin_instantiate(plugin, kRate, features);
    if (!mInstance)
    {
      std::fprintf(stderr, "session_bench: %s did not instantiate\n", lilv_node_as_uri(lilv_plugin_get_uri(plugin)));
      std::exit(1);
    }
    mChunkType = urids.Get(LV2_ATOM__Chunk);
    mSequenceType = urids.Get(LV2_ATOM__Sequence);

    int audioIn = 0, audioOut = 0;
    for (uint32_t p = 0; p < nPorts; ++p)
    {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
      const bool isInput = lilv_port_is_a(plugin, port, input);
      const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
      if (lilv_port_is_a(plugin, port, audio))
      {
        if (isInput)
          mInPorts[audioIn % 2] = p;
        std::vector<float>& buffer = isInput ? mIn[audioIn++ % 2] : mOut[audioOut++ % 2];
        buffer = isInput ? Signal(setup.input, rng, setup.block * setup.inputBlocks)
                         : std::vector<float>(static_cast<size_t>(setup.block));
        lilv_instance_connect_port(mInstance, p, buffer.data());
      }
      else if (lilv_port_is_a(plugin, port, control))
      {
        mControls[p] = std::isnan(defaults[p]) ? 0.0f : defaults[p];
        for (const Setting& s : strip ? std::vector<Setting>(std::begin(kStripSettings), std::end(kStripSettings))
                                      : std::vector<Setting>(std::begin(kFil4Settings), std::end(kFil4Settings)))
          if (symbol == s.symbol)
            mControls[p] = static_cast<float>(s.value);
        if (strip && symbol == "oversampling")
          mControls[p] = setup.oversampling ? 1.0f : 0.0f;
        lilv_instance_connect_port(mInstance, p, &mControls[p]);
      }
      else if (lilv_port_is_a(plugin, port, atom))
      {
        auto& buffer = isInput ? mAtomIn : mAtomOut;
        buffer.assign(1024, 0);
        lilv_instance_connect_port(mInstance, p, buffer.data());
      }
    }
    lilv_node_free(audio);
    lilv_node_free(control);
    lilv_node_free(atom);
    lilv_node_free(input);
    lilv_instance_activate(mInstance);
  }

  ~Lv2Instance()
  {
    lilv_instance_deactivate(mInstance);
    lilv_instance_free(mInstance);
  }

  void Run()
  {
    if (!mAtomIn.empty())
    {
      auto* in = reinterpret_cast<LV2_Atom_Sequence*>(mAtomIn.data());
      in->atom = {sizeof(LV2_Atom_Sequence_Body), mSequenceType};
      in->body = {0, 0};
    }
    if (!mAtomOut.empty())
    {
      auto* out = reinterpret_cast<LV2_Atom*>(mAtomOut.data());
      *out = {static_cast<uint32_t>(mAtomOut.size() * sizeof(uint64_t) - sizeof(LV2_Atom)), mChunkType};
    }
    if (mInputBlocks > 1)
    {
      // The next block of this instance's noise.
      mNext = (mNext + 1) % mInputBlocks;
      for (int c = 0; c < 2; ++c)
        if (!mIn[c].empty())
          lilv_instance_connect_port(mInstance, mInPorts[c], mIn[c].data() + static_cast<size_t>(mNext) * mBlock);
    }
    lilv_instance_run(mInstance, static_cast<uint32_t>(mBlock));
  }

private:
  LilvInstance* mInstance = nullptr;
  int32_t mBlock;
  int32_t mMaxBlock;
  int mInputBlocks;
  int mNext = 0;
  uint32_t mInPorts[2]{};
  std::vector<LV2_Options_Option> mOptions;
  std::vector<float> mControls;
  std::vector<float> mIn[2], mOut[2];
  std::vector<uint64_t> mAtomIn, mAtomOut;
  LV2_URID mChunkType = 0, mSequenceType = 0;
};

// The strip without a wrapper: its processor entry on float buffers of its own, with one channel
// or two, as the wrappers call it.
class DirectInstance
{
public:
  DirectInstance(const InstanceSetup& setup, std::mt19937& rng)
    : mPlug(corvalstrip::MakePlug(iplug::InstanceInfo{})), mChannels(setup.channels), mBlock(setup.block),
      mInputBlocks(setup.inputBlocks)
  {
    for (const Setting& s : kStripSettings)
      Set(s.index, s.value);
    Set(corvalstrip::kOversampling, setup.oversampling ? 1 : 0);
    mPlug->SetChannelCount(mChannels);
    mPlug->InitialiseProcessingUpTo(static_cast<float>(kRate), mBlock);
    for (int c = 0; c < mChannels; ++c)
    {
      mIn[c] = Signal(setup.input, rng, mBlock * mInputBlocks);
      mOut[c].assign(static_cast<size_t>(mBlock), 0.0f);
    }
  }

  void Run()
  {
    // The next block of this instance's input.
    mNext = mInputBlocks > 1 ? (mNext + 1) % mInputBlocks : 0;
    const size_t at = static_cast<size_t>(mNext) * static_cast<size_t>(mBlock);
    const float* in[2] = {mIn[0].data() + at, mChannels == 2 ? mIn[1].data() + at : nullptr};
    float* out[2] = {mOut[0].data(), mChannels == 2 ? mOut[1].data() : nullptr};
    mPlug->ProcessBuffers(in, out, mBlock);
  }

private:
  void Set(int index, double value)
  {
    mPlug->GetParam(index)->Set(value);
    mPlug->OnParamChange(index);
  }

  std::unique_ptr<corvalstrip::Corvalstrip> mPlug;
  int mChannels;
  int mBlock;
  int mInputBlocks;
  int mNext = 0;
  std::vector<float> mIn[2], mOut[2];
};

struct Options
{
  int rounds = 5;
  double samples = 1.5e6; // sample frames per cell and round, over all instances
  std::vector<int> instances{1, 8, 32, 128};
  std::vector<int> blocks{32, 64, 128, 512};
  std::vector<Path> paths{Path::Lv2, Path::Direct, Path::Fil4};
  std::vector<int> oversampling{0, 1};
  std::vector<int> channels{2};
  std::vector<Input> inputs{Input::Noise};
  int inputBlocks = 1; // blocks of noise each instance plays in turn
  std::string raw;
  std::vector<std::string> tables;
};

// One cell's key: path, oversampling, channels, input, instances, block.
using Cell = std::tuple<Path, int, int, Input, int, int>;

// Runs N instances round-robin over enough passes for the cell's samples, after two passes that
// bring them in; returns ns per sample frame per instance.
template <class Instance>
double Measure(std::vector<std::unique_ptr<Instance>>& instances, int block, double samples)
{
  const int n = static_cast<int>(instances.size());
  const long passes = std::max(2L, std::lround(samples / (static_cast<double>(n) * block)));
  for (int warm = 0; warm < 2; ++warm)
    for (auto& i : instances)
      i->Run();
  const double start = ThreadSeconds();
  for (long p = 0; p < passes; ++p)
    for (auto& i : instances)
      i->Run();
  const double seconds = ThreadSeconds() - start;
  return seconds * 1e9 / (static_cast<double>(passes) * n * block);
}

std::vector<int> IntList(const char* text)
{
  std::vector<int> v;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    v.push_back(std::atoi(item.c_str()));
  return v;
}

// The values of the names that a list such as "off,on" holds, in the order of `names`.
std::vector<int> Named(const std::string& list, std::initializer_list<std::pair<const char*, int>> names)
{
  std::vector<int> v;
  for (const auto& [name, value] : names)
    if (list.find(name) != std::string::npos)
      v.push_back(value);
  return v;
}

Options Parse(int argc, char** argv)
{
  Options o;
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--rounds" && hasValue)
      o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--samples" && hasValue)
      o.samples = std::atof(argv[++i]);
    else if (a == "--instances" && hasValue)
      o.instances = IntList(argv[++i]);
    else if (a == "--blocks" && hasValue)
      o.blocks = IntList(argv[++i]);
    else if (a == "--input-blocks" && hasValue)
      o.inputBlocks = std::max(1, std::atoi(argv[++i]));
    else if (a == "--raw" && hasValue)
      o.raw = argv[++i];
    else if (a == "--paths" && hasValue)
    {
      o.paths.clear();
      std::stringstream in(argv[++i]);
      std::string item;
      while (std::getline(in, item, ','))
        for (Path p : {Path::Lv2, Path::Direct, Path::Fil4})
          if (item == PathName(p))
            o.paths.push_back(p);
    }
    else if (a == "--channels" && hasValue)
      o.channels = Named(argv[++i], {{"mono", 1}, {"stereo", 2}});
    else if (a == "--idle")
      o.inputs = {Input::Noise, Input::Idle};
    else if (a == "--oversampling" && hasValue)
      o.oversampling = Named(argv[++i], {{"off", 0}, {"on", 1}});
    else if (a == "--table")
    {
      while (i + 1 < argc)
        o.tables.emplace_back(argv[++i]);
    }
    else
    {
      std::fprintf(stderr,
                   "usage: session_bench [--rounds R] [--samples S] [--instances 1,8,32,128] [--blocks 32,64,128,512]\n"
                   "                     [--paths lv2,direct,fil4] [--oversampling off,on] [--channels mono,stereo]\n"
                   "                     [--idle] [--input-blocks K] [--raw FILE]\n"
                   "       session_bench --table FILE...\n");
      std::exit(2);
    }
  }
  return o;
}

double Median(std::vector<double> v)
{
  if (v.empty())
    return NAN;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

// The table's columns: the strip's two paths with oversampling off and on, then fil4.
struct Column
{
  Path path;
  int over;
  const char* name;
};
constexpr Column kColumns[] = {{Path::Lv2, 0, "lv2 off"},       {Path::Lv2, 1, "lv2 on"},
                               {Path::Direct, 0, "direct off"}, {Path::Direct, 1, "direct on"},
                               {Path::Fil4, 0, "fil4"}};

std::string ChannelsName(int channels)
{
  return channels == 1 ? "mono" : "stereo";
}

class Table
{
public:
  explicit Table(const std::map<Cell, std::vector<double>>& results)
  {
    for (const auto& [cell, values] : results)
    {
      mMedian[cell] = Median(values);
      mRounds = std::max(mRounds, values.size());
      mChannels.push_back(std::get<2>(cell));
      mInputs.push_back(std::get<3>(cell));
      mInstances.push_back(std::get<4>(cell));
      mBlocks.push_back(std::get<5>(cell));
    }
    SortUnique(mChannels);
    SortUnique(mInputs);
    SortUnique(mInstances);
    SortUnique(mBlocks);
  }

  double At(Path p, int over, int channels, Input in, int n, int block) const
  {
    auto it = mMedian.find({p, over, channels, in, n, block});
    return it == mMedian.end() ? NAN : it->second;
  }
  bool Has(int channels, Input in) const
  {
    return std::find(mChannels.begin(), mChannels.end(), channels) != mChannels.end() &&
           std::find(mInputs.begin(), mInputs.end(), in) != mInputs.end();
  }

  // One value per column for every instance count and block: the medians, or a ratio of them.
  template <class Value>
  void Print(const std::string& title, Value value, const char* format = " %10.1f") const
  {
    std::printf("\n%s\n%5s %6s |", title.c_str(), "N", "block");
    for (const Column& c : kColumns)
      std::printf(" %10s", c.name);
    std::printf("\n");
    for (int n : mInstances)
      for (int block : mBlocks)
      {
        std::printf("%5d %6d |", n, block);
        for (const Column& c : kColumns)
          std::printf(format, value(c, n, block));
        std::printf("\n");
      }
  }

  // A target over every instance count and block of the strip's LV2 run: the worst ratio.
  template <class Ratio>
  void Target(const char* what, int over, double limit, Ratio ratio) const
  {
    double worst = NAN;
    for (int n : mInstances)
      for (int block : mBlocks)
      {
        const double r = ratio(n, block);
        if (!std::isnan(r) && !(r <= worst))
          worst = r;
      }
    if (!std::isnan(worst))
      std::printf("  %-38s oversampling %-3s worst %6.3fx (target <= %.2fx)  %s\n", what, over ? "on" : "off", worst,
                  limit, worst <= limit ? "met" : "NOT met");
  }

  size_t Rounds() const { return mRounds; }
  const std::vector<int>& Channels() const { return mChannels; }
  const std::vector<Input>& Inputs() const { return mInputs; }

private:
  template <class T>
  static void SortUnique(std::vector<T>& v)
  {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }

  std::map<Cell, double> mMedian;
  size_t mRounds = 0;
  std::vector<int> mChannels, mInstances, mBlocks;
  std::vector<Input> mInputs;
};

void PrintTable(const std::map<Cell, std::vector<double>>& results)
{
  const Table t(results);
  char title[160];
  for (int channels : t.Channels())
    for (Input in : t.Inputs())
    {
      std::snprintf(title, sizeof title,
                    "ns per sample frame per instance, CPU time, 48 kHz, median of %zu round(s): %s, %s", t.Rounds(),
                    ChannelsName(channels).c_str(), InputName(in));
      t.Print(title, [&](const Column& c, int n, int block) { return t.At(c.path, c.over, channels, in, n, block); });
    }

  if (t.Has(1, Input::Noise) && t.Has(2, Input::Noise))
  {
    auto ratio = [&](Path p, int over, int n, int block) {
      return t.At(p, over, 1, Input::Noise, n, block) / t.At(p, over, 2, Input::Noise, n, block);
    };
    t.Print("mono instance / stereo instance, noise", [&](const Column& c, int n, int block) {
      return ratio(c.path, c.over, n, block);
    }, " %10.3f");
    auto fil4 = [&](Path p, int over, int n, int block) {
      return t.At(p, over, 1, Input::Noise, n, block) / t.At(Path::Fil4, 0, 1, Input::Noise, n, block);
    };
    t.Print("mono instance / fil4 mono, noise", [&](const Column& c, int n, int block) {
      return fil4(c.path, c.over, n, block);
    }, " %10.3f");
    std::printf("\ntargets\n");
    for (int over : {0, 1})
      t.Target("lv2: mono / stereo", over, 0.6, [&](int n, int block) { return ratio(Path::Lv2, over, n, block); });
    t.Target("lv2: mono / fil4 mono", 0, 1.15, [&](int n, int block) { return fil4(Path::Lv2, 0, n, block); });
  }

  for (int channels : t.Channels())
    if (t.Has(channels, Input::Idle) && t.Has(channels, Input::Noise))
    {
      auto ratio = [&](Path p, int over, int n, int block) {
        return t.At(p, over, channels, Input::Idle, n, block) / t.At(p, over, channels, Input::Noise, n, block);
      };
      t.Print("idle / noise, " + ChannelsName(channels), [&](const Column& c, int n, int block) {
        return ratio(c.path, c.over, n, block);
      }, " %10.3f");
      std::printf("\ntargets\n");
      for (int over : {0, 1})
        t.Target(("lv2: idle / noise, " + ChannelsName(channels)).c_str(), over, 0.55,
                 [&](int n, int block) { return ratio(Path::Lv2, over, n, block); });
    }

  // The session targets: 128 stereo instances in blocks of 64 against one instance in blocks of
  // 512, on noise.
  if (!t.Has(2, Input::Noise))
    return;
  auto at = [&](Path p, int over, int n, int block) { return t.At(p, over, 2, Input::Noise, n, block); };
  std::printf("\ncost at N = 128, block 64, against N = 1, block 512, stereo (target: off <= 1.10x and no more than"
              " fil4's cost, on <= 1.15x)\n");
  for (Path p : {Path::Lv2, Path::Direct})
    for (int over : {0, 1})
    {
      const double one = at(p, over, 1, 512), many = at(p, over, 128, 64), fil4 = at(Path::Fil4, 0, 128, 64);
      if (std::isnan(one) || std::isnan(many))
        continue;
      const double ratio = many / one;
      const bool met = over ? ratio <= 1.15 : ratio <= 1.10 && (std::isnan(fil4) || many <= fil4);
      std::printf("  %-6s oversampling %-3s %6.3fx  (%.1f against %.1f ns", PathName(p), over ? "on" : "off", ratio,
                  many, one);
      if (!over && !std::isnan(fil4))
        std::printf("; fil4 %.1f ns", fil4);
      std::printf(")  %s\n", met ? "met" : "NOT met");
    }
  const double fil4One = at(Path::Fil4, 0, 1, 512), fil4Many = at(Path::Fil4, 0, 128, 64);
  if (!std::isnan(fil4One) && !std::isnan(fil4Many))
    std::printf("  fil4                    %6.3fx  (%.1f against %.1f ns)\n", fil4Many / fil4One, fil4Many, fil4One);
}

// One measurement a line: path, oversampling, channels, input, instances, block, ns.
bool ReadRaw(const std::string& file, std::map<Cell, std::vector<double>>& results)
{
  std::ifstream in(file);
  if (!in)
  {
    std::fprintf(stderr, "session_bench: cannot read %s\n", file.c_str());
    return false;
  }
  std::string path, input;
  int over = 0, channels = 0, n = 0, block = 0;
  double ns = 0;
  while (in >> path >> over >> channels >> input >> n >> block >> ns)
    for (Path p : {Path::Lv2, Path::Direct, Path::Fil4})
      if (path == PathName(p))
        results[{p, over, channels, input == InputName(Input::Idle) ? Input::Idle : Input::Noise, n, block}].push_back(
          ns);
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  const Options o = Parse(argc, argv);
  std::map<Cell, std::vector<double>> results;
  if (!o.tables.empty())
  {
    for (const std::string& file : o.tables)
      if (!ReadRaw(file, results))
        return 1;
    PrintTable(results);
    return 0;
  }

  // The build's bundle and the system's bundles (fil4 among them), but neither the user's own
  // nor a copy of the strip installed on the system, which would otherwise stand in for the build's.
  const std::string lv2Path = std::string(CORVALSTRIP_LV2_BUNDLE_DIR) + "/..:" + CORVALSTRIP_SYSTEM_LV2;
  setenv("LV2_PATH", std::getenv("SESSION_BENCH_LV2_PATH") ? std::getenv("SESSION_BENCH_LV2_PATH") : lv2Path.c_str(),
         1);
  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  auto find = [&](const char* uri) {
    LilvNode* node = lilv_new_uri(world, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return plugin;
  };
  const LilvPlugin* strips[2] = {find(StripURI(1)), find(StripURI(2))};
  const LilvPlugin* fil4s[2] = {find(Fil4URI(1)), find(Fil4URI(2))};
  auto library = [](const LilvPlugin* p) {
    if (!p)
      return std::string("not found");
    char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(p)), nullptr);
    std::string s = path ? path : "?";
    lilv_free(path);
    return s;
  };
  for (int channels : o.channels)
    if (!strips[channels - 1])
    {
      std::fprintf(stderr, "session_bench: lilv finds no %s in %s\n", StripURI(channels), std::getenv("LV2_PATH"));
      return 1;
    }
  std::printf("strip: %s\nfil4:  %s\n", library(strips[1] ? strips[1] : strips[0]).c_str(),
              library(fil4s[1] ? fil4s[1] : fil4s[0]).c_str());

  std::FILE* raw = o.raw.empty() ? nullptr : std::fopen(o.raw.c_str(), "a");
  if (!o.raw.empty() && !raw)
  {
    std::fprintf(stderr, "session_bench: cannot write %s\n", o.raw.c_str());
    return 1;
  }
  Urids urids;
  for (int round = 0; round < o.rounds; ++round)
  {
    for (Path path : o.paths)
      for (int over : o.oversampling)
        for (int channels : o.channels)
          for (Input input : o.inputs)
            for (int n : o.instances)
              for (int block : o.blocks)
              {
                const LilvPlugin* fil4 = fil4s[channels - 1];
                if (path == Path::Fil4 && (over || !fil4))
                  continue;
                std::mt19937 rng(static_cast<unsigned>(n * 1000 + block));
                const InstanceSetup setup{channels, over != 0, block, input, o.inputBlocks};
                double ns = 0;
                if (path == Path::Direct)
                {
                  std::vector<std::unique_ptr<DirectInstance>> instances;
                  for (int i = 0; i < n; ++i)
                    instances.push_back(std::make_unique<DirectInstance>(setup, rng));
                  ns = Measure(instances, block, o.samples);
                }
                else
                {
                  const bool strip = path == Path::Lv2;
                  std::vector<std::unique_ptr<Lv2Instance>> instances;
                  for (int i = 0; i < n; ++i)
                    instances.push_back(std::make_unique<Lv2Instance>(
                      world, strip ? strips[channels - 1] : fil4, strip, urids, setup, rng));
                  ns = Measure(instances, block, o.samples);
                }
                results[{path, over, channels, input, n, block}].push_back(ns);
                if (raw)
                {
                  std::fprintf(raw, "%s %d %d %s %d %d %.3f\n", PathName(path), over, channels, InputName(input), n,
                               block, ns);
                  std::fflush(raw);
                }
                std::fprintf(stderr, "round %d: %-6s %s %-6s %-5s N=%3d block %3d: %.1f ns\n", round + 1,
                             PathName(path), over ? "on " : "off", ChannelsName(channels).c_str(), InputName(input),
                             n, block, ns);
              }
  }
  if (raw)
    std::fclose(raw);
  PrintTable(results);
  lilv_world_free(world);
  return 0;
}
