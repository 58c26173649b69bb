#include "L73.h"

#include <array>

namespace corvalstrip {

namespace {

// One frequency set of the analogue network
//   -((ns x/4) s^2 + ((nx x + nm)/2) s + nb b + nc) / ((ds x/4) s^2 + ((dx x + dm)/2) s + dc - nb b - dw b^2)
// with x = b(1 - b).
struct LowSet
{
  double ns, nx, nm, nb, nc;
  double ds, dx, dm, dc, dw;
};

// Selections 1-4: "35Hz", "60Hz", "110Hz", "220Hz".
constexpr std::array<LowSet, 4> kSets{{
  {1.57474333015855e-9, 6.34977149257483e-7, 1.75902180496434e-6, 0.00138479059146578, 0.00018267450355506,
   1.57477482502516e-9, 6.34989848800468e-7, 1.75905698540044e-6, 0.00156748259641683, 3.21564180260798e-23},
  {1.55521242147608e-9, 1.25420356570652e-6, 1.8199294293869e-6, 0.00280194413615286, 0.00036961816264144,
   1.55524352572451e-9, 1.25422864977784e-6, 1.81996582797549e-6, 0.00317159771059892, 6.50643407625152e-23},
  {1.51266630140008e-9, 2.59551527350734e-6, 1.95160659076062e-6, 0.00610985940345774, 0.000805981453222081,
   1.5126965547261e-9, 2.59556718381281e-6, 1.95164562289243e-6, 0.00691591807490292, 1.41877908666465e-22},
  {1.36003497538726e-9, 7.31201599670574e-6, 2.41140953082847e-6, 0.020743307792073, 0.00273635124065642,
   1.36006217608677e-9, 7.31216223702567e-6, 2.41145775901909e-6, 0.0234799211928321, 4.81683281729618e-22},
}};

} // namespace

InvertingNetwork LowShelfNetwork(double b, int set)
{
  const LowSet& k = kSets[static_cast<unsigned>(set - 1)];
  const double x = b * (1 - b);
  return {k.ns * x, k.nx * x + k.nm, k.nb * b + k.nc, k.ds * x, k.dx * x + k.dm, k.dc - k.nb * b - k.dw * (b * b)};
}

void L73::Calc(double R, double b, int selection)
{
  if (static_cast<unsigned>(selection) > 4u)
    return;
  if (selection == 0)
    DesignInverting(*this, R, LowShelfNetwork(0.5, 1));
  else
    DesignInverting(*this, R, LowShelfNetwork(b, selection));
}

} // namespace corvalstrip
