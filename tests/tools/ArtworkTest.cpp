// The editor artwork as corvalstrip-artwork draws it: every file at both scales, frames
// stacked evenly, pointers that move and point where the panel's marks are, the committed
// files in step with the generator, and a command line that refuses bad requests.

#include "ArtworkLayout.h"
#include "ParamTable.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace corvalstrip;
using namespace corvalstrip::artwork;

namespace {

constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------------------
// Running the generator and reading its files

struct RunResult
{
  // The command's own exit status, or -1 when system() reports no normal exit, so a failed launch
  // or a killed shell also counts as non-zero.
  int exitCode;
  std::string err;
};

// Reads in binary, so no line ending is altered. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

fs::path MakeScratchDir()
{
  // mkdtemp overwrites the trailing X characters in place with a unique suffix, so the template
  // must be a writable string, and that same string is the path returned. Removing the folder is
  // left to the caller.
  std::string tmpl = (fs::temp_directory_path() / "corvalstrip-artwork-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  return tmpl;
}

// The arguments reach the shell as they stand, so callers put their own single quotes round paths.
// The two logs have fixed names inside logDir, so runs that overlap in time need different log
// folders.
RunResult RunTool(const std::string& args, const fs::path& logDir)
{
  const fs::path out = logDir / "stdout.log";
  const fs::path err = logDir / "stderr.log";
  const std::string cmd = std::string("'") + ARTWORK_TOOL + "' " + args + " >'" + out.string() + "' 2>'" +
                          err.string() + "'";
  const int status = std::system(cmd.c_str());
  // system() returns a wait status, not an exit code, hence the macros. The error log has to be
  // read here, before the two logs are removed below.
  RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(err)};
  fs::remove(out);
  fs::remove(err);
  return r;
}

// The folder of freshly generated files: the one the test run's setup step generated, or,
// when this program runs on its own, one it generates itself.
const fs::path& FreshDir()
{
  // The lambda runs on the first call, and its result serves the rest of the process, so the
  // generator runs at most once successfully here. If it throws, the static stays uninitialised
  // and the next call tries again.
  static const fs::path dir = [] {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("CORVALSTRIP_ARTWORK_FRESH"); env && *env)
      return fs::path(env);
    const fs::path own = MakeScratchDir();
    const fs::path logs = MakeScratchDir();
    const RunResult r = RunTool("'" + own.string() + "'", logs);
    fs::remove_all(logs);
    if (r.exitCode != 0)
      throw std::runtime_error("corvalstrip-artwork failed: " + r.err);
    return own;
  }();
  return dir;
}

struct PngDeleter
{
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// A PNG file loaded with Cairo, with its pixels as unpremultiplied values in 0-1.
class Png
{
public:
  // Cairo answers a missing or broken file with a surface in an error state, not with a null
  // pointer, so failure shows in the status. The sizes then stay 0 and the format invalid, and
  // callers must check Ok() before they read pixels.
  explicit Png(const fs::path& path)
    : surface_(cairo_image_surface_create_from_png(path.c_str()))
  {
    ok_ = cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
    if (ok_)
    {
      // Cairo requires a flush before the pixel memory is read directly, as the accessors below
      // do.
      cairo_surface_flush(surface_.get());
      width_ = cairo_image_surface_get_width(surface_.get());
      height_ = cairo_image_surface_get_height(surface_.get());
      stride_ = cairo_image_surface_get_stride(surface_.get());
      format_ = cairo_image_surface_get_format(surface_.get());
    }
  }

