#pragma once
// The side of a plug-in that an editor talks to: the parameter objects, the change
// notifications, and the calls an editor makes when the user moves a control.

#include "IParam.h"
#include "IPlugConstants.h"

#include <memory>
#include <vector>

namespace iplug {

class IEditorDelegate
{
public:
  explicit IEditorDelegate(int nParams);
  virtual ~IEditorDelegate();
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

  int NParams() const { return static_cast<int>(mParams.size()); }
  // The parameter of that index, or nullptr outside 0 .. NParams() - 1.
  IParam* GetParam(int paramIdx);
  const IParam* GetParam(int paramIdx) const;

  // Called after a parameter's value was stored, whatever the source.
  virtual void OnParamChange(int paramIdx) { (void)paramIdx; }
  // The same, with where the change came from; plug-ins override the one-argument form.
  virtual void OnParamChange(int paramIdx, EParamSource source)
  {
    (void)source;
    OnParamChange(paramIdx);
  }
  // Tells an open editor that a parameter changed on the plug-in side.
  virtual void OnParamChangeUI(int paramIdx, EParamSource source)
  {
    (void)paramIdx;
    (void)source;
  }
  // Runs the change handler and the editor notification for every parameter, in index order.
  void OnParamReset(EParamSource source);
  // Refreshes an open editor's controls from every parameter (after a state restore).
  virtual void OnRestoreState() {}

  // Calls an editor makes when the user moves a control.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }

private:
  std::vector<std::unique_ptr<IParam>> mParams;
};

} // namespace iplug
