#pragma once
// The colours of the strip's panel as 0xRRGGBB, for whatever draws the strip outside its
// editor (the program's charts, the curve a host shows in its mixer strip): the painted steel
// (lighter at the top), the silk-screen cream of its legends, the name plate's gold lettering,
// the knob caps' red, blue and silver, the lit switch and the knobs' shaded side.

#include <cstdint>

namespace corvalstrip {

inline constexpr uint32_t kPanelPaintTop = 0x4c5866;
inline constexpr uint32_t kPanelPaintBottom = 0x3c4653;
inline constexpr uint32_t kPanelInk = 0xf2f0e6;
inline constexpr uint32_t kPanelGold = 0xd9b86a;
inline constexpr uint32_t kPanelRed = 0xf0806c;
inline constexpr uint32_t kPanelBlue = 0x86b2de;
inline constexpr uint32_t kPanelSilver = 0xe2e4e6;
inline constexpr uint32_t kPanelLamp = 0xffd27a;
inline constexpr uint32_t kPanelKnobShade = 0x8a9096;

} // namespace corvalstrip
