#pragma once
// The port layout of the LV2 plug-ins the wrapper makes of a plug-in with nParams parameters,
// the same in the mono and the stereo plug-in up to the audio ports:
//   0 .. nParams - 1   the parameters, in parameter-index order, as control inputs
//   nParams            the host's bypass switch (designation lv2:enabled), 1 = processing
//   nParams + 1        control output: the latency the plug-in reports, in frames
//   nParams + 2 ...    audio in (1 or 2), then audio out (1 or 2)
//   then               the editor's messages to the plug-in (an atom sequence in), and the
//                      plug-in's to the editor (an atom sequence out); both may be left
//                      unconnected by hosts that open no editor
// The atom ports come last so that the ports before them keep the indices they always had.

#include <cstdint>

namespace iplug {

struct LV2Ports
{
  int nParams;

  // The port of a parameter is its index.
  constexpr uint32_t Param(int paramIdx) const { return static_cast<uint32_t>(paramIdx); }
  constexpr uint32_t Enabled() const { return static_cast<uint32_t>(nParams); }
  constexpr uint32_t Latency() const { return static_cast<uint32_t>(nParams) + 1; }
  constexpr uint32_t FirstAudio() const { return static_cast<uint32_t>(nParams) + 2; }
  constexpr uint32_t AudioIn(int channel) const { return FirstAudio() + static_cast<uint32_t>(channel); }
  constexpr uint32_t AudioOut(int channel, int nChans) const
  {
    return FirstAudio() + static_cast<uint32_t>(nChans + channel);
  }
  constexpr uint32_t Control(int nChans) const { return FirstAudio() + static_cast<uint32_t>(2 * nChans); }
  constexpr uint32_t Notify(int nChans) const { return Control(nChans) + 1; }
  constexpr uint32_t Count(int nChans) const { return Notify(nChans) + 1; }
};

} // namespace iplug
