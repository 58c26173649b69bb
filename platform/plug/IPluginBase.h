#pragma once
// The plug-in base: configuration, parameters, and state in and out of byte chunks.

#include "IGEditorDelegate.h"
#include "IPlugStructs.h"

#include <string>

namespace iplug {

class IPluginBase : public IGEditorDelegate
{
public:
  IPluginBase(int nParams, int nPresets);
  ~IPluginBase() override;

  // Appends every parameter's value as an 8-byte double, in index order.
  bool SerializeParams(IByteChunk& chunk) const;
  // Reads the values back from startPos (each rounded to its step if stepped, clamped, stored
  // with one atomic exchange), then runs the change handlers for every index. Returns the
  // position after the last value, or -1 if the chunk ended early: the value being read then
  // becomes 0 (clamped) and the later ones keep theirs. A negative startPos reads nothing.
  int UnserializeParams(const IByteChunk& chunk, int startPos);

  virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
  virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }

  int NPresets() const { return mNPresets; }

protected:
  int mNPresets;
};

} // namespace iplug
