#pragma once
// What every piece of artwork is: the look of each filmstrip, the legend of every control and
// the angles a knob's frames point to, over the editor's own placement of the panel, the
// filmstrips and the controls (plugin/EditorPlacement.h). The panel drawing (labels, scales)
// and the filmstrips are both made from these figures, so the marks on the panel always sit
// around the controls drawn over them, where the editor puts them.

#include "Canvas.h"
#include "EditorPlacement.h"
#include "ParamTable.h"

#include <array>
#include <numbers>
#include <string_view>

namespace corvalstrip::artwork {

// The panel is kPanelWidth x kPanelHeight layout units; a file at scale s is s times as many
// pixels each way.

// The editor's scaling handle sits in the square from here to the panel's corner; the panel
// keeps it clear.
inline constexpr int kHandleLeft = kPanelWidth - kHandleSize;
inline constexpr int kHandleTop = kPanelHeight - kHandleSize;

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

// A filmstrip of the editor (its file, the base name of the 2x file "<base>@2x.png", and its
// frames' count and size in layout units) and how its frames are drawn.
struct Strip : Filmstrip
{
  StripKind kind;
  CapColour cap;
};

inline constexpr Strip kGainStrip{kGainFilm, StripKind::kKnob, CapColour::kRed};
inline constexpr Strip kTrimStrip{kTrimFilm, StripKind::kKnob, CapColour::kGrey};
inline constexpr Strip kEqGainStrip{kEqGainFilm, StripKind::kKnob, CapColour::kBlue};
inline constexpr Strip kHighPassStrip{kHighPassFilm, StripKind::kKnob, CapColour::kBlack};
inline constexpr Strip kLowFreqStrip{kLowFreqFilm, StripKind::kKnob, CapColour::kBlack};
inline constexpr Strip kMidFreqStrip{kMidFreqFilm, StripKind::kKnob, CapColour::kBlack};
inline constexpr Strip kSwitchStrip{kSwitchFilm, StripKind::kSwitch, CapColour::kNone};
inline constexpr Strip kOverStrip{kOverFilm, StripKind::kOver, CapColour::kNone};

// Every filmstrip file, once.
inline constexpr std::array<const Strip*, 8> kStrips{&kGainStrip,    &kTrimStrip,    &kEqGainStrip, &kHighPassStrip,
                                                     &kLowFreqStrip, &kMidFreqStrip, &kSwitchStrip, &kOverStrip};

// The strip drawn for a filmstrip of the editor; a filmstrip without one stops the build
// (kControls is made at compile time, where the throw cannot be reached).
constexpr const Strip* StripFor(const Filmstrip& film)
{
  for (const Strip* strip : kStrips)
    if (std::string_view(strip->file) == film.file)
      return strip;
  throw "no strip is drawn for a filmstrip of the editor";
}

struct Control
{
  EParams param;
  const Strip* strip;
  int x; // top-left corner, layout units (where the editor places it)
  int y;
  const char* legend; // the words printed on the panel beside the control

  constexpr int Right() const { return x + strip->width; }
  constexpr int Bottom() const { return y + strip->height; }
  constexpr Point Centre() const { return {x + strip->width / 2.0, y + strip->height / 2.0}; }
};

// The control of param, where the editor places it, with its legend.
constexpr Control Placed(EParams param, const char* legend)
{
  const ControlPlace& place = PlaceOf(param);
  return {param, StripFor(*place.film), place.x, place.y, legend};
}

// The eleven controls of the editor, in the layout's drawing order.
inline constexpr std::array<Control, kNumParams> kControls{{
  Placed(kBypass, "IN"),
  Placed(kMicPre, "MIC PRE"),
  Placed(kOversampling, "OVERSAMPLING"),
  Placed(kPreampGain, "PREAMP GAIN"),
  Placed(kOutputTrim, "OUTPUT TRIM"),
  Placed(kHighPass, "HIGH PASS"),
  Placed(kLowFreq, "LOW FREQ"),
  Placed(kLowGain, "LOW GAIN"),
  Placed(kMidFreq, "MID FREQ"),
  Placed(kMidGain, "MID GAIN"),
  Placed(kHighGain, "HIGH GAIN"),
}};
static_assert([] {
  for (size_t i = 0; i < kControls.size(); ++i)
    if (kControls[i].param != kControlPlaces[i].param)
      return false;
  return true;
}(), "every control of the editor, in the layout's order");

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
