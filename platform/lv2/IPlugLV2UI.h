#pragma once
// The LV2 editor wrapper: the strip's own editor inside the host's window. The editor needs a
// plug-in side to talk to (parameter objects with their ranges and display texts, the editor
// factory and layout that the strip's constructor installs), so the UI holds an instance of
// the strip of its own, whose signal path never runs. What the editor sends reaches the host
// through the port write function; what the host reports through port events is stored in
// that instance's parameters, which the editor follows on its next frame (a control the user
// holds ignores them, as the editor does for every host).
//
// Everything here runs on the host's UI thread.

#include "Corvalstrip.h"
#include "LV2Ports.h"

#include <lv2/ui/ui.h>

#include <cstdint>

namespace corvalstrip::lv2 {

class IPlugLV2UI : public Corvalstrip
{
public:
  struct HostCalls
  {
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* resize = nullptr; // may be nullptr
    const LV2UI_Touch* touch = nullptr;   // may be nullptr
  };

  explicit IPlugLV2UI(const HostCalls& host);
  ~IPlugLV2UI() override;

  // Opens the editor inside the parent window at the host's display scale (0: the display's
  // own). Returns the editor's window, or nullptr if it could not be opened.
  void* Open(void* parent, float hostScale);

  // A control port's value from the host (format 0: one float in the port's units).
  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

  // One frame of the editor; non-zero once its window is gone.
  int Idle();

  // The editor's way to the host.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  bool EditorResize(int viewWidth, int viewHeight) override;

private:
  HostCalls mHost;
  int mLastWidth = 0; // the pixel size last asked of the host
  int mLastHeight = 0;
};

// The UI-side instance, constructed under the strip's construction lock as every instance is.
IPlugLV2UI* MakeLV2UI(const IPlugLV2UI::HostCalls& host);

} // namespace corvalstrip::lv2
