#pragma once
// Fixture artwork for the strip's editor, under the file names the layout loads: every frame of
// every strip a flat colour naming the strip, the frame and the file's scale (see
// GraphicsTestSupport.h). Knobs are 40 x 40 units, the switches 30 x 20, the oversampling switch
// 30 x 14, the background 248 x 662.

#include "GraphicsTestSupport.h"

#include <unistd.h>

#include <string>

namespace graphics_test {

enum ArtworkId
{
  kBGId = 10,
  kSwitchId,
  kOverId,
  kGainId,
  kTrimId,
  kHPFId,
  kLFId,
  kBGainId,
  kMFId,
};

struct ArtworkFile
{
  const char* name;
  int id;
  int frameW;
  int frameH;
  int frames;
};

inline constexpr ArtworkFile kArtworkFiles[] = {
  {"BG.png", kBGId, 248, 662, 1},     {"SWITCH.png", kSwitchId, 30, 20, 2}, {"OVER.png", kOverId, 30, 14, 2},
  {"GAIN.png", kGainId, 40, 40, 61},  {"TRIM.png", kTrimId, 40, 40, 61},    {"HPF.png", kHPFId, 40, 40, 5},
  {"LF.png", kLFId, 40, 40, 5},       {"BGAIN.png", kBGainId, 40, 40, 61},  {"MF.png", kMFId, 40, 40, 7},
};

inline constexpr const char* kSystemRoboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// Writes every strip at each of the scales, and links the system's Roboto font (when installed)
// as the layout's font file.
inline void WriteEditorArtwork(const std::string& dir, std::initializer_list<int> scales = {1})
{
  for (const ArtworkFile& f : kArtworkFiles)
    for (int scale : scales)
      WriteStrip(dir + "/" + iplug::igraphics::ScaledResourceName(f.name, scale), f.id, f.frameW, f.frameH, f.frames,
                 scale);
  if (::access(kSystemRoboto, R_OK) == 0)
  {
    EXPECT_EQ(::symlink(kSystemRoboto, (dir + "/Roboto-Regular.ttf").c_str()), 0);
  }
}

} // namespace graphics_test
