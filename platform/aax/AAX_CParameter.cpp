/*
 * Converts the host's normalised values into a parameter's own value and display text, clamping
 * first so that out-of-range input ends at a limit.
 */
#include "AAX_CParameter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Into [0, 1]; a value that is not a number counts as 0.
double Clamp01(double n)
{
  // NaN fails this comparison and so becomes 0; std::min alone would return it unchanged.
  return n >= 0.0 ? std::min(n, 1.0) : 0.0;
}

} // namespace

// The default is read from mDef because definition has already been moved from; mDef must stay
// declared before mNormalized.
AAX_CParameter::AAX_CParameter(Definition definition)
  : mDef(std::move(definition))
  , mNormalized(Clamp01(mDef.defaultNormalized))
{
}

void AAX_CParameter::SetNormalized(double n)
{
  mNormalized.store(Clamp01(n), std::memory_order_relaxed);
}

double AAX_CParameter::ValueFromNormalized(double n) const
{
  n = Clamp01(n);
  switch (mDef.kind)
  {
    case AAX_eParameterValueKind_Boolean: return n >= 0.5 ? 1.0 : 0.0;
    // With a range of -12 to 12, n = 0.3 gives -4.8, which rounds to -5.
    case AAX_eParameterValueKind_Integer: return std::round(mDef.min + n * (mDef.max - mDef.min));
    case AAX_eParameterValueKind_Double: break;
  }
  return mDef.min + n * (mDef.max - mDef.min);
}

std::string AAX_CParameter::ValueString(double n) const
{
  const double v = ValueFromNormalized(n);
  char buf[64];
  switch (mDef.kind)
  {
    case AAX_eParameterValueKind_Boolean: return v != 0.0 ? mDef.onText : mDef.offText;
    case AAX_eParameterValueKind_Integer:
      std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
      return buf + mDef.label;
    case AAX_eParameterValueKind_Double: break;
  }
  std::snprintf(buf, sizeof buf, "%.*f", mDef.precision, v);
  return buf + mDef.label;
}
