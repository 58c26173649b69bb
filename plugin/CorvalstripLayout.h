#pragma once
// The editor of the strip: the factory that makes its graphics context and the layout function
// that fills it with the background, the three switches, the eight knobs, the value bubble and
// the corner handle.

#include "CorvalstripConfig.h"
#include "IGraphics.h"

namespace corvalstrip {

// The editor's nominal size in layout units, its redraw rate and its initial draw scale.
inline constexpr int kEditorWidth = 248;
inline constexpr int kEditorHeight = 662;
inline constexpr int kEditorFPS = 60;
inline constexpr float kEditorScale = 1.0f;

// Makes the graphics context of an editor of this plug-in base (the plug-in, or an editor-side
// base that holds its configuration and parameters).
iplug::igraphics::IGraphics* MakeCorvalstripGraphics(iplug::IPlugAPIBase& plug);

// Fills a new graphics context, once.
void LayoutCorvalstrip(iplug::igraphics::IGraphics* graphics);

} // namespace corvalstrip
