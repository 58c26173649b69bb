#pragma once
// The sizes an editor may take: limits on its layout's width and height, the range of its draw
// scale, and the window they make together (layout size times draw scale), which never grows
// beyond the largest layout size. A request outside them is clamped, never refused.

namespace iplug {

struct EditorSizeLimits
{
  // 0: no limit on that side.
  int minWidth = 0;
  int maxWidth = 0;
  int minHeight = 0;
  int maxHeight = 0;
  float minScale = 0.0f;
  float maxScale = 0.0f;

  // Width and height into their limits (and at least 1), the scale into its range, then the
  // scale lowered where the window would be wider than maxWidth or taller than maxHeight. The
  // scale must be finite and positive.
  void Constrain(int& width, int& height, float& scale) const;
};

} // namespace iplug