  bool Ok() const { return ok_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // 0-1; images without an alpha channel are opaque.
  double Alpha(int x, int y) const
  {
    // In Cairo's formats without alpha the top byte of a 32-bit pixel is unused, so its content
    // must not be taken for an opacity.
    if (format_ != CAIRO_FORMAT_ARGB32)
      return 1.0;
    return (Pixel(x, y) >> 24) / 255.0;
  }

  // Luminance of the unpremultiplied colour, 0-1; 0 where fully transparent.
  double Luminance(int x, int y) const
  {
    const std::uint32_t p = Pixel(x, y);
    const double a = format_ == CAIRO_FORMAT_ARGB32 ? (p >> 24) / 255.0 : 1.0;
    // Besides giving transparent pixels a defined value, this keeps the divisions below from
    // dividing by zero.
    if (a == 0)
      return 0;
    // Cairo stores colours multiplied by alpha. White at alpha 128 is stored as 128 in each
    // channel: 0.502 / 0.502 gives back 1.0, so a soft edge of a white pointer still reads as
    // white.
    const double r = ((p >> 16) & 0xff) / 255.0 / a;
    const double g = ((p >> 8) & 0xff) / 255.0 / a;
    const double b = (p & 0xff) / 255.0 / a;
    // The three weights sum to 1, which keeps the result within 0-1. They are applied to the
    // stored channel values directly, without a conversion to linear light.
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  }

  // Whether rows [y0, y0 + rows) equal rows [y1, y1 + rows), byte for byte.
  bool RowsEqual(int y0, int y1, int rows) const
  {
    const unsigned char* d = cairo_image_surface_get_data(surface_.get());
    // Compares width times 4 bytes of a row and steps by the stride, so padding at the end of a
    // row, whose content means nothing, cannot make equal frames look different.
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < width_ * 4; ++i)
        if (d[(y0 + r) * stride_ + i] != d[(y1 + r) * stride_ + i])
          return false;
    return true;
  }

private:
  std::uint32_t Pixel(int x, int y) const
  {
    const unsigned char* d = cairo_image_surface_get_data(surface_.get());
    // Cairo keeps a pixel as one 32-bit word in the machine's byte order, so reading it whole
    // makes the shifts in Alpha and Luminance right on either order. There is no range check: x
    // and y must lie inside the image.
    return *reinterpret_cast<const std::uint32_t*>(d + y * stride_ + x * 4);
  }

