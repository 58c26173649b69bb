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
  std::string resources;                 // the artwork folder; empty: ProgramResources()
  float displayScale = 0.0f;             // 0: the platform's own
  std::function<double()> clock;         // empty: the steady clock
};

// A new instance with the settings applied, for a command that shows its editor; nullptr
// after a message on stderr, with the command's exit code, when the artwork folder is not one or
// a setting is wrong.
std::unique_ptr<Corvalstrip> MakeEditorInstance(const char* command, const std::string& resources,
                                                const StripOptions& settings, int& exitCode);

// The program's artwork folder, found from where the program lies (iplug::ProgramPath), as the
// editor of a plug-in library finds its own from where that library lies; empty if none exists.
std::string ProgramResources();

// Makes the instance's editor factory apply the options to every context it makes.
void ApplyEditorOptions(Corvalstrip& plug, const EditorOptions& options);

// One line on stderr naming the artwork files that could not be loaded and where they were
// looked for, and true; false, with nothing said, if all were found. The editor is not drawn
// without its artwork: the command fails.
// offerResources: the command has --resources, and the line says so.
bool ReportMissingArtwork(const char* command, const iplug::igraphics::IGraphics& graphics, bool offerResources = true);

// An error of the user's, on stderr.
void ReportError(const char* command, const std::string& message);

} // namespace corvalstrip::app
