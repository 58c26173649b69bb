#include "PlainBlockProcessor.h"

#include "Saturation.h"

#include <cmath>
#include <numbers>

namespace corvalstrip::test {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// A double rounded to single precision and back: the chain's fixed rounding points.
inline float F32(double x)
{
  return static_cast<float>(x);
}

// Saturates a pair through curve A or B, the drive and make-up taken from driveSmooth.
// doubled: the oversampled form, whose input is doubled before the drive.
void SaturatePair(Corvalstrip& p, double& xL, double& xR, int character, bool doubled)
{
  auto curve = [character](double u) { return character != 0 ? CurveB(u) : CurveA(u); };

  const double gL1 = p.driveSmooth.Process(p.drive.load(relaxed));
  const double uL = (doubled ? xL + xL : xL) * gL1;
  const double cL = curve(uL);
  const double gL2 = p.driveSmooth.Process(p.drive.load(relaxed));
  const double gR1 = p.driveSmooth.Process(p.drive.load(relaxed));
  const double uR = (doubled ? xR + xR : xR) * gR1;
  const double cR = curve(uR);
  const double gR2 = p.driveSmooth.Process(p.drive.load(relaxed));
  xL = cL / gL2;
  xR = cR / gR2;
}

} // namespace

void PlainProcessBlock(Corvalstrip& p, iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const double fs = p.GetSampleRate();
  constexpr double twoPi = 2.0 * std::numbers::pi;

  // A. Per-block set-up.
  const double aS = std::exp(-twoPi / (0.5 * fs));
  p.highSmooth.a = aS;
  p.highSmooth.b = 1.0 - aS;
  const double aF = std::exp(-twoPi / (0.001 * fs));
  for (Smoother* s : {&p.lowSmooth, &p.midSmooth, &p.driveSmooth, &p.trimSmooth})
  {
    s->a = aF;
    s->b = 1.0 - aF;
  }

  p.hpL.Calc(fs, p.highPass.load(relaxed));
  p.hpR.Calc(fs, p.highPass.load(relaxed));
  // The low sections are designed at three times the rate they run at; each channel's design
  // takes its own step of the smoother.
  p.lowL.Calc(3.0 * fs, p.lowSmooth.Process(p.lowGain.load(relaxed)), p.lowFreq.load(relaxed));
  p.lowR.Calc(3.0 * fs, p.lowSmooth.Process(p.lowGain.load(relaxed)), p.lowFreq.load(relaxed));
  p.midL.Calc(2.0 * fs, p.midSmooth.Process(p.midGain.load(relaxed)), p.midFreq.load(relaxed));
  p.midR.Calc(2.0 * fs, p.midSmooth.Process(p.midGain.load(relaxed)), p.midFreq.load(relaxed));

  p.outBandL.setBiquad(kBiquadBandpass, 700.0 / fs, 0.009, 0.0);
  p.outBandR.setBiquad(kBiquadBandpass, 700.0 / fs, 0.009, 0.0);
  p.preLowL.setBiquad(kBiquadLowShelf, 200.0 / fs, 0.4, -3.0);
  p.preLowR.setBiquad(kBiquadLowShelf, 200.0 / fs, 0.4, -3.0);
  p.postLowL.setBiquad(kBiquadLowShelf, 140.0 / fs, 0.4, 3.1);
  p.postLowR.setBiquad(kBiquadLowShelf, 140.0 / fs, 0.4, 3.1);
  p.preMidL.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, 2.0);
  p.preMidR.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, 2.0);
  p.postMidL.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, -1.1);
  p.postMidR.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, -1.1);
  p.preHighL.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, -3.0);
  p.preHighR.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, -3.0);
  p.postHighL.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, 2.8);
  p.postHighR.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, 2.8);

  const iplug::IParam& micPreParam = *p.GetParam(kMicPre);

  // B. Per-sample chain.
  for (int i = 0; i < nFrames; ++i)
  {
    // 1. High-shelf design, two steps of the slow smoother, left first.
    p.highL.Calc(2.0 * fs, p.highSmooth.Process(p.highGain.load(relaxed)));
    p.highR.Calc(2.0 * fs, p.highSmooth.Process(p.highGain.load(relaxed)));

    // 2. Anti-denormal offset.
    const double d = p.antiDenormal;
    p.antiDenormal = -d;

    // 3. Pre-emphasis, in single precision between the sections.
    float x = F32(inputs[0][i] - d);
    x = p.preLowL.process(x);
    x = p.preMidL.process(x);
    const double pL = p.preHighL.process(x);
    x = F32(inputs[1][i] - d);
    x = p.preLowR.process(x);
    x = p.preMidR.process(x);
    const double pR = p.preHighR.process(x);

    // 4. Oversampled preamp: the first sub-step carries the sample, the later ones zeros.
    const int32_t subSteps = p.oversample.load(relaxed);
    double oL = 0.0;
    double oR = 0.0;
    if (subSteps > 0)
    {
      double wL = pL;
      double wR = pR;
      for (int32_t j = 0; j < subSteps; ++j)
      {
        if (j > 0)
          wL = wR = 0.0;
        wL = p.upL.process(wL);
        wR = p.upR.process(wR);
        const int character = static_cast<int>(micPreParam.Value());
        if (character == 0 || character == 1)
          SaturatePair(p, wL, wR, character, true);
        wL = p.downL.process(wL);
        wR = p.downR.process(wR);
        if (j == 0)
        {
          oL = wL;
          oR = wR;
        }
      }
    }

    // 5. Base-rate preamp, always: it advances the drive smoother even when not heard.
    double bL = pL;
    double bR = pR;
    SaturatePair(p, bL, bR, p.micPre.load(relaxed) != 0 ? 1 : 0, false);

    // 6. Oversampled or base-rate result.
    const double sL = subSteps != 0 ? oL : bL;
    const double sR = subSteps != 0 ? oR : bR;

    // 7. High-pass, skipped at "OFF" so that its history stays as it was.
    double hL = sL;
    double hR = sR;
    if (p.highPass.load(relaxed) != 0)
    {
      hL = p.hpL.Process(sL);
      hR = p.hpR.Process(sR);
    }

    // 8. Low shelf.
    const double lL = p.lowL.Process(hL);
    const double lR = p.lowR.Process(hR);

    // 9. Mid and high sections at twice the rate: the inverted signal, then a stuffed zero.
    const double y1L = p.highL.Process(p.midL.Process(-lL));
    const double y1R = p.highR.Process(p.midR.Process(-lR));
    const double y2L = p.highL.Process(p.midL.Process(0.0));
    const double y2R = p.highR.Process(p.midR.Process(0.0));

    // 10. Back to the base rate.
    const double eL = p.decimL.process(y1L, y2L);
    const double eR = p.decimR.process(y1R, y2R);

    // 11. De-emphasis and the final band-pass.
    x = F32(eL);
    x = p.postLowL.process(x);
    x = p.postMidL.process(x);
    x = p.postHighL.process(x);
    const double fL = p.outBandL.process(x);
    x = F32(eR);
    x = p.postLowR.process(x);
    x = p.postMidR.process(x);
    x = p.postHighR.process(x);
    const double fR = p.outBandR.process(x);

    // 12. Output trim.
    const double gL = p.trimSmooth.Process(p.trim.load(relaxed));
    const double gR = p.trimSmooth.Process(p.trim.load(relaxed));
    const double tL = fL * gL;
    const double tR = fR * gR;

    // 13. Processed or dry, both with the offset taken off again.
    const double D = p.antiDenormal;
    if (p.active.load(relaxed) != 0)
    {
      outputs[0][i] = tL - D;
      outputs[1][i] = tR - D;
    }
    else
    {
      outputs[0][i] = inputs[0][i] - D;
      outputs[1][i] = inputs[1][i] - D;
    }
  }

  // C. Latency report.
  const int latency = p.active.load(relaxed) * p.oversampleLatency.load(relaxed);
  if (latency != p.GetLatency())
    p.SetLatency(latency);
}

} // namespace corvalstrip::test
