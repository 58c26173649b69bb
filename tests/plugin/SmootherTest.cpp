#include "Smoother.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

namespace {

using corvalstrip::Smoother;

// The coefficients that the smoothers are built with: a pole of exp(-2 pi / 240).
Smoother Built(double z)
{
  const double a = std::exp(-2.0 * 3.14159265358979323846 / 240.0);
  return Smoother{a, 1.0 - a, z};
}

bool IsSubnormal(double x)
{
  return x != 0.0 && std::fpclassify(x) == FP_SUBNORMAL;
}

TEST(Smoother, EveryStepClosesTheSameShareOfTheDistanceToTheTarget)
{
  Smoother s = Built(0.0);
  // After n steps towards 1 from 0, the distance left is a^n.
  double left = 1.0;
  for (int n = 1; n <= 2000; ++n)
  {
    left *= s.a;
    const double z = s.Process(1.0);
    ASSERT_NEAR(1.0 - z, left, 1e-12) << "step " << n;
  }
  // About 38 steps to close two thirds of the way (a time constant of 240 / 2 pi steps).
  Smoother t = Built(0.0);
  int steps = 0;
  while (t.Process(1.0) < 1.0 - std::exp(-1.0))
    ++steps;
  EXPECT_EQ(steps + 1, 39);
}

// Gliding down to zero, the state never holds a subnormal number (which costs hundreds of
// cycles a step on many processors): it drops from the smallest normal values to +0.
TEST(Smoother, GlidingToZeroEndsOnPositiveZeroWithoutPassingASubnormal)
{
  for (double from : {1.0, -1.0, 1e-300, -24.0})
  {
    Smoother s = Built(from);
    int n = 0;
    for (; n < 200000 && s.z != 0.0; ++n)
    {
      const double z = s.Process(0.0);
      ASSERT_FALSE(IsSubnormal(z)) << "from " << from << ", step " << n << ": " << z;
      ASSERT_EQ(z, s.z) << "the step returns the new state";
    }
    ASSERT_EQ(s.z, 0.0) << "from " << from << ": not at zero after " << n << " steps";
    EXPECT_FALSE(std::signbit(s.z)) << "from " << from << ": ends on -0";
    // And stays there.
    EXPECT_EQ(std::bit_cast<uint64_t>(s.Process(0.0)), 0u);
  }
}

// One step whose result would be zero or subnormal: the state becomes +0. The smallest normal
// numbers and everything above them are kept as they are.
struct FlushCase
{
  const char* what;
  double z;      // the state before the step
  double target; // with a = b = 0.5: the result is (target + z) / 2
  double result; // the state after it, compared bit for bit
};

void PrintTo(const FlushCase& c, std::ostream* os)
{
  *os << c.what;
}

class SmootherFlush : public testing::TestWithParam<FlushCase>
{
};

TEST_P(SmootherFlush, ResultIsPositiveZeroWhenItsExponentIsZero)
{
  const FlushCase& c = GetParam();
  Smoother s{0.5, 0.5, c.z};
  const double out = s.Process(c.target);
  EXPECT_EQ(std::bit_cast<uint64_t>(out), std::bit_cast<uint64_t>(c.result)) << out;
  EXPECT_EQ(std::bit_cast<uint64_t>(s.z), std::bit_cast<uint64_t>(c.result));
}

constexpr double kMin = std::numeric_limits<double>::min(); // the smallest normal number

INSTANTIATE_TEST_SUITE_P(
  Table, SmootherFlush,
  testing::Values(FlushCase{"half the smallest normal", kMin, 0.0, 0.0},
                  FlushCase{"minus half the smallest normal", -kMin, 0.0, 0.0},
                  FlushCase{"minus zero", -0.0, -0.0, 0.0},
                  FlushCase{"the largest subnormal", 0.0, 2.0 * (kMin - std::numeric_limits<double>::denorm_min()), 0.0},
                  FlushCase{"the smallest normal", 0.0, 2.0 * kMin, kMin},
                  FlushCase{"minus the smallest normal", 0.0, -2.0 * kMin, -kMin},
                  FlushCase{"twice the smallest normal", kMin, 3.0 * kMin, 2.0 * kMin},
                  FlushCase{"a plain step", 1.0, 0.0, 0.5}),
  corvalstrip::test::PrintedName{});

} // namespace
