#pragma once
// The artwork files of the editor, drawn as vectors at a given scale: the panel and the
// knob and switch filmstrips (frames stacked top to bottom, frame 1 on top).

#include "ArtworkLayout.h"
#include "Canvas.h"

#include <string>
#include <vector>

namespace corvalstrip::artwork {

// "GAIN.png" at scale 1; "GAIN@2x.png" at scale 2.
std::string ScaledName(const std::string& base, int scale);

// The panel: kPanelWidth x kPanelHeight units, `scale` pixels a unit.
Surface DrawBackground(const Font& font, int scale);

// Every frame of `strip`, stacked top to bottom: width x (height x frames) units.
Surface DrawStrip(const Strip& strip, int scale);

struct ArtworkFile
{
  std::string name;
  Surface image;
};

// Every artwork file at every scale of kScales, named as the editor looks for them.
std::vector<ArtworkFile> DrawAll(const Font& font);

// The panel with every control drawn over it at its place, showing the frame that the
// normalised `value` selects (0 = first frame, 1 = last); `outlines` marks every control
// rectangle and the scaling handle so that overlaps can be seen.
Surface DrawPreview(const Font& font, int scale, double value, bool outlines);

} // namespace corvalstrip::artwork
