#pragma once
// The editor words (the editor's size and scale) as the plug-in and its editor send them: a
// patch:Set of the editor-words property whose value is a tuple of Int, Int, Float, forged and
// read with LV2's own atom functions.

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>

#include <cstdint>
#include <ostream>

namespace corvalstrip::lv2::test {

struct Words
{
  int32_t width;
  int32_t height;
  float scale;
  bool operator==(const Words&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Words& w);

// Forges the patch:Set of these words where the forge stands; the scale as a Double instead of a
// Float with scaleAsDouble (a message of the wrong type).
void ForgeWords(LV2_Atom_Forge& forge, const Words& w, bool scaleAsDouble = false);

// Whether a message's patch:property names the editor words.
bool IsWordsProperty(const LV2_Atom* property);

// The words a message's patch:value holds: false, and words untouched, unless it is a tuple of
// Int, Int, Float.
bool ReadWords(const LV2_Atom* value, Words& words);

} // namespace corvalstrip::lv2::test
