#pragma once
// The layout of the state chunk that a plug-in's SerializeState writes and hosts keep in their
// sessions: all fields little-endian, with no header, count or version. First the editor's
// three words (IGEditorDelegate writes and reads them): its width and height (int32) and its
// scale (float32); then the parameter values (IPluginBase writes and reads them), one float64
// each in index order, in the parameter's own units. Whatever else reads a state (the AAX
// wrapper's comparison, the program's state files) finds its fields here.

#include <cstdint>

namespace iplug::state {

using EditorWidth = int32_t;
using EditorHeight = int32_t;
using EditorScale = float;
using Value = double;

inline constexpr int kWidthAt = 0;
inline constexpr int kHeightAt = kWidthAt + static_cast<int>(sizeof(EditorWidth));
inline constexpr int kScaleAt = kHeightAt + static_cast<int>(sizeof(EditorHeight));
// Where the values begin: the size of the editor words.
inline constexpr int kValuesAt = kScaleAt + static_cast<int>(sizeof(EditorScale));

// Where the value of parameter index lies.
constexpr int ValueAt(int index)
{
  return kValuesAt + static_cast<int>(sizeof(Value)) * index;
}

// The size of a whole state of nParams values.
constexpr int Bytes(int nParams)
{
  return ValueAt(nParams);
}

// How many whole values a state of size bytes holds (none when it is shorter than the editor
// words).
constexpr int ValuesHeld(int size)
{
  return size < kValuesAt ? 0 : (size - kValuesAt) / static_cast<int>(sizeof(Value));
}

} // namespace iplug::state
