/*
 * Keeps the parameter values in a chunk as bare doubles with no count or index, so the writing and
 * reading loops must walk the parameters in the same order.
 */
#include "IPluginBase.h"

#include "StateLayout.h"

namespace iplug {

IPluginBase::IPluginBase(int nParams, int nPresets)
  : IGEditorDelegate(nParams)
  , mNPresets(nPresets)
{
}

IPluginBase::~IPluginBase() = default;

bool IPluginBase::SerializeParams(IByteChunk& chunk) const
{
  for (int i = 0; i < NParams(); ++i)
  {
    const state::Value v = GetParam(i)->Value();
    chunk.Put(&v);
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos)
{
  int pos = startPos;
  for (int i = 0; i < NParams() && pos >= 0; ++i)
  {
    state::Value v = 0.0;
    pos = chunk.Get(&v, pos);
    if (pos < 0)
      v = 0.0;
    IParam* param = GetParam(i);
    param->Exchange(param->Constrain(v));
  }
  // Runs after a short read too, because earlier parameters already hold new values.
  OnParamReset(kPresetRecall);
  return pos;
}

} // namespace iplug
