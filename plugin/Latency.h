#pragma once
// The latencies the strip reports while in circuit, from the lengths of its filters. The
// half-band filters are linear-phase and run at twice the base rate, where a filter of n taps
// delays by (n - 1) / 2 samples, which is (n - 1) / 4 at the base rate: the decimator that brings
// the mid and high sections back (65 taps) by 16 samples, and the up- and down-sampling
// filters around the oversampled preamp (129 taps each) by 32 samples each.

#include "OSAA.h"
#include "OSEQ.h"

namespace corvalstrip {

// Base-rate samples of delay of a half-band filter of `taps` taps run at twice the rate.
constexpr int HalfBandDelay(int taps)
{
  return (taps - 1) / 4;
}

// In circuit without oversampling: the decimator alone.
inline constexpr int kStripLatency = HalfBandDelay(OSEQ::kTaps);
// In circuit with oversampling: the decimator and the two oversampling filters. The largest
// latency the strip reports.
inline constexpr int kOversampledLatency = kStripLatency + 2 * HalfBandDelay(OSAA::kTaps);

} // namespace corvalstrip
