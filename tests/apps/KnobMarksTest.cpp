// What the gain knobs' marks give, as the program tells it (corvalstrip response --table, the
// README, the manual page, params), against the strip measured by other means: sines played
// through it with render, and the figures of the sections' design.

#include "AppTestSupport.h"
#include "TonesThroughRender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apptest::Db;
using apptest::ProgramResult;
using apptest::RunProgram;
using apptest::TempDir;

constexpr int kRate = 48000;

struct KnobRow
{
  double mark, low, mid, high;
};

// The rows of the Markdown table: "| -15 | -15.5 dB | -15.2 dB | -15.0 dB |".
std::vector<KnobRow> ParseTable(const std::string& text)
{
  std::vector<KnobRow> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line))
  {
    KnobRow row{};
    if (std::sscanf(line.c_str(), " | %lf | %lf dB | %lf dB | %lf dB |", &row.mark, &row.low, &row.mid, &row.high) == 4)
      rows.push_back(row);
  }
  return rows;
}

// Each gain section read where it gives what its knob is said to give: the low shelf far below
// its corner (the 220 Hz shelf at 5 Hz), the mid bell at its centre (the 1.6 kHz bell measures
// 1.60 kHz at this rate), the high shelf at 20 kHz. One file holds the three tones, well below
// the preamp's bend; a render changes one gain at a time.
struct Probe
{
  const char* gain; // the option
  double hz;
};
constexpr Probe kProbes[] = {{"--low-gain", 5.0}, {"--mid-gain", 1600.0}, {"--high-gain", 20000.0}};
constexpr double kSeconds = 3.0;
constexpr double kRead = 2.0; // whole periods of every tone

class ThroughRender
{
public:
  ThroughRender()
    : mInput(apptest::Tones({{5.0, 0.01}, {1600.0, 0.01}, {20000.0, 0.01}}, kRate, kSeconds))
  {
    mFlat = Render({});
  }

  // The gain, in dB, that the section of probe gives at its tone with its knob at mark.
  double Gain(const Probe& probe, const std::string& mark)
  {
    const std::vector<float> out = Render({probe.gain, mark});
    if (out.empty() || mFlat.empty())
      return std::nan("");
    return Db(apptest::ToneLevel(out, kRate, probe.hz, kRead) / apptest::ToneLevel(mFlat, kRate, probe.hz, kRead));
  }

private:
  std::vector<float> Render(std::vector<std::string> settings)
  {
    settings.insert(settings.begin(), {"--low-freq", "220Hz", "--mid-freq", "1.6kHz"});
    return apptest::RenderThrough(mDir, mInput, kRate, settings);
  }

  TempDir mDir;
  std::vector<float> mInput;
  std::vector<float> mFlat;
};

std::string MarkText(double mark)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", mark);
  return buf;
}

TEST(KnobMarks, TableIsWhatSinesThroughTheStripMeasure)
{
  const ProgramResult r = RunProgram({"response", "--table"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<KnobRow> rows = ParseTable(r.out);
  // The figures printed round the panel's gain knobs.
  ASSERT_EQ(rows.size(), 7u) << r.out;
  ThroughRender strip;
  for (size_t i = 0; i < rows.size(); ++i)
  {
    const KnobRow& row = rows[i];
    EXPECT_EQ(row.mark, -15.0 + 5.0 * static_cast<double>(i));
    // The table's tenths of a dB, and a little for the tone's frequencies.
    const double figures[] = {row.low, row.mid, row.high};
    for (size_t p = 0; p < std::size(kProbes); ++p)
      EXPECT_NEAR(figures[p], strip.Gain(kProbes[p], MarkText(row.mark)), 0.06)
        << kProbes[p].gain << " " << row.mark << ":\n" << r.out;
  }
}

TEST(KnobMarks, TableHoldsTheFiguresOfTheSectionsDesign)
{
  // The design's gains below the low shelf, at the mid bell's centre and of the high shelf at
  // 20 kHz, for the marks +5, +10 and +15; a cut mirrors a boost.
  struct Figure
  {
    double mark, low, mid, high;
  };
  constexpr Figure kDesign[] = {{5, 4.20, 3.68, 2.47}, {10, 8.97, 8.11, 6.02}, {15, 15.5, 15.2, 15.0}};
  const ProgramResult r = RunProgram({"response", "--table"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<KnobRow> rows = ParseTable(r.out);
  for (const Figure& f : kDesign)
    for (const double sign : {1.0, -1.0})
    {
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const KnobRow& k) { return k.mark == sign * f.mark; });
      ASSERT_NE(row, rows.end()) << sign * f.mark;
      EXPECT_NEAR(row->low, sign * f.low, 0.1) << row->mark;
      EXPECT_NEAR(row->mid, sign * f.mid, 0.1) << row->mark;
      EXPECT_NEAR(row->high, sign * f.high, 0.1) << row->mark;
    }
  const auto zero = std::find_if(rows.begin(), rows.end(), [](const KnobRow& k) { return k.mark == 0.0; });
  ASSERT_NE(zero, rows.end());
  EXPECT_EQ(zero->low, 0.0);
  EXPECT_EQ(zero->mid, 0.0);
  EXPECT_EQ(zero->high, 0.0);
}

// The figure after `before` in text, e.g. the +4.5 of "(peak +4.5 dB".
double FigureAfter(const std::string& text, const std::string& before)
{
  const size_t at = text.find(before);
  return at == std::string::npos ? std::nan("") : std::stod(text.substr(at + before.size()));
}

TEST(KnobMarks, ParamsSaysWhatEachGainKnobDoesAtItsValue)
{
  const ProgramResult r = RunProgram({"params", "--low-freq", "110Hz", "--low-gain", "6", "--mid-freq", "1.6kHz",
                                      "--mid-gain", "6", "--high-gain", "6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  Mid Gain +6.0 (peak +4.5 dB at 1.6 kHz)\n"), std::string::npos) << r.out;
  ThroughRender strip;
  EXPECT_NEAR(FigureAfter(r.out, "Low Gain +6.0 (shelf "), strip.Gain(kProbes[0], "6"), 0.06) << r.out;
  EXPECT_NEAR(FigureAfter(r.out, "Mid Gain +6.0 (peak "), strip.Gain(kProbes[1], "6"), 0.06) << r.out;
  EXPECT_NEAR(FigureAfter(r.out, "High Gain +6.0 (shelf "), strip.Gain(kProbes[2], "6"), 0.06) << r.out;
  EXPECT_NE(r.out.find("High Gain +6.0 (shelf +3.0 dB at 20 kHz)"), std::string::npos) << r.out;

  const ProgramResult idle = RunProgram({"params", "--low-gain", "-4", "--mid-gain", "0"});
  ASSERT_EQ(idle.exitCode, 0) << idle.err;
  EXPECT_NE(idle.out.find("  Low Gain -4.0 (no effect: \"Low Freq\" is OFF)\n"), std::string::npos) << idle.out;
  EXPECT_NE(idle.out.find("  Mid Gain 0.0 (flat)\n"), std::string::npos) << idle.out;
}

} // namespace
