// The DSP binary's plug-in: the strip, made by its own factory, and its response measured
// through fresh instances for the inline display.

#include "Corvalstrip.h"
#include "LV2Binding.h"
#include "StripResponse.h"

#include <algorithm>
#include <vector>

namespace iplug {

IPlugAAX* BundleMakePlug(const InstanceInfo& info)
{
  return corvalstrip::MakePlug(info);
}

bool BundleMeasureResponse(std::span<const double> values, double sampleRate, std::span<const double> frequencies,
                           std::span<double> db)
{
  corvalstrip::analysis::ParamValues strip{};
  if (values.size() != strip.size() || db.size() != frequencies.size())
    return false;
  std::copy(values.begin(), values.end(), strip.begin());
  std::vector<corvalstrip::analysis::ResponsePoint> points(frequencies.size());
  if (corvalstrip::analysis::MeasureResponse(strip, sampleRate, frequencies, points) < 0)
    return false;
  std::transform(points.begin(), points.end(), db.begin(), [](const auto& p) { return p.magnitudeDb; });
  return true;
}

} // namespace iplug
