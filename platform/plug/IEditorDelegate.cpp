/*
 * Owns the parameter objects by index and passes their changes on: a value from the editor is
 * stored before the change handler runs, while a reset runs the handler and then the editor
 * notification for values already stored.
 */
#include "IEditorDelegate.h"

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams)
{
  mParams.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= NParams())
    return nullptr;
  return mParams[static_cast<size_t>(paramIdx)].get();
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const
{
  return const_cast<IEditorDelegate*>(this)->GetParam(paramIdx);
}

void IEditorDelegate::OnParamReset(EParamSource source)
{
  for (int i = 0; i < NParams(); ++i)
  {
    OnParamChange(i, source);
    OnParamChangeUI(i, source);
  }
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  // An index out of range gives nullptr, so nothing is stored and no handler runs.
  if (IParam* param = GetParam(paramIdx))
  {
    param->SetNormalized(normalizedValue);
    OnParamChange(paramIdx, kUI);
  }
}

} // namespace iplug
