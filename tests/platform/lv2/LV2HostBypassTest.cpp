// The host's bypass on its own: the plug-in's share of the output through a fade.
#include "LV2HostBypass.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using iplug::LV2HostBypass;

// The curve that the fade follows: the plug-in's share at the point p (0-1) of the fade is
// 3p^2 - 2p^3, which leaves both ends without a step in level or in slope.
double Smoothstep(double p)
{
  return p * p * (3.0 - 2.0 * p);
}

// One piece through the bypass, the plug-in's output 1 and the input 0 on every channel: the
// output is the plug-in's share, frame by frame.
std::vector<float> Shares(LV2HostBypass& bypass, int n, bool enabled)
{
  std::vector<float> input(static_cast<size_t>(n), 0.0f);
  std::vector<float> left(static_cast<size_t>(n), 1.0f);
  std::vector<float> right(static_cast<size_t>(n), 1.0f);
  const float* inputs[] = {input.data(), input.data()};
  float* outputs[] = {left.data(), right.data()};
  bypass.Capture(inputs, n);
  bypass.Mix(outputs, n, enabled, 0);
  EXPECT_EQ(left, right);
  return left;
}

TEST(LV2HostBypass, ThePlugInsShareFollowsTheSmoothstepCurveBothWays)
{
  LV2HostBypass bypass(2, 1024, 0, 48000.0);
  const int fade = bypass.FadeFrames();
  ASSERT_EQ(fade, 960); // 20 ms
  bypass.Reset(true);

  // Switched off: the share falls along the curve, frame k of the fade at the point
  // (fade - 1 - k) / fade, and is 0 from the last frame on.
  const std::vector<float> out = Shares(bypass, 1000, false);
  for (int k = 0; k < fade; ++k)
  {
    const double p = static_cast<double>(fade - 1 - k) / fade;
    ASSERT_NEAR(out[static_cast<size_t>(k)], Smoothstep(p), 1e-7) << "frame " << k << " of the fade out";
  }
  for (int k = fade; k < 1000; ++k)
    ASSERT_EQ(out[static_cast<size_t>(k)], 0.0f) << "frame " << k;

  // Switched on again: the share rises along the curve, frame k at (k + 1) / fade, and is the
  // plug-in's output alone from the last frame of the fade on.
  const std::vector<float> in = Shares(bypass, 1000, true);
  for (int k = 0; k < fade; ++k)
  {
    const double p = static_cast<double>(k + 1) / fade;
    ASSERT_NEAR(in[static_cast<size_t>(k)], Smoothstep(p), 1e-7) << "frame " << k << " of the fade in";
  }
  for (int k = fade - 1; k < 1000; ++k)
    ASSERT_EQ(in[static_cast<size_t>(k)], 1.0f) << "frame " << k;
  EXPECT_TRUE(bypass.FullyEnabled());

  // A quarter, half and three quarters of the way in: 5/32, 1/2 and 27/32 of the plug-in.
  EXPECT_NEAR(in[static_cast<size_t>(fade / 4 - 1)], 5.0 / 32.0, 1e-7);
  EXPECT_NEAR(in[static_cast<size_t>(fade / 2 - 1)], 0.5, 1e-7);
  EXPECT_NEAR(in[static_cast<size_t>(3 * fade / 4 - 1)], 27.0 / 32.0, 1e-7);
}

} // namespace
