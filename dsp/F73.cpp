#include "F73.h"

namespace corvalstrip {

namespace {

// Analogue network (A/4)s^2 / ((A/4)s^2 + (B/2)s + C) with s = 2r(1 - 1/z)/(1 + 1/z). The
// constant term of a1 is E, not 2C: it lowers the Q slightly and moves the corner to 43.1 Hz.
constexpr double A = 4.32284220699621e-10;
constexpr double minus2A = -8.64568441399242e-10; // exactly -2A, so b0 + b1 + b2 == 0
constexpr double B = 8.33690997063555e-08;
constexpr double C = 5.4387221678436e-06;
constexpr double E = 2.08774443356872e-05;
static_assert(minus2A == -2 * A);

} // namespace

void F73::Calc(double rate, int selection)
{
  if (static_cast<unsigned>(selection) > 4u)
    return;

  double r = rate;
  if (selection == 2)
    r = rate / 1.6;
  else if (selection == 3)
    r = rate / 3.2;
  else if (selection == 4)
    r = rate / 6.4;

  const double r2 = r * r;
  b0 = A * r2;
  b1 = minus2A * r2;
  b2 = A * r2;
  a0 = (B + A * r) * r + C;
  a1 = minus2A * r2 + E;
  a2 = (A * r - B) * r + C;
}

} // namespace corvalstrip
