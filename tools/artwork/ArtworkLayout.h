#pragma once
// Where every piece of artwork goes: the panel size, the frame size of each filmstrip, the
// top-left corner of every control and the angles a knob's frames point to. The panel
// drawing (labels, scales) and the filmstrips are both made from these figures, so the
// marks on the panel always sit around the controls drawn over them.

#include "Canvas.h"
#include "ParamTable.h"

#include <array>
#include <numbers>

namespace corvalstrip::artwork {

// The panel, in layout units; a file at scale s is s times as many pixels each way.
inline constexpr int kPanelWidth = 248;
inline constexpr int kPanelHeight = 662;

// The editor's scaling handle sits in this square; the panel keeps it clear.
inline constexpr int kHandleLeft = 228;
inline constexpr int kHandleTop = 642;

inline constexpr std::array<int, 2> kScales{1, 2};

// A knob turns through 300 degrees, from 7 o'clock at its first frame to 5 o'clock at its last.
inline constexpr double kSweepDegrees = 300.0;

enum class StripKind
{
  kKnob,   // a console knob; the cap colour tells the section
  kSwitch, // an illuminated push button, lit in its second frame
  kOver,   // a small illuminated push button at the left of a wide frame
};

// Cap colours of the knobs.
enum class CapColour
{
  kNone,
  kRed,   // preamp gain
  kGrey,  // output trim
  kBlue,  // the equaliser gains
  kBlack, // the frequency selectors
};

struct Strip
{
  const char* file; // base file name; the 2x file is "<base>@2x.png"
  int frames;
  int width;  // one frame, layout units
  int height; // one frame, layout units
  StripKind kind;
  CapColour cap;
};

inline constexpr int kKnobSize = 72;

inline constexpr Strip kGainStrip{"GAIN.png", 61, kKnobSize, kKnobSize, StripKind::kKnob, CapColour::kRed};
inline constexpr Strip kTrimStrip{"TRIM.png", 61, kKnobSize, kKnobSize, StripKind::kKnob, CapColour::kGrey};
inline constexpr Strip kEqGainStrip{"BGAIN.png", 61, kKnobSize, kKnobSize, StripKind::kKnob, CapColour::kBlue};
inline constexpr Strip kHighPassStrip{"HPF.png", 5, kKnobSize, kKnobSize, StripKind::kKnob, CapColour::kBlack};
inline constexpr Strip kLowFreqStrip{"LF.png", 5, kKnobSize, kKnobSize, StripKind::kKnob, CapColour::kBlack};
inline constexpr Strip kMidFreqStrip{"MF.png", 7, kKnobSize, kKnobSize, StripKind::kKnob, CapColour::kBlack};
inline constexpr Strip kSwitchStrip{"SWITCH.png", 2, 40, 24, StripKind::kSwitch, CapColour::kNone};
inline constexpr Strip kOverStrip{"OVER.png", 2, 120, 14, StripKind::kOver, CapColour::kNone};

// Every filmstrip file, once.
inline constexpr std::array<const Strip*, 8> kStrips{&kGainStrip,    &kTrimStrip,    &kEqGainStrip, &kHighPassStrip,
                                                     &kLowFreqStrip, &kMidFreqStrip, &kSwitchStrip, &kOverStrip};

inline constexpr const char* kBackgroundFile = "BG.png";

struct Control
{
  EParams param;
  const Strip* strip;
  int x; // top-left corner, layout units (fixed by the editor layout)
  int y;
  const char* legend; // the words printed on the panel beside the control

  constexpr int Right() const { return x + strip->width; }
  constexpr int Bottom() const { return y + strip->height; }
  constexpr Point Centre() const { return {x + strip->width / 2.0, y + strip->height / 2.0}; }
};

// The eleven controls of the editor, with the corners the layout places them at.
inline constexpr std::array<Control, kNumParams> kControls{{
  {kBypass, &kSwitchStrip, 159, 621, "IN"},
  {kMicPre, &kSwitchStrip, 49, 621, "MIC PRE"},
  {kOversampling, &kOverStrip, 64, 647, "OVERSAMPLING"},
  {kPreampGain, &kGainStrip, 31, 518, "PREAMP GAIN"},
  {kOutputTrim, &kTrimStrip, 141, 518, "OUTPUT TRIM"},
  {kHighPass, &kHighPassStrip, 31, 395, "HIGH PASS"},
  {kLowFreq, &kLowFreqStrip, 31, 271, "LOW FREQ"},
  {kLowGain, &kEqGainStrip, 141, 271, "LOW GAIN"},
  {kMidFreq, &kMidFreqStrip, 30, 150, "MID FREQ"},
  {kMidGain, &kEqGainStrip, 141, 148, "MID GAIN"},
  {kHighGain, &kEqGainStrip, 141, 25, "HIGH GAIN"},
}};

// The control bound to `param`.
constexpr const Control& ControlFor(EParams param)
{
  for (const Control& c : kControls)
    if (c.param == param)
      return c;
  return kControls[0];
}

// The frame a value shows, as the editor picks it: values round to the nearest frame.
inline int FrameForValue(double value, int frames)
{
  if (frames < 2)
    return 1;
  int whole = static_cast<int>(0.5 + value * (frames - 1));
  if (whole < 0)
    whole = 0;
  return whole + 1 > frames ? frames : whole + 1;
}

// Pointer angle of frame `frame` (0-based) of `frames`, in radians clockwise from 12 o'clock.
constexpr double PointerAngle(int frame, int frames)
{
  const double degrees = frames < 2 ? 0.0 : -kSweepDegrees / 2 + kSweepDegrees * frame / (frames - 1);
  return degrees * std::numbers::pi / 180.0;
}

// Pointer angle for a parameter value between its minimum and maximum.
constexpr double ValueAngle(double value, double min, double max)
{
  const double degrees = -kSweepDegrees / 2 + kSweepDegrees * (value - min) / (max - min);
  return degrees * std::numbers::pi / 180.0;
}

} // namespace corvalstrip::artwork
