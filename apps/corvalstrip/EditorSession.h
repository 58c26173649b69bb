#pragma once
// What the snapshot and editor commands share: "Name=value" settings (kept simple and local
// to these two commands), the editor's artwork folder, display scale and clock, and the report
// of artwork that could not be loaded.

#include "Corvalstrip.h"
#include "IGraphics.h"

#include <functional>
#include <string>
#include <vector>

namespace corvalstrip::app {

// One "Name=value" setting. The name is a parameter's name (any case) or its host ID "1"-"11";
// the value a number in the parameter's units, optionally followed by its label ("6",
// "6dB", "6 dB"), or one of its display texts ("80Hz", "OFF", "Oversampling On").
struct Setting
{
  int paramIdx = -1;
  double value = 0.0;
};

// Parses one setting against the plug-in's parameters; false with a message saying what is
// wrong and what is accepted.
bool ParseSetting(const Corvalstrip& plug, const std::string& text, Setting& setting, std::string& error);

// Parses and applies every setting in order (stored, then the change handler runs), or none if
// one is wrong.
bool ApplySettings(Corvalstrip& plug, const std::vector<std::string>& texts, std::string& error);

// The parameter a name or host ID names, or -1.
int FindParam(const Corvalstrip& plug, const std::string& name);

struct EditorOptions
{
  std::string resources;                 // the artwork folder; empty: the default lookup
  float displayScale = 0.0f;             // 0: the platform's own
  std::function<double()> clock;         // empty: the steady clock
};

// Makes the instance's editor factory apply the options to every context it makes.
void ApplyEditorOptions(Corvalstrip& plug, const EditorOptions& options);

// One line on stderr naming the artwork files that could not be loaded and where they were
// looked for; nothing if all were found.
void ReportMissingArtwork(const char* command, const iplug::igraphics::IGraphics& graphics);

// An error of the user's, on stderr.
void ReportError(const char* command, const std::string& message);

} // namespace corvalstrip::app
