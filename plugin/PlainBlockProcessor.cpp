#include "PlainBlockProcessor.h"

namespace corvalstrip {

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// A double rounded to single precision and back: the chain's fixed rounding points.
inline float F32(double x)
{
  return static_cast<float>(x);
}

} // namespace

void PlainProcessBlock(Corvalstrip& p, iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const double fs = p.GetSampleRate();

  // A. Per-block set-up.
  p.SetUpBlock(fs);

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
          p.SaturatePair(wL, wR, character, true);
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
    p.SaturatePair(bL, bR, p.micPre.load(relaxed) != 0 ? 1 : 0, false);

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
  const int latency = p.LatencyOfSettings();
  if (latency != p.GetLatency())
    p.SetLatency(latency);
}

} // namespace corvalstrip
