// corvalstrip snapshot: the editor drawn into a PNG with the settings, scale and bubble asked
// for, artwork reported when missing, and wrong arguments refused with nothing written.

#include "EditorArtwork.h"
#include "ProgramRunner.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <ostream>

using namespace graphics_test;

namespace {

// A PNG read back for looking at its pixels (layout units times the picture's scale).
class Picture
{
public:
  // On a missing or damaged file cairo returns a surface in an error state and not null. The
  // constructor therefore cannot fail visibly, and the destructor may release the result either
  // way; Ok tells the two cases apart.
  explicit Picture(const std::string& path)
    : mSurface(cairo_image_surface_create_from_png(path.c_str()))
  {
  }
  ~Picture() { cairo_surface_destroy(mSurface); }
  bool Ok() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
  int Width() const { return cairo_image_surface_get_width(mSurface); }
  int Height() const { return cairo_image_surface_get_height(mSurface); }
  // The point must lie inside the picture and Ok must hold, since nothing is checked here and a
  // surface in an error state has no pixel data.
  uint32_t At(float x, float y, float scale = 1.0f) const
  {
    // The fraction is cut off: at scale 0.5 the point (51, 415) reads pixel (25, 207).
    const int px = static_cast<int>(x * scale), py = static_cast<int>(y * scale);
    // The stride is in bytes and may be larger than four times the width, so the row is found on
    // the byte pointer before the cast to 32-bit pixels.
    const unsigned char* row = cairo_image_surface_get_data(mSurface) + py * cairo_image_surface_get_stride(mSurface);
    // Cairo leaves the top byte undefined for pictures without alpha. Setting it makes pixels
    // comparable whichever format the PNG was read as.
    return reinterpret_cast<const uint32_t*>(row)[px] | 0xFF000000u;
  }

private:
  cairo_surface_t* mSurface;
};

// Names in a folder, for checking that nothing was left behind.
std::vector<std::string> FilesIn(const std::string& dir)
{
  std::vector<std::string> names;
  // A folder that cannot be opened gives an empty list, the same as an empty folder.
  if (DIR* d = ::opendir(dir.c_str()))
  {
    while (const dirent* entry = ::readdir(d))
      if (entry->d_name[0] != '.')
        names.emplace_back(entry->d_name);
    ::closedir(d);
  }
  // readdir returns entries in no particular order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

struct Fixture
{
  Fixture()
  {
    // Writes the artwork for both 1x and 2x, so a test can tell from the pixels which of the two
    // sets was used.
    WriteEditorArtwork(art.Path(), {1, 2});
  }
  TempDir home;
  TempDir art;
  // Kept apart from the artwork and the home folder, so that whatever is found here was put there
  // by the run or by the test itself.
  TempDir out;
};

// Centres of controls of the layout on the 40 x 40 knobs and 30 x 20 / 30 x 14 switches.
constexpr float kGainX = 51, kGainY = 538;
constexpr float kHPFX = 51, kHPFY = 415;
constexpr float kMFX = 50, kMFY = 170;
constexpr float kOverX = 79, kOverY = 654;
constexpr float kBypassX = 174, kBypassY = 631;

struct GoodCase
{
  const char* label;
  std::vector<std::string> args;
  int width;
  int height;
  // Must fall on the control whose marker is expected; the test scales it to the size of the
  // picture.
  float x; // a control's centre, layout units
  float y;
  int id;
  // Counts from 1, so it is one more than a selector's position: 80Hz is position 2 and frame 3.
  // Preamp Gain spreads -24 to 24 dB over 61 frames, which puts 0 dB at 30 + 1 = 31.
  int frame;
  // Which artwork the pixel came from, 1x or 2x. It follows the display scale and not the drawing
  // scale.
  int fileScale;
};

void PrintTo(const GoodCase& c, std::ostream* os)
{
  *os << c.label;
}

class Snapshot : public testing::TestWithParam<GoodCase>
{
};

TEST_P(Snapshot, DrawsTheEditorWithTheSettingsAsked)
{
  const GoodCase& c = GetParam();
  Fixture f;
  const std::string png = f.out.File("editor.png");
  std::vector<std::string> args{"snapshot", png, "--resources", f.art.Path()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramRun run = RunProgram(args, f.home);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Exit code 0 alone is not enough: a run that draws but reports something as missing on stderr
  // also fails here.
  EXPECT_EQ(run.err.find("missing"), std::string::npos) << run.err;
  Picture picture(png);
  ASSERT_TRUE(picture.Ok());
  EXPECT_EQ(picture.Width(), c.width);
  EXPECT_EQ(picture.Height(), c.height);
  // 248 is the nominal width, so a picture 496 wide is read at scale 2 and one 124 wide at 0.5.
  const uint32_t pixel = picture.At(c.x, c.y, c.width / 248.0f);
  EXPECT_EQ(MarkerId(pixel), c.id);
  EXPECT_EQ(MarkerFrame(pixel), c.frame);
  EXPECT_EQ(MarkerScale(pixel), c.fileScale);
  // The picture must be the only visible file left, with no temporary file beside it.
  EXPECT_EQ(FilesIn(f.out.Path()), std::vector<std::string>{"editor.png"});
}

// "draw scale 2" and "a 2x display" give pictures of the same size, but only the second uses the
// 2x artwork. The last row puts --set before --preset: the preset alone would give frame 4, so
// frame 1 shows that a single setting wins wherever it stands on the command line.
INSTANTIATE_TEST_SUITE_P(
  Runs, Snapshot,
  testing::Values(
    GoodCase{"defaults", {}, 248, 662, kGainX, kGainY, kGainId, 31, 1},
    GoodCase{"draw scale 2", {"--scale", "2"}, 496, 1324, kGainX, kGainY, kGainId, 31, 1},
    GoodCase{"draw scale 0.5", {"--scale", "0.5"}, 124, 331, kHPFX, kHPFY, kHPFId, 1, 1},
    GoodCase{"a 2x display", {"--display-scale", "2"}, 496, 1324, kGainX, kGainY, kGainId, 31, 2},
    GoodCase{"gain by name at the top", {"--set", "Preamp Gain=24"}, 248, 662, kGainX, kGainY, kGainId, 61, 1},
    GoodCase{"gain by host ID with its label", {"--set", "1=-24 dB"}, 248, 662, kGainX, kGainY, kGainId, 1, 1},
    GoodCase{"a selector by display text, any case", {"--set", "highpass=80hz"}, 248, 662, kHPFX, kHPFY, kHPFId, 3,
             1},
    GoodCase{"two settings", {"--set", "Mid Freq=1.6kHz", "--set", "HighPass=4"}, 248, 662, kMFX, kMFY, kMFId, 4, 1},
    GoodCase{"a switch by display text", {"--set", "Oversampling=Oversampling On"}, 248, 662, kOverX, kOverY,
             kOverId, 2, 1},
    GoodCase{"Bypass 0 takes the strip out", {"--set", "Bypass=0"}, 248, 662, kBypassX, kBypassY, kSwitchId, 1,
             1},
    GoodCase{"a factory preset", {"--preset", "overheads"}, 248, 662, kHPFX, kHPFY, kHPFId, 4, 1},
    GoodCase{"a single setting over a preset given after it", {"--set", "HighPass=OFF", "--preset", "Overheads"}, 248,
             662, kHPFX, kHPFY, kHPFId, 1, 1}));

// A saved state of an editor at 1.5 times its size, "HighPass" at 80Hz.
std::string ScaledState()
{
  // The layout is width, height, scale, then eleven doubles in parameter order: 4 + 4 + 4 + 88 =
  // 100 bytes, joined without padding and in the machine's own byte order. Another test overwrites
  // the first three fields by their offsets.
  const int32_t words[2] = {248, 662};
  const float scale = 1.5f;
  // Index 2 is HighPass, set to position 2 or 80Hz, and index 8 is Bypass, set to 1 so that the
  // strip is in circuit.
  double values[11] = {0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0};
  std::string bytes(reinterpret_cast<const char*>(words), sizeof words);
  bytes.append(reinterpret_cast<const char*>(&scale), sizeof scale);
  bytes.append(reinterpret_cast<const char*>(values), sizeof values);
  return bytes;
}

TEST(Snapshot, ASavedStateDrawsAtItsOwnScaleUnlessScaleIsGiven)
{
  Fixture f;
  WriteBytes(f.out.File("s.state"), ScaledState());
  // Without --scale the saved 1.5 applies, 248 * 1.5 = 372; with --scale 1 the width goes back to
  // 248. Both runs write the same file, so the second also replaces the first one's picture.
  for (const auto& [args, width] : std::vector<std::pair<std::vector<std::string>, int>>{{{}, 372}, {{"--scale", "1"}, 248}})
  {
    const std::string png = f.out.File("editor.png");
    std::vector<std::string> run{"snapshot", png, "--resources", f.art.Path(), "--state", f.out.File("s.state")};
    run.insert(run.end(), args.begin(), args.end());
    const ProgramRun result = RunProgram(run, f.home);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    Picture picture(png);
    ASSERT_TRUE(picture.Ok());
    EXPECT_EQ(picture.Width(), width);
    // The saved position has to show at both sizes: --scale overrides the state's scale and leaves
    // its parameter values alone.
    EXPECT_EQ(MarkerFrame(picture.At(kHPFX, kHPFY, width / 248.0f)), 3) << "80Hz";
  }
}

// A saved state's editor size and scale are taken as a host's restore takes them: clamped into
// the editor's limits (124 x 331 to 496 x 1324, scale 0.5 to 2), the window never beyond the
// largest size; a state that saved no size opens at the nominal one.
struct RestoredSize
{
  const char* what;
  int32_t width;
  int32_t height;
  float scale;
  int pictureWidth;
  int pictureHeight;
};

void PrintTo(const RestoredSize& c, std::ostream* os)
{
  *os << c.what;
}

class SnapshotOfAState : public testing::TestWithParam<RestoredSize>
{
};

TEST_P(SnapshotOfAState, ClampsTheSavedSizeAndScaleAsAHostsRestoreDoes)
{
  const RestoredSize& c = GetParam();
  Fixture f;
  std::string bytes = ScaledState();
  // Width, height and scale sit at offsets 0, 4 and 8 of ScaledState. The parameter values after
  // them stay as they were.
  std::memcpy(bytes.data(), &c.width, 4);
  std::memcpy(bytes.data() + 4, &c.height, 4);
  std::memcpy(bytes.data() + 8, &c.scale, 4);
  WriteBytes(f.out.File("s.state"), bytes);
  const std::string png = f.out.File("editor.png");
  const ProgramRun run =
    RunProgram({"snapshot", png, "--resources", f.art.Path(), "--state", f.out.File("s.state")}, f.home);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Picture picture(png);
  ASSERT_TRUE(picture.Ok());
  EXPECT_EQ(picture.Width(), c.pictureWidth);
  EXPECT_EQ(picture.Height(), c.pictureHeight);
}

// The size and the scale are limited one by one and then together: 496 x 1324 at scale 2 is within
// both limits, yet would be 992 wide and is held at 496. Zeros count as no saved size and give 248
// x 662, not the minimum of 124 x 331.
INSTANTIATE_TEST_SUITE_P(
  Sizes, SnapshotOfAState,
  testing::Values(RestoredSize{"a scale far above the range", 248, 662, 1e30f, 496, 1324},
                  RestoredSize{"a scale far below the range", 248, 662, 1e-30f, 124, 331},
                  RestoredSize{"a size beyond the limits", 5000, 5000, 1.0f, 496, 1324},
                  RestoredSize{"the largest size at twice the scale", 496, 1324, 2.0f, 496, 1324},
                  RestoredSize{"a size below the limits", 10, 10, 1.0f, 124, 331},
                  RestoredSize{"no size saved", 0, 0, 0.0f, 248, 662}),
  [](const testing::TestParamInfo<RestoredSize>& info) {
    // GoogleTest does not allow blanks in the names of parameterized tests, so "no size saved"
    // becomes "no_size_saved". Names must also be unique within the suite, so two labels may not
    // differ in punctuation alone.
    std::string name;
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char* c = info.param.what; *c; ++c)
      name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
  });

TEST(Snapshot, TheBubbleOfOneControlAsIfJustMoved)
{
  Fixture f;
  const std::string png = f.out.File("bubble.png");
  const ProgramRun run = RunProgram(
    {"snapshot", png, "--resources", f.art.Path(), "--set", "Preamp Gain=3.2", "--bubble", "preamp gain"}, f.home);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Picture picture(png);
  ASSERT_TRUE(picture.Ok());
  // Above the knob (top 518): the bubble's near-white box, 20 units high, clear of the text.
  for (int shift : {0, 8, 16})
    EXPECT_GT(static_cast<int>((picture.At(kGainX - 23, 508) >> shift) & 0xFF), 235);
  // The knob's marker must still be readable at its centre, so the bubble lies above the control
  // and does not cover it.
  EXPECT_EQ(MarkerId(picture.At(kGainX, kGainY)), kGainId);
}

struct BadCase
{
  const char* label;
  std::vector<std::string> args;
  // A fragment that must appear somewhere in stderr, so the program is free to add text around it.
  const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
  *os << c.label;
}

class SnapshotRefusal : public testing::TestWithParam<BadCase>
{
};

TEST_P(SnapshotRefusal, SaysWhatIsWrongAndWritesNothing)
{
  const BadCase& c = GetParam();
  Fixture f;
  std::vector<std::string> args{"snapshot", f.out.File("never.png")};
  // The artwork folder is added only when the case does not name one itself, so that the bad
  // --resources value is the only one given.
  if (std::find(c.args.begin(), c.args.end(), "--resources") == c.args.end())
    args.insert(args.end(), {"--resources", f.art.Path()});
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ProgramRun run = RunProgram(args, f.home);
  // Any non-zero code will do here, since the cases range from bad option values to missing files.
  // The single tests below ask for exactly 1.
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // The output path itself is valid in these cases, so an empty folder shows that the refusal came
  // before anything was created.
  EXPECT_TRUE(FilesIn(f.out.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(
  Arguments, SnapshotRefusal,
  testing::Values(BadCase{"a value outside the range", {"--set", "Preamp Gain=30"}, "it takes a number from -24 to 24 (dB)"},
                  BadCase{"an unknown name", {"--set", "Presence=3"}, "there is no parameter \"Presence\""},
                  BadCase{"a fraction for a selector", {"--set", "HighPass=2.5"}, "\"HighPass\" cannot be \"2.5\""},
                  BadCase{"an unknown display text", {"--set", "HighPass=81Hz"}, "one of OFF, 50Hz, 80Hz, 160Hz, 300Hz"},
                  BadCase{"a wrong label", {"--set", "Preamp Gain=3 Hz"}, "\"Preamp Gain\" cannot be \"3 Hz\""},
                  BadCase{"no value", {"--set", "Preamp Gain"}, "is not a setting"},
                  BadCase{"host ID out of range", {"--set", "12=1"}, "there is no parameter \"12\""},
                  BadCase{"a bubble for Bypass", {"--bubble", "Bypass"}, "shows no bubble"},
                  BadCase{"a bubble for Mic Pre", {"--bubble", "Mic Pre"}, "shows no bubble"},
                  BadCase{"a bubble for nothing", {"--bubble", "Nope"}, "there is no parameter \"Nope\""},
                  BadCase{"a scale beyond twice", {"--scale", "3"}, "--scale"},
                  BadCase{"a display scale of 5", {"--display-scale", "5"}, "--display-scale"},
                  BadCase{"no such resources folder", {"--resources", "/nonexistent/art"}, "is not a folder"},
                  BadCase{"no such preset", {"--preset", "Drum Buss"}, "there is no factory preset and no file"},
                  BadCase{"no such state file", {"--state", "/nonexistent/s.state"}, "cannot open the state file"}));

TEST(SnapshotRefusal, AnOutputFolderThatDoesNotExist)
{
  // Here the arguments are right and only the target cannot be written. The missing folders must
  // not be created along the way, so the output folder stays empty.
  Fixture f;
  const ProgramRun run =
    RunProgram({"snapshot", f.out.File("no/such/folder/x.png"), "--resources", f.art.Path()}, f.home);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("cannot create"), std::string::npos) << run.err;
  EXPECT_TRUE(FilesIn(f.out.Path()).empty());
}

TEST(SnapshotRefusal, AnOutputThatIsAFolder)
{
  Fixture f;
  const ProgramRun run = RunProgram({"snapshot", f.out.Path(), "--resources", f.art.Path()}, f.home);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("is a folder"), std::string::npos) << run.err;
}

TEST(SnapshotRefusal, NeverOverwritesTheArtwork)
{
  Fixture f;
  // The file's bytes are kept for comparison afterwards, because an error message alone would not
  // show that the artwork was left untouched.
  const std::string before = ReadFile(f.art.File("BG.png"));
  const ProgramRun run = RunProgram({"snapshot", f.art.File("BG.png"), "--resources", f.art.Path()}, f.home);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("artwork"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(f.art.File("BG.png")), before);
}

TEST(Snapshot, ReplacesAnEarlierPictureWhole)
{
  Fixture f;
  const std::string png = f.out.File("editor.png");
  // Starts with a file that is not a PNG, so Ok below can hold only if the old content was
  // replaced completely.
  WriteBytes(png, "an earlier, broken picture");
  const ProgramRun run = RunProgram({"snapshot", png, "--resources", f.art.Path()}, f.home);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Picture(png).Ok());
  EXPECT_EQ(FilesIn(f.out.Path()), std::vector<std::string>{"editor.png"});
}

TEST(Snapshot, MissingArtworkIsNamedAndNothingIsDrawn)
{
  Fixture f;
  TempDir empty;
  // One picture is supplied and the rest left out, so the test can check both that absent files
  // are named and that a present one is not.
  WriteStrip(empty.File("GAIN.png"), kGainId, 40, 40, 61);
  const std::string png = f.out.File("bare.png");
  const ProgramRun run = RunProgram({"snapshot", png, "--resources", empty.Path()}, f.home);
  EXPECT_EQ(run.exitCode, 1);
  for (const char* name : {"BG.png", "SWITCH.png", "OVER.png", "TRIM.png", "HPF.png", "LF.png", "BGAIN.png", "MF.png",
                           "Roboto-Regular.ttf"})
    EXPECT_NE(run.err.find(name), std::string::npos) << name << "\n" << run.err;
  // The leading blank matters: without it the search would also hit "BGAIN.png", which is missing
  // and rightly named.
  EXPECT_EQ(run.err.find(" GAIN.png"), std::string::npos) << run.err; // it was found
  // The message must also give the folder that was searched, so the user can see where the files
  // were expected.
  EXPECT_NE(run.err.find(empty.Path()), std::string::npos) << run.err;
  EXPECT_EQ(FilesIn(f.out.Path()), std::vector<std::string>{});
}

// Started by its bare name from $PATH, in a folder that has nothing to do with it, the program
// still finds the artwork that lies beside it (the build tree's).
TEST(Snapshot, FindsItsOwnArtworkWhenStartedFromThePath)
{
  Fixture f;
  // CORVALSTRIP_EXE is the full path of the built program. Its folder goes first in PATH so that
  // the shell finds this program before any other of the same name.
  const std::string program = CORVALSTRIP_EXE;
  const std::string command = "cd '" + f.out.Path() + "' && HOME='" + f.home.Path() + "' PATH='" +
                              program.substr(0, program.find_last_of('/')) +
                              ":/usr/bin:/bin' corvalstrip snapshot panel.png 2>stderr.txt";
  // The command changes folder first, so panel.png and stderr.txt both land in the output folder.
  // The paths are in single quotes because a shell reads them.
  const int status = std::system(command.c_str());
  const std::string err = ReadFile(f.out.File("stderr.txt"));
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "");
  EXPECT_TRUE(Picture(f.out.File("panel.png")).Ok());
}

// A copy of the program without its drawing library beside it: the commands that do not draw
// run as ever, and one that draws fails and says what is missing.
TEST(Snapshot, WithoutTheDrawingLibraryFailsAndSaysSo)
{
  Fixture f;
  // Only the executable is copied. The drawing folder it looks for beside itself stays behind,
  // which is how the library comes to be missing.
  const std::string copy = f.out.File("corvalstrip");
  ASSERT_EQ(std::system(("cp '" + std::string(CORVALSTRIP_EXE) + "' '" + copy + "'").c_str()), 0);
  const std::string run = "cd '" + f.out.Path() + "' && HOME='" + f.home.Path() + "' ./corvalstrip ";
  // Must succeed although the library is absent, so the program may load it only once a command
  // needs to draw.
  EXPECT_EQ(std::system((run + "--version >/dev/null").c_str()), 0);
  const int status = std::system((run + "snapshot panel.png 2>stderr.txt").c_str());
  // std::system returns a wait status and not the exit code. Checking WIFEXITED first separates a
  // clean exit with 1 from a crash by signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(ReadFile(f.out.File("stderr.txt")).find("drawing/corvalstrip-drawing.so, which draws, is missing"),
            std::string::npos)
    << ReadFile(f.out.File("stderr.txt"));
  // Picture also reports a file that does not exist as not Ok, so this covers both no picture and
  // a broken one.
  EXPECT_FALSE(Picture(f.out.File("panel.png")).Ok());
}

} // namespace
