// corvalstrip-artwork: draws the editor's artwork files (the panel and every knob and switch
// filmstrip, at 1x and 2x) into a folder, or a preview of the whole editor into one file.

#include "Artwork.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef CORVALSTRIP_ARTWORK_FONT
// Fallback for builds that don't define the macro; it only sets the default in Options, and --font
// replaces it at run time.
#define CORVALSTRIP_ARTWORK_FONT "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"
#endif

namespace {

namespace fs = std::filesystem;
using namespace corvalstrip::artwork;

// The initial values double as the defaults printed by --help. Once main has checked the options,
// exactly one of outDir and preview is non-empty.
struct Options
{
  std::string outDir;
  std::string preview;
  std::string font = CORVALSTRIP_ARTWORK_FONT;
  int scale = 1;
  double value = 0.5;
  bool outlines = false;
};

// Compares the files themselves, not the spelling of the paths, so a link to the same file counts
// as the same. A path that doesn't exist yet, the usual case for a new preview, gives false, and
// the error_code overloads turn file system errors into false instead of an exception.
bool SamePath(const fs::path& a, const fs::path& b)
{
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

int WriteArtwork(const Options& opt)
{
  std::error_code ec;
  if (!fs::is_directory(opt.outDir, ec))
  {
    std::fprintf(stderr, "corvalstrip-artwork: the output folder %s does not exist or is not a folder\n",
                 opt.outDir.c_str());
    return 1;
  }
  const Font font(opt.font);
  // Everything is drawn before the first file is written, so a failure while drawing
  // leaves the folder as it was.
  const std::vector<ArtworkFile> files = DrawAll(font);
  for (const ArtworkFile& file : files)
  {
    const fs::path path = fs::path(opt.outDir) / file.name;
    WritePng(file.image.get(), path.string());
    std::printf("%s  %d x %d\n", path.c_str(), cairo_image_surface_get_width(file.image.get()),
                cairo_image_surface_get_height(file.image.get()));
  }
  return 0;
}

int WritePreview(const Options& opt)
{
  const fs::path out(opt.preview);
  // The match is case-sensitive: "strip.PNG" is refused, and so is a bare ".png", which has no
  // extension by the rules of std::filesystem.
  if (out.extension() != ".png")
  {
    std::fprintf(stderr, "corvalstrip-artwork: the preview file %s must end in .png\n", opt.preview.c_str());
    return 1;
  }
  std::error_code ec;
  // A plain "strip.png" has an empty parent path, which is_directory would reject, so the current
  // folder stands in for it.
  const fs::path parent = out.has_parent_path() ? out.parent_path() : fs::path(".");
  if (!fs::is_directory(parent, ec))
  {
    std::fprintf(stderr, "corvalstrip-artwork: the folder of the preview file, %s, does not exist\n",
                 parent.c_str());
    return 1;
  }
  // Stops the output from overwriting the font, which can happen when --font names a file or link
  // ending in .png.
  if (SamePath(out, opt.font))
  {
    std::fprintf(stderr, "corvalstrip-artwork: the preview file must not be the font file\n");
    return 1;
  }
  const Font font(opt.font);
  const Surface image = DrawPreview(font, opt.scale, opt.value, opt.outlines);
  WritePng(image.get(), out.string());
  std::printf("%s  %d x %d\n", out.c_str(), cairo_image_surface_get_width(image.get()),
              cairo_image_surface_get_height(image.get()));
  return 0;
}

} // namespace

int main(int argc, char** argv)
{
  CLI::App app{"Draws the Corvalstrip editor artwork: the panel (BG.png) and the knob and switch filmstrips,\n"
               "each at 1x and as an @2x file, into OUTDIR; or, with --preview, the whole editor with every\n"
               "control in place, into one PNG file."};
  // Must outlive the parse, since the options below write straight into its fields.
  Options opt;
  app.add_option("outdir", opt.outDir, "Existing folder to write the artwork files into");
  CLI::Option* preview =
    app.add_option("--preview", opt.preview, "Write a preview of the editor with every control in place to this PNG file");
  app.add_option("--font", opt.font, "The font file to set the panel's text in")->capture_default_str();
  app.add_option("--scale", opt.scale, "Preview scale: pixels per layout unit")
    ->check(CLI::Range(1, 4))
    ->capture_default_str()
    ->needs(preview);
  app.add_option("--value", opt.value, "Preview: the normalised value (0 to 1) every control shows")
    ->check(CLI::Range(0.0, 1.0))
    ->capture_default_str()
    ->needs(preview);
  app.add_flag("--outlines", opt.outlines, "Preview: outline every control rectangle and the scaling handle")
    ->needs(preview);

  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    // --help also arrives here as a ParseError; exit prints the help or the error message and
    // gives the matching exit code.
    return app.exit(e);
  }

  // Equal means both empty or both given: neither gives true == true, both give false == false,
  // and each is refused.
  if (opt.outDir.empty() == opt.preview.empty())
  {
    std::fprintf(stderr, "corvalstrip-artwork: give either an output folder or --preview FILE (see --help)\n");
    return 1;
  }

  try
  {
    return opt.preview.empty() ? WriteArtwork(opt) : WritePreview(opt);
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "corvalstrip-artwork: %s\n", e.what());
    return 1;
  }
}
