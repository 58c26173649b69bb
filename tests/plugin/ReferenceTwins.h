#pragma once
// An optimised instance and a reference one (PlainCorvalstrip), set and driven alike, with every
// section in use: the same noise through both, block by block, compared bit for bit.

#include "Corvalstrip.h"
#include "PlainBlockProcessor.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace corvalstrip::test {

class ReferenceTwins
{
public:
  ReferenceTwins(float rate, int oversampling)
  {
    {
      std::lock_guard<std::mutex> lock(ConstructionMutex());
      mFast = std::make_unique<Corvalstrip>(iplug::InstanceInfo{});
      mPlain = std::make_unique<PlainCorvalstrip>(iplug::InstanceInfo{});
    }
    // "HighPass" 80Hz, low 60Hz +4 dB, mid 1.6kHz -3 dB, high +5 dB, "Preamp Gain" 6, "Output Trim" -2.
    const std::pair<int, double> busy[] = {{kHighPass, 2},   {kLowFreq, 2},     {kLowGain, 4},
                                           {kMidFreq, 3},    {kMidGain, -3},    {kHighGain, 5},
                                           {kPreampGain, 6}, {kOutputTrim, -2}, {kOversampling, double(oversampling)}};
    for (auto [idx, v] : busy)
      Set(idx, v);
    mFast->InitialiseProcessing(rate);
    mPlain->InitialiseProcessing(rate);
  }

  // Stores a value in both and runs their change handlers.
  void Set(int idx, double v)
  {
    for (Corvalstrip* p : {mFast.get(), mPlain.get()})
    {
      p->GetParam(idx)->Set(v);
      p->OnParamChange(idx);
    }
  }

  Corvalstrip& Fast() { return *mFast; }
  Corvalstrip& Plain() { return *mPlain; }

  // One block of n samples of noise through both; the first sample where their outputs differ,
  // or -1.
  int Block(std::mt19937& rng, int n)
  {
    std::uniform_real_distribution<double> noise(-0.8, 0.8);
    std::vector<double> in[2], out[2][2];
    for (auto& c : in)
      for (int i = 0; i < n; ++i)
        c.push_back(static_cast<float>(noise(rng)));
    Corvalstrip* plugs[2] = {mFast.get(), mPlain.get()};
    for (int k = 0; k < 2; ++k)
    {
      out[k][0].assign(static_cast<size_t>(n), 0.0);
      out[k][1].assign(static_cast<size_t>(n), 0.0);
      double* ins[2] = {in[0].data(), in[1].data()};
      double* outs[2] = {out[k][0].data(), out[k][1].data()};
      plugs[k]->ProcessBlock(ins, outs, n);
    }
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < 2; ++c)
        if (std::bit_cast<uint64_t>(out[0][c][i]) != std::bit_cast<uint64_t>(out[1][c][i]))
          return i;
    return -1;
  }

private:
  std::unique_ptr<Corvalstrip> mFast, mPlain;
};

} // namespace corvalstrip::test
