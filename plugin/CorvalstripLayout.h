#pragma once
// The editor of the strip: the factory that makes its graphics context and the layout function
// that fills it with the background, the three switches, the eight knobs, the value bubble and
// the corner handle.

#include "CorvalstripConfig.h"
#include "IGraphics.h"

namespace corvalstrip {

// The editor's redraw rate and its initial draw scale. Its nominal size in layout units, and
// the limits of that size, are the configuration record's.
inline constexpr int kEditorFPS = 60;
inline constexpr float kEditorScale = 1.0f;

// Makes the graphics context of an editor of this plug-in base (the plug-in, or an editor-side
// base that holds its configuration and parameters), at the configuration's size.
iplug::igraphics::IGraphics* MakeCorvalstripGraphics(iplug::IPlugAPIBase& plug);

// Fills a new graphics context, once.
void LayoutCorvalstrip(iplug::igraphics::IGraphics* graphics);

} // namespace corvalstrip
