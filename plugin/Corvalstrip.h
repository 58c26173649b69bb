#pragma once
// The channel-strip plug-in: its configuration, its eleven parameters, the settings that the
// parameter-change handler derives from them for the signal path, and the signal path itself.

#include "Biquad.h"
#include "CorvalstripConfig.h"
#include "F73.h"
#include "H73.h"
#include "IPlugAAX.h"
#include "L73.h"
#include "Latency.h"
#include "M73.h"
#include "OSAA.h"
#include "OSEQ.h"
#include "ParamTable.h"
#include "ProcessScratch.h"
#include "Smoother.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace corvalstrip {

class Corvalstrip : public iplug::IPlugAAX
{
public:
  explicit Corvalstrip(const iplug::InstanceInfo& info);
  ~Corvalstrip() override;

  void OnParamChange(int paramIdx) override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void OnReset() override;
  void OnNonFiniteOutput() override;

  // The per-block set-up that every block processor runs before a block's first sample, also
  // for a block of no samples: the smoothing coefficients, then the designs of the high-pass,
  // low and mid sections (stepping the low and mid smoothers once per channel), then those of
  // the colour filters (CorvalstripSetUp.cpp).
  void SetUpBlock(double fs);
  // The same set-up with the same results, making only the designs whose inputs differ from
  // those of the last design (the rate; the selections and smoothed controls a section design
  // receives): a design depends on nothing else, so equal inputs give the coefficients the
  // filters already hold. The smoothers step as in every set-up.
  void SetUpChangedBlock(double fs);
  // Saturates a pair through curve A or B, the drive and make-up taken from driveSmooth, one
  // sample at a time (the reference processor, and the optimised one's general form).
  // doubled: the oversampled form, whose input is doubled before the drive.
  void SaturatePair(double& xL, double& xR, int character, bool doubled);
  // The fixed colour filters reach up to 5 kHz, which their design needs below half the rate.
  double LowestSampleRate() const override { return kLowestSampleRate; }
  static constexpr double kLowestSampleRate = 10000.0;
  // In circuit, the latency that goes with the oversampling setting; switched out, none.
  int LatencyOfSettings() const override
  {
    return active.load(std::memory_order_relaxed) * oversampleLatency.load(std::memory_order_relaxed);
  }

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
  std::atomic<int32_t> oversampleLatency{0}; // latency that goes with it (Latency.h): 16 or 80

  // The signal path, one object per channel (L, R), owned by value. What every block works on
  // lies side by side, in the order the block meets it, so that an instance whose state has left
  // the cache since its last block brings back few lines; the oversampling filters, which a block
  // without oversampling never touches, come last.
  double antiDenormal = 1e-15; // offset against denormals; its sign flips every sample
  Smoother driveSmooth{kSmootherA, kSmootherB, 0.0};
  Smoother trimSmooth{kSmootherA, kSmootherB, 0.0};
  Smoother lowSmooth{kSmootherA, kSmootherB, 0.0};
  Smoother midSmooth{kSmootherA, kSmootherB, 0.0};
  Smoother highSmooth{kSmootherA, kSmootherB, 0.0};
  ProcessScratch scratch; // what the optimised block processor keeps between blocks

private:
  // What a block's section designs are made from: the rate, the selections, and each channel's
  // step of the low and mid smoothers.
  struct SectionDesign
  {
    double rate;
    int32_t highPass, lowFreq, midFreq;
    double low[2], mid[2]; // left, right
  };

  // The inputs of the last set-up's designs, which the filters' coefficients and the smoothers'
  // coefficients were made from; not known before the first set-up and after a reset.
  SectionDesign mDesigned{};
  bool mDesignKnown = false;

public:
  Biquad preLowL, preLowR;     // pre-emphasis low shelf
  Biquad preMidL, preMidR;     // pre-emphasis peak
  Biquad preHighL, preHighR;   // pre-emphasis high shelf
  OSEQ decimL, decimR;         // bring the mid and high sections back to the base rate
  F73 hpL, hpR;                // high-pass
  L73 lowL, lowR;              // low shelf
  M73 midL, midR;              // mid bell
  H73 highL, highR;            // high shelf
  Biquad postLowL, postLowR;   // de-emphasis low shelf
  Biquad postMidL, postMidR;   // de-emphasis peak
  Biquad postHighL, postHighR; // de-emphasis high shelf
  Biquad outBandL, outBandR;   // final wide band-pass
  OSAA upL, downL, upR, downR; // oversampling filters around the saturation

  // exp(-2 pi / 240) and 1 minus it: the smoothers' coefficients until the first block sets them.
  static constexpr double kSmootherA = 0.9741597847140443;
  static constexpr double kSmootherB = 0.025840215285955703;

private:
  // The smoothers' coefficients for the rate.
  void SetSmoothing(double fs);
  // Reads the settings and steps the low and mid smoothers.
  SectionDesign NextSectionDesign(double fs);
  void DesignSections(const SectionDesign& design);
  void DesignHighPass(const SectionDesign& design);
  void DesignLow(const SectionDesign& design);
  void DesignMid(const SectionDesign& design);
  // The fourteen fixed colour filters, which depend on the rate alone.
  void DesignColourFilters(double fs);

  // The optimised block processor in a working area.
  void ProcessBlockIn(ChunkWork& w, iplug::sample** inputs, iplug::sample** outputs, int nFrames);
  // The oversampled preamp over the first n samples of the working area: two sub-steps per
  // sample with curve A or B, and any other form.
  void OversampledPreamp(ChunkWork& w, int n, int character);
  void OversampledPreampAnyForm(ChunkWork& w, int n, int subSteps, int character);
};

// Creates an instance; constructions in one process run one after the other.
Corvalstrip* MakePlug(const iplug::InstanceInfo& info);
// The lock that MakePlug holds while it constructs.
std::mutex& ConstructionMutex();

} // namespace corvalstrip
