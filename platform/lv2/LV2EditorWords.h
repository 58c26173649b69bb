#pragma once
// The messages between the plug-in and its editor about the editor's size and scale (the editor
// words of the saved state). The editor is an instance of its own, often in another process, so
// the words travel as atoms between the editor and the plug-in's atom ports:
//   - patch:Set, property the bundle's editor-words URI, value an atom:Tuple of an atom:Int
//     width, an atom:Int height and an atom:Float scale: the editor tells the plug-in its size
//     whenever it changes, and the plug-in tells the editor the words it holds;
//   - patch:Get with that property (or none): the editor, on its first frame, asks for the
//     words.
// The plug-in answers a request, and tells the editor the words of every restored state. Both
// sides read only what they recognise: any other message, or words of other types, is none.
// Nothing here allocates, locks or calls the system; it runs on the audio thread too.

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace iplug {

struct LV2EditorWords
{
  int32_t width = 0;
  int32_t height = 0;
  float scale = 0.0f;
};

class LV2EditorMessages
{
public:
  enum class Kind
  {
    None,    // not a message about the editor words
    Words,   // a patch:Set with the words
    Request, // a patch:Get of the words
  };

  // Maps the URIs it needs; call it where mapping is allowed (never on the audio thread).
  LV2EditorMessages(LV2_URID_Map& map, const char* wordsURI);

  // A forge whose URIDs come from the same map, to be given a buffer of the caller's.
  LV2_Atom_Forge Forge() const { return mForge; }
  // The message itself (an object), at the forge's current place; 0 if it did not fit.
  LV2_Atom_Forge_Ref WriteWords(LV2_Atom_Forge& forge, const LV2EditorWords& words) const;
  LV2_Atom_Forge_Ref WriteRequest(LV2_Atom_Forge& forge) const;
  // The largest message, with its atom header.
  static constexpr uint32_t kMaxMessageBytes = 128;
  // What the atom says; the words are set only for Kind::Words.
  Kind Read(const LV2_Atom& atom, LV2EditorWords& words) const;

  LV2_URID Sequence() const { return mForge.Sequence; }
  LV2_URID EventTransfer() const { return mEventTransfer; }

private:
  LV2_Atom_Forge mForge{};
  LV2_URID mEventTransfer;
  LV2_URID mPatchSet;
  LV2_URID mPatchGet;
  LV2_URID mPatchProperty;
  LV2_URID mPatchValue;
  LV2_URID mWords;
};

} // namespace iplug
