#include "Chart.h"

#include <algorithm>

namespace corvalstrip::analysis {

Colour LineColour(int index)
{
  static constexpr Colour kLines[] = {kGold, kRed, kBlue, kSilver, kLamp};
  constexpr int n = static_cast<int>(sizeof kLines / sizeof kLines[0]);
  return kLines[((index % n) + n) % n];
}

double ChartScale(double width, double height)
{
  return std::clamp(std::min(width / kNominalWidth, height / kNominalHeight), 0.25, 4.0);
}

Rect PlotArea(double width, double height, bool withText)
{
  if (!withText)
    return {0.5, 0.5, std::max(0.0, width - 1.0), std::max(0.0, height - 1.0)};
  const double s = ChartScale(width, height);
  return {kMarginLeft * s, kMarginTop * s, std::max(0.0, width - (kMarginLeft + kMarginRight) * s),
          std::max(0.0, height - (kMarginTop + kMarginBottom) * s)};
}

} // namespace corvalstrip::analysis
