#pragma once
// Where the editor's artwork goes, once for the plug-in's layout (CorvalstripLayout.cpp, and the
// configuration record's editor size) and for the program that draws the artwork
// (tools/artwork): the panel's size, each filmstrip's file, frame count and frame size, and the
// top-left corner of every control, in layout units.

#include "ParamTable.h"

#include <array>
#include <string_view>

namespace corvalstrip {

// The panel, the editor's nominal size; it scales from half to twice that.
inline constexpr int kPanelWidth = 248;
inline constexpr int kPanelHeight = 662;
inline constexpr const char* kBackgroundFile = "BG.png";

// The editor's scaling handle: a square in the panel's bottom-right corner, which the controls
// and the panel's drawing keep clear.
inline constexpr int kHandleSize = 20;

// A filmstrip: its frames stacked from top to bottom in one file, each frame width x height.
struct Filmstrip
{
  const char* file;
  int frames;
  int width;
  int height;
};

inline constexpr int kKnobSize = 72;
inline constexpr Filmstrip kGainFilm{"GAIN.png", 61, kKnobSize, kKnobSize};
inline constexpr Filmstrip kTrimFilm{"TRIM.png", 61, kKnobSize, kKnobSize};
inline constexpr Filmstrip kEqGainFilm{"BGAIN.png", 61, kKnobSize, kKnobSize};
inline constexpr Filmstrip kHighPassFilm{"HPF.png", 5, kKnobSize, kKnobSize};
inline constexpr Filmstrip kLowFreqFilm{"LF.png", 5, kKnobSize, kKnobSize};
inline constexpr Filmstrip kMidFreqFilm{"MF.png", 7, kKnobSize, kKnobSize};
inline constexpr Filmstrip kSwitchFilm{"SWITCH.png", 2, 40, 24};
inline constexpr Filmstrip kOverFilm{"OVER.png", 2, 120, 14};

enum class ControlKind
{
  kKnob,   // dragged up and down
  kSwitch, // pressed: its two frames are off and on
};

struct ControlPlace
{
  EParams param;
  ControlKind kind;
  const Filmstrip* film;
  int x; // top-left corner
  int y;
  bool bubble; // shows its value in the bubble when moved
};

// In drawing order; a later control is on top where rectangles overlap. The positions are
// exact, including the ones that leave a column ("Mid Freq" at x 30, "Mid Gain" at y 148).
inline constexpr std::array<ControlPlace, kNumParams> kControlPlaces{{
  {kBypass, ControlKind::kSwitch, &kSwitchFilm, 159, 621, false},
  {kMicPre, ControlKind::kSwitch, &kSwitchFilm, 49, 621, false},
  {kOversampling, ControlKind::kSwitch, &kOverFilm, 64, 647, true},
  {kPreampGain, ControlKind::kKnob, &kGainFilm, 31, 518, true},
  {kOutputTrim, ControlKind::kKnob, &kTrimFilm, 141, 518, true},
  {kHighPass, ControlKind::kKnob, &kHighPassFilm, 31, 395, true},
  {kLowFreq, ControlKind::kKnob, &kLowFreqFilm, 31, 271, true},
  {kLowGain, ControlKind::kKnob, &kEqGainFilm, 141, 271, true},
  {kMidFreq, ControlKind::kKnob, &kMidFreqFilm, 30, 150, true},
  {kMidGain, ControlKind::kKnob, &kEqGainFilm, 141, 148, true},
  {kHighGain, ControlKind::kKnob, &kEqGainFilm, 141, 25, true},
}};

// The place of the control bound to param.
constexpr const ControlPlace& PlaceOf(EParams param)
{
  for (const ControlPlace& place : kControlPlaces)
    if (place.param == param)
      return place;
  return kControlPlaces[0];
}

} // namespace corvalstrip
