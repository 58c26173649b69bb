#pragma once
// The whole strip assembled by hand from the filter classes, channel by channel, with the
// smoother sequences worked out first: a reference that shares no code with the block
// processor, for tests that compare it with the strip bit for bit.

#include "Biquad.h"
#include "Corvalstrip.h"
#include "F73.h"
#include "H73.h"
#include "L73.h"
#include "M73.h"
#include "OSAA.h"
#include "OSEQ.h"
#include "Saturation.h"

#include <array>
#include <cmath>
#include <vector>

namespace handchain {

using namespace corvalstrip;

// Plain settings as the parameter-change handler would derive them.
struct Settings
{
  int highPass = 0, lowFreq = 0, midFreq = 0, micPre = 0, oversampling = 0, bypass = 1;
  double preampDb = 0, trimDb = 0, lowDb = 0, midDb = 0, highDb = 0;

  static double Map(double v, double inMin, double inMax, double outMin, double outMax)
  {
    return (v - inMin) / (inMax - inMin) * (outMax - outMin) + outMin;
  }
  double Drive() const { return std::pow(10.0, Map(preampDb, -24, 24, -40, 20) / 20.0); }
  double Trim() const { return std::pow(10.0, trimDb / 20.0); }
  double Low() const { return Map(lowDb, -15, 15, 0.05, 0.95); }
  double Mid() const { return Map(midDb, -15, 15, 0.95, 0.05); }
  double High() const { return Map(highDb, -15, 15, 0, 1); }
};

struct OnePole
{
  double a = 0, b = 0, z = 0;
  double Step(double target)
  {
    z = target * b + a * z;
    if (std::fpclassify(z) == FP_ZERO || std::fpclassify(z) == FP_SUBNORMAL)
      z = 0.0;
    return z;
  }
};

struct Channel
{
  Biquad preLow, preMid, preHigh, postLow, postMid, postHigh, outBand;
  OSAA up, down;
  OSEQ decim;
  F73 hp;
  L73 low;
  M73 mid;
  H73 high;
};

inline double Curve(int character, double u)
{
  return character == 0 ? CurveA(u) : CurveB(u);
}

class HandChain
{
public:
  explicit HandChain(double fs, const Settings& s)
    : mFs(fs)
  {
    // A reset: every smoother on its target.
    mDrive.z = s.Drive();
    mTrim.z = s.Trim();
    mLow.z = s.Low();
    mMid.z = s.Mid();
    mHigh.z = s.High();
  }

