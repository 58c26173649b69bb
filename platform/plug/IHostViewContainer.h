#pragma once
// What an open editor may ask of the host window it lives in. A host wrapper implements it
// and hands it to the editor when it opens the editor inside its view.

#include <cstdint>

namespace iplug {

class IHostViewContainer
{
public:
  virtual ~IHostViewContainer() = default;
  // Asks the host to resize its window to the editor's new size; false if it refused.
  virtual bool SetViewSize(int width, int height) = 0;
  // Offers a press on a control to the host first (paramID: the host's ID of the bound
  // parameter; modifiers: Shift 1, Control 2, Option 4, Command 8, secondary button 16).
  // True when the host handled it; the editor then ignores the press.
  virtual bool HandleParameterMouseDown(const char* paramID, uint32_t modifiers) = 0;
};

} // namespace iplug
