#pragma once
// The factory presets: starting points for common sources, each a full setting of the eleven
// parameters in their own units (selector positions as numbers, their display texts beside
// them). The LV2 bundle's presets, the command line's --preset NAME and `corvalstrip state
// presets` are all made from this table.
//
// Every value is a multiple of 0.5, which single precision holds exactly: an LV2 host hands a
// preset's values to the plug-in as floats, and they must arrive as the values written here.

#include "ParamTable.h"

#include <array>
#include <string_view>

namespace corvalstrip {

// A preset's value of one parameter. It has no default, so that a preset that leaves a
// parameter out does not compile.
struct PresetValue
{
  constexpr PresetValue(double v)
    : value(v)
  {
  }
  constexpr operator double() const { return value; }

  double value;
};

// One value per parameter, named after it. A parameter added to the table needs its field here
// (the size is checked below) and in every preset (each field must be given).
struct PresetValues
{
  PresetValue preampGain;
  PresetValue outputTrim;
  PresetValue highPass;
  PresetValue lowFreq;
  PresetValue lowGain;
  PresetValue midFreq;
  PresetValue midGain;
  PresetValue highGain;
  PresetValue bypass;
  PresetValue micPre;
  PresetValue oversampling;
};
static_assert(sizeof(PresetValues) == kNumParams * sizeof(PresetValue), "one field of PresetValues per parameter");

// The fields of PresetValues in parameter-index order, exactly one per parameter.
template <class... Fields>
constexpr std::array<PresetValue PresetValues::*, kNumParams> PresetFields(Fields... fields)
{
  static_assert(sizeof...(Fields) == kNumParams, "one field of PresetValues per parameter, in index order");
  return {fields...};
}

inline constexpr std::array<PresetValue PresetValues::*, kNumParams> kPresetFields = PresetFields(
  &PresetValues::preampGain, &PresetValues::outputTrim, &PresetValues::highPass, &PresetValues::lowFreq,
  &PresetValues::lowGain, &PresetValues::midFreq, &PresetValues::midGain, &PresetValues::highGain,
  &PresetValues::bypass, &PresetValues::micPre, &PresetValues::oversampling);

struct FactoryPreset
{
  const char* name;
  const char* use; // what it is for, in a sentence
  PresetValues values;

  // The value of parameter index.
  constexpr double Value(int index) const { return values.*kPresetFields[static_cast<size_t>(index)]; }
};

// Gains are in dB; the output trims bring the level of a typical source of each kind back to
// about where it went in.
inline constexpr auto kFactoryPresets = std::to_array<FactoryPreset>({
  {"Clean Vocal Lift", "presence and air for a vocal, rumble removed, the preamp kept clean",
   {.preampGain = -6, .outputTrim = -1, .highPass = 2 /* 80Hz */, .lowFreq = 0 /* OFF */, .lowGain = 0,
    .midFreq = 4 /* 3.2kHz */, .midGain = 3, .highGain = 5, .bypass = 1, .micPre = 0, .oversampling = 0}},
  {"Warm Vocal", "a vocal driven into the second preamp curve, body at 110 Hz, the edge at 3.2 kHz softened",
   {.preampGain = 8, .outputTrim = 0.5, .highPass = 2 /* 80Hz */, .lowFreq = 3 /* 110Hz */, .lowGain = 3,
    .midFreq = 4 /* 3.2kHz */, .midGain = -3, .highGain = 0, .bypass = 1, .micPre = 1, .oversampling = 1}},
  {"Kick and Low End", "weight at 60 Hz, the boxiness at 360 Hz taken out, the beater brought forward",
   {.preampGain = 4, .outputTrim = -2, .highPass = 0 /* OFF */, .lowFreq = 2 /* 60Hz */, .lowGain = 6,
    .midFreq = 1 /* .36kHz */, .midGain = -5, .highGain = 4, .bypass = 1, .micPre = 0, .oversampling = 0}},
  {"Snare Crack", "a snare driven for snap, with body below 350 Hz and crack at 3.2 kHz",
   {.preampGain = 10, .outputTrim = -1.5, .highPass = 2 /* 80Hz */, .lowFreq = 4 /* 220Hz */, .lowGain = 2,
    .midFreq = 4 /* 3.2kHz */, .midGain = 5, .highGain = 2, .bypass = 1, .micPre = 0, .oversampling = 1}},
  {"Acoustic Guitar Air", "an acoustic guitar opened up: mud at 360 Hz cut, air on the high shelf",
   {.preampGain = -3, .outputTrim = 0, .highPass = 2 /* 80Hz */, .lowFreq = 0 /* OFF */, .lowGain = 0,
    .midFreq = 1 /* .36kHz */, .midGain = -3, .highGain = 5, .bypass = 1, .micPre = 0, .oversampling = 0}},
  {"Bass DI Grit", "a direct bass driven hard into the second curve, growl at 700 Hz, fizz tamed",
   {.preampGain = 14, .outputTrim = 1.5, .highPass = 1 /* 50Hz */, .lowFreq = 2 /* 60Hz */, .lowGain = 3,
    .midFreq = 2 /* .7kHz */, .midGain = 4, .highGain = -3, .bypass = 1, .micPre = 1, .oversampling = 1}},
  {"Drum Bus", "the kit glued by the preamp, a little weight and top, the boxiness cut",
   {.preampGain = 8, .outputTrim = -0.5, .highPass = 0 /* OFF */, .lowFreq = 2 /* 60Hz */, .lowGain = 3,
    .midFreq = 1 /* .36kHz */, .midGain = -2, .highGain = 3, .bypass = 1, .micPre = 0, .oversampling = 1}},
  {"Overheads", "cymbals and room: everything below 160 Hz left to the close mics, sheen on top",
   {.preampGain = 0, .outputTrim = 0, .highPass = 3 /* 160Hz */, .lowFreq = 0 /* OFF */, .lowGain = 0,
    .midFreq = 1 /* .36kHz */, .midGain = -2.5, .highGain = 3.5, .bypass = 1, .micPre = 0, .oversampling = 0}},
  {"Electric Guitar", "a miked amplifier pushed forward at 1.6 kHz with the top softened",
   {.preampGain = 6, .outputTrim = -0.5, .highPass = 2 /* 80Hz */, .lowFreq = 0 /* OFF */, .lowGain = 0,
    .midFreq = 3 /* 1.6kHz */, .midGain = 4, .highGain = -4, .bypass = 1, .micPre = 1, .oversampling = 0}},
  {"Console Colour", "only the preamp, driven gently and oversampled; the equaliser flat",
   {.preampGain = 6, .outputTrim = 0, .highPass = 0 /* OFF */, .lowFreq = 0 /* OFF */, .lowGain = 0,
    .midFreq = 0 /* OFF */, .midGain = 0, .highGain = 0, .bypass = 1, .micPre = 0, .oversampling = 1}},
});

// The factory preset that name names (as NameKey matches names), or nullptr.
inline const FactoryPreset* FindFactoryPreset(std::string_view name)
{
  const std::string wanted = NameKey(name);
  if (wanted.empty())
    return nullptr;
  for (const FactoryPreset& preset : kFactoryPresets)
    if (NameKey(preset.name) == wanted)
      return &preset;
  return nullptr;
}

} // namespace corvalstrip
