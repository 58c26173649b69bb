#pragma once
// The LV2 editor wrapper: the plug-in's own editor inside the host's window. It is the
// plug-in's editor side and nothing more: a plug-in base with the plug-in's configuration and
// parameters (their ranges and display texts) and its editor factory and layout, all from
// the bundle's binding, and no signal path. What the editor sends reaches the host through the
// port write function; what the host reports through port events is stored in the parameters,
// which the editor follows on its next frame (a control the user holds ignores them, as the
// editor does for every host).
//
// Everything here runs on the host's UI thread.

#include "IPlugAPIBase.h"

#include <lv2/ui/ui.h>

#include <cstdint>

namespace iplug {

class IPlugLV2UI : public IPlugAPIBase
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

} // namespace iplug
