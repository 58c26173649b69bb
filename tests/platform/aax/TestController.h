#pragma once
// The host's controller as the tests play it: the sample rate, stem format and longest block
// it gives an instance at initialisation, and a record of the latency reports. Reports arrive
// on the audio thread and are read on others: the record is atomics only, and taking a report
// touches no memory of the heap's.

#include "AAXInterface.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace aaxtest {

class TestController final : public AAX_IController
{
public:
  std::atomic<float> sampleRate{48000.0f};
  std::atomic<uint32_t> inputFormat{AAX_eStemFormat_Stereo};
  std::atomic<int32_t> maxBlock{1024};

  // The latest report and the number of reports.
  std::atomic<int32_t> latency{0};
  std::atomic<int64_t> reports{0};
  // Reports of a value `expected` refuses (none is counted while it is not set).
  bool (*expected)(int32_t samples) = nullptr;
  std::atomic<int64_t> unexpectedReports{0};

  // The first reports, up to kKept of them, in the order they came.
  static constexpr int kKept = 16;
  std::vector<int32_t> Latencies() const
  {
    const int64_t n = reports.load() < kKept ? reports.load() : kKept;
    std::vector<int32_t> first;
    for (int64_t i = 0; i < n; ++i)
      first.push_back(mFirst[i].load());
    return first;
  }

  AAX_Result GetSampleRate(float* rate) const override
  {
    *rate = sampleRate.load();
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(uint32_t* format) const override
  {
    *format = inputFormat.load();
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(uint32_t* format) const override
  {
    *format = inputFormat.load();
    return AAX_SUCCESS;
  }
  AAX_Result GetMaxBlockSize(int32_t* frames) const override
  {
    *frames = maxBlock.load();
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t samples) override
  {
    const int64_t index = reports.fetch_add(1);
    if (index < kKept)
      mFirst[index].store(samples);
    latency.store(samples);
    if (expected && !expected(samples))
      unexpectedReports.fetch_add(1);
    return AAX_SUCCESS;
  }

private:
  std::atomic<int32_t> mFirst[kKept] = {};
};

} // namespace aaxtest