  std::unique_ptr<cairo_surface_t, PngDeleter> surface_;
  bool ok_ = false;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  cairo_format_t format_ = CAIRO_FORMAT_INVALID;
};

std::string AtScale(const std::string& base, int scale)
{
  if (scale == 1)
    return base;
  const std::size_t dot = base.rfind('.');
  return base.substr(0, dot) + "@" + std::to_string(scale) + "x" + base.substr(dot);
}

// Clockwise from 12 o'clock, in degrees, in (-180, 180].
double Degrees(double dx, double dy)
{
  // Image y grows downwards, so dy is negated, and the swapped arguments put zero at the top: (0,
  // -1) gives 0, (1, 0) gives 90 and (-1, 0) gives -90. A zero vector, (0, 0), gives 180, because
  // the negated zero counts as negative; MeasuredPointer relies on no knob pointing there.
  return std::atan2(dx, -dy) * 180.0 / kPi;
}

// ---------------------------------------------------------------------------------------
// What the editor expects of the artwork: its files and frame counts, and the corner at
// which it places each control.

struct EditorControl
{
  EParams param;
  const char* file;
  int frames;
  int x;
  int y;
};

// Written out by hand instead of being read from kControls, so the layout tests compare two
// separate statements of the same facts. The order matters: kMarks picks its knobs from this table
// by index, 3 to 10, and a row inserted or moved here would pair marks with the wrong knob.
const EditorControl kEditorControls[] = {
  {kBypass, "SWITCH.png", 2, 159, 621},   {kMicPre, "SWITCH.png", 2, 49, 621},
  {kOversampling, "OVER.png", 2, 64, 647}, {kPreampGain, "GAIN.png", 61, 31, 518},
  {kOutputTrim, "TRIM.png", 61, 141, 518}, {kHighPass, "HPF.png", 5, 31, 395},
  {kLowFreq, "LF.png", 5, 31, 271},        {kLowGain, "BGAIN.png", 61, 141, 271},
  {kMidFreq, "MF.png", 7, 30, 150},        {kMidGain, "BGAIN.png", 61, 141, 148},
  {kHighGain, "BGAIN.png", 61, 141, 25},
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the same namespace as
// its type.
void PrintTo(const EditorControl& c, std::ostream* os)
{
  *os << kParamTable[c.param].name << " (" << c.file << " at " << c.x << ", " << c.y << ")";
}

// Returns a reference into kControls itself, not a copy; the overlap test needs that to recognise
// a control by its address. A parameter without a control throws, which GoogleTest reports as a
// failure of the test that asked.
const Control& LayoutControl(EParams param)
{
  for (const Control& c : kControls)
    if (c.param == param)
      return c;
  throw std::runtime_error("no control for the parameter");
}

struct ArtworkFileCase
{
  const char* file;
  int frames;
  int layoutWidth;  // one frame, layout units
  int layoutHeight;
};

void PrintTo(const ArtworkFileCase& c, std::ostream* os)
{
  *os << c.file;
}

// The background is listed as a strip of one frame, so the file tests treat it like the others.
std::vector<ArtworkFileCase> AllFiles()
{
  std::vector<ArtworkFileCase> files{{kBackgroundFile, 1, kPanelWidth, kPanelHeight}};
  for (const Strip* s : kStrips)
    files.push_back({s->file, s->frames, s->width, s->height});
  return files;
}

// ---------------------------------------------------------------------------------------
// The layout the artwork is drawn for

class EditorLayoutTest : public testing::TestWithParam<EditorControl>
{
};

TEST_P(EditorLayoutTest, ArtworkLayoutPlacesTheControlWhereTheEditorDoes)
{
  const EditorControl& e = GetParam();
  const Control& c = LayoutControl(e.param);
  EXPECT_STREQ(c.strip->file, e.file);
  EXPECT_EQ(c.strip->frames, e.frames);
  EXPECT_EQ(c.x, e.x);
  EXPECT_EQ(c.y, e.y);
}

TEST_P(EditorLayoutTest, StepsOfASteppedControlEachHaveTheirOwnFrame)
{
  const EditorControl& e = GetParam();
  const ParamSpec& param = kParamTable[e.param];
  // A parameter running from 0 to 4 needs 4 - 0 + 1 = 5 frames. Others have 61 frames, which makes
  // 60 steps of 5 degrees over the 300-degree sweep.
  if (param.isInt)
    EXPECT_EQ(e.frames, static_cast<int>(param.max - param.min) + 1);
  else
    EXPECT_EQ(e.frames, 61);
}

TEST_P(EditorLayoutTest, ControlLiesInsideThePanelAndClearOfTheScalingHandle)
{
  const Control& c = LayoutControl(GetParam().param);
  EXPECT_GE(c.x, 0);
  EXPECT_GE(c.y, 0);
  EXPECT_LE(c.Right(), kPanelWidth);
  EXPECT_LE(c.Bottom(), kPanelHeight);
  // Being left of the handle or above it is enough; a control conflicts with it only when it
  // reaches past both edges.
  const bool clearOfHandle = c.Right() <= kHandleLeft || c.Bottom() <= kHandleTop;
  EXPECT_TRUE(clearOfHandle) << "rectangle reaches " << c.Right() << ", " << c.Bottom();
}

TEST_P(EditorLayoutTest, ControlOverlapsNoOtherControl)
{
  const Control& a = LayoutControl(GetParam().param);
  for (const Control& b : kControls)
  {
    if (&a == &b)
      continue;
    // Two rectangles are apart as soon as one of them ends before the other begins on either axis.
    // Equality passes, so controls may touch along an edge.
    const bool apart = a.Right() <= b.x || b.Right() <= a.x || a.Bottom() <= b.y || b.Bottom() <= a.y;
    EXPECT_TRUE(apart) << "overlaps " << kParamTable[b.param].name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryControl, EditorLayoutTest, testing::ValuesIn(kEditorControls));

// ---------------------------------------------------------------------------------------
// Every generated file

class ArtworkFileTest : public testing::TestWithParam<ArtworkFileCase>
{
};

TEST_P(ArtworkFileTest, ExistsAtBothScalesWithTheDoubleExactlyTwiceTheSize)
{
  const ArtworkFileCase& f = GetParam();
  const Png one(FreshDir() / f.file);
  const Png two(FreshDir() / AtScale(f.file, 2));
  ASSERT_TRUE(one.Ok()) << f.file;
  ASSERT_TRUE(two.Ok()) << AtScale(f.file, 2);
  EXPECT_EQ(two.Width(), 2 * one.Width());
  EXPECT_EQ(two.Height(), 2 * one.Height());
}

TEST_P(ArtworkFileTest, FramesStackEvenlyAtTheLayoutSize)
{
  const ArtworkFileCase& f = GetParam();
  for (int scale : {1, 2})
  {
    const Png png(FreshDir() / AtScale(f.file, scale));
    ASSERT_TRUE(png.Ok());
    // The remainder is checked separately because the division below would hide it: a 5-frame
    // strip 403 pixels high gives 403 / 5 = 80, a plausible frame height, but leaves 3 rows over.
    EXPECT_EQ(png.Height() % f.frames, 0) << "scale " << scale;
    EXPECT_EQ(png.Width(), f.layoutWidth * scale) << "scale " << scale;
    EXPECT_EQ(png.Height() / f.frames, f.layoutHeight * scale) << "scale " << scale;
  }
}

// Compares neighbouring frames byte for byte, so two adjacent positions of a control cannot look
// identical. For the one-frame background the inner loop has nothing to compare.
TEST_P(ArtworkFileTest, EveryFrameDiffersFromTheNext)
{
  const ArtworkFileCase& f = GetParam();
  for (int scale : {1, 2})
  {
    const Png png(FreshDir() / AtScale(f.file, scale));
    ASSERT_TRUE(png.Ok());
    const int h = png.Height() / f.frames;
    for (int i = 0; i + 1 < f.frames; ++i)
      EXPECT_FALSE(png.RowsEqual(i * h, (i + 1) * h, h)) << "frames " << i + 1 << " and " << i + 2 << ", scale "
                                                         << scale;
  }
}

// Compares dimensions, not pixels: a panel or strip resized in the generator without new resource
// files fails here.
TEST_P(ArtworkFileTest, CommittedFileHasTheSizeOfAFreshOne)
{
  const ArtworkFileCase& f = GetParam();
  for (int scale : {1, 2})
  {
    const std::string name = AtScale(f.file, scale);
    const Png fresh(FreshDir() / name);
    const Png committed(fs::path(ARTWORK_RESOURCES) / name);
    ASSERT_TRUE(fresh.Ok()) << name;
    ASSERT_TRUE(committed.Ok()) << "resources/" << name << " is missing or unreadable";
    EXPECT_EQ(committed.Width(), fresh.Width()) << name;
    EXPECT_EQ(committed.Height(), fresh.Height()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, ArtworkFileTest, testing::ValuesIn(AllFiles()));

TEST(BackgroundTest, PanelIsOpaqueEverywhere)
{
  for (int scale : {1, 2})
  {
    const Png bg(FreshDir() / AtScale(kBackgroundFile, scale));
    ASSERT_TRUE(bg.Ok());
    // Pixels are counted and checked once per scale, so a translucent panel gives one failure with
    // a total instead of one per pixel.
    int seeThrough = 0;
    for (int y = 0; y < bg.Height(); ++y)
      for (int x = 0; x < bg.Width(); ++x)
        seeThrough += bg.Alpha(x, y) < 1.0;
    EXPECT_EQ(seeThrough, 0) << "scale " << scale;
  }
}

// ---------------------------------------------------------------------------------------
// Knob pointers and the panel's marks

struct KnobCase
{
  const char* file;
  int frames;
  int scale;
};

void PrintTo(const KnobCase& c, std::ostream* os)
{
  *os << AtScale(c.file, c.scale) << " (" << c.frames << " frames)";
}

// Scale is part of the case, so the two sizes of a knob pass or fail as separate tests.
std::vector<KnobCase> AllKnobs()
{
  std::vector<KnobCase> knobs;
  for (const Strip* s : kStrips)
    if (s->kind == StripKind::kKnob)
      for (int scale : {1, 2})
        knobs.push_back({s->file, s->frames, scale});
  return knobs;
}

class KnobStripTest : public testing::TestWithParam<KnobCase>
{
};

// The pointer's direction in one frame, measured as the mean direction of the bright
// pixels on the dark skirt between the cap and the rim.
double MeasuredPointer(const Png& png, int frame, int frameSize, int scale)
{
  const double c = frameSize / 2.0;
  double sx = 0, sy = 0;
  for (int y = 0; y < frameSize; ++y)
    for (int x = 0; x < frameSize; ++x)
    {
      // Half a pixel is added because the direction is taken from the pixel's centre, not its
      // corner.
      const double dx = (x + 0.5) - c;
      const double dy = (y + 0.5) - c;
      // Dividing by the scale turns pixels into layout units, so the same ring, 19 to 21.5, is
      // examined in both sizes.
      const double r = std::hypot(dx, dy) / scale;
      if (r < 19.0 || r > 21.5)
        continue;
      const double lum = png.Luminance(x, frame * frameSize + y);
      if (lum < 0.7)
        continue;
      // Adds a unit vector weighted by the brightness above 0.7, so faint edge pixels hardly pull
      // the result. At scale 2, a pixel 40 above the centre with luminance 0.9 has r = 20 and adds
      // 0.2 * -40 / 40 = -0.2 to sy, which points to 12 o'clock. Summing vectors instead of angles
      // avoids a false mean where angles jump from 180 to -180.
      sx += (lum - 0.7) * dx / (r * scale);
      sy += (lum - 0.7) * dy / (r * scale);
    }
  // With no bright pixel in the ring both sums are 0 and Degrees returns 180. That is 30 degrees
  // from the nearest expected angle, so a frame without a pointer fails the sweep test.
  return Degrees(sx, sy);
}

TEST_P(KnobStripTest, PointerSweepsFromSevenToFiveOClockInEvenSteps)
{
  const KnobCase& k = GetParam();
  const Png png(FreshDir() / AtScale(k.file, k.scale));
  ASSERT_TRUE(png.Ok());
  const int size = png.Width();
  ASSERT_EQ(png.Height(), size * k.frames);
  for (int f = 0; f < k.frames; ++f)
  {
    // With 61 frames, frame 0 is at -150, frame 30 at 0 and frame 60 at 150; with 5 frames the
    // step is 75 degrees. The tolerance of 2 degrees is below the 5-degree step of a 61-frame
    // knob, so a strip shifted by one frame fails. The formula needs at least two frames.
    const double expected = -150.0 + 300.0 * f / (k.frames - 1);
    EXPECT_NEAR(MeasuredPointer(png, f, size, k.scale), expected, 2.0) << "frame " << f + 1;
  }
}

// Pixels 28 or more layout units from the centre must be fully transparent; even the faintest
// alpha counts as covered. PanelMarksTest looks for the panel's marks at radius 31, inside the
// area kept clear here.
TEST_P(KnobStripTest, LeavesThePanelScaleRoundTheKnobVisible)
{
  const KnobCase& k = GetParam();
  const Png png(FreshDir() / AtScale(k.file, k.scale));
  ASSERT_TRUE(png.Ok());
  const int size = png.Width();
  const double c = size / 2.0;
  for (int f = 0; f < k.frames; ++f)
  {
    int covered = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (std::hypot(x + 0.5 - c, y + 0.5 - c) / k.scale >= 28.0)
          covered += png.Alpha(x, f * size + y) > 0;
    EXPECT_EQ(covered, 0) << "frame " << f + 1 << " paints over the scale ring";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryKnob, KnobStripTest, testing::ValuesIn(AllKnobs()));

struct MarksCase
{
  EditorControl control;
  std::vector<double> marks;   // values (gains) or positions (selectors) that carry a mark
  std::vector<double> blanks;  // directions, in the same terms, where the scale has no mark
};

void PrintTo(const MarksCase& c, std::ostream* os)
{
  PrintTo(c.control, os);
}

class PanelMarksTest : public testing::TestWithParam<MarksCase>
{
protected:
  // Luminance of BG@2x at a point given in layout units, interpolated between pixels.
  static double InkAt(const Png& bg, double x, double y)
  {
    // Pixel i has its centre at (i + 0.5) / 2 layout units, hence the half taken off. x = 10.25
    // gives px = 20, exactly pixel 20, while 10.5 gives 20.5, an equal mix of pixels 20 and 21.
    // The right and lower neighbours are read too, so the point must lie at least a pixel inside
    // the image.
    const double px = x * 2 - 0.5;
    const double py = y * 2 - 0.5;
    const int x0 = static_cast<int>(std::floor(px));
    const int y0 = static_cast<int>(std::floor(py));
    const double fx = px - x0;
    const double fy = py - y0;
    return (1 - fy) * ((1 - fx) * bg.Luminance(x0, y0) + fx * bg.Luminance(x0 + 1, y0)) +
           fy * ((1 - fx) * bg.Luminance(x0, y0 + 1) + fx * bg.Luminance(x0 + 1, y0 + 1));
  }

  struct Mark
  {
    double peak;    // brightest ink met
    double degrees; // ink-weighted mean direction
  };

  // Walks round the knob centre at `radius` units within `window` degrees of `around`.
  static Mark FindMark(const Png& bg, double cx, double cy, double radius, double around, double window)
  {
    double peak = 0, sum = 0, weight = 0;
    // At radius 31 a step of 0.05 degrees is about 0.05 pixel of the double-size image, so a thin
    // mark cannot fall between two samples.
    for (double d = around - window; d <= around + window; d += 0.05)
    {
      const double a = d * kPi / 180.0;
      const double lum = InkAt(bg, cx + radius * std::sin(a), cy - radius * std::cos(a));
      peak = std::max(peak, lum);
      // Ink counts towards the mean direction by how far it exceeds 0.5, so the panel's darker
      // ground does not drag the mean towards the middle of the window. Averaging plain angles
      // works because the walk never wraps past 180.
      const double w = std::max(0.0, lum - 0.5);
      sum += w * d;
      weight += w;
    }
    // When no ink exceeds 0.5 there is no mean, and the returned direction lies outside the window
    // on purpose: with a window of 4 it is 8 degrees off, so the caller's check of the angle fails
    // too.
    return {peak, weight > 0 ? sum / weight : around + 2 * window};
  }

  // The same sweep the knob frames are tested against, as a function of a value. Selectors take a
  // position counted from 0, and half positions are allowed: 1.5 of 5 frames gives -150 + 300 *
  // 1.5 / 4 = -37.5. Gains take a value in the parameter's own units: on a range of -15 to 15, a
  // value of 5 gives -150 + 300 * 20 / 30 = 50.
  double AngleOf(double v) const
  {
    const ParamSpec& param = kParamTable[GetParam().control.param];
    if (param.isInt)
      return -150.0 + 300.0 * v / (GetParam().control.frames - 1);
    return -150.0 + 300.0 * (v - param.min) / (param.max - param.min);
  }
};

TEST_P(PanelMarksTest, MarksSitRoundTheKnobAtTheAnglesItsFramesPointTo)
{
  const MarksCase& m = GetParam();
  const Png bg(FreshDir() / "BG@2x.png");
  // The strip is loaded at single scale, where one pixel is one layout unit, so its size can be
  // added to the editor's coordinates unscaled. The background is the double-size one that InkAt
  // expects.
  const Png strip(FreshDir() / m.control.file);
  ASSERT_TRUE(bg.Ok());
  ASSERT_TRUE(strip.Ok());
  // The knob's centre: the editor's corner plus half a frame of the strip as drawn.
  const double cx = m.control.x + strip.Width() / 2.0;
  const double cy = m.control.y + strip.Height() / m.control.frames / 2.0;
  for (double v : m.marks)
  {
    const Mark mark = FindMark(bg, cx, cy, 31.0, AngleOf(v), 4.0);
    EXPECT_GT(mark.peak, 0.75) << "no mark for " << v;
    EXPECT_NEAR(mark.degrees, AngleOf(v), 0.75) << "mark for " << v;
  }
  // The window is much narrower than for marks, because a real mark may be close by: on a scale
  // from -15 to 15, the blank at -14.5 is 5 degrees from the mark at -15.
  for (double v : m.blanks)
    EXPECT_LT(FindMark(bg, cx, cy, 31.0, AngleOf(v), 0.5).peak, 0.5) << "unexpected mark at " << v;
}

// Gain knobs carry a long mark at every labelled figure and nothing halfway between their
// decibel steps. Selectors carry one mark per position and nothing between.
const MarksCase kMarks[] = {
  {kEditorControls[3], {-24, -18, -12, -6, 0, 6, 12, 18, 24}, {-21, -9, 3, 15}},
  {kEditorControls[4], {-24, -18, -12, -6, 0, 6, 12, 18, 24}, {-23, -11, 3, 21}},
  {kEditorControls[5], {0, 1, 2, 3, 4}, {0.5, 1.5, 2.5, 3.5}},
  {kEditorControls[6], {0, 1, 2, 3, 4}, {0.5, 1.5, 2.5, 3.5}},
  {kEditorControls[7], {-15, -10, -5, 0, 5, 10, 15}, {-12.5, -2.5, 1.5, 13.5}},
  {kEditorControls[8], {0, 1, 2, 3, 4, 5, 6}, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5}},
  {kEditorControls[9], {-15, -10, -5, 0, 5, 10, 15}, {-14.5, -7.5, 4.5, 11.5}},
  {kEditorControls[10], {-15, -10, -5, 0, 5, 10, 15}, {-13.5, -6.5, 2.5, 9.5}},
};

INSTANTIATE_TEST_SUITE_P(EveryKnob, PanelMarksTest, testing::ValuesIn(kMarks));

// ---------------------------------------------------------------------------------------
// The preview and the command line

class ScratchTest : public testing::Test
{
protected:
  // The logs get a folder of their own so that the tool's captured output does not show up in
  // Listing() of the folder under test.
  void SetUp() override
  {
    dir_ = MakeScratchDir();
    logs_ = MakeScratchDir();
  }
  void TearDown() override
  {
    fs::remove_all(dir_);
    fs::remove_all(logs_);
  }

  // Every file of the scratch folder with its size.
  std::map<std::string, std::uintmax_t> Listing() const
  {
    // Paths are stored relative to the folder and folders count as size 0. The map is sorted, so
    // two listings compare equal whatever order the file system returns entries in.
    std::map<std::string, std::uintmax_t> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      files[fs::relative(e.path(), dir_).string()] = e.is_regular_file() ? e.file_size() : 0;
    return files;
  }

  // Replaces each {dir}, 5 characters long, with the scratch path. The search restarts from the
  // beginning after a replacement and ends because the path itself holds no such marker.
  std::string Expand(std::string args) const
  {
    for (std::size_t at; (at = args.find("{dir}")) != std::string::npos;)
      args.replace(at, 5, dir_.string());
    return args;
  }

  fs::path dir_;
  fs::path logs_;
};

TEST_F(ScratchTest, PreviewIsThePanelSizeAtEachScaleAndShowsTheChosenValue)
{
  for (int scale : {1, 2})
  {
    for (const char* value : {"0", "1"})
    {
      const std::string name = "preview-" + std::to_string(scale) + "-" + value + ".png";
      const RunResult r = RunTool(Expand("--preview '{dir}/" + name + "' --scale " + std::to_string(scale) +
                                         " --value " + value),
                                  logs_);
      ASSERT_EQ(r.exitCode, 0) << r.err;
      const Png png(dir_ / name);
      ASSERT_TRUE(png.Ok());
      EXPECT_EQ(png.Width(), kPanelWidth * scale);
      EXPECT_EQ(png.Height(), kPanelHeight * scale);
    }
    // At 0 the high-pass knob points at OFF, at 1 at its last position: the pixels where
    // its pointer sits at 0 differ between the two previews.
    const Png low(dir_ / ("preview-" + std::to_string(scale) + "-0.png"));
    const Png high(dir_ / ("preview-" + std::to_string(scale) + "-1.png"));
    const Control& hp = LayoutControl(kHighPass);
    const Point c = hp.Centre();
    const double a = -150.0 * kPi / 180.0;
    // Radius 20 lies on the dark skirt, within the 19 to 21.5 ring that MeasuredPointer reads. At
    // -150 degrees the offset is 20 * -0.5 = -10 across and 20 * 0.866 = 17.3 down from the knob's
    // centre, scaled to pixels afterwards. The pointer must be bright there at value 0 and gone at
    // value 1.
    const int x = static_cast<int>((c.x + 20 * std::sin(a)) * scale);
    const int y = static_cast<int>((c.y - 20 * std::cos(a)) * scale);
    EXPECT_GT(low.Luminance(x, y), 0.7) << "scale " << scale;
    EXPECT_LT(high.Luminance(x, y), 0.4) << "scale " << scale;
  }
}

struct BadCall
{
  const char* what;
  const char* args; // {dir} stands for a scratch folder holding bad.ttf and plain.txt
  // A fragment that must occur somewhere in stderr, so the text around it may change.
  const char* message;
};

void PrintTo(const BadCall& c, std::ostream* os)
{
  *os << c.what;
}

// ScratchTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadCallTest : public ScratchTest, public testing::WithParamInterface<BadCall>
{
};

TEST_P(BadCallTest, IsRefusedWithAMessageAndWritesNothing)
{
  const BadCall& call = GetParam();
  // The temporary streams close at the end of their statements, so both files are complete on disk
  // before the listing is taken and the tool runs.
  std::ofstream(dir_ / "bad.ttf") << "not a font";
  std::ofstream(dir_ / "plain.txt") << "a file, not a folder";
  // A real font under a .png name, so the call that previews over its own font is not turned away
  // for an unreadable font or a wrong extension.
  fs::copy_file(ARTWORK_FONT, dir_ / "font.png");
  // Taken after the prepared files are in place; an equal listing afterwards shows that the
  // refused call added, removed or resized nothing in the folder.
  const auto before = Listing();
  const RunResult r = RunTool(Expand(call.args), logs_);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(call.message), std::string::npos) << "stderr: " << r.err;
  EXPECT_EQ(Listing(), before);
}

// The arguments go to the shell once {dir} is expanded, so paths carry their own quotes. Where the
// mistake is in one option, the rest of the call is kept valid, so that the expected message comes
// from that mistake and not from another check.
const BadCall kBadCalls[] = {
  {"output folder missing", "'{dir}/none'", "does not exist"},
  {"output folder is a file", "'{dir}/plain.txt'", "is not a folder"},
  {"font file missing", "--font '{dir}/none.ttf' '{dir}'", "font file"},
  {"font file not a font", "--font '{dir}/bad.ttf' '{dir}'", "cannot read the font file"},
  {"folder and preview both", "'{dir}' --preview '{dir}/p.png'", "either"},
  {"neither folder nor preview", "", "either"},
  {"preview not a png", "--preview '{dir}/p.jpg'", "must end in .png"},
  {"preview folder missing", "--preview '{dir}/none/p.png'", "does not exist"},
  {"preview over the font", "--font '{dir}/font.png' --preview '{dir}/font.png'", "must not be the font file"},
  {"value above one", "--preview '{dir}/p.png' --value 1.5", "--value"},
  {"scale zero", "--preview '{dir}/p.png' --scale 0", "--scale"},
  {"value without preview", "'{dir}' --value 0.5", "--value"},
};

INSTANTIATE_TEST_SUITE_P(BadCalls, BadCallTest, testing::ValuesIn(kBadCalls));

} // namespace
