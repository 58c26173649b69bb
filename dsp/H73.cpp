#include "H73.h"

namespace corvalstrip {

namespace {

// Analogue network -((SN/4) s^2 + (nk/2) s + nc) / ((SD/4) s^2 + (dk/2) s + dc) with
// SN = ns + ng g - nq g^2 and SD = ds + dg g - dq g^2; only the s^2 terms follow the control.
constexpr double ns = 5.68570106117114e-11;
constexpr double ng = 9.90879243374448e-10;
constexpr double nq = 6.81147611116674e-10;
constexpr double nk = 2.42315123226797e-06;
constexpr double nc = 0.00351832443758613;
constexpr double ds = 3.66592877326021e-10;
constexpr double dg = 3.71429601811122e-10;
constexpr double dq = 6.81161234068896e-10;
constexpr double dk = 2.42319969529262e-06;
constexpr double dc = 0.00351839480407488;

} // namespace

void H73::Calc(double R, double g)
{
  const double gg = g * g;
  const double SN = ns + ng * g - nq * gg;
  const double SD = ds + dg * g - dq * gg;

  const double R2 = R * R;
  b0 = -(SN * R2 + nk * R + nc);
  b1 = 2 * SN * R2 - 2 * nc;
  b2 = -(SN * R2 - nk * R + nc);
  a0 = SD * R2 + dk * R + dc;
  a1 = -2 * SD * R2 + 2 * dc;
  a2 = SD * R2 - dk * R + dc;
}

} // namespace corvalstrip
