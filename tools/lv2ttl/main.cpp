// corvalstrip-lv2ttl: writes the Turtle files of the LV2 bundle (manifest.ttl, corvalstrip.ttl,
// presets.ttl) into a folder, from the parameter table and the factory presets that the plug-in
// itself is built from.

#include "CorvalstripLV2.h"
#include "LV2Turtle.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes the text beside its final name and renames it into place, so that a failed run leaves
// no half-written file behind.
bool WriteFile(const fs::path& path, const std::string& text, std::string& error)
{
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
    {
      std::error_code ec;
      fs::remove(temp, ec);
      error = "cannot write " + temp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec)
  {
    fs::remove(temp, ec);
    error = "cannot rename " + temp.string() + " to " + path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char** argv)
{
  using namespace corvalstrip::lv2;

  CLI::App app{"Writes manifest.ttl, corvalstrip.ttl and presets.ttl of the Corvalstrip LV2 bundle into a folder."};
  std::string outDir;
  const TurtleOptions options{kMinorVersion, kMicroVersion};
  app.add_option("folder", outDir, "The bundle folder (it must exist)")->required()->type_name("DIR");
  try
  {
    app.parse(argc, argv);
  }
  catch (const CLI::ParseError& e)
  {
    return app.exit(e);
  }
  std::error_code ec;
  if (!fs::is_directory(outDir, ec))
  {
    std::fprintf(stderr, "corvalstrip-lv2ttl: the bundle folder %s does not exist or is not a folder\n",
                 outDir.c_str());
    return 1;
  }
  try
  {
    const std::string manifest = ManifestTurtle();
    const std::string plugin = PluginTurtle(options);
    const std::string presets = PresetsTurtle();
    std::string error;
    if (!WriteFile(fs::path(outDir) / "corvalstrip.ttl", plugin, error) ||
        !WriteFile(fs::path(outDir) / kPresetsFile, presets, error) ||
        !WriteFile(fs::path(outDir) / "manifest.ttl", manifest, error))
    {
      std::fprintf(stderr, "corvalstrip-lv2ttl: %s\n", error.c_str());
      return 1;
    }
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "corvalstrip-lv2ttl: %s\n", e.what());
    return 1;
  }
  return 0;
}