  // One block of both channels.
  void Block(const Settings& s, const double* inL, const double* inR, double* outL, double* outR, int n)
  {
    const double pi = 3.141592653589793;
    const double aS = std::exp(-(2.0 * pi) / (0.5 * mFs));
    const double aF = std::exp(-(2.0 * pi) / (0.001 * mFs));
    mHigh.a = aS;
    mHigh.b = 1.0 - aS;
    for (OnePole* p : {&mLow, &mMid, &mDrive, &mTrim})
    {
      p->a = aF;
      p->b = 1.0 - aF;
    }
    const double lowG[2] = {mLow.Step(s.Low()), mLow.Step(s.Low())};
    const double midG[2] = {mMid.Step(s.Mid()), mMid.Step(s.Mid())};

    // Everything the settings alone decide, sample by sample, in the order the chain steps it.
    const int drivePairs = s.oversampling ? 3 : 1; // two oversampled sub-steps, then the base rate
    std::vector<std::array<double, 2>> highG(static_cast<size_t>(n)), trimG(static_cast<size_t>(n));
    std::vector<std::array<double, 12>> driveG(static_cast<size_t>(n));
    std::vector<double> offset(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
      highG[i] = {mHigh.Step(s.High()), mHigh.Step(s.High())};
      offset[i] = mOffset;
      mOffset = -mOffset;
      for (int k = 0; k < 4 * drivePairs; ++k)
        driveG[i][k] = mDrive.Step(s.Drive());
      trimG[i] = {mTrim.Step(s.Trim()), mTrim.Step(s.Trim())};
    }

    for (int c = 0; c < 2; ++c)
    {
      Channel& ch = mCh[c];
      const double* in = c == 0 ? inL : inR;
      double* out = c == 0 ? outL : outR;
      ch.hp.Calc(mFs, s.highPass);
      ch.low.Calc(3.0 * mFs, lowG[c], s.lowFreq);
      ch.mid.Calc(2.0 * mFs, midG[c], s.midFreq);
      ch.outBand.setBiquad(2, 700.0 / mFs, 0.009, 0.0);
      ch.preLow.setBiquad(5, 200.0 / mFs, 0.4, -3.0);
      ch.postLow.setBiquad(5, 140.0 / mFs, 0.4, 3.1);
      ch.preMid.setBiquad(4, 830.0 / mFs, 0.38, 2.0);
      ch.postMid.setBiquad(4, 830.0 / mFs, 0.38, -1.1);
      ch.preHigh.setBiquad(6, 5000.0 / mFs, 0.28, -3.0);
      ch.postHigh.setBiquad(6, 5000.0 / mFs, 0.28, 2.8);

      for (int i = 0; i < n; ++i)
      {
        const double d = offset[i];
        // Within a pair of drive steps the left channel takes steps 0 and 1, the right 2 and 3.
        const double* g = &driveG[i][2 * c];
        ch.high.Calc(2.0 * mFs, highG[i][c]);

        const double p = static_cast<double>(ch.preHigh.process(
          ch.preMid.process(ch.preLow.process(static_cast<float>(in[i] - d)))));

        double sat = Curve(s.micPre, p * g[4 * (drivePairs - 1)]) / g[4 * (drivePairs - 1) + 1];
        if (s.oversampling)
        {
          double w = ch.up.process(p);
          w = Curve(s.micPre, (w + w) * g[0]) / g[1];
          sat = ch.down.process(w);
          double z = ch.up.process(0.0);
          z = Curve(s.micPre, (z + z) * g[4]) / g[5];
          ch.down.process(z);
        }

        const double h = s.highPass ? ch.hp.Process(sat) : sat;
        const double l = ch.low.Process(h);
        const double y1 = ch.high.Process(ch.mid.Process(-l));
        const double y2 = ch.high.Process(ch.mid.Process(0.0));
        const double e = ch.decim.process(y1, y2);
        float x = ch.postLow.process(static_cast<float>(e));
        x = ch.postMid.process(x);
        x = ch.postHigh.process(x);
        const double f = ch.outBand.process(x);
        const double t = f * trimG[i][c];
        out[i] = s.bypass ? t - (-d) : in[i] - (-d);
      }
    }
  }

private:
  double mFs;
  double mOffset = 1e-15;
  OnePole mDrive, mTrim, mLow, mMid, mHigh;
  Channel mCh[2];
};

inline void Apply(Corvalstrip& plug, const Settings& s)
{
  const double values[11] = {s.preampDb, s.trimDb, double(s.highPass), double(s.lowFreq), s.lowDb, double(s.midFreq),
                             s.midDb,    s.highDb, double(s.bypass),   double(s.micPre),  double(s.oversampling)};
  for (int i = 0; i < 11; ++i)
  {
    plug.GetParam(i)->Set(values[i]);
    plug.OnParamChange(i);
  }
}

// Every section in use: "HighPass" 80Hz, low 60Hz +4 dB, mid 1.6kHz -3 dB, high +5 dB, "Preamp
// Gain" 6, "Output Trim" -2.
inline Settings Busy(int micPre, int oversampling)
{
  Settings s;
  s.highPass = 2;
  s.lowFreq = 2;
  s.lowDb = 4;
  s.midFreq = 3;
  s.midDb = -3;
  s.highDb = 5;
  s.preampDb = 6;
  s.trimDb = -2;
  s.micPre = micPre;
  s.oversampling = oversampling;
  return s;
}

} // namespace handchain
