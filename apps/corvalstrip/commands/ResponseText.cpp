// What the response command says: its warnings on standard error under the command's name, and
// numbers printed in a format.

#include "ResponseText.h"

#include <cstdio>

namespace corvalstrip::app::response {

void Warn(const std::string& message)
{
  std::fprintf(stderr, "%swarning: %s\n", kPrefix, message.c_str());
}

std::string Number(const char* format, double v)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v + 0.0);
  return buf;
}

} // namespace corvalstrip::app::response
