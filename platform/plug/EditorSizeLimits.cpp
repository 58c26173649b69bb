#include "EditorSizeLimits.h"

#include <algorithm>

namespace iplug {

namespace {

int Clamp(int value, int min, int max)
{
  value = std::max(value, 1);
  if (min > 0)
    value = std::max(value, min);
  if (max > 0)
    value = std::min(value, max);
  return value;
}

} // namespace

void EditorSizeLimits::Constrain(int& width, int& height, float& scale) const
{
  width = Clamp(width, minWidth, maxWidth);
  height = Clamp(height, minHeight, maxHeight);
  if (minScale > 0.0f)
    scale = std::max(scale, minScale);
  if (maxScale > 0.0f)
    scale = std::min(scale, maxScale);
  // The window's bound comes last, so it holds even where the layout is already at its
  // largest: a 496 x 1324 layout keeps scale 1 at most.
  if (maxWidth > 0)
    scale = std::min(scale, static_cast<float>(maxWidth) / static_cast<float>(width));
  if (maxHeight > 0)
    scale = std::min(scale, static_cast<float>(maxHeight) / static_cast<float>(height));
}

} // namespace iplug
