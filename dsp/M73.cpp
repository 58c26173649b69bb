#include "M73.h"

#include "L73.h"

#include <array>

namespace corvalstrip {

namespace {

// One centre-frequency set of the analogue network
//   -((ns/4) s^2 + ((nk - nl b - nq b^2)/2) s + nc) / ((ds/4) s^2 + ((dk + dl b - dq b^2)/2) s + dc).
struct MidSet
{
  double ns, nk, nl, nq, nc;
  double ds, dk, dl, dq, dc;
};

// Selections 1-6: ".36kHz", ".7kHz", "1.6kHz", "3.2kHz", "4.8kHz", "7.2kHz".
constexpr std::array<MidSet, 6> kSets{{
  {3.98747975822903e-10, 2.58978141862719e-6, 1.31586832021558e-6, 9.96869939557258e-7, 0.000498434969778629,
   3.9875595078242e-10, 2.77071827100122e-7, 3.30962813672889e-6, 9.9688987695605e-7, 0.000498444938478025},
  {3.68500726268571e-10, 4.78666421652166e-6, 2.43210479337257e-6, 1.84250363134285e-6, 0.00167500330122078,
   3.68508096283096e-10, 5.12108779006323e-7, 6.1171489061309e-6, 1.84254048141548e-6, 0.0016750368012868},
  {3.09641869633349e-10, 8.93802946586081e-6, 4.54141408795579e-6, 3.44046521814832e-6, 0.00781923913215528,
   3.09648062470742e-10, 9.56249101552956e-7, 1.14224133335568e-5, 3.44053402745269e-6, 0.00781939551693793},
  {2.35841188484255e-10, 1.39248840852877e-5, 7.07523565452764e-6, 5.36002701100579e-6, 0.0223334458791908,
   2.35845905308024e-10, 1.48977556480935e-6, 1.77953968770794e-5, 5.36013421154601e-6, 0.0223338925481084},
  {1.97660293813046e-10, 1.60470079835831e-5, 8.15348711978815e-6, 6.17688418165769e-6, 0.0441206012975549,
   1.97664247018922e-10, 1.71681431858387e-6, 2.05073790207872e-5, 6.17700771934132e-6, 0.0441214837095809},
  {1.43263788849867e-10, 1.86093432855592e-5, 9.4554100640912e-6, 7.16318944249333e-6, 0.0895398680311666,
   1.43266654125644e-10, 1.99094977984531e-6, 2.37819322128667e-5, 7.16333270628218e-6, 0.0895416588285273},
}};

} // namespace

void M73::Calc(double R, double b, int selection)
{
  if (static_cast<unsigned>(selection) > 6u)
    return;

  // "Off": the low shelf's first set with its control at the centre, flat and inverting like
  // the active settings.
  if (selection == 0)
  {
    DesignInverting(*this, R, LowShelfNetwork(0.5, 1));
    return;
  }

  const MidSet& k = kSets[static_cast<unsigned>(selection - 1)];
  const double bb = b * b;
  const double N1 = k.nk - k.nl * b - k.nq * bb;
  const double D1 = k.dk + k.dl * b - k.dq * bb;
  DesignInverting(*this, R, {k.ns, N1, k.nc, k.ds, D1, k.dc});
}

} // namespace corvalstrip
