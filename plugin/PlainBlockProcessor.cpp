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

void PlainProcessBlock(Corvalstrip& p, iplug::sample** inputs, iplug::sample** outputs, int nFrames, int nChans)
{
  const double fs = p.GetSampleRate();
  const bool stereo = nChans != 1;

  // A. Per-block set-up.
  p.SetUpBlock(fs);

  const iplug::IParam& micPreParam = *p.GetParam(kMicPre);

  // B. Per-sample chain. In mono every statement of the right channel is left out but the
  // smoothers' steps.
  for (int i = 0; i < nFrames; ++i)
  {
    // 1. High-shelf design, two steps of the slow smoother, left first.
    p.highL.Calc(2.0 * fs, p.highSmooth.Process(p.highGain.load(relaxed)));
    const double highR = p.highSmooth.Process(p.highGain.load(relaxed));
    if (stereo)
      p.highR.Calc(2.0 * fs, highR);

    // 2. Anti-denormal offset.
    const double d = p.antiDenormal;
    p.antiDenormal = -d;

    // 3. Pre-emphasis, in single precision between the sections.
    float x = F32(inputs[0][i] - d);
    x = p.preLowL.process(x);
    x = p.preMidL.process(x);
    const double pL = p.preHighL.process(x);
    double pR = 0.0;
    if (stereo)
    {
      x = F32(inputs[1][i] - d);
      x = p.preLowR.process(x);
      x = p.preMidR.process(x);
      pR = p.preHighR.process(x);
    }

    // The saturation of the pair, or of the left channel with the pair's drive steps.
    auto saturate = [&](double& l, double& r, int character, bool doubled) {
      if (stereo)
        p.SaturatePair(l, r, character, doubled);
      else
        p.SaturateLeft(l, character, doubled);
    };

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
        if (stereo)
          wR = p.upR.process(wR);
        const int character = static_cast<int>(micPreParam.Value());
        if (character == 0 || character == 1)
          saturate(wL, wR, character, true);
        wL = p.downL.process(wL);
        if (stereo)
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
    saturate(bL, bR, p.micPre.load(relaxed) != 0 ? 1 : 0, false);

    // 6. Oversampled or base-rate result.
    const double sL = subSteps != 0 ? oL : bL;
    const double sR = subSteps != 0 ? oR : bR;

    // 7. High-pass, skipped at "OFF" so that its history stays as it was.
    double hL = sL;
    double hR = sR;
    if (p.highPass.load(relaxed) != 0)
    {
      hL = p.hpL.Process(sL);
      if (stereo)
        hR = p.hpR.Process(sR);
    }

    // 8. Low shelf.
    const double lL = p.lowL.Process(hL);
    const double lR = stereo ? p.lowR.Process(hR) : 0.0;

    // 9. Mid and high sections at twice the rate: the inverted signal, then a stuffed zero.
    const double y1L = p.highL.Process(p.midL.Process(-lL));
    const double y1R = stereo ? p.highR.Process(p.midR.Process(-lR)) : 0.0;
    const double y2L = p.highL.Process(p.midL.Process(0.0));
    const double y2R = stereo ? p.highR.Process(p.midR.Process(0.0)) : 0.0;

    // 10. Back to the base rate.
    const double eL = p.decimL.process(y1L, y2L);
    const double eR = stereo ? p.decimR.process(y1R, y2R) : 0.0;

    // 11. De-emphasis and the final band-pass.
    x = F32(eL);
    x = p.postLowL.process(x);
    x = p.postMidL.process(x);
    x = p.postHighL.process(x);
    const double fL = p.outBandL.process(x);
    double fR = 0.0;
    if (stereo)
    {
      x = F32(eR);
      x = p.postLowR.process(x);
      x = p.postMidR.process(x);
      x = p.postHighR.process(x);
      fR = p.outBandR.process(x);
    }

    // 12. Output trim.
    const double gL = p.trimSmooth.Process(p.trim.load(relaxed));
    const double gR = p.trimSmooth.Process(p.trim.load(relaxed));
    const double tL = fL * gL;
    const double tR = fR * gR;

    // 13. Processed or dry, both with the offset taken off again.
    const double D = p.antiDenormal;
    const bool active = p.active.load(relaxed) != 0;
    outputs[0][i] = (active ? tL : inputs[0][i]) - D;
    if (stereo)
      outputs[1][i] = (active ? tR : inputs[1][i]) - D;
  }

  // C. Latency report.
  const int latency = p.LatencyOfSettings();
  if (latency != p.GetLatency())
    p.SetLatency(latency);
}

} // namespace corvalstrip
