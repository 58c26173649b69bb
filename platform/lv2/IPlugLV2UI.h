#pragma once
// The LV2 editor wrapper: the plug-in's own editor inside the host's window. It is the
// plug-in's editor side and nothing more: a plug-in base with the plug-in's configuration and
// parameters (their ranges and display texts) and its editor factory and layout, all from
// the bundle's binding, and no signal path. What the editor sends reaches the host through the
// port write function; what the host reports through port events is stored in the parameters,
// which the editor follows on its next frame (a control the user holds ignores them, as the
// editor does for every host).
//
// Size: the editor asks the host for its window's size through the host's resize feature
// whenever it changes (the corner handle), and a host that wants another size asks the editor
// through the editor's own resize interface, which scales the panel to fit within it. A host
// may grant a request without making room for it (its own window keeps its size and cuts the
// panel off): once the editor has stood at a size for a while and the handle is let go, a
// panel larger than what the host's window shows of it takes the largest scale that fits. The
// editor words (size and scale) go to the plug-in instance, which keeps them in its state: the
// editor sends them on the plug-in's control port whenever they change, and asks for them on
// its first frame; the words the plug-in answers with (or sends after a restore) resize it.
// An answer of words that describe no size (a state that has never seen an editor) is taken
// as the plug-in's wish to hear the editor's own words.
//
// Everything here runs on the host's UI thread.

#include "IPlugAPIBase.h"
#include "LV2EditorWords.h"

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <memory>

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
    LV2_URID_Map* map = nullptr;          // may be nullptr: then no words are exchanged
  };

  // nChans: the plug-in's (1 or 2), which place its ports.
  IPlugLV2UI(const HostCalls& host, int nChans);
  ~IPlugLV2UI() override;

  // Opens the editor inside the parent window at the host's display scale (0: the display's
  // own). Returns the editor's window, or nullptr if it could not be opened.
  void* Open(void* parent, float hostScale);

  // A port's event from the host: a control port's value (format 0: one float in the port's
  // units), or an atom from the notify port (format atom:eventTransfer).
  void PortEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

  // One frame of the editor (the first asks the plug-in for the editor words); non-zero once
  // its window is gone.
  int Idle();

  // The host asks for a window of this pixel size: the panel takes the largest scale at which
  // it fits (within its scale range). Returns 0, or 1 when no editor is open.
  int HostResize(int pixelWidth, int pixelHeight);

  // The editor's way to the host.
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void BeginInformHostOfParamChange(int paramIdx) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  bool EditorResize(int viewWidth, int viewHeight) override;

private:
  // Idle calls after a resize (and between later looks) before the editor looks at what the
  // host's window shows of it: hosts follow a request on their next frames.
  static constexpr int kFitAfterIdles = 15;

  // The largest scale at which the panel fits in that many pixels (0 if it fits in none).
  float FitScale(int pixelWidth, int pixelHeight);
  // Scales the panel down to what the host's window shows of it, where that is less.
  void FitIntoHostWindow();
  // Sends the editor words to the plug-in if they differ from those last sent.
  void SendEditorWords();
  // Writes the message that write() forges to the plug-in's control port.
  template <class Write>
  void SendMessage(Write&& write);

  HostCalls mHost;
  int mNChans;
  std::unique_ptr<LV2EditorMessages> mMessages; // with the host's URID map
  LV2EditorWords mSentWords;                     // the words last sent to the plug-in
  bool mOpened = false;                          // Open is done: changes of size are news
  bool mAsked = false;                           // the plug-in has been asked for the words
  int mLastWidth = 0;                            // the pixel size last asked of the host
  int mLastHeight = 0;
  int mIdles = 0; // since the last resize or look
};

} // namespace iplug
