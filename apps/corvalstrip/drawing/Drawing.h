#pragma once
// What the commands that draw hand to the drawing library, and what it gives back. The drawing
// (the editor with its artwork, its X11 window, the charts as a PNG) lives in a library of its
// own, corvalstrip-drawing.so, which links Cairo, X11 and what they bring; the program loads
// it the first time a command draws, so that every other command (render, params, state, ...)
// starts without mapping any of them. Both sides are built from this header in one build.

#include "Chart.h"
#include "StripOptions.h"

#include <string>
#include <vector>

namespace corvalstrip::app {

// corvalstrip snapshot's options.
struct SnapshotOptions
{
  std::string out;
  float scale = 1.0f;
  bool scaleGiven = false;
  float displayScale = 1.0f;
  StripOptions settings;
  std::string bubble;
  std::string resources;
};

// corvalstrip editor's options.
struct EditorCommandOptions
{
  StripOptions settings;
  std::string resources;
  std::string bundle;
};

// The library's functions, each run by one command with the options it parsed.
struct DrawingFunctions
{
  // The editor drawn into a PNG file; the exit code.
  int (*snapshot)(const SnapshotOptions& options);
  // The editor of a live instance in a window, until it is closed; the exit code.
  int (*editor)(const EditorCommandOptions& options);
  // The figures one under the other, each width x height, as the bytes of a PNG file; false
  // with a message in error.
  bool (*chartsPng)(const std::vector<analysis::Figure>& figures, int width, int height, std::string& png,
                    std::string& error);
};

// The name of the library's one exported function, which returns its table.
inline constexpr const char* kDrawingEntry = "CorvalstripDrawingFunctions";
// Where it lies beside the program (ProgramFileCandidates). A folder of its own keeps it out of
// lib/, where a packager would take it for a library of the system's.
inline constexpr const char* kDrawingLibrary = "drawing/corvalstrip-drawing.so";

// The program's side: loads the library from beside the program (ProgramFileCandidates) and
// gives its functions; nullptr after a message that names command, when it cannot be loaded.
const DrawingFunctions* LoadDrawing(const char* command);

} // namespace corvalstrip::app
