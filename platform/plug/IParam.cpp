/*
 * Converts a parameter's value between its own units, the 0 to 1 range and display text. The init
 * methods fill in the definition, and Constrain then rounds and clamps what Set and FromNormalized
 * produce. Only the value is atomic, so initialisation and SetDisplayText must be finished before
 * other threads use the parameter.
 */
#include "IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug {

namespace {

int DecimalsOf(double step)
{
  int precision = 0;
  double scaled = step;
  while (precision < 6 && std::fabs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::fabs(scaled)))
  {
    scaled *= 10.0;
    ++precision;
  }
  return precision;
}

} // namespace

void IParam::InitCommon(EType type, const char* name, double defaultVal, double minVal, double maxVal,
                        double step, const char* label, int flags, const char* group, EParamUnit unit)
{
  mType = type;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mMin = minVal;
  // Keeps the bounds in order, which std::clamp requires.
  mMax = std::max(maxVal, minVal);
  mStep = step;
  mFlags = flags;
  mUnit = unit;
  mDisplayPrecision = type == kTypeDouble ? DecimalsOf(step) : 0;
  // Drops earlier texts, so SetDisplayText must come after initialisation.
  mDisplayTexts.clear();
  mDefault = minVal; // a valid value for Constrain's fallback while the default is being set
  mDefault = Constrain(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitInt(const char* name, int defaultVal, int minVal, int maxVal, const char* label, int flags,
                     const char* group)
{
  InitCommon(kTypeInt, name, defaultVal, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, kUnitCustom);
  mDisplayFunc = nullptr;
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const ShapeLinear&, EParamUnit unit,
                        DisplayFunc displayFunc)
{
  InitCommon(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, unit);
  mDisplayFunc = std::move(displayFunc);
}

void IParam::SetDisplayText(double value, const char* text)
{
  for (auto& entry : mDisplayTexts)
  {
    if (entry.first == value)
    {
      entry.second = text ? text : "";
      return;
    }
  }
  mDisplayTexts.emplace_back(value, text ? text : "");
}

double IParam::Constrain(double v) const
{
  // A value that is not a number has no place in the range: it becomes the default.
  if (std::isnan(v))
    return mDefault;
  // Multiples count from zero, not from the minimum, and can pass a bound, so the clamp comes
  // last: step 4 and maximum 10 turn 10 into round(2.5) * 4 = 12, then back into 10.
  if (GetStepped() && mStep > 0.0)
    v = std::round(v / mStep) * mStep;
  return std::clamp(v, mMin, mMax);
}

double IParam::ToNormalized(double v) const
{
  const double range = mMax - mMin;
  // An empty range would divide by zero below.
  if (!(range > 0.0))
    return 0.0;
  return std::clamp((v - mMin) / range, 0.0, 1.0);
}

double IParam::FromNormalized(double n) const
{
  return Constrain(mMin + n * (mMax - mMin));
}

const char* IParam::GetDisplayText(double value) const
{
  // The returned pointer belongs to the stored entry, so changing the texts can invalidate it.
  for (const auto& entry : mDisplayTexts)
    if (entry.first == value)
      return entry.second.c_str();
  return nullptr;
}

bool IParam::MapDisplayText(const std::string& text, double& value) const
{
  for (const auto& entry : mDisplayTexts)
  {
    // If two values share a text, the one added first wins.
    if (entry.second == text)
    {
      value = entry.first;
      return true;
    }
  }
  return false;
}

void IParam::GetDisplay(double value, std::string& display, bool withDisplayText) const
{
  if (withDisplayText)
  {
    if (const char* text = GetDisplayText(value))
    {
      display = text;
      return;
    }
  }
  if (mDisplayFunc)
  {
    mDisplayFunc(value, display);
    return;
  }
  // Output past 63 characters is cut; types other than double drop the fraction.
  char buf[64];
  if (mType == kTypeDouble)
    std::snprintf(buf, sizeof buf, "%.*f", mDisplayPrecision, value);
  else
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  display = buf;
}

} // namespace iplug
