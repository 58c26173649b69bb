/*
 * Zeroes the history in place, so old samples cannot reach later output.
 */
#include "OSAA.h"

namespace corvalstrip {

void OSAA::Clear()
{
  buffer.fill(0.0);
}

} // namespace corvalstrip
