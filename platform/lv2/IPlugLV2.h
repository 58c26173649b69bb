#pragma once
// The LV2 plug-in wrapper: one instance of the bundle's plug-in behind the LV2 instance
// functions, with its ports, the latency report, the host's bypass switch and the saved state.
// It gets the plug-in from the bundle's factory and knows it only as a plug-in base.
//
// Threads, as LV2 classes them: instantiate, activate, deactivate, state save and restore
// (instantiation class, never beside run on the same instance) and run (audio class). Restore
// is made safe beside run anyway: it stores parameter values with atomic exchanges and the
// change handler writes atomic settings, and nothing that run reads is a structure that
// restore writes part by part; the port bookkeeping of run is touched by run alone. (The
// bundle does not declare state:threadSafeRestore, which asks for the worker feature too.)
//
// The state is one property, the plug-in's state chunk as an atom:Chunk (POD, portable),
// written and read by the plug-in's own state calls. On restore a property of another type, or
// of a size outside the bundle's range, is refused with LV2_STATE_ERR_BAD_TYPE and changes
// nothing; any other chunk is read as far as it goes (bytes after the state are ignored).
//
// The inline display (when the bundle's binding gives the plug-in one): run notices that a
// parameter or the host's bypass switch moved and asks the host to render, which it does on a
// thread of its own; see LV2InlineDisplay.
//
// The editor words of the state (the editor's size and scale) come from the editor, which is
// an instance of its own: it sends them to the control port whenever they change, and run
// records them in the plug-in; run answers the editor's request for them, and sends the words
// of every restored state, on the notify port (LV2EditorWords). Without the URID map, or with
// the atom ports left unconnected, the words stay as the state left them.
//
// The latency port is written in activate too, from the port values as they stand then, so
// that a host that shows it before any audio has run shows the right figure.
//
// Blocks: the host's longest block, from its options, is what the processor is set up and
// reset for before audio starts; a longer block runs in pieces of that length, so that the
// reset before a longer block (which puts every gain on its target at once) never happens
// in the middle of the audio.

#include "IPlugAAX.h"
#include "LV2Binding.h"
#include "LV2EditorWords.h"
#include "LV2HostBypass.h"
#include "LV2InlineDisplay.h"
#include "LV2Ports.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace iplug {

class IPlugLV2
{
public:
  // Blocks longer than this are not believed when a host announces them (the instance would
  // only hold buffers it never fills); longer blocks still run, in pieces.
  static constexpr int kMaxAnnouncedBlock = 1 << 16;

  // nChans: 1 (mono) or 2 (stereo). maxBlock: the longest block the host announced, or 0 (the
  // processor's default length is taken). map: the host's URID map, or nullptr (then the
  // state cannot be saved or restored). queue: the host's queue_draw feature of the inline
  // display, or nullptr. Throws if the plug-in cannot be made or does not run at that rate.
  IPlugLV2(int nChans, double sampleRate, int maxBlock, const LV2_URID_Map* map,
           const LV2InlineDisplayQueue* queue = nullptr);
  ~IPlugLV2();
  IPlugLV2(const IPlugLV2&) = delete;
  IPlugLV2& operator=(const IPlugLV2&) = delete;

  void ConnectPort(uint32_t port, void* data);
  void Activate();
  void Run(uint32_t nFrames);

  LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle);
  LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

  // The inline display's render call; nullptr when the plug-in has none or the host offers no
  // room.
  const LV2InlineDisplayImage* RenderInlineDisplay(uint32_t maxWidth, uint32_t maxHeight);

private:
  // Stores the port values that changed since they were last applied (all of them when all
  // is set) and runs the change handler for each. Returns whether any port differed from the
  // value last applied (always, when all is set).
  bool ApplyPortValues(bool all);
  // Whether the host's bypass switch says the plug-in is in circuit: off is zero or below; a
  // value that is not a number leaves it in.
  bool HostEnabled() const;
  // The editor's messages on the control port, and the plug-in's on the notify port: the words
  // after a restore or when the editor asks for them. restored: a restore completed since the
  // last run.
  void ExchangeEditorWords(bool restored);

  const LV2Description& mDescription;
  LV2Ports mPorts;
  std::unique_ptr<IPlugAAX> mPlug;
  int mNChans;
  float mSampleRate;
  int mMaxBlock; // the longest piece the processor is given

  std::vector<const float*> mParamPorts;
  std::vector<float> mApplied; // the port values last applied, as the host gave them
  const float* mEnabledPort = nullptr;
  float* mLatencyPort = nullptr;
  std::array<const float*, 2> mAudioIn{};
  std::array<float*, 2> mAudioOut{};
  const LV2_Atom_Sequence* mControlPort = nullptr;
  LV2_Atom_Sequence* mNotifyPort = nullptr;
  std::unique_ptr<LV2EditorMessages> mMessages; // with the host's URID map
  bool mFirstRun = true; // the next run is the first since activation
  LV2HostBypass mHostBypass;
  std::unique_ptr<LV2InlineDisplay> mDisplay; // when the plug-in has one
  // Restores completed, counted by restore (released after the values are stored) for run,
  // which looks at the parameter values for the inline display only when a port moved or a
  // restore completed since it last looked (nothing else changes them in this binary), and
  // tells the editor the words of each restore.
  std::atomic<uint32_t> mRestores{0};
  uint32_t mRestoresNoticed = 0; // run's own

  LV2_URID mAtomChunk = 0;
  LV2_URID mStateKey = 0;
};

} // namespace iplug
