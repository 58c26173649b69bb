// The plug-in's state, as hosts store it in their sessions: the editor's words, then the eleven
// parameter values, as StateLayout.h lays them out (kStateBytes in all, StateSize.h).

#include "Corvalstrip.h"

namespace corvalstrip {

bool Corvalstrip::SerializeState(iplug::IByteChunk& chunk) const
{
  SerializeEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

// A chunk that ends early restores what it holds: the editor words it has (missing ones 0),
// then the whole values it has; the first value cut short becomes 0 clamped into range and the
// later ones are left as they are. A value that is not a number restores that parameter's
// default. The change handlers run for every parameter whatever was read.
int Corvalstrip::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  const int pos = UnserializeEditorState(chunk, startPos);
  return UnserializeParams(chunk, pos);
}

} // namespace corvalstrip
