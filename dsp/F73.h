#pragma once
// Switchable high-pass section: a fixed second-order analogue high-pass (Q about 0.70, natural
// frequency about 43.1 Hz) by the bilinear transform without pre-warping; its corner moves up
// by designing at the rate divided by 1.6, 3.2 or 6.4. Runs at the host rate.

#include "DirectForm.h"

namespace corvalstrip {

class F73
{
public:
  // Designs for `rate` and a selection 0-4 (0 gives the coefficients of 1; "off" is the
  // caller's bypass). Any other selection, negative ones included, is ignored. The history is
  // never touched.
  void Calc(double rate, int selection);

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
};

} // namespace corvalstrip
