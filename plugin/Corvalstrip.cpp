#include "Corvalstrip.h"
#include "ParamTable.h"

#include <cmath>

namespace corvalstrip {

namespace {

// The value v of parameter paramIdx, taken from its range (the parameter table's) onto
// [outMin, outMax]: (v - min) / (max - min) * (outMax - outMin) + outMin, in this order.
double Map(int paramIdx, double v, double outMin, double outMax)
{
  const ParamSpec& range = kParamTable[static_cast<size_t>(paramIdx)];
  return (v - range.min) / (range.max - range.min) * (outMax - outMin) + outMin;
}

// Decibels to linear gain.
double Lin(double dB)
{
  return std::pow(10.0, dB / 20.0);
}

constexpr auto relaxed = std::memory_order_relaxed;

} // namespace

Corvalstrip::Corvalstrip(const iplug::InstanceInfo& info)
  : iplug::IPlugAAX(info, MakeConfig())
{
  DeclareParams(*this);
  InstallEditor(*this);

  // The settings take their first values here, before anything reads them.
  for (int i = 0; i < kNumParams; ++i)
    OnParamChange(i);
}

Corvalstrip::~Corvalstrip() = default;

void Corvalstrip::OnParamChange(int paramIdx)
{
  const iplug::IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  const double v = param->Value();
  const auto whole = static_cast<int32_t>(v);

  switch (paramIdx)
  {
    case kPreampGain: drive.store(Lin(Map(kPreampGain, v, -40.0, 20.0)), relaxed); break;
    case kOutputTrim: trim.store(Lin(v), relaxed); break;
    case kHighPass: highPass.store(whole, relaxed); break;
    case kLowFreq: lowFreq.store(whole, relaxed); break;
    case kLowGain: lowGain.store(Map(kLowGain, v, 0.05, 0.95), relaxed); break;
    case kMidFreq: midFreq.store(whole, relaxed); break;
    case kMidGain: midGain.store(Map(kMidGain, v, 0.95, 0.05), relaxed); break;
    case kHighGain: highGain.store(Map(kHighGain, v, 0.0, 1.0), relaxed); break;
    case kBypass:
      if (whole == 1 || whole == 0)
        active.store(whole, relaxed);
      break;
    case kMicPre: micPre.store(whole, relaxed); break;
    case kOversampling:
      if (whole == 1)
      {
        oversample.store(2, relaxed);
        oversampleLatency.store(kOversampledLatency, relaxed);
      }
      else if (whole == 0)
      {
        oversample.store(0, relaxed);
        oversampleLatency.store(kStripLatency, relaxed);
      }
      break;
    default: break;
  }
}

std::mutex& ConstructionMutex()
{
  // Built on the first call, which the language makes thread-safe.
  static std::mutex sMutex;
  return sMutex;
}

Corvalstrip* MakePlug(const iplug::InstanceInfo& info)
{
  // If the constructor throws, new releases the memory and the guard unlocks.
  std::lock_guard<std::mutex> lock(ConstructionMutex());
  // The caller owns the new instance.
  return new Corvalstrip(info);
}

} // namespace corvalstrip
