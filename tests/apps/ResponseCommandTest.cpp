// corvalstrip response as a user runs it: the chart of a setting, read back from its pixels,
// shows the numbers the program writes as CSV for the same setting; groups compare; mistakes
// are refused with a sentence and nothing written.

#include "AppTestSupport.h"
#include "ChartDrawing.h"
#include "ColourFigures.h"
#include "Corvalstrip.h"
#include "PresetFile.h"
#include "ResponseCharts.h"
#include "Settings.h"
#include "StateFile.h"
#include "TonesThroughRender.h"
#include "support/TestNames.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apptest::ProgramResult;
using apptest::RunProgram;
using apptest::TempDir;
using corvalstrip::analysis::ResponseCurve;
using corvalstrip::analysis::ResponsePoint;

// The fields of a CSV line, quoted ones unquoted.
std::vector<std::string> Fields(const std::string& line)
{
  // Starting with one empty field means n separators always give n + 1 fields: "a,,b" becomes "a",
  // "" and "b", and an empty line becomes a single empty field.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i)
  {
    const char c = line[i];
    // A doubled quote inside a quoted field stands for one quote character. This has to be tested
    // before the plain quote below, which would otherwise close the field; the ++i steps over the
    // second of the pair.
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
      out.back() += line[++i];
    else if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// A response read back from the program's CSV. Nothing here ties a row's length to the header's,
// so a test that indexes columns checks the sizes it relies on or trusts the command it ran.
struct Csv
{
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

Csv ParseCsv(const std::string& text)
{
  Csv csv;
  std::stringstream s(text);
  std::string line;
  // The first line is taken as names whatever it holds; each later line must be numeric.
  if (std::getline(s, line))
    csv.header = Fields(line);
  while (std::getline(s, line))
  {
    std::vector<double> row;
    // An empty cell becomes NaN so that the cells after it keep their column. NaN fails both
    // EXPECT_EQ and EXPECT_NEAR, so a hole in a compared column shows up as a failure. Text that
    // is not a number makes std::stod throw, which fails the test too.
    for (const std::string& field : Fields(line))
      row.push_back(field.empty() ? std::nan("") : std::stod(field));
    csv.rows.push_back(row);
  }
  return csv;
}

// Takes one curve out of the table. The argument is the curve's magnitude column, with its phase
// expected right after it: 1 is the first curve, 3 the second. Column 0 is the frequency they
// share.
ResponseCurve CurveOf(const Csv& csv, size_t column)
{
  ResponseCurve curve;
  for (const auto& row : csv.rows)
    curve.points.push_back({row[0], row[column], row[column + 1]});
  return curve;
}

// Lets unique_ptr own a cairo surface, so a test that stops at a failed ASSERT still releases the
// image.
struct SurfaceDeleter
{
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Cairo reports a missing or broken file through an error surface, not a null pointer. Callers
// therefore look at cairo_surface_status before reading pixels, since an error surface has no data
// to read.
Surface ReadPng(const std::string& path)
{
  return Surface(cairo_image_surface_create_from_png(path.c_str()));
}

struct Rgb
{
  double r, g, b;
};

// Reads one pixel as fractions from 0 to 1. Cairo's 32-bit formats keep a pixel in one
// native-endian word with red in bits 16 to 23, so 0xffff8000 gives 1.0, 0.502 and 0. The top byte
// is ignored, and x and y are not checked against the image.
Rgb Pixel(cairo_surface_t* s, int x, int y)
{
  uint32_t p;
  // The stride is in bytes and may exceed 4 times the width, so the row offset comes from it.
  // Copying the four bytes avoids reading them through a pointer of another type.
  std::memcpy(&p, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
  return {((p >> 16) & 0xff) / 255.0, ((p >> 8) & 0xff) / 255.0, (p & 0xff) / 255.0};
}

// How far a pixel is towards the first curve's colour from the plot behind it.
double GoldCover(const Rgb& p, const Rgb& behind)
{
  // The pixel is projected onto the straight line in colour space that runs from the background to
  // the curve's colour. A blended edge pixel halfway between the two gives 0.5. The two colours
  // must differ, or the division below is by zero.
  const auto gold = corvalstrip::analysis::CurveStyle(0).colour;
  const double dx = gold.r - behind.r, dy = gold.g - behind.g, dz = gold.b - behind.b;
  const double along = ((p.r - behind.r) * dx + (p.g - behind.g) * dy + (p.b - behind.b) * dz) / (dx * dx + dy * dy + dz * dz);
  // The distance left over from that line tells other inks apart: a grid line or text in another
  // hue may project well along the line yet lie beside it, and then counts as no cover at all.
  const double off = std::hypot(p.r - behind.r - along * dx, p.g - behind.g - along * dy, p.b - behind.b - along * dz);
  return off < 0.04 ? std::clamp(along, 0.0, 1.0) : 0.0;
}

// The middle of the gold run of column x nearest to row `near` (the column may also cross the
// gold of the legend's line sample).
std::optional<double> GoldRow(cairo_surface_t* s, const corvalstrip::analysis::Rect& area, int x, double near)
{
  // Both ends stay a little inside the plot so that its frame is not taken for part of a curve.
  const int top = static_cast<int>(area.y) + 2, bottom = static_cast<int>(area.y + area.height) - 2;
  // The background is sampled from the column itself near the foot of the plot, so the curve must
  // not pass through that pixel.
  const Rgb behind = Pixel(s, x, bottom - 1);
  std::optional<double> best;
  double sum = 0.0, weight = 0.0;
  // The loop runs one row past the last one read. There the cover is forced to 0, which closes a
  // run that reaches down to the end; without it such a run would never be compared.
  for (int y = top; y <= bottom; ++y)
  {
    const double w = y < bottom ? GoldCover(Pixel(s, x, y), behind) : 0.0;
    if (w > 0.15)
    {
      // Rows are averaged by cover, at pixel centres, which places the line to a fraction of a
      // pixel. Covers of 0.5, 1 and 0.5 in rows 100 to 102 give (50.25 + 101.5 + 51.25) / 2 =
      // 101.5.
      sum += w * (y + 0.5);
      weight += w;
    }
    else if (weight > 0.0)
    {
      const double middle = sum / weight;
      // Of several runs the one closest to the expected row wins, so the caller's tolerance, not
      // this search, decides whether the curve is in the right place.
      if (!best || std::fabs(middle - near) < std::fabs(*best - near))
        best = middle;
      // Both sums start afresh, or the next run would be averaged together with this one.
      sum = weight = 0.0;
    }
  }
  // Empty when the column holds no pixel of the colour above the threshold.
  return best;
}

TEST(ResponseCommand, ChartShowsTheNumbersOfTheSameSettings)
{
  TempDir dir;
  // A gentle bell and a steep high-pass: a chart drawn a little off its axes misplaces the
  // steep part by pixels.
  const std::vector<std::string> settings = {"--set", "Mid Freq=1.6kHz", "--set", "Mid Gain=6", "--highpass", "80Hz"};
  // The same settings go into two separate runs, one for the picture and one for the numbers, so
  // the picture is checked against figures that did not come through the drawing.
  std::vector<std::string> png = {"response", "-o", dir.Path("mid.png")};
  png.insert(png.end(), settings.begin(), settings.end());
  const ProgramResult drawn = RunProgram(png);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  EXPECT_EQ(drawn.err, "");
  // The output must be the only thing left in the folder, with no temporary file beside it.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"mid.png"}));

  std::vector<std::string> csv = {"response", "--csv", "--points", "31"};
  csv.insert(csv.end(), settings.begin(), settings.end());
  const ProgramResult numbers = RunProgram(csv);
  ASSERT_EQ(numbers.exitCode, 0) << numbers.err;
  // The response at default settings is needed as well, because the dB range worked out below
  // depends on it as the reference.
  const ProgramResult flat = RunProgram({"response", "--csv", "--points", "31"});
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  const ResponseCurve curve = CurveOf(ParseCsv(numbers.out), 1);
  const ResponseCurve reference = CurveOf(ParseCsv(flat.out), 1);

  const Surface image = ReadPng(dir.Path("mid.png"));
  // Later reads assume a valid image of exactly this size; the plot area below is computed for 960
  // by 540.
  ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(image.get()), 960);
  ASSERT_EQ(cairo_image_surface_get_height(image.get()), 540);

  // The axes as the chart labels them: 20 Hz to 20 kHz across the plot on a logarithmic scale,
  // its dB range from the bottom to the top.
  const auto area = corvalstrip::analysis::PlotArea(960, 540, true);
  // The scale comes from the same function and the same kind of inputs as the chart's, so a change
  // of range moves the expected rows along with the picture.
  double lo = 0, hi = 0;
  const ResponseCurve both[] = {curve};
  corvalstrip::analysis::MagnitudeRange(both, reference.points, lo, hi);
  // The 31 rows are a tenth of a decade apart (20, 25.2, 31.7 ... 63.2 ... 200 Hz ...), all of
  // them points of the chart's own line of 241.
  for (size_t i : {2u, 4u, 5u, 10u, 15u, 17u, 20u, 25u})
  {
    const ResponsePoint& p = curve.points[i];
    // From 20 Hz to 20 kHz is three decades, hence the division by 3: 200 Hz is one decade up and
    // lies a third of the way across.
    const double x = area.x + area.width * std::log10(p.frequency / 20.0) / 3.0;
    // Rows count downwards, so the top of the range maps to the top of the plot and a level
    // halfway between the limits to its middle.
    const double expected = area.y + area.height * (hi - p.magnitudeDb) / (hi - lo);
    const std::optional<double> y = GoldRow(image.get(), area, static_cast<int>(std::floor(x)), expected);
    ASSERT_TRUE(y) << p.frequency << " Hz";
    // The tolerance is in pixels, not dB, so it is equally strict about the drawing whatever range
    // the axis has.
    EXPECT_NEAR(*y, expected, 1.5) << p.frequency << " Hz, " << p.magnitudeDb << " dB";
  }
}

// Holds the measured default response against ColourDB, evaluated at the same frequency and rate,
// over as much of each table as the neutral figures cover.
TEST(ResponseCommand, CsvAtDefaultSettingsIsTheColourFilters)
{
  // Every row from 20 Hz to 16 kHz, the range of the strip's neutral figures, at rates either
  // side of the default.
  for (const char* rate : {"44100", "48000", "96000"})
  {
    const ProgramResult r = RunProgram({"response", "--csv", "--rate", rate});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Csv csv = ParseCsv(r.out);
    int checked = 0;
    for (const auto& row : csv.rows)
    {
      // Rows rise in frequency, so the first one beyond the last neutral figure ends the
      // comparison.
      if (row[0] > corvalstrip::test::kNeutralHz[std::size(corvalstrip::test::kNeutralHz) - 1])
        break;
      EXPECT_NEAR(row[1], corvalstrip::test::ColourDB(row[0], std::stod(rate)), corvalstrip::test::kNeutralToleranceDb)
        << row[0] << " Hz at " << rate << " Hz";
      ++checked;
    }
    // Guards against passing on nothing: an empty or early-ending table would run through the loop
    // without one failed comparison.
    EXPECT_GT(checked, 200) << rate;
  }
}

// Columns in this run are the frequency, then magnitude and phase for the command's own curve (1,
// 2), the high-pass group (3, 4) and the trim group (5, 6).
TEST(ResponseCommand, CsvHasARowPerFrequencyAndTwoColumnsPerCurve)
{
  const ProgramResult r =
    RunProgram({"response", "--csv", "--points", "7", "--mid-freq", "3.2kHz", "--mid-gain", "4", "--label", "presence",
                "--compare", "HighPass=80Hz, label=\"rumble, cut\"", "--compare", "Output Trim=-6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(r.out);
  // One label holds a comma, so its header cells only come out whole if the program quotes them.
  // The trim group has no label and is named after its setting, written with its unit.
  EXPECT_EQ(csv.header, (std::vector<std::string>{"frequency_hz", "presence magnitude_db", "presence phase_deg",
                                                  "rumble, cut magnitude_db", "rumble, cut phase_deg",
                                                  "Output Trim = -6.0 dB magnitude_db",
                                                  "Output Trim = -6.0 dB phase_deg"}));
  const ProgramResult flat = RunProgram({"response", "--csv", "--points", "7"});
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  const Csv reference = ParseCsv(flat.out);
  // A single unlabelled curve has bare column names with no prefix.
  EXPECT_EQ(reference.header, (std::vector<std::string>{"frequency_hz", "magnitude_db", "phase_deg"}));

  ASSERT_EQ(csv.rows.size(), 7u);
  ASSERT_EQ(reference.rows.size(), 7u);
  // Seven points over three decades are half a decade apart, so each is the one before times the
  // square root of 10: 20, 63.2456, 200 and so on.
  const double frequencies[] = {20, 63.2456, 200, 632.456, 2000, 6324.56, 20000};
  for (size_t i = 0; i < 7; ++i)
  {
    // The width is asserted before columns up to 6 are read.
    ASSERT_EQ(csv.rows[i].size(), 7u);
    EXPECT_NEAR(csv.rows[i][0], frequencies[i], 0.001) << i;
    // A trim is the same at every frequency and moves no phase.
    EXPECT_NEAR(csv.rows[i][5], reference.rows[i][1] - 6.0, 0.0002) << i;
    EXPECT_NEAR(csv.rows[i][6], reference.rows[i][2], 0.001) << i;
  }
  EXPECT_LT(csv.rows[1][3], -2.0); // the high-pass at 63 Hz
  EXPECT_GT(csv.rows[4][1], reference.rows[4][1] + 2.0); // the presence boost at 2 kHz
}

// The command has no settings outside its groups, so no curve of its own is expected: five columns
// are the frequency and two for each of the two groups.
TEST(ResponseCommand, GroupsComparedAloneLeaveOutTheDefaultCurve)
{
  const ProgramResult r = RunProgram({"response", "--csv", "--points", "3", "--compare", "Mid Freq=.7kHz, Mid Gain=3",
                                      "--compare", "Mid Freq=.7kHz, Mid Gain=-3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(r.out);
  ASSERT_EQ(csv.header.size(), 5u);
  // The names are the program's wording, not an echo of the argument: the gain typed as 3 comes
  // back as 3.0 dB.
  EXPECT_EQ(csv.header[1], "Mid Freq = .7kHz, Mid Gain = 3.0 dB magnitude_db");
  EXPECT_EQ(csv.header[3], "Mid Freq = .7kHz, Mid Gain = -3.0 dB magnitude_db");
}

// The same settings reach the program in three ways: as options, as the text of a label, and from
// a state file. All three curves must agree, which shows that a label copied from a legend can be
// given back as a group.
TEST(ResponseCommand, ALegendLabelReadsBackAsTheSameCurve)
{
  TempDir dir;
  // The label the program gives a curve, a saved state and the settings themselves.
  std::unique_ptr<corvalstrip::Corvalstrip> strip(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  // The frequency parameter is set by its position in a list; the label checked below shows that 3
  // is the one printed as 1.6kHz.
  strip->GetParam(corvalstrip::kMidFreq)->Set(3);
  strip->GetParam(corvalstrip::kMidGain)->Set(6);
  strip->GetParam(corvalstrip::kHighGain)->Set(-2.5);
  std::string error;
  ASSERT_TRUE(corvalstrip::app::WriteStateFile(dir.Path("vocal.state"), *strip, error)) << error;
  const std::string label = corvalstrip::app::DescribeSettings({{corvalstrip::kMidFreq, 3}, {corvalstrip::kMidGain, 6},
                                                                {corvalstrip::kHighGain, -2.5}});
  EXPECT_EQ(label, "Mid Freq = 1.6kHz, Mid Gain = 6.0 dB, High Gain = -2.5 dB");

  const ProgramResult r =
    RunProgram({"response", "--points", "25", "--set", "Mid Freq=1.6kHz", "--set", "Mid Gain=6", "--high-gain",
                "-2.5", "--compare", label, "--compare", "state=" + dir.Path("vocal.state"), "-o",
                dir.Path("curves.csv")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(apptest::ReadBytes(dir.Path("curves.csv")));
  // The frequency plus two columns for each of the three curves.
  ASSERT_EQ(csv.header.size(), 7u);
  // A group made of a state file alone is named by the file's name, without its folder.
  EXPECT_EQ(csv.header[5], "vocal.state magnitude_db");
  for (const auto& row : csv.rows)
  {
    // Equality is exact, not within a tolerance: equal settings must give the same measurement and
    // the same printed digits.
    EXPECT_EQ(row[1], row[3]);
    EXPECT_EQ(row[2], row[4]);
    EXPECT_EQ(row[1], row[5]);
    EXPECT_EQ(row[2], row[6]);
  }
}

// The preset is deliberately written after the setting that overrides it, both on the command line
// and inside the group. The setting must still win, so the outcome may not depend on the order of
// the words.
TEST(ResponseCommand, APresetAppliesBeforeTheSettingsOfTheCommandAndOfAGroup)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("presence.preset"), "# a presence lift\nMid Freq = 1.6kHz\nMid Gain = 6.0 dB\n");
  // The factory preset spelled out as single settings, each exactly.
  std::vector<std::string> spelled = {"response", "--csv", "--points", "25"};
  for (const corvalstrip::app::Setting& s :
       corvalstrip::app::PresetSettings(*corvalstrip::FindFactoryPreset("Warm Vocal")))
  {
    char value[64];
    // Seventeen significant digits bring a double back unchanged, so the spelled-out run can be
    // compared for equality with the preset itself.
    std::snprintf(value, sizeof value, "%.17g", s.value);
    // A setting may be named by number, counting from 1, while the index counts from 0: index 0 is
    // written as "1=".
    spelled.insert(spelled.end(), {"--set", std::to_string(s.index + 1) + "=" + value});
  }
  // The override goes last here, which gives by hand the result the preset runs must match.
  spelled.insert(spelled.end(), {"--set", "Mid Gain=-3"});
  const ProgramResult byHand = RunProgram(spelled);
  ASSERT_EQ(byHand.exitCode, 0) << byHand.err;

  // Columns 1 to 4 are the command's curve and the first group, both the preset with its gain
  // overridden. Columns 5 to 8 are the preset file and the same two settings typed out. The name
  // in lower case also has to find the factory preset.
  const ProgramResult r = RunProgram(
    {"response", "--csv", "--points", "25", "--mid-gain", "-3", "--preset", "warm vocal", "--compare",
     "Mid Gain=-3, preset=Warm Vocal", "--compare", "preset=" + dir.Path("presence.preset"), "--compare",
     "Mid Freq=1.6kHz, Mid Gain=6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(r.out);
  ASSERT_EQ(csv.header.size(), 9u);
  EXPECT_EQ(csv.header[1], "Warm Vocal, Mid Gain = -3.0 dB magnitude_db");
  EXPECT_EQ(csv.header[3], "Warm Vocal, Mid Gain = -3.0 dB magnitude_db");
  EXPECT_EQ(csv.header[5], "presence.preset magnitude_db");
  const Csv reference = ParseCsv(byHand.out);
  ASSERT_EQ(csv.rows.size(), reference.rows.size());
  for (size_t i = 0; i < csv.rows.size(); ++i)
  {
    // The reference has one curve, so columns 1 and 3 are compared with its magnitude in column 1,
    // and columns 2 and 4 with its phase in column 2.
    for (size_t column : {1u, 2u, 3u, 4u})
      EXPECT_EQ(csv.rows[i][column], reference.rows[i][1 + (column - 1) % 2]) << i << ", column " << column;
    // The preset file is its two settings.
    EXPECT_EQ(csv.rows[i][5], csv.rows[i][7]) << i;
    EXPECT_EQ(csv.rows[i][6], csv.rows[i][8]) << i;
  }
}

TEST(ResponseCommand, HarmonicsAsNumbersForBothCurves)
{
  const ProgramResult r = RunProgram({"response", "--harmonics", "--csv", "--preamp-gain", "18"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(r.out);
  EXPECT_EQ(csv.header, (std::vector<std::string>{"mic_pre", "tone_hz", "input_dbfs", "fundamental_dbfs", "h2_dbc",
                                                  "h3_dbc", "h4_dbc", "h5_dbc", "thd_percent"}));
  // Two blocks of 61 levels, one for each mic_pre value, from -60 to 0 dBFS in steps of 1 dB.
  ASSERT_EQ(csv.rows.size(), 2u * 61u);
  for (size_t i = 0; i < csv.rows.size(); ++i)
  {
    EXPECT_EQ(csv.rows[i][0], i < 61 ? 0.0 : 1.0);
    EXPECT_EQ(csv.rows[i][1], 1000.0);
    // The level starts again with the second block: rows 20 and 81 are both -40 dBFS, rows 60 and
    // 121 both 0 dBFS.
    EXPECT_EQ(csv.rows[i][2], -60.0 + static_cast<double>(i % 61));
  }
  // The harder the preamp is driven, the more it distorts: at full scale the 3rd harmonic of
  // both curves is far above where it is 40 dB down.
  for (size_t curve : {0u, 61u})
    EXPECT_GT(csv.rows[curve + 60][5], csv.rows[curve + 20][5] + 30.0);
}

// A low rate is not an error: the run succeeds, and the whole of stderr is the one warning.
TEST(ResponseCommand, RateBelowFortyKilohertzEndsTheResponseAtHalfOfIt)
{
  const ProgramResult r = RunProgram({"response", "--csv", "--rate", "32000"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "corvalstrip response: warning: half of 32000 Hz lies below 20000 Hz; the response ends there\n");
  const Csv csv = ParseCsv(r.out);
  ASSERT_FALSE(csv.rows.empty());
  // The two bounds together require the table to stop short of half the rate, 16000 Hz, but by
  // less than 500 Hz.
  EXPECT_LT(csv.rows.back()[0], 16000.0);
  EXPECT_GT(csv.rows.back()[0], 15500.0);
}

// The size asked for is that of one chart. Magnitude, phase and harmonics make three, so the image
// is 3 * 360 = 1080 high; the compared group adds a curve, not a chart.
TEST(ResponseCommand, ChartsStackOneUnderTheOtherAtTheSizeAsked)
{
  TempDir dir;
  const ProgramResult r = RunProgram({"response", "--phase", "--harmonics", "--size", "640x360", "--compare",
                                      "Mic Pre=1", "-o", dir.Path("all.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Surface image = ReadPng(dir.Path("all.png"));
  ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(image.get()), 640);
  EXPECT_EQ(cairo_image_surface_get_height(image.get()), 3 * 360);
}

TEST(ResponseCommand, StandardOutputTakesCsvAndPng)
{
  const ProgramResult csv = RunProgram({"response", "--csv", "--points", "3"});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  // 36 characters are the header line with its line end, so the table must begin at the very first
  // byte.
  EXPECT_EQ(csv.out.substr(0, 36), "frequency_hz,magnitude_db,phase_deg\n");
  const ProgramResult png = RunProgram({"response", "-o", "-", "--size", "200x150"});
  ASSERT_EQ(png.exitCode, 0) << png.err;
  // The eight bytes of the PNG signature include a carriage return and line feeds, so they also
  // show that standard output passes binary data through unaltered.
  EXPECT_EQ(png.out.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

// The old content is not a PNG and must be gone afterwards, with only the one file left in the
// folder.
TEST(ResponseCommand, ReplacesAnOutputWhole)
{
  TempDir dir;
  apptest::WriteBytes(dir.Path("curve.png"), "an older chart");
  const ProgramResult r = RunProgram({"response", "-o", dir.Path("curve.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The signature's first byte is not text, so the comparison starts at the second.
  EXPECT_EQ(apptest::ReadBytes(dir.Path("curve.png")).substr(1, 3), "PNG");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"curve.png"}));
}

// One mistaken command line and what must come of it. The placeholders STATE and DIR in the
// arguments are filled in by the test, since the temporary folder's path is not known when the
// table is built.
struct Refusal
{
  const char* what;
  std::vector<std::string> args; // after "response -o DIR/out.png"; a later -o wins
  const char* says;              // a part of the one line on stderr
  int exitCode = 2;              // 1 where a file is the fault
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Refusal's namespace.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os)
{
  *os << c.what;
}

class ResponseRefusal : public testing::TestWithParam<Refusal>
{
};

// Each case runs in its own folder holding an output and a state file written beforehand, so
// "nothing written" can be checked both by the old content and by the list of files.
TEST_P(ResponseRefusal, IsOneLineWithItsExitCodeAndNothingWritten)
{
  const Refusal& c = GetParam();
  TempDir dir;
  apptest::WriteBytes(dir.Path("out.png"), "kept");
  std::unique_ptr<corvalstrip::Corvalstrip> strip(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  std::string error;
  // Written for every case, even those that never name it, so that the final listing is the same
  // for all.
  ASSERT_TRUE(corvalstrip::app::WriteStateFile(dir.Path("saved.state"), *strip, error)) << error;
  std::vector<std::string> args = {"response", "-o", dir.Path("out.png")};
  for (std::string a : c.args)
  {
    // Only the first STATE in an argument is replaced, and case matters: in "Mid Gain=2,
    // state=STATE" the lower-case key stays and the last five letters become the path.
    if (const size_t at = a.find("STATE"); at != std::string::npos)
      a.replace(at, 5, dir.Path("saved.state"));
    // DIR counts only when it is the whole argument, so a longer argument that happens to contain
    // it is left alone.
    args.push_back(a == "DIR" ? dir.Path() : a);
  }
  const ProgramResult r = RunProgram(args);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  // Exactly one line end: a refusal may not be followed by a usage text or a second complaint.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(apptest::ReadBytes(dir.Path("out.png")), "kept");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"out.png", "saved.state"}));
}

// Expected texts are fragments that leave out temporary paths, which differ from run to run. Cases
// without a trailing 1 expect exit code 2. A new case whose output is not out.png should still
// leave the folder's list of files as it was.
INSTANTIATE_TEST_SUITE_P(
  Cases, ResponseRefusal,
  testing::Values(
    Refusal{"rate too low", {"--rate", "8000"}, "--rate 8000: the strip runs at rates above 10000 Hz"},
    Refusal{"rate too high", {"--rate", "10000001"},
            "--rate 10000001: the strip runs at rates above 10000 Hz, up to 10000000 Hz"},
    Refusal{"size too small", {"--size", "100x50"}, "--size 100x50: give WIDTHxHEIGHT"},
    Refusal{"size not a size", {"--size", "wide"}, "--size wide: give WIDTHxHEIGHT"},
    Refusal{"tone above a quarter of the rate", {"--tone", "13000"}, "--tone 13000"},
    Refusal{"bad setting", {"--set", "HighPass=90Hz"}, "\"HighPass\" cannot be \"90Hz\""},
    Refusal{"bad group setting", {"--compare", "Mid Gain=40"},
            "--compare \"Mid Gain=40\": \"Mid Gain\" cannot be \"40\""},
    Refusal{"unknown group word", {"--compare", "Mid Gaine=3"}, "there is no parameter \"Mid Gaine\""},
    Refusal{"empty group", {"--compare", " , "}, "--compare \" , \": it holds no setting"},
    Refusal{"group state missing", {"--compare", "state=/nonexistent/x.state"}, "cannot open the state file", 1},
    Refusal{"unknown preset", {"--preset", "Shiny"}, "there is no factory preset and no file \"Shiny\"", 1},
    Refusal{"unknown group preset", {"--compare", "Mid Gain=2, preset=Shiny"},
            "--compare \"Mid Gain=2, preset=Shiny\": there is no factory preset and no file \"Shiny\"", 1},
    Refusal{"output is a state file", {"--compare", "Mid Gain=2, state=STATE", "-o", "STATE"}, "is the state file"},
    Refusal{"output is a folder", {"-o", "DIR"}, "is a folder", 1},
    Refusal{"level above full scale", {"--level", "3"}, "--level 3: give the sines' peak level in dBFS"},
    Refusal{"no chart left", {"--no-magnitude"}, "--no-magnitude leaves no chart"},
    Refusal{"table with a chart", {"--table", "--phase"}, "--table prints the gain knobs' marks"}), corvalstrip::test::PrintedName{});

// Covers both ways of naming a preset file, as an option and inside a group, with the same path
// given as the output.
TEST(ResponseCommand, NeverWritesOverAPresetFileItReads)
{
  TempDir dir;
  const std::string preset = "Mid Freq = 1.6kHz\nMid Gain = 6.0 dB\n";
  apptest::WriteBytes(dir.Path("mid.preset"), preset);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"response", "--preset", dir.Path("mid.preset"), "-o", dir.Path("mid.preset")},
        std::vector<std::string>{"response", "--compare", "preset=" + dir.Path("mid.preset"), "-o", dir.Path("mid.preset")}})
  {
    const ProgramResult r = RunProgram(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("is the preset file"), std::string::npos) << r.err;
    // The file is written once before the loop, so its content is checked after each run and the
    // second run starts from what the first one left.
    EXPECT_EQ(apptest::ReadBytes(dir.Path("mid.preset")), preset);
  }
}

// The middle columns of each run of pixels of a colour in row y of the plot.
std::vector<double> RunsOf(cairo_surface_t* s, const corvalstrip::analysis::Rect& area, int y,
                           corvalstrip::analysis::Colour c)
{
  // Colours are matched by distance and not by cover, so faintly blended edge pixels do not widen
  // a run.
  std::vector<double> runs;
  int start = -1;
  // The loop goes one column past the last one that may match, so that a run touching the right
  // edge is still closed. That extra column is read too and must lie within the image.
  for (int x = static_cast<int>(area.x) + 1; x <= static_cast<int>(area.x + area.width); ++x)
  {
    const Rgb p = Pixel(s, x, y);
    const bool on = x < static_cast<int>(area.x + area.width) &&
                    std::hypot(p.r - c.r, p.g - c.g, p.b - c.b) < 0.12;
    if (on && start < 0)
      start = x;
    if (!on && start >= 0)
    {
      // The run covers start to x - 1, and the half moves from column number to pixel centre:
      // columns 100 to 104 give 102.5.
      runs.push_back((start + x - 1) / 2.0 + 0.5);
      start = -1;
    }
  }
  return runs;
}

// The section's own curve from two CSV responses: with the section's setting and without.
std::vector<double> Quotient(const Csv& with, const Csv& without)
{
  // Subtracting dB divides the gains, leaving what the section alone contributes. Rows are paired
  // by position, so both runs need the same number of points, and only the first curve's magnitude
  // is used.
  std::vector<double> db;
  for (size_t i = 0; i < with.rows.size(); ++i)
    db.push_back(with.rows[i][1] - without.rows[i][1]);
  return db;
}

TEST(ResponseCommand, MarksTheSectionsFrequenciesOnTheAxis)
{
  TempDir dir;
  const std::vector<std::string> settings = {"--highpass", "80Hz", "--low-freq", "110Hz", "--low-gain", "3",
                                             "--mid-freq", "3.2kHz", "--mid-gain", "-3", "--high-gain", "6"};
  std::vector<std::string> args = {"response", "-o", dir.Path("marked.png")};
  args.insert(args.end(), settings.begin(), settings.end());
  const ProgramResult r = RunProgram(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The high shelf has no frequency of its own: it is marked where it reaches half (in dB) of
  // its lift at 20 kHz, here read from the responses with and without it.
  const ProgramResult shelf = RunProgram({"response", "--csv", "--points", "481", "--high-gain", "6"});
  const ProgramResult flat = RunProgram({"response", "--csv", "--points", "481"});
  ASSERT_EQ(shelf.exitCode, 0) << shelf.err;
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  const Csv withShelf = ParseCsv(shelf.out);
  const std::vector<double> lift = Quotient(withShelf, ParseCsv(flat.out));
  // Stays 0 if no row qualifies, which the assertion after the loop then catches.
  double turnover = 0.0;
  // Walks down from the row below the top one and stops at the first that has at most half the top
  // row's lift: with 5 dB at the top, the highest row at or below 2.5 dB. Testing before
  // decrementing lets the unsigned index reach 0 without wrapping round. With 481 points,
  // neighbouring rows are about 1.4 percent apart.
  for (size_t i = lift.size() - 1; i-- > 0;)
    if (lift[i] <= lift.back() / 2)
    {
      turnover = withShelf.rows[i][0];
      break;
    }
  ASSERT_GT(turnover, 1000.0);

  const Surface image = ReadPng(dir.Path("marked.png"));
  ASSERT_EQ(cairo_surface_status(image.get()), CAIRO_STATUS_SUCCESS);
  const auto area = corvalstrip::analysis::PlotArea(960, 540, true);
  // The pointers stand on the axis in the curve's colour, one per section, nothing else there.
  const std::vector<double> pointers =
    RunsOf(image.get(), area, static_cast<int>(area.y + area.height) - 2, corvalstrip::analysis::CurveStyle(0).colour);
  // In rising order, because the runs are found from left to right and are paired with these by
  // position.
  const double expected[] = {80.0, 110.0, turnover, 3200.0};
  // Stops here if the counts differ, since the loop below indexes the expected values by pointer.
  ASSERT_EQ(pointers.size(), std::size(expected)) << "pointers found: " << pointers.size();
  for (size_t i = 0; i < pointers.size(); ++i)
    EXPECT_NEAR(pointers[i], area.x + area.width * std::log10(expected[i] / 20.0) / 3.0, 2.0) << expected[i] << " Hz";
}

// Checks the section columns in two ways: their sum against the whole response, and one of them
// against a run with only that section set.
TEST(ResponseCommand, SectionsAddUpToTheWholeStrip)
{
  const std::vector<std::string> settings = {"--highpass", "80Hz", "--low-freq", "110Hz", "--low-gain", "3",
                                             "--mid-freq", "3.2kHz", "--mid-gain", "-3", "--high-gain", "2"};
  std::vector<std::string> args = {"response", "--csv", "--points", "61", "--sections"};
  args.insert(args.end(), settings.begin(), settings.end());
  const ProgramResult r = RunProgram(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(r.out);
  // Sections have a magnitude column each and no phase, so they fill columns 3 to 6.
  EXPECT_EQ(csv.header, (std::vector<std::string>{"frequency_hz", "magnitude_db", "phase_deg", "hp_db", "lf_db",
                                                  "mf_db", "hf_db"}));
  const ProgramResult flat = RunProgram({"response", "--csv", "--points", "61"});
  ASSERT_EQ(flat.exitCode, 0) << flat.err;
  const Csv neutral = ParseCsv(flat.out);
  // The strip is a chain of filters: in dB its response is the neutral one plus each section's.
  ASSERT_EQ(csv.rows.size(), neutral.rows.size());
  for (size_t i = 0; i < csv.rows.size(); ++i)
    EXPECT_NEAR(csv.rows[i][1], neutral.rows[i][1] + csv.rows[i][3] + csv.rows[i][4] + csv.rows[i][5] + csv.rows[i][6],
                0.001)
      << csv.rows[i][0] << " Hz";
  // Each section is the strip with that section alone set.
  const ProgramResult mid = RunProgram({"response", "--csv", "--points", "61", "--mid-freq", "3.2kHz", "--mid-gain", "-3"});
  ASSERT_EQ(mid.exitCode, 0) << mid.err;
  // Repeats the mid section by difference of two whole responses, independently of the --sections
  // output.
  const std::vector<double> bell = Quotient(ParseCsv(mid.out), neutral);
  for (size_t i = 0; i < csv.rows.size(); ++i)
    EXPECT_NEAR(csv.rows[i][5], bell[i], 0.0002) << csv.rows[i][0] << " Hz";
}

TEST(ResponseCommand, LevelMeasuresWithSinesAtThatLevel)
{
  // Well below the preamp's bend, sines read the small-signal response of the impulse.
  const std::vector<std::string> settings = {"--highpass", "80Hz", "--mid-freq", "1.6kHz", "--mid-gain", "6"};
  // The same settings and points as the impulse run, apart from the level, so rows can be compared
  // one by one.
  std::vector<std::string> quiet = {"response", "--csv", "--points", "31", "--level", "-60"};
  std::vector<std::string> impulse = {"response", "--csv", "--points", "31"};
  quiet.insert(quiet.end(), settings.begin(), settings.end());
  impulse.insert(impulse.end(), settings.begin(), settings.end());
  const ProgramResult q = RunProgram(quiet);
  const ProgramResult i = RunProgram(impulse);
  ASSERT_EQ(q.exitCode, 0) << q.err;
  ASSERT_EQ(i.exitCode, 0) << i.err;
  const Csv sines = ParseCsv(q.out), small = ParseCsv(i.out);
  ASSERT_EQ(sines.rows.size(), small.rows.size());
  for (size_t k = 0; k < sines.rows.size(); ++k)
  {
    // Relative to the frequency: 0.002 Hz at 20 Hz but 2 Hz at 20 kHz.
    EXPECT_NEAR(sines.rows[k][0], small.rows[k][0], 1e-4 * small.rows[k][0]);
    EXPECT_NEAR(sines.rows[k][1], small.rows[k][1], 0.002) << small.rows[k][0] << " Hz";
    EXPECT_NEAR(sines.rows[k][2], small.rows[k][2], 0.05) << small.rows[k][0] << " Hz";
  }

  // Driven, the preamp takes level away; a 1 kHz sine played through render loses as much.
  const ProgramResult driven =
    RunProgram({"response", "--csv", "--points", "31", "--level", "-6", "--preamp-gain", "18"});
  ASSERT_EQ(driven.exitCode, 0) << driven.err;
  const Csv loud = ParseCsv(driven.out);
  // Picks the row closest to 1 kHz, as no row falls exactly on it: with ten points to a decade
  // from 20 Hz, row 17 is 20 * 10^1.7 = 1002.4 Hz.
  const auto at1k = std::min_element(loud.rows.begin(), loud.rows.end(), [](const auto& a, const auto& b) {
    return std::fabs(a[0] - 1000.0) < std::fabs(b[0] - 1000.0);
  });
  ASSERT_NEAR((*at1k)[0], 1002.4, 0.5);
  TempDir dir;
  // The level is a sine's peak, so -6 dBFS is an amplitude of about 0.501.
  const double peak = std::pow(10.0, -6.0 / 20.0);
  // The tone has the row's own frequency and peak, so render and response measure the same thing.
  const std::vector<float> out =
    apptest::RenderThrough(dir, apptest::Tones({{(*at1k)[0], peak}}, 48000, 1.0), 48000, {"--preamp-gain", "18"});
  ASSERT_FALSE(out.empty());
  // The tone's period fits the reading only nearly: a longer reading makes it plain.
  const double rendered = apptest::Db(apptest::ToneLevel(out, 48000, (*at1k)[0], 0.5) / peak);
  // The iterator's distance from the start is the row number, which is the same frequency in the
  // other table because both have 31 points.
  EXPECT_LT((*at1k)[1], small.rows[static_cast<size_t>(at1k - loud.rows.begin())][1] - 1.0);
  EXPECT_NEAR((*at1k)[1], rendered, 0.02);
}

// How many pixels of the chart's header are in the colour of its caution.
int CautionPixels(const std::string& png)
{
  // The plot area is worked out for a 960 by 540 chart, so this only suits images drawn at that
  // size.
  const Surface image = ReadPng(png);
  const auto area = corvalstrip::analysis::PlotArea(960, 540, true);
  int count = 0;
  // Only rows above the plot are searched, so a curve or mark inside it cannot be counted.
  for (int y = 0; y < static_cast<int>(area.y); ++y)
    for (int x = 0; x < 960; ++x)
    {
      const Rgb p = Pixel(image.get(), x, y);
      const auto lamp = corvalstrip::analysis::kLamp;
      count += std::hypot(p.r - lamp.r, p.g - lamp.g, p.b - lamp.b) < 0.1 ? 1 : 0;
    }
  return count;
}

TEST(ResponseCommand, ChartSaysWhenTheDriveCannotShow)
{
  TempDir dir;
  // A command line and whether its chart must carry the caution. At least two arguments are
  // needed, since the failure message prints the first two.
  struct Case
  {
    std::vector<std::string> args;
    bool cautioned;
  };
  // The caution is expected when the preamp is driven, by the command's own setting or by a
  // compared group. It is gone with the same gain once --level is given, and absent when only the
  // equaliser is used.
  const Case cases[] = {{{"--preamp-gain", "24"}, true},
                        {{"--compare", "Mic Pre=1"}, true},
                        {{"--preamp-gain", "24", "--level", "-12"}, false},
                        {{"--mid-freq", "1.6kHz", "--mid-gain", "6"}, false}};
  for (const Case& c : cases)
  {
    std::vector<std::string> args = {"response", "-o", dir.Path("chart.png"), "--points", "61"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = RunProgram(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The threshold asks for a piece of writing and not a few stray pixels. Each run replaces the
    // chart of the one before.
    EXPECT_EQ(CautionPixels(dir.Path("chart.png")) > 50, c.cautioned) << c.args[0] << " " << c.args[1];
  }
}

TEST(ResponseCommand, HarmonicsThdIsWhatATonePlayedThroughTheStripHas)
{
  const ProgramResult r = RunProgram({"response", "--harmonics", "--csv", "--preamp-gain", "12"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Csv csv = ParseCsv(r.out);
  TempDir dir;
  for (const double level : {-20.0, -6.0, 0.0})
  {
    // Levels are whole numbers of dB, which doubles hold exactly, so plain equality finds the row.
    // The first block, mic_pre 0, is used because the render run below leaves that setting at its
    // default.
    const auto row = std::find_if(csv.rows.begin(), csv.rows.end(), [&](const auto& v) { return v[0] == 0 && v[2] == level; });
    ASSERT_NE(row, csv.rows.end()) << level;
    const double peak = std::pow(10.0, level / 20.0);
    const std::vector<float> out =
      apptest::RenderThrough(dir, apptest::Tones({{1000.0, peak}}, 48000, 1.0), 48000, {"--preamp-gain", "12"});
    ASSERT_FALSE(out.empty());
    const double fundamental = apptest::ToneLevel(out, 48000, 1000.0, 0.5);
    // Sums the squared ratios of harmonics 2 to 5 to the fundamental; the root of that is the
    // distortion. Harmonics at 3 and 4 percent would make 5 percent.
    double power = 0.0;
    for (int h = 2; h <= 5; ++h)
      power += std::pow(apptest::ToneLevel(out, 48000, 1000.0 * h, 0.5) / fundamental, 2.0);
    // THD in percent, and the output level against the input (the compression).
    EXPECT_NEAR((*row)[8], 100.0 * std::sqrt(power), 0.01 * (*row)[8]) << level;
    // This column is in dBFS, so the measured fundamental is compared as it is, not divided by the
    // input peak.
    EXPECT_NEAR((*row)[3], apptest::Db(fundamental), 0.01) << level;
  }
}

TEST(ResponseCommand, PngNeedsAnOutput)
{
  const ProgramResult r = RunProgram({"response", "--mid-gain", "3"});
  EXPECT_EQ(r.exitCode, 2);
  // The full text of stderr is compared, so any further output there fails the test as well.
  EXPECT_EQ(r.err, "corvalstrip response: give the PNG file to write with -o FILE (or --csv for numbers on standard "
                   "output)\n");
  // No image may spill onto standard output when no destination was named.
  EXPECT_EQ(r.out, "");
}

} // namespace
