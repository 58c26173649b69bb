#pragma once
// The plug-in's channel I/O text, parsed: "1-1 2-2" is two configurations, mono in and out,
// then stereo in and out. Configurations are separated by spaces, inputs from outputs by '-',
// and the buses of one side by '.' ("2.1-2" is a stereo main input with a mono side input).

#include <string>
#include <vector>

namespace iplug {

struct IOConfig
{
  std::vector<int> inputs;  // channels per input bus
  std::vector<int> outputs; // channels per output bus

  // Channels of that bus, 0 if there is no such bus.
  int NChansOnBus(bool input, int bus) const;
};

// False, with configs left empty, when the text is not of that form.
bool ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs);

} // namespace iplug
