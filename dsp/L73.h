#pragma once
// Low shelf section: an analogue shelving network (four frequency sets, gain control as a
// position b in 0-1, 0.5 flat) by the bilinear transform without pre-warping, inverting. Runs at
// the host rate but is designed at three times it, which puts its corners at a third.

#include "DirectForm.h"

namespace corvalstrip {

// The analogue network of frequency set `set` (1-4, "35Hz" to "220Hz") with the control at
// position b, which L73 designs from.
InvertingNetwork LowShelfNetwork(double b, int set);

class L73
{
public:
  // Designs for the design rate R, control position b and a selection 0-4 (0 is the first set
  // with b at its centre: flat). Any other selection, negative ones included, is ignored. The
  // history is never touched.
  void Calc(double R, double b, int selection);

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
