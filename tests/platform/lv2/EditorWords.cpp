/*
 * Writes and reads the message that carries the editor's size and scale. ForgeWords builds the
 * whole patch:Set, while IsWordsProperty and ReadWords each take one of its two members, already
 * looked up by the caller.
 */
#include "EditorWords.h"

#include "CorvalstripLV2.h"
#include "LV2TestHost.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <vector>

namespace corvalstrip::lv2::test {

std::ostream& operator<<(std::ostream& os, const Words& w)
{
  return os << w.width << " x " << w.height << " at " << w.scale;
}

void ForgeWords(LV2_Atom_Forge& forge, const Words& w, bool scaleAsDouble)
{
  // The forge links to these frames until they are popped, so they must stay alive until then.
  LV2_Atom_Forge_Frame object, tuple;
  lv2_atom_forge_object(&forge, &object, 0, Urid(LV2_PATCH__Set));
  lv2_atom_forge_key(&forge, Urid(LV2_PATCH__property));
  lv2_atom_forge_urid(&forge, Urid(kEditorWordsURI));
  lv2_atom_forge_key(&forge, Urid(LV2_PATCH__value));
  lv2_atom_forge_tuple(&forge, &tuple);
  lv2_atom_forge_int(&forge, w.width);
  lv2_atom_forge_int(&forge, w.height);
  // ReadWords accepts a Float only, so it returns false for the tuple forged with a Double.
  if (scaleAsDouble)
    lv2_atom_forge_double(&forge, w.scale);
  else
    lv2_atom_forge_float(&forge, w.scale);
  // Frames form a stack: the tuple, opened last, closes first.
  lv2_atom_forge_pop(&forge, &tuple);
  lv2_atom_forge_pop(&forge, &object);
}

bool IsWordsProperty(const LV2_Atom* property)
{
  // The type is checked before the cast, so body is read only from a URID atom; null gives false.
  return property && property->type == Urid(LV2_ATOM__URID) &&
         reinterpret_cast<const LV2_Atom_URID*>(property)->body == Urid(kEditorWordsURI);
}

bool ReadWords(const LV2_Atom* value, Words& words)
{
  if (!value || value->type != Urid(LV2_ATOM__Tuple))
    return false;
  std::vector<const LV2_Atom*> items;
  LV2_ATOM_TUPLE_FOREACH (reinterpret_cast<const LV2_Atom_Tuple*>(value), item)
    items.push_back(item);
  // The count is tested before any item is indexed, so a tuple of two or four items is refused.
  if (items.size() != 3 || items[0]->type != Urid(LV2_ATOM__Int) || items[1]->type != Urid(LV2_ATOM__Int) ||
      items[2]->type != Urid(LV2_ATOM__Float))
    return false;
  words = {reinterpret_cast<const LV2_Atom_Int*>(items[0])->body, reinterpret_cast<const LV2_Atom_Int*>(items[1])->body,
           reinterpret_cast<const LV2_Atom_Float*>(items[2])->body};
  return true;
}

} // namespace corvalstrip::lv2::test
