// Finding and loading artwork: the resolution search order and file names, the layout size of
// a strip whichever file was found, the lookup folders, the cache, and files that are missing,
// unreadable or of another kind.

#include "GraphicsTestSupport.h"
#include "IControls.h"
#include "IGEditorDelegate.h"
#include "ResourceLocator.h"
#include "support/TestNames.h"

#include <jpeglib.h>

#include <ostream>

using namespace graphics_test;

namespace {

// The scales in the order they are to be tried for a display of the target scale.
struct SearchOrderCase
{
  int target;
  std::vector<int> order;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of the type it prints.
void PrintTo(const SearchOrderCase& c, std::ostream* os)
{
  *os << "target " << c.target;
}

class ResolutionSearchOrder : public testing::TestWithParam<SearchOrderCase>
{
};

// A target of 2 gives 2, 3, 1: the larger file is preferred to the smaller one. With a target of 3
// the second step would repeat the first, so the order is just 3, 2, 1.
TEST_P(ResolutionSearchOrder, TriesTheTargetThenThreeThenCountsDown)
{
  EXPECT_EQ(iplug::igraphics::ResolutionSearchOrder(GetParam().target), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Targets, ResolutionSearchOrder,
                         testing::Values(SearchOrderCase{1, {1, 3, 2}}, SearchOrderCase{2, {2, 3, 1}},
                                         SearchOrderCase{3, {3, 2, 1}}), corvalstrip::test::PrintedName{});

struct NameCase
{
  const char* name;
  int scale;
  const char* expected;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
  *os << c.name << " at " << c.scale << "x";
}

class ScaledResourceName : public testing::TestWithParam<NameCase>
{
};

// At 1x the name stays as it is. At higher scales the mark goes before the last dot of the file
// name: the dot in the folder "art.v2" must not be taken for an extension, and a name without one
// gets the mark at its end.
TEST_P(ScaledResourceName, PutsAtScaleXBeforeTheExtension)
{
  EXPECT_EQ(iplug::igraphics::ScaledResourceName(GetParam().name, GetParam().scale), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Names, ScaledResourceName,
                         testing::Values(NameCase{"GAIN.png", 1, "GAIN.png"}, NameCase{"GAIN.png", 2, "GAIN@2x.png"},
                                         NameCase{"BGAIN.png", 3, "BGAIN@3x.png"},
                                         NameCase{"art.v2/K.jpeg", 2, "art.v2/K@2x.jpeg"},
                                         NameCase{"noextension", 2, "noextension@2x"}), corvalstrip::test::PrintedName{});

struct ExtensionCase
{
  const char* name;
  bool image;
};

void PrintTo(const ExtensionCase& c, std::ostream* os)
{
  *os << c.name;
}

class ImageExtension : public testing::TestWithParam<ExtensionCase>
{
};

// Case does not matter, and only a real extension counts: "png/BG" has the letters in its folder
// and is refused.
TEST_P(ImageExtension, OnlyPngJpgAndJpegAreLoaded)
{
  EXPECT_EQ(iplug::igraphics::IsImageName(GetParam().name), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(Extensions, ImageExtension,
                         testing::Values(ExtensionCase{"BG.png", true}, ExtensionCase{"BG.PNG", true},
                                         ExtensionCase{"BG.jpg", true}, ExtensionCase{"BG.JPEG", true},
                                         ExtensionCase{"BG.gif", false}, ExtensionCase{"BG.svg", false},
                                         ExtensionCase{"BG", false}, ExtensionCase{"png/BG", false}), corvalstrip::test::PrintedName{});

// A context with no layout, looking for artwork in one folder, drawn at the display scale.
struct Loader
{
  // The editor is installed with its folder, clock and display scale before the window opens, and
  // the graphics context is fetched only after that.
  explicit Loader(float screenScale = 1.0f)
  {
    InstallEditor(plug, dir.Path(), clock, nullptr, screenScale);
    plug.OpenWindow(nullptr);
    graphics = plug.GetUI();
  }

  // Members are destroyed in reverse order, so the plug goes first, while the clock and the folder
  // its editor was set up with still exist. Keep this order.
  TempDir dir;
  ManualClock clock;
  TestPlug plug;
  // Fetched from the plug and not owned here; nothing in the tests frees it.
  IGraphics* graphics = nullptr;
};

// Which resolutions of a 40 x 30 strip of 3 frames exist, and which one a 2x display draws.
struct FallbackCase
{
  std::vector<int> present;
  int expectedScale;
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
  *os << "files at";
  for (int s : c.present)
    *os << " " << s << "x";
}

class HighDensityFallback : public testing::TestWithParam<FallbackCase>
{
};

// The display is 2x throughout and only the set of files differs. The layout numbers must come out
// the same for each set, while the scale shows which file was picked.
TEST_P(HighDensityFallback, LoadsTheBestFileAndKeepsTheControlSize)
{
  Loader loader(2.0f);
  // Each file holds the same strip under the same id, 7, but is drawn for its own scale, so a
  // pixel read back later tells which file it came from.
  for (int scale : GetParam().present)
    WriteStrip(loader.dir.File(iplug::igraphics::ScaledResourceName("KNOB.png", scale)), 7, 40, 30, 3, scale);

  // A target scale of 0 means the display's own, here 2. With files at 1x and 3x, the order 2, 3,
  // 1 misses once and then takes the 3x file.
  const IBitmap bitmap = loader.graphics->LoadBitmap("KNOB.png", 3, false, 0);
  ASSERT_TRUE(bitmap.IsValid());
  EXPECT_EQ(bitmap.GetScale(), GetParam().expectedScale);
  EXPECT_EQ(bitmap.W(), 40);
  // The height covers the whole strip: 3 frames of 30 units. FH is the height of a single frame.
  EXPECT_EQ(bitmap.H(), 90);
  EXPECT_EQ(bitmap.FH(), 30);

  auto* knob = loader.graphics->AttachControl(std::make_unique<IBKnobControl>(10, 20, bitmap, kGain));
  // The control takes its size from one frame, not from the strip: 10 + 40 and 20 + 30 give the
  // far corner.
  EXPECT_EQ(knob->GetRECT(), IRECT(10, 20, 50, 50));
  knob->SetValueFromDelegate(0.5);
  loader.graphics->Draw();
  // Reads back what was really drawn. The id, scale and frame are all coded in the pixel's colour,
  // so this catches a bitmap that reports the right scale but draws from the wrong file or frame.
  const uint32_t pixel = PixelAtCentre(*loader.graphics, *knob);
  EXPECT_EQ(MarkerId(pixel), 7);
  EXPECT_EQ(MarkerScale(pixel), GetParam().expectedScale);
  EXPECT_EQ(MarkerFrame(pixel), 2); // the middle of three frames
}

INSTANTIATE_TEST_SUITE_P(Files, HighDensityFallback,
                         testing::Values(FallbackCase{{1, 2, 3}, 2}, FallbackCase{{1, 3}, 3}, FallbackCase{{1}, 1},
                                         FallbackCase{{3}, 3}, FallbackCase{{2}, 2}, FallbackCase{{1, 2}, 2}), corvalstrip::test::PrintedName{});

// Each step uses a new name, because an image already loaded is served from the cache and files
// added later under its name might not be seen.
TEST(BitmapLoader, StandardDisplayPrefersThePlainFileThenTripleThenDouble)
{
  Loader loader;
  // A has no plain file, so the order 1, 3, 2 reaches the triple one before the double one.
  WriteStrip(loader.dir.File("A@2x.png"), 1, 10, 10, 1, 2);
  WriteStrip(loader.dir.File("A@3x.png"), 1, 10, 10, 1, 3);
  EXPECT_EQ(loader.graphics->LoadBitmap("A.png", 1, false, 0).GetScale(), 3);
  WriteStrip(loader.dir.File("B@2x.png"), 1, 10, 10, 1, 2);
  EXPECT_EQ(loader.graphics->LoadBitmap("B.png", 1, false, 0).GetScale(), 2);
  WriteStrip(loader.dir.File("C.png"), 1, 10, 10, 1, 1);
  WriteStrip(loader.dir.File("C@3x.png"), 1, 10, 10, 1, 3);
  EXPECT_EQ(loader.graphics->LoadBitmap("C.png", 1, false, 0).GetScale(), 1);
}

TEST(BitmapLoader, ExplicitTargetScaleOverridesTheDisplay)
{
  Loader loader;
  WriteStrip(loader.dir.File("A.png"), 1, 10, 10, 1, 1);
  WriteStrip(loader.dir.File("A@3x.png"), 1, 10, 10, 1, 3);
  // Loading the 3x image first matters: the next call asks for the same name at 1x and must not be
  // handed the cached 3x image.
  EXPECT_EQ(loader.graphics->LoadBitmap("A.png", 1, false, 3).GetScale(), 3);
  EXPECT_EQ(loader.graphics->LoadBitmap("A.png", 1, false, 1).GetScale(), 1);
}

TEST(BitmapLoader, LayoutSizeIsPixelSizeOverScaleTruncated)
{
  Loader loader;
  // 61 x 47 pixels at 2x: 30 x 23 units.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 61, 47);
  // The picture's content is irrelevant, since only its odd pixel size is tested: 61 / 2 = 30.5
  // becomes 30 and 47 / 2 = 23.5 becomes 23, where rounding would give 31 and 24.
  ASSERT_EQ(cairo_surface_write_to_png(s, loader.dir.File("ODD@2x.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);
  const IBitmap bitmap = loader.graphics->LoadBitmap("ODD.png", 1, false, 2);
  EXPECT_EQ(bitmap.W(), 30);
  EXPECT_EQ(bitmap.H(), 23);
}

// The file is deleted between two identical loads, so the second can succeed only from memory. The
// first bitmap is still held at that point, so the test does not show how long an unused image
// would stay cached.
TEST(BitmapLoader, ACachedImageIsReusedWithoutTheDisk)
{
  Loader loader;
  WriteStrip(loader.dir.File("CACHED.png"), 3, 12, 8, 2);
  const IBitmap first = loader.graphics->LoadBitmap("CACHED.png", 2, false, 0);
  ASSERT_TRUE(first.IsValid());
  ASSERT_EQ(::unlink(loader.dir.File("CACHED.png").c_str()), 0);
  const IBitmap again = loader.graphics->LoadBitmap("CACHED.png", 2, false, 0);
  ASSERT_TRUE(again.IsValid());
  // The same underlying image, not an equal copy.
  EXPECT_EQ(again.GetAPIBitmap(), first.GetAPIBitmap());
  EXPECT_TRUE(loader.graphics->GetMissingResources().empty());
}

// Both editors are alive at once and ask for the same name. The heights differ, 10 against 20, so
// a cache keyed by name alone would give the second editor the first one's image and fail here.
TEST(BitmapLoader, EditorsLookingInOtherFoldersDoNotShareImagesByName)
{
  Loader one;
  Loader two;
  WriteStrip(one.dir.File("SAME.png"), 1, 10, 10, 1);
  WriteStrip(two.dir.File("SAME.png"), 2, 10, 20, 1);
  EXPECT_EQ(one.graphics->LoadBitmap("SAME.png").H(), 10);
  EXPECT_EQ(two.graphics->LoadBitmap("SAME.png").H(), 20);
}

// The three flags say where a copy of the file is placed; the id says which copy must win.
struct LookupCase
{
  const char* label;
  bool inBundle;
  bool inShared;
  bool asPath;
  int expectedId; // 0: not found
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
  *os << c.label;
}

class ResourceLookup : public testing::TestWithParam<LookupCase>
{
};

// Each place is a separate temporary folder, so the path found identifies the copy without opening
// it.
TEST_P(ResourceLookup, BundleFolderThenSharedFolderThenThePathItself)
{
  const LookupCase& c = GetParam();
  TempDir bundle, shared, elsewhere;
  const std::string asPath = elsewhere.File("LOOKUP.png");
  if (c.inBundle)
    WriteStrip(bundle.File("LOOKUP.png"), 1, 4, 4, 1);
  if (c.inShared)
    WriteStrip(shared.File("LOOKUP.png"), 2, 4, 4, 1);
  if (c.asPath)
    WriteStrip(asPath, 3, 4, 4, 1);

  const iplug::igraphics::ResourceLocations where{bundle.Path(), shared.Path()};
  std::string found;
  // The bare name is tried first, and the full path only if neither folder has it. In "path only"
  // the first call fails and the second finds the file by the path itself; in "nowhere" both must
  // fail.
  const bool ok = iplug::igraphics::LocateResource("LOOKUP.png", where, found) ||
                  iplug::igraphics::LocateResource(asPath, where, found);
  // Covers the failing case as well, which then ends here because there is no path to compare.
  ASSERT_EQ(ok, c.expectedId != 0);
  if (!ok)
    return;
  const std::string expected = c.expectedId == 1 ? bundle.File("LOOKUP.png")
                               : c.expectedId == 2 ? shared.File("LOOKUP.png")
                                                   : asPath;
  EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, ResourceLookup,
                         testing::Values(LookupCase{"everywhere", true, true, true, 1},
                                         LookupCase{"shared and path", false, true, true, 2},
                                         LookupCase{"path only", false, false, true, 3},
                                         LookupCase{"nowhere", false, false, false, 0}), corvalstrip::test::PrintedName{});

struct BadFileCase
{
  const char* label;
  const char* name;
  const char* bytes; // nullptr: no file at all
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
  *os << c.label;
}

class UnloadableArtwork : public testing::TestWithParam<BadFileCase>
{
};

// Missing files, undecodable contents and refused extensions must all end the same way: an invalid
// bitmap, one entry in the list under the name asked for, and controls that can still be attached,
// drawn and clicked.
TEST_P(UnloadableArtwork, GivesAnEmptyOneFrameControlAndIsListed)
{
  Loader loader;
  const BadFileCase& c = GetParam();
  if (c.bytes)
    WriteBytes(loader.dir.File(c.name), c.bytes);

  // 61 frames are asked for on purpose: with no image to divide, the control must fall back to 1
  // frame instead of keeping the count.
  const IBitmap bitmap = loader.graphics->LoadBitmap(c.name, 61, false, 0);
  EXPECT_FALSE(bitmap.IsValid());
  const auto& missing = loader.graphics->GetMissingResources();
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0], c.name);

  // Controls built on it have one empty frame: no size, nothing drawn, never under the mouse.
  auto* knob = loader.graphics->AttachControl(std::make_unique<IBKnobControl>(30, 40, bitmap, kGain));
  auto* sw = loader.graphics->AttachControl(std::make_unique<IBSwitchControl>(60, 70, bitmap, kSwitch));
  EXPECT_EQ(knob->GetBitmap().N(), 1);
  EXPECT_EQ(knob->GetRECT(), IRECT(30, 40, 30, 40));
  EXPECT_EQ(sw->GetRECT(), IRECT(60, 70, 60, 70));
  loader.graphics->Draw();
  // A whole gesture at the control's own corner. Its rectangle has no area, so the press must not
  // catch it, and the upward drag and the wheel step must leave the parameter at 0.
  loader.graphics->OnMouseDown(30, 40, IMouseMod{true});
  loader.graphics->OnMouseDrag(30, 20, 0, -20, IMouseMod{true});
  loader.graphics->OnMouseUp(30, 20, IMouseMod{true});
  loader.graphics->OnMouseWheel(30, 40, IMouseMod{}, 1.0f);
  EXPECT_EQ(loader.plug.GetParam(kGain)->Value(), 0.0);

  // Asked for again (a new display scale): still listed once.
  loader.graphics->SetScreenScale(2.0f);
  // The scale change asks for artwork at a new resolution and fails again; the name must not be
  // added a second time.
  EXPECT_EQ(loader.graphics->GetMissingResources().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, UnloadableArtwork,
                         testing::Values(BadFileCase{"missing", "NONE.png", nullptr},
                                         BadFileCase{"not a PNG", "BROKEN.png", "this is not a picture"},
                                         BadFileCase{"not a JPEG", "BROKEN.jpg", "neither is this"},
                                         BadFileCase{"another kind", "PICTURE.gif", "GIF89a"}), corvalstrip::test::PrintedName{});

// Writes a w x h JPEG of one grey level.
void WriteJpeg(const std::string& path, int w, int h, unsigned char grey)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion returns from this helper only; the calling test carries on.
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error handler must be in place before the compressor is created, since creation itself may
  // report through it. The standard handler ends the process on a fatal error.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  // The defaults depend on the input colour space, so that is set first, and the quality
  // afterwards so that the defaults do not replace it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w), grey);
  // The library advances next_scanline with each row it accepts. Every row is the same grey, so
  // one buffer serves for the whole picture.
  while (info.next_scanline < info.image_height)
  {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  // Finishing writes out what is still buffered, so the file may be closed only after this.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

TEST(BitmapLoader, ReadsJpegArtwork)
{
  Loader loader;
  WriteJpeg(loader.dir.File("PHOTO@2x.jpeg"), 64, 48, 200);
  const IBitmap bitmap = loader.graphics->LoadBitmap("PHOTO.jpeg", 1, false, 2);
  ASSERT_TRUE(bitmap.IsValid());
  // 64 x 48 pixels at 2x are 32 x 24 units, the same rule as for PNG files.
  EXPECT_EQ(bitmap.W(), 32);
  EXPECT_EQ(bitmap.H(), 24);

  auto* picture = loader.graphics->AttachControl(std::make_unique<IBitmapControl>(0, 0, bitmap));
  loader.graphics->Draw();
  const uint32_t pixel = PixelAtCentre(*loader.graphics, *picture);
  // The three low bytes are the colour channels; the top one is not looked at. All of them must be
  // near 200, which shows that the single grey component was spread over the three. The margin of
  // 3 allows for lossy compression.
  for (int shift : {0, 8, 16})
    EXPECT_NEAR(static_cast<int>((pixel >> shift) & 0xFF), 200, 3);
}

TEST(BitmapLoader, FontsAreFoundLikeArtworkAndMissingOnesListed)
{
  Loader loader;
  const std::string system = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
  // The loading of a good font is tested only where this system font is readable; elsewhere that
  // part is skipped and the failures below are still checked.
  if (::access(system.c_str(), R_OK) == 0)
  {
    // The link puts the font in the editor's own folder, so it is looked up by plain name just as
    // artwork is.
    ASSERT_EQ(::symlink(system.c_str(), loader.dir.File("Font.ttf").c_str()), 0);
    EXPECT_TRUE(loader.graphics->LoadFont("Font", "Font.ttf"));
    float w = 0, h = 0;
    loader.graphics->MeasureText(IText(14, COLOR_BLACK, "Font", EAlign::Center, EVAlign::Middle, 0, COLOR_WHITE,
                                       COLOR_BLACK),
                                 "3.2 dB", w, h);
    // Wide bounds, because the exact width depends on the font file; they only rule out text with
    // no width or of a wildly wrong size.
    EXPECT_GT(w, 20.0f);
    EXPECT_LT(w, 60.0f);
  }
  WriteBytes(loader.dir.File("Broken.ttf"), "not a font");
  EXPECT_FALSE(loader.graphics->LoadFont("Broken", "Broken.ttf"));
  EXPECT_FALSE(loader.graphics->LoadFont("Gone", "Gone.ttf"));
  // The comparison includes the order, so names must be listed as they failed. Font.ttf must not
  // appear: it was either loaded or never asked for.
  EXPECT_EQ(loader.graphics->GetMissingResources(), (std::vector<std::string>{"Broken.ttf", "Gone.ttf"}));
}

// The user's Music folder as ~/.config/user-dirs.dirs names it.
struct MusicCase
{
  const char* label;
  const char* userDirs; // nullptr: no file
  const char* expected; // relative to $HOME unless absolute
};

void PrintTo(const MusicCase& c, std::ostream* os)
{
  *os << c.label;
}

class SharedResourcesFolder : public testing::TestWithParam<MusicCase>
{
};

// The folder is worked out from the environment, so the test points HOME at an empty folder of its
// own and puts the settings back at the end.
TEST_P(SharedResourcesFolder, IsResourcesInTheProductFolderOfTheMusicFolder)
{
  TempDir home;
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the pointer from getenv may not outlive the changes below. XDG_CONFIG_HOME has
  // to be cleared, as it would take precedence over the .config folder under HOME.
  const std::string savedConfig = oldConfig ? oldConfig : "";
  ::setenv("HOME", home.Path().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  if (GetParam().userDirs)
  {
    // Made only when the case has a file, so "no user-dirs file" also runs without a .config
    // folder.
    ASSERT_EQ(::mkdir(home.File(".config").c_str(), 0755), 0);
    WriteBytes(home.File(".config/user-dirs.dirs"), GetParam().userDirs);
  }
  // "Tunes" is put under the temporary home, while "/srv/music" begins with a slash and is kept
  // whole.
  const std::string expected =
    GetParam().expected[0] == '/' ? GetParam().expected : home.Path() + "/" + GetParam().expected;
  EXPECT_EQ(iplug::igraphics::UserMusicFolder(), expected);
  EXPECT_EQ(iplug::igraphics::SharedResourcesPath("Corvalstrip"), expected + "/Corvalstrip/Resources");

  ::setenv("HOME", oldHome.c_str(), 1);
  // If the variable was not set before, leaving it cleared already restores the earlier state.
  if (oldConfig)
    ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

// A commented-out entry must count as no entry, giving the default "Music", and the entry for
// another folder that comes first must be passed over.
INSTANTIATE_TEST_SUITE_P(
  UserDirs, SharedResourcesFolder,
  testing::Values(MusicCase{"no user-dirs file", nullptr, "Music"},
                  MusicCase{"home-relative", "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n", "Tunes"},
                  MusicCase{"absolute", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_MUSIC_DIR=\"/srv/music\"\n", "/srv/music"},
                  MusicCase{"commented out", "#XDG_MUSIC_DIR=\"/srv/music\"\n", "Music"}), corvalstrip::test::PrintedName{});

TEST(BitmapLoader, TakesTheBundleIdentifierAndTheSharedSubFolderFromTheConfiguration)
{
  Loader loader;
  // Loader passes neither of these values itself, so a change to the test configuration has to be
  // matched here.
  EXPECT_EQ(loader.graphics->GetBundleID(), "com.example.graphics-test");
  EXPECT_EQ(loader.graphics->GetSharedResourcesSubPath(), "Graphics Test");
}

} // namespace
