/*
 * Zeroes the decimator's history, so earlier audio cannot reach later output.
 */
#include "OSEQ.h"

namespace corvalstrip {

void OSEQ::Clear()
{
  buffer.fill(0.0);
}

} // namespace corvalstrip
