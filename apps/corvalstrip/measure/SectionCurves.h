#pragma once
// Each equaliser section's own curve, and what its gain knob does, measured through the strip:
// the response with the section set as given over the response with it flat (the high-pass
// at "OFF", a gain at 0), every other parameter at its default. The strip is a chain of
// linear filters below the preamp's bend, so the quotient is the section's response itself,
// whatever the fixed colour filters around it do.
//
// The gain knobs are marked as the console's panel is: the knob maps its mark onto a control
// position and the section's network turns the position into gain, so only 0 and the two ends
// give the dB they are marked with ("Mid Gain" +6 peaks at about +4.5 dB).

#include "StripResponse.h"

#include <span>
#include <string>
#include <vector>

namespace corvalstrip::analysis {

// The four sections in the order a signal meets them.
enum class Section
{
  kHighPass,
  kLowShelf,
  kMid,
  kHighShelf
};
inline constexpr Section kSections[] = {Section::kHighPass, Section::kLowShelf, Section::kMid, Section::kHighShelf};
inline constexpr Section kGainSections[] = {Section::kLowShelf, Section::kMid, Section::kHighShelf};

// "HighPass", "Low Gain": the parameter a section is set with (its gain for the three gain
// sections), and its frequency selector (-1 for the high shelf, which has none).
int SectionParam(Section section);
int SectionFrequencyParam(Section section);

// Whether the section changes the sound at these values: the high-pass not at "OFF"; a gain
// section's gain not 0 and its frequency (if it has one) not "OFF".
bool SectionActive(const ParamValues& values, Section section);

// "HP", "LF", "MF", "HF": how an engineer names the section on a chart.
const char* SectionTag(Section section);

// Where a section sits on the frequency axis: the high-pass's, the low shelf's and the mid
// bell's selected frequency, as its display text names it ("80Hz", ".36kHz"); for the high
// shelf, which has none, where its own curve reaches half (in dB) of its gain at the top of
// the band. NaN for a section that is not active.
double SectionFrequency(const ParamValues& values, Section section, double rate);

// The section's own curve in dB at each frequency, at these values of its own parameters.
std::vector<double> SectionCurve(const ParamValues& values, Section section, double rate,
                                 std::span<const double> frequencies);

// What a gain section does at its knob's value.
struct SectionEffect
{
  enum class Kind
  {
    kFlat,     // the gain is 0
    kSwitched, // the section's frequency is "OFF", so the gain does nothing
    kShelf,    // the low shelf: its gain far below the shelf
    kPeak,     // the mid bell: its gain at the top (or bottom) of the bell, and where
    kTop,      // the high shelf: its gain at the top of the band (20 kHz or below half the rate)
  };
  Kind kind = Kind::kFlat;
  double gainDb = 0.0;
  double frequency = 0.0; // of kPeak and kTop
};

SectionEffect MeasureEffect(const ParamValues& values, Section section, double rate);

// The frequency the low shelf's plateau is read at: so far below its lowest corner (about
// 36 Hz) that the shelf is within a thousandth of a dB of its gain at 0 Hz, which the strip's
// DC-blocking band-pass keeps from being measured itself.
inline constexpr double kShelfPlateauHz = 0.1;

// "Mid Gain +6.0 (peak +4.5 dB at 1.6 kHz)": the knob's value and what the section does.
// minus: the minus sign to write ("-" in plain text, U+2212 in a chart).
std::string EffectText(const ParamValues& values, Section section, const SectionEffect& effect,
                       const char* minus = "-");

// The knobs' marks against what the sections do at them, at a rate: the figures printed round
// the gain knobs (every 5 dB), each with the low shelf's plateau, the mid bell's peak and the
// high shelf at the top of the band. The laws do not depend on the frequency selected.
struct KnobMark
{
  double mark = 0.0;
  double lowDb = 0.0;
  double midDb = 0.0;
  double highDb = 0.0;
};
inline constexpr double kKnobMarkStep = 5.0;
std::vector<KnobMark> MeasureKnobMarks(double rate = kDefaultSampleRate);

// The knob marks as a table, its columns lined up: in Markdown (for the README and a terminal),
// or as plain lines (for a manual page).
enum class TableStyle
{
  kMarkdown,
  kPlain
};
std::string KnobMarkTable(const std::vector<KnobMark>& marks, TableStyle style, double rate = kDefaultSampleRate);

// "1.6 kHz", "356 Hz", "20 kHz": three significant figures at most.
std::string FrequencyText(double hz);

} // namespace corvalstrip::analysis
