// The block processor: coefficients from the settings once per block (the high shelf once per
// sample), then the strip sample by sample on two channels, and the latency report.

#include "Corvalstrip.h"
#include "Saturation.h"

#include <cmath>
#include <numbers>

namespace corvalstrip {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// A double rounded to single precision and back: the chain's fixed rounding points.
inline float F32(double x)
{
  return static_cast<float>(x);
}

} // namespace

void Corvalstrip::SaturatePair(double& xL, double& xR, int character, bool doubled)
{
  auto curve = [character](double u) { return character != 0 ? CurveB(u) : CurveA(u); };

  const double gL1 = driveSmooth.Process(drive.load(relaxed));
  const double uL = (doubled ? xL + xL : xL) * gL1;
  const double cL = curve(uL);
  const double gL2 = driveSmooth.Process(drive.load(relaxed));
  const double gR1 = driveSmooth.Process(drive.load(relaxed));
  const double uR = (doubled ? xR + xR : xR) * gR1;
  const double cR = curve(uR);
  const double gR2 = driveSmooth.Process(drive.load(relaxed));
  xL = cL / gL2;
  xR = cR / gR2;
}

void Corvalstrip::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const double fs = GetSampleRate();
  constexpr double twoPi = 2.0 * std::numbers::pi;

  // A. Per-block set-up.
  const double aS = std::exp(-twoPi / (0.5 * fs));
  highSmooth.a = aS;
  highSmooth.b = 1.0 - aS;
  const double aF = std::exp(-twoPi / (0.001 * fs));
  for (Smoother* s : {&lowSmooth, &midSmooth, &driveSmooth, &trimSmooth})
  {
    s->a = aF;
    s->b = 1.0 - aF;
  }

  hpL.Calc(fs, highPass.load(relaxed));
  hpR.Calc(fs, highPass.load(relaxed));
  // The low sections are designed at three times the rate they run at; each channel's design
  // takes its own step of the smoother.
  lowL.Calc(3.0 * fs, lowSmooth.Process(lowGain.load(relaxed)), lowFreq.load(relaxed));
  lowR.Calc(3.0 * fs, lowSmooth.Process(lowGain.load(relaxed)), lowFreq.load(relaxed));
  midL.Calc(2.0 * fs, midSmooth.Process(midGain.load(relaxed)), midFreq.load(relaxed));
  midR.Calc(2.0 * fs, midSmooth.Process(midGain.load(relaxed)), midFreq.load(relaxed));

  outBandL.setBiquad(kBiquadBandpass, 700.0 / fs, 0.009, 0.0);
  outBandR.setBiquad(kBiquadBandpass, 700.0 / fs, 0.009, 0.0);
  preLowL.setBiquad(kBiquadLowShelf, 200.0 / fs, 0.4, -3.0);
  preLowR.setBiquad(kBiquadLowShelf, 200.0 / fs, 0.4, -3.0);
  postLowL.setBiquad(kBiquadLowShelf, 140.0 / fs, 0.4, 3.1);
  postLowR.setBiquad(kBiquadLowShelf, 140.0 / fs, 0.4, 3.1);
  preMidL.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, 2.0);
  preMidR.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, 2.0);
  postMidL.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, -1.1);
  postMidR.setBiquad(kBiquadPeak, 830.0 / fs, 0.38, -1.1);
  preHighL.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, -3.0);
  preHighR.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, -3.0);
  postHighL.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, 2.8);
  postHighR.setBiquad(kBiquadHighShelf, 5000.0 / fs, 0.28, 2.8);

  const iplug::IParam& micPreParam = *GetParam(kMicPre);

  // B. Per-sample chain.
  for (int i = 0; i < nFrames; ++i)
  {
    // 1. High-shelf design, two steps of the slow smoother, left first.
    highL.Calc(2.0 * fs, highSmooth.Process(highGain.load(relaxed)));
    highR.Calc(2.0 * fs, highSmooth.Process(highGain.load(relaxed)));

    // 2. Anti-denormal offset.
    const double d = antiDenormal;
    antiDenormal = -d;

    // 3. Pre-emphasis, in single precision between the sections.
    float x = F32(inputs[0][i] - d);
    x = preLowL.process(x);
    x = preMidL.process(x);
    const double pL = preHighL.process(x);
    x = F32(inputs[1][i] - d);
    x = preLowR.process(x);
    x = preMidR.process(x);
    const double pR = preHighR.process(x);

    // 4. Oversampled preamp: the first sub-step carries the sample, the later ones zeros.
    const int32_t subSteps = oversample.load(relaxed);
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
        wL = upL.process(wL);
        wR = upR.process(wR);
        const int character = static_cast<int>(micPreParam.Value());
        if (character == 0 || character == 1)
          SaturatePair(wL, wR, character, true);
        wL = downL.process(wL);
        wR = downR.process(wR);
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
    SaturatePair(bL, bR, micPre.load(relaxed) != 0 ? 1 : 0, false);

    // 6. Oversampled or base-rate result.
    const double sL = subSteps != 0 ? oL : bL;
    const double sR = subSteps != 0 ? oR : bR;

    // 7. High-pass, skipped at "OFF" so that its history stays as it was.
    double hL = sL;
    double hR = sR;
    if (highPass.load(relaxed) != 0)
    {
      hL = hpL.Process(sL);
      hR = hpR.Process(sR);
    }

    // 8. Low shelf.
    const double lL = lowL.Process(hL);
    const double lR = lowR.Process(hR);

    // 9. Mid and high sections at twice the rate: the inverted signal, then a stuffed zero.
    const double y1L = highL.Process(midL.Process(-lL));
    const double y1R = highR.Process(midR.Process(-lR));
    const double y2L = highL.Process(midL.Process(0.0));
    const double y2R = highR.Process(midR.Process(0.0));

    // 10. Back to the base rate.
    const double eL = decimL.process(y1L, y2L);
    const double eR = decimR.process(y1R, y2R);

    // 11. De-emphasis and the final band-pass.
    x = F32(eL);
    x = postLowL.process(x);
    x = postMidL.process(x);
    x = postHighL.process(x);
    const double fL = outBandL.process(x);
    x = F32(eR);
    x = postLowR.process(x);
    x = postMidR.process(x);
    x = postHighR.process(x);
    const double fR = outBandR.process(x);

    // 12. Output trim.
    const double gL = trimSmooth.Process(trim.load(relaxed));
    const double gR = trimSmooth.Process(trim.load(relaxed));
    const double tL = fL * gL;
    const double tR = fR * gR;

    // 13. Processed or dry, both with the offset taken off again.
    const double D = antiDenormal;
    if (active.load(relaxed) != 0)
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
  const int latency = active.load(relaxed) * oversampleLatency.load(relaxed);
  if (latency != GetLatency())
    SetLatency(latency);
}

void Corvalstrip::OnReset()
{
  for (OSAA* f : {&upL, &upR, &downL, &downR})
    f->Clear();
  decimL.Clear();
  decimR.Clear();

  // The smoothers start on their targets, so the first block after a reset does not glide.
  highSmooth.z = highGain.load(relaxed);
  lowSmooth.z = lowGain.load(relaxed);
  midSmooth.z = midGain.load(relaxed);
  driveSmooth.z = drive.load(relaxed);
  trimSmooth.z = trim.load(relaxed);
}

} // namespace corvalstrip
