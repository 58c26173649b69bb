#include "Corvalstrip.h"

#include "CorvalstripLayout.h"

#include <cmath>

namespace corvalstrip {

namespace {

// (v - inMin) / (inMax - inMin) * (outMax - outMin) + outMin, in this order.
double Map(double v, double inMin, double inMax, double outMin, double outMax)
{
  return (v - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
}

// Decibels to linear gain.
double Lin(double dB)
{
  return std::pow(10.0, dB / 20.0);
}

constexpr auto relaxed = std::memory_order_relaxed;

} // namespace

iplug::Config MakeConfig()
{
  iplug::Config c;
  c.nParams = kNumParams;
  c.nPresets = 1;
  c.channelIOStr = "1-1 2-2";
  c.pluginName = "Corvalstrip";
  c.productName = "Corvalstrip";
  c.mfrName = "Hollowmerecraft";
  c.vendorVersion = 0x00070000;
  c.uniqueID = iplug::FourCC("Cvs1");
  c.mfrID = iplug::FourCC("Hwmc");
  c.latency = 0;
  c.plugDoesChunks = true;
  c.plugHasUI = true;
  c.plugHostResize = false;
  c.plugWidth = 248;
  c.plugHeight = 662;
  c.plugMinWidth = 124;
  c.plugMinHeight = 331;
  c.plugMaxWidth = 496;
  c.plugMaxHeight = 1324;
  c.bundleID = "com.hollowmerecraft.corvalstrip";
  c.aaxPluginNameStr = "Corvalstrip";
  c.aaxMfrStr = "Hollowmere Craft";
  c.aaxCategory = 1;
  c.aaxTypeIDs = "IEF1, IEF2";
  c.aaxTypeIDsAudioSuite = "IEA1, IEA2";
  return c;
}

Corvalstrip::Corvalstrip(const iplug::InstanceInfo& info)
  : iplug::IPlugAAX(info, MakeConfig())
{
  for (int i = 0; i < kNumParams; ++i)
  {
    const ParamSpec& row = kParamTable[static_cast<size_t>(i)];
    iplug::IParam* param = GetParam(i);
    if (row.isInt)
      param->InitInt(row.name, static_cast<int>(row.defaultValue), static_cast<int>(row.min),
                     static_cast<int>(row.max), "", iplug::IParam::kFlagsNone, "");
    else
      param->InitDouble(row.name, row.defaultValue, row.min, row.max, row.step, row.label,
                        iplug::IParam::kFlagsNone, "", iplug::IParam::ShapeLinear{}, iplug::IParam::kUnitCustom);
    for (int t = 0; t < row.nTexts; ++t)
      param->SetDisplayText(t, row.texts[static_cast<size_t>(t)]);
  }

  mMakeGraphicsFunc = [this] { return MakeCorvalstripGraphics(*this); };
  mLayoutFunc = LayoutCorvalstrip;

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
    case kPreampGain: drive.store(Lin(Map(v, -24.0, 24.0, -40.0, 20.0)), relaxed); break;
    case kOutputTrim: trim.store(Lin(v), relaxed); break;
    case kHighPass: highPass.store(whole, relaxed); break;
    case kLowFreq: lowFreq.store(whole, relaxed); break;
    case kLowGain: lowGain.store(Map(v, -15.0, 15.0, 0.05, 0.95), relaxed); break;
    case kMidFreq: midFreq.store(whole, relaxed); break;
    case kMidGain: midGain.store(Map(v, -15.0, 15.0, 0.95, 0.05), relaxed); break;
    case kHighGain: highGain.store(Map(v, -15.0, 15.0, 0.0, 1.0), relaxed); break;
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
  static std::mutex sMutex;
  return sMutex;
}

Corvalstrip* MakePlug(const iplug::InstanceInfo& info)
{
  // If the constructor throws, new releases the memory and the guard unlocks.
  std::lock_guard<std::mutex> lock(ConstructionMutex());
  return new Corvalstrip(info);
}

} // namespace corvalstrip
