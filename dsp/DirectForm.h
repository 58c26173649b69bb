#pragma once
// What the four console sections (F73, L73, M73, H73) share: the per-sample step of their
// direct form I and, for the three inverting ones, the bilinear transform of their analogue
// network. Each section stays a plain record of its own twelve doubles (x0, y0, x1, x2, y1, y2,
// a0, a1, a2, b0, b1, b2); these functions work on any such record, in the sections' own
// evaluation order.

namespace corvalstrip {

// One sample through the section's direct form I, a0 not normalised to 1: one division.
template <class Section>
inline double DirectFormStep(Section& s, double x)
{
  s.x0 = x;
  const double y = (((s.b0 * x + s.b1 * s.x1) + s.b2 * s.x2) - s.a1 * s.y1 - s.a2 * s.y2) / s.a0;
  s.y0 = y;
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

// An analogue section -(N(s)) / D(s), with N(s) = (n2/4) s^2 + (n1/2) s + n0 and D(s) likewise,
// given by the six terms.
struct InvertingNetwork
{
  double n2, n1, n0;
  double d2, d1, d0;
};

// The section's coefficients for network: the bilinear transform s = 2R (1 - 1/z) / (1 + 1/z)
// at the design rate R, without pre-warping. The history is not touched.
template <class Section>
inline void DesignInverting(Section& s, double R, const InvertingNetwork& network)
{
  const double R2 = R * R;
  s.b0 = -(network.n2 * R2 + network.n1 * R + network.n0);
  s.b1 = 2 * network.n2 * R2 - 2 * network.n0;
  s.b2 = -(network.n2 * R2 - network.n1 * R + network.n0);
  s.a0 = network.d2 * R2 + network.d1 * R + network.d0;
  s.a1 = -2 * network.d2 * R2 + 2 * network.d0;
  s.a2 = network.d2 * R2 - network.d1 * R + network.d0;
}

} // namespace corvalstrip
