#pragma once
// The channel-strip plug-in: its configuration, its eleven parameters, the settings that the
// parameter-change handler derives from them for the signal path, and the signal path itself.

#include "IPlugAAX.h"
#include "ParamTable.h"
#include "Smoother.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace corvalstrip {

// The configuration record the plug-in hands to its base.
iplug::Config MakeConfig();

class Corvalstrip : public iplug::IPlugAAX
{
public:
  explicit Corvalstrip(const iplug::InstanceInfo& info);
  ~Corvalstrip() override;

  void OnParamChange(int paramIdx) override;

  // The state: the editor words, then the eleven values (CorvalstripState.cpp).
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

  // Settings: written by the parameter-change handler, read by the block processor when it
  // uses them. Each is a single 32- or 64-bit atomic, accessed with relaxed order.
  std::atomic<int32_t> active{0};     // 1 = strip in circuit, 0 = bypassed
  std::atomic<int32_t> micPre{0};     // preamp character, 0 or 1
  std::atomic<int32_t> highPass{0};   // high-pass position 0-4
  std::atomic<double> lowGain{0.0};   // low-shelf control position, 0.05-0.95
  std::atomic<int32_t> lowFreq{0};    // low-shelf frequency position 0-4
  std::atomic<double> midGain{0.0};   // mid-bell control position, 0.95-0.05
  std::atomic<int32_t> midFreq{0};    // mid frequency position 0-6
  std::atomic<double> highGain{0.0};  // high-shelf control position, 0-1
  std::atomic<double> drive{0.0};     // preamp drive, linear gain
  std::atomic<double> trim{0.0};      // output trim, linear gain
  std::atomic<int32_t> oversample{0}; // oversampled sub-steps per sample: 0 or 2
  std::atomic<int32_t> oversampleLatency{0}; // latency that goes with it: 16 or 80
};

// Creates an instance; constructions in one process run one after the other.
Corvalstrip* MakePlug(const iplug::InstanceInfo& info);
// The lock that MakePlug holds while it constructs.
std::mutex& ConstructionMutex();

} // namespace corvalstrip
