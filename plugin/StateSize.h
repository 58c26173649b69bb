#pragma once
// The strip's state chunk: the framework's layout (StateLayout.h) with the strip's eleven values.

#include "ParamTable.h"
#include "StateLayout.h"

namespace corvalstrip {

// What SerializeState writes: the editor words and every value, 100 bytes.
inline constexpr int kStateBytes = iplug::state::Bytes(kNumParams);
// Fewer bytes than the editor words hold no value at all: nothing to restore.
inline constexpr int kMinStateBytes = iplug::state::kValuesAt;
// Larger than this is something else than a state; none of ours comes near it.
inline constexpr int kMaxStateBytes = 1 << 20;

} // namespace corvalstrip
