/*
 * Builds and reads the atom messages in which the editor and the plug-in instance exchange the
 * editor's width, height and scale. Words travel as a patch:Set whose value is a tuple, and a
 * request for them is a patch:Get naming the same property. The constructor maps the URIs once,
 * and the writers and the reader then work with the resulting numbers. The writers need a forge
 * that already has its buffer; Read takes an atom whose stated size the caller has checked against
 * the bytes it holds.
 */
#include "LV2EditorWords.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cstddef>
#include <cstring>

namespace iplug {

namespace {

// The atoms of a container body of size bytes one after the other, each padded to 64 bits, and
// none read beyond the body: a size that runs past it ends the walk.
template <class F>
void ForEachAtom(const uint8_t* body, uint32_t size, uint32_t headerBytes, F&& visit)
{
  uint32_t at = 0;
  while (at + headerBytes <= size)
  {
    const uint8_t* item = body + at;
    LV2_Atom value{};
    // The atom header is the last 8 bytes of the item's header: at offset 8 in a property (after
    // key and context), at 0 in a tuple element.
    std::memcpy(&value, item + headerBytes - sizeof(LV2_Atom), sizeof value);
    // The loop condition keeps this subtraction from wrapping below zero.
    if (value.size > size - at - headerBytes)
      return;
    visit(item);
    // A tuple's Int takes 8 + 4 = 12 bytes, so the next element starts 16 further on. An unpadded
    // last item may put the position past the end, which stops the loop.
    at += lv2_atom_pad_size(headerBytes + value.size);
  }
}

} // namespace

LV2EditorMessages::LV2EditorMessages(LV2_URID_Map& map, const char* wordsURI)
  : mEventTransfer(map.map(map.handle, LV2_ATOM__eventTransfer))
  , mPatchSet(map.map(map.handle, LV2_PATCH__Set))
  , mPatchGet(map.map(map.handle, LV2_PATCH__Get))
  , mPatchProperty(map.map(map.handle, LV2_PATCH__property))
  , mPatchValue(map.map(map.handle, LV2_PATCH__value))
  , mWords(map.map(map.handle, wordsURI))
{
  // This maps the standard atom types as well; Read uses the forge as its table of type numbers.
  lv2_atom_forge_init(&mForge, &map);
}

LV2_Atom_Forge_Ref LV2EditorMessages::WriteWords(LV2_Atom_Forge& forge, const LV2EditorWords& words) const
{
  LV2_Atom_Forge_Frame object;
  const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &object, 0, mPatchSet);
  if (!ref)
    return 0;
  lv2_atom_forge_key(&forge, mPatchProperty);
  lv2_atom_forge_urid(&forge, mWords);
  lv2_atom_forge_key(&forge, mPatchValue);
  LV2_Atom_Forge_Frame tuple;
  lv2_atom_forge_tuple(&forge, &tuple);
  lv2_atom_forge_int(&forge, words.width);
  lv2_atom_forge_int(&forge, words.height);
  // No piece after the object's head needs more room than this float, so if an earlier one did not
  // fit, this fails too and its result stands for all. A whole message takes 104 bytes.
  const LV2_Atom_Forge_Ref last = lv2_atom_forge_float(&forge, words.scale);
  // Frames close innermost first.
  lv2_atom_forge_pop(&forge, &tuple);
  lv2_atom_forge_pop(&forge, &object);
  return last ? ref : 0;
}

LV2_Atom_Forge_Ref LV2EditorMessages::WriteRequest(LV2_Atom_Forge& forge) const
{
  LV2_Atom_Forge_Frame object;
  const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &object, 0, mPatchGet);
  if (!ref)
    return 0;
  lv2_atom_forge_key(&forge, mPatchProperty);
  const LV2_Atom_Forge_Ref last = lv2_atom_forge_urid(&forge, mWords);
  lv2_atom_forge_pop(&forge, &object);
  return last ? ref : 0;
}

LV2EditorMessages::Kind LV2EditorMessages::Read(const LV2_Atom& atom, LV2EditorWords& words) const
{
  // The size test comes before the object's type is read from its body.
  if (atom.type != mForge.Object || atom.size < sizeof(LV2_Atom_Object_Body))
    return Kind::None;
  const auto& object = reinterpret_cast<const LV2_Atom_Object&>(atom);
  if (object.body.otype != mPatchSet && object.body.otype != mPatchGet)
    return Kind::None;

  // The properties: patch:property (a URID) and patch:value.
  const auto* body = reinterpret_cast<const uint8_t*>(&object.body + 1);
  const uint32_t bodySize = atom.size - static_cast<uint32_t>(sizeof(LV2_Atom_Object_Body));
  bool aboutWords = false;
  bool propertyGiven = false;
  const uint8_t* value = nullptr;
  // Properties may come in any order, so they are gathered first and judged after the walk; of
  // duplicates the last counts.
  ForEachAtom(body, bodySize, sizeof(LV2_Atom_Property_Body), [&](const uint8_t* item) {
    const auto& property = *reinterpret_cast<const LV2_Atom_Property_Body*>(item);
    if (property.key == mPatchProperty)
    {
      propertyGiven = true;
      aboutWords = property.value.type == mForge.URID && property.value.size == sizeof(LV2_URID) &&
                   reinterpret_cast<const LV2_Atom_URID&>(property.value).body == mWords;
    }
    else if (property.key == mPatchValue)
    {
      value = item + offsetof(LV2_Atom_Property_Body, value);
    }
  });

  // A Get that names no property asks for everything, the words included; one that names another
  // property is not answered.
  if (object.body.otype == mPatchGet)
    return aboutWords || !propertyGiven ? Kind::Request : Kind::None;
  if (!aboutWords || !value)
    return Kind::None;

  // The value: a tuple of exactly an Int, an Int and a Float.
  const auto& tuple = *reinterpret_cast<const LV2_Atom*>(value);
  if (tuple.type != mForge.Tuple)
    return Kind::None;
  int n = 0;
  bool typed = true;
  LV2EditorWords read;
  ForEachAtom(reinterpret_cast<const uint8_t*>(&tuple + 1), tuple.size, sizeof(LV2_Atom), [&](const uint8_t* item) {
    const auto& element = *reinterpret_cast<const LV2_Atom*>(item);
    const LV2_URID want = n < 2 ? mForge.Int : mForge.Float;
    // A fourth element spoils the tuple just as a wrong type does.
    if (n >= 3 || element.type != want || element.size != 4)
      typed = false;
    else if (n == 0)
      std::memcpy(&read.width, item + sizeof(LV2_Atom), 4);
    else if (n == 1)
      std::memcpy(&read.height, item + sizeof(LV2_Atom), 4);
    else
      std::memcpy(&read.scale, item + sizeof(LV2_Atom), 4);
    ++n;
  });
  if (!typed || n != 3)
    return Kind::None;
  // Copied only once the whole tuple has passed, so a refused message leaves the caller's words
  // alone. Only the form is checked: whether the size is usable is for the caller to judge.
  words = read;
  return Kind::Words;
}

} // namespace iplug
