#pragma once
// High shelf section: an analogue shelving network with one fixed frequency, gain control as a
// position g in 0-1 (0.5 flat) in its s^2 terms, by the bilinear transform without
// pre-warping, inverting. Runs at twice the host rate and is re-designed every host sample.

#include "DirectForm.h"

namespace corvalstrip {

class H73
{
public:
  // Designs for the design rate R and control position g. The history is never touched.
  // Inline: the block processor runs it every sample, twice.
  void Calc(double R, double g)
  {
    const double gg = g * g;
    const double SN = ns + ng * g - nq * gg;
    const double SD = ds + dg * g - dq * gg;
    DesignInverting(*this, R, {SN, nk, nc, SD, dk, dc});
  }

  // One sample, direct form I; a0 is not normalised to 1.
  double Process(double x) { return DirectFormStep(*this, x); }

  double x0 = 0.0; // the latest input
  double y0 = 0.0; // the latest output
  double x1 = 0.0;
  double x2 = 0.0;
  double y1 = 0.0;
  double y2 = 0.0;
  double a0 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double b0 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;

private:
  // Analogue network -((SN/4) s^2 + (nk/2) s + nc) / ((SD/4) s^2 + (dk/2) s + dc) with
  // SN = ns + ng g - nq g^2 and SD = ds + dg g - dq g^2; only the s^2 terms follow the control.
  static constexpr double ns = 5.68570106117114e-11;
  static constexpr double ng = 9.90879243374448e-10;
  static constexpr double nq = 6.81147611116674e-10;
  static constexpr double nk = 2.42315123226797e-06;
  static constexpr double nc = 0.00351832443758613;
  static constexpr double ds = 3.66592877326021e-10;
  static constexpr double dg = 3.71429601811122e-10;
  static constexpr double dq = 6.81161234068896e-10;
  static constexpr double dk = 2.42319969529262e-06;
  static constexpr double dc = 0.00351839480407488;
};

} // namespace corvalstrip
