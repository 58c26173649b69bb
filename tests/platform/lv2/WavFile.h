#pragma once
// Audio of the test host as 32-bit float WAV files, for the programs the tests run (lv2apply,
// corvalstrip render, Ardour).

#include "LV2TestHost.h"

#include <string>

namespace corvalstrip::lv2::test {

bool WriteWav(const std::string& path, const Audio& audio, int sampleRate);

// The file's audio, or an empty Audio with a message in error; a file that is not 32-bit float
// is read but also gets a message.
Audio ReadWav(const std::string& path, std::string& error);

} // namespace corvalstrip::lv2::test
