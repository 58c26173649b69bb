#pragma once
// What the response command says: its messages on standard error under the command's name,
// and the numbers in its messages, CSV and charts, each printed in a given printf format.

#include <string>

namespace corvalstrip::app::response {

inline constexpr const char* kPrefix = "corvalstrip response: ";

// "corvalstrip response: warning: ..." on standard error.
void Warn(const std::string& message);
// v printed in format ("%g", "%.4f"), a negative zero as zero.
std::string Number(const char* format, double v);

} // namespace corvalstrip::app::response
