#pragma once
// Mid section: an analogue peaking network (six centre-frequency sets, gain control as a
// position b in 0-1: 0.05 full boost, 0.95 full cut, 0.5 flat) by the bilinear transform
// without pre-warping, inverting. Runs at twice the host rate.

#include "DirectForm.h"

namespace corvalstrip {

class M73
{
public:
  // Designs for the design rate R, control position b and a selection 0-6 (0 is the flat
  // network, b ignored). Any other selection, negative ones included, is ignored. The history
  // is never touched.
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
