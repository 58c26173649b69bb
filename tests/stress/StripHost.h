#pragma once
// What the reliability tests play the host with: the test controller, told which latencies the
// strip may report, an instance initialised by it, and the render record through which the
// wrapper's processing procedure renders that instance without anything of the host's allocating.

#include "AAXInterface.h"
#include "AAX_CIPlugParameters.h"
#include "Corvalstrip.h"
#include "ParamTable.h"
#include "TestController.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace striphost {

inline constexpr AAX_CTypeID kChunkID = AAX_FourCC("Cvs1");

// A ceiling for the steady output of a strip fed within [-1, 1], whatever its settings and
// rate. The strip is a chain of linear filters around one memoryless stage, the preamp, whose
// gain |C(u)/u| never exceeds 1.146 (curve A near u = 1.04; curve B stays below 1.001) times the
// ratio of two consecutive drive-smoother steps, at most 1/a = 1.87 at 10 kHz (1.33 at
// 22.05 kHz). The absolute sum of the linear chain's impulse response at the largest gains
// (every section at +15 dB, the worst frequency selections) is at most 39 at any rate from
// 10 kHz to 768 kHz, and the output trim adds at most 24 dB (15.85). A full-scale input so
// gives at most about 39 x 1.146 x 1.87 x 15.85 = 1330, and a finite output above 1e4 at fixed
// settings means a filter has gone unstable or the arithmetic broke.
inline constexpr double kOutputBound = 1e4;

// A ceiling for the output while settings and rates change under the signal. The equaliser's
// sections keep their history when their coefficients change (at the next block after a
// setting moves) and through a reset, so the new coefficients ring out a history made by the
// old ones. Searched over random settings and signals, such transients peaked at 12361 after a
// reset at another rate (a Nyquist pattern at 32 kHz, then silence at 176.4 kHz, every gain
// near its top, within the first 40 samples; below 1040 after 2048 frames) and at 9187 after a
// jump of every setting at one rate. A filter gone unstable grows without bound; the ceiling
// stands two orders of magnitude above those transients.
inline constexpr double kTransientBound = 1e6;

// The latencies a strip may report: bypassed, in circuit, in circuit with oversampling.
inline bool IsStripLatency(int32_t samples)
{
  return samples == 0 || samples == corvalstrip::kStripLatency || samples == corvalstrip::kOversampledLatency;
}

// The latency the settings ask for: none while bypassed, else the strip's, longer with
// oversampling.
inline int32_t LatencyOfSettings(const corvalstrip::Corvalstrip& plug)
{
  const bool inCircuit = plug.GetParam(corvalstrip::kBypass)->Value() != 0.0;
  const bool oversampled = plug.GetParam(corvalstrip::kOversampling)->Value() != 0.0;
  return inCircuit ? (oversampled ? corvalstrip::kOversampledLatency : corvalstrip::kStripLatency) : 0;
}

// An instance made by the factory and initialised by the controller, as a host makes one.
struct Strip
{
  aaxtest::TestController controller;
  std::unique_ptr<corvalstrip::Corvalstrip> plug;
  AAX_Result initResult = AAX_ERROR_WRONG_STATE;

  explicit Strip(float sampleRate = 48000.0f, uint32_t inputFormat = AAX_eStemFormat_Stereo)
    : plug(corvalstrip::MakePlug(iplug::InstanceInfo{}))
  {
    controller.sampleRate = sampleRate;
    controller.inputFormat = inputFormat;
    controller.maxBlock = iplug::kDefaultMaxBlockSize;
    controller.expected = IsStripLatency;
    initResult = plug->Initialize(&controller);
  }
};

// The render record of one instance, as the host lays it out, and the processing procedure
// the wrapper registers. Rendering through it touches no memory of the heap's.
class RenderRecord
{
public:
  explicit RenderRecord(iplug::AAX_CIPlugParameters& instance)
  {
    mInfo.mAudioInputs = mInputs;
    mInfo.mAudioOutputs = mOutputs;
    mInfo.mNumSamples = &mNumSamples;
    mInfo.mClock = &mClock;
    mInfo.mPrivateData = &mPrivate;
    mInfo.mDataInPort = &mDataInPort;
    instance.ResetFieldData(iplug::kAAXFieldPrivateData, &mPrivate, sizeof mPrivate);
  }
  RenderRecord(const RenderRecord&) = delete;
  RenderRecord& operator=(const RenderRecord&) = delete;

  // nChannels input and output buffers of nFrames samples.
  void Render(const float* const* inputs, float* const* outputs, int nChannels, int nFrames)
  {
    for (int c = 0; c < 2; ++c)
    {
      mInputs[c] = c < nChannels ? const_cast<float*>(inputs[c]) : nullptr;
      mOutputs[c] = c < nChannels ? outputs[c] : nullptr;
    }
    mNumSamples = nFrames;
    void* const records[1] = {&mInfo};
    iplug::AAX_CIPlugParameters::StaticRenderAudio(records, records + 1);
    mClock += nFrames > 0 ? nFrames : 0;
  }

private:
  iplug::AAX_SIPlugRenderInfo mInfo{};
  iplug::AAX_SIPlugPrivateData mPrivate{};
  float* mInputs[2] = {};
  float* mOutputs[2] = {};
  int32_t mNumSamples = 0;
  AAX_CTimestamp mClock = 0;
  uint64_t mDataInPort = 0;
};

// Whether every parameter holds a value of its own range (a NaN is in none).
inline bool AllValuesInRange(const corvalstrip::Corvalstrip& plug)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    const iplug::IParam& p = *plug.GetParam(i);
    const double v = p.Value();
    if (!(v >= p.GetMin() && v <= p.GetMax()))
      return false;
    if (p.GetStepped() && v != std::round(v))
      return false;
  }
  return true;
}

} // namespace striphost
