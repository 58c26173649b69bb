#pragma once
// The command line of `corvalstrip render` that gives the sound an LV2 host must give: a file
// rendered in blocks of the host's length, without latency compensation (a host plays the
// plug-in's output as it comes).

#include <string>
#include <vector>

namespace corvalstrip::lv2::test {

// A parameter by index, its value as every command line writes it.
struct Setting
{
  int param;
  const char* value;
};

// program renders in into out; a factory preset (or nullptr) applies first, then the settings
// (given by host ID, the index + 1).
std::vector<std::string> RenderCommand(const std::string& program, const std::string& in, const std::string& out,
                                       int block, const std::vector<Setting>& settings, const char* preset = nullptr);

} // namespace corvalstrip::lv2::test
