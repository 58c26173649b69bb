/*
 * Turns a curve's index into a repeatable colour and stroke, and puts a lone chart into a figure.
 */
#include "Chart.h"

#include <algorithm>

namespace corvalstrip::analysis {

Colour PaletteColour(int index)
{
  static constexpr Colour kPalette[kPaletteSize] = {
    Hex(0xeacf83), // sand
    Hex(0xc777fd), // violet
    Hex(0x53b887), // green
    Hex(0x8cc3fc), // sky
    Hex(0x90faf3), // aqua
    Hex(0xefa3c7), // pink
    Hex(0xf28f29), // orange
    Hex(0xb8fe60), // lime
  };
  // A negative remainder is lifted back into range: -1 gives 7, lime.
  return kPalette[((index % kPaletteSize) + kPaletteSize) % kPaletteSize];
}

LineStyle CurveStyle(int index)
{
  static constexpr Stroke kStrokes[] = {Stroke::kSolid, Stroke::kDashed, Stroke::kDashDot};
  // Index 9 gives round 1, dashed violet; 24 starts over at solid sand.
  const int round = std::max(0, index) / kPaletteSize;
  return {PaletteColour(index), kStrokes[round % 3]};
}

Figure SingleChart(Chart chart)
{
  Figure figure;
  figure.panels.push_back(std::move(chart));
  return figure;
}

} // namespace corvalstrip::analysis
