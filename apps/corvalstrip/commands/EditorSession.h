#pragma once
// What the snapshot and editor commands share: the instance made with its settings (state,
// preset, single settings), the editor's artwork folder, display scale and clock, and the
// report of artwork that could not be loaded.

#include "Corvalstrip.h"
#include "IGraphics.h"
#include "StripOptions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvalstrip::app {

struct EditorOptions
{
  std::string resources;                 // the artwork folder; empty: the default lookup
  float displayScale = 0.0f;             // 0: the platform's own
  std::function<double()> clock;         // empty: the steady clock
};

// Whether path names an existing folder.
bool IsDirectory(const std::string& path);

// A new instance with the settings applied, for a command that shows its editor; nullptr
// after a message on stderr, with the command's exit code, when the artwork folder is not one or
// a setting is wrong.
std::unique_ptr<Corvalstrip> MakeEditorInstance(const char* command, const std::string& resources,
                                                const StripOptions& settings, int& exitCode);

// Makes the instance's editor factory apply the options to every context it makes.
void ApplyEditorOptions(Corvalstrip& plug, const EditorOptions& options);

// One line on stderr naming the artwork files that could not be loaded and where they were
// looked for; nothing if all were found.
void ReportMissingArtwork(const char* command, const iplug::igraphics::IGraphics& graphics);

// An error of the user's, on stderr.
void ReportError(const char* command, const std::string& message);

} // namespace corvalstrip::app
