// The whole strip assembled by hand from the filter classes, channel by channel, with the
// smoother sequences worked out first, compared bit for bit with the block processor.

#include "HandChain.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace corvalstrip;
using handchain::Apply;
using handchain::HandChain;
using handchain::Busy;
using handchain::Settings;

// One run of the comparison. The second settings take over in mid-run without a reset, so the
// smoothers have to travel and the filters carry their history across the change.
struct ChainCase
{
  const char* what;
  float rate;
  Settings first;
  Settings second; // applied after the first three blocks
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
  *os << c.what;
}

class ChainReference : public testing::TestWithParam<ChainCase>
{
};

TEST_P(ChainReference, BlockProcessorEqualsTheChainAssembledByHand)
{
  const ChainCase& c = GetParam();
  std::unique_ptr<Corvalstrip> plug(MakePlug(iplug::InstanceInfo{}));
  // The settings go in before processing is initialised, so that the plug starts from the same
  // values as the hand-built chain, which receives them in its constructor.
  Apply(*plug, c.first);
  plug->InitialiseProcessing(c.rate);
  HandChain hand(static_cast<double>(c.rate), c.first);

  std::mt19937 rng(42);
  std::uniform_real_distribution<double> dist(-0.9, 0.9);
  // Uneven lengths, a single frame among them, show that state carries over block edges. The first
  // settings cover 165 frames and the second 235.
  const int blocks[] = {64, 1, 100, 37, 128, 70};
  for (int b = 0; b < 6; ++b)
  {
    const Settings& s = b < 3 ? c.first : c.second;
    if (b == 3)
      Apply(*plug, s);
    const int n = blocks[b];
    std::vector<double> inL(n), inR(n), outL(n), outR(n), refL(n), refR(n);
    for (int i = 0; i < n; ++i)
    {
      // Single-precision input, as a host delivers it.
      inL[i] = static_cast<float>(dist(rng));
      // Half the level of the left, so that exchanged channels fail. The halving comes before the
      // rounding to single precision.
      inR[i] = static_cast<float>(dist(rng) * 0.5);
    }
    double* ins[2] = {inL.data(), inR.data()};
    double* outs[2] = {outL.data(), outR.data()};
    plug->ProcessBlock(ins, outs, n);
    hand.Block(s, inL.data(), inR.data(), refL.data(), refR.data(), n);
    for (int i = 0; i < n; ++i)
    {
      ASSERT_EQ(outL[i], refL[i]) << "block " << b << " sample " << i;
      ASSERT_EQ(outR[i], refR[i]) << "block " << b << " sample " << i;
    }
  }
}

// Works on its own copy. The preamp gain moves relative to the argument while the others get fixed
// values; a field not named here, such as bypass, keeps what the argument had.
Settings Moved(Settings s)
{
  s.preampDb += 9;
  s.trimDb = 3.5;
  s.lowDb = -11;
  s.midDb = 8;
  s.highDb = -14;
  s.midFreq = 6;
  s.lowFreq = 4;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
  Settings, ChainReference,
  testing::Values(ChainCase{"defaults at 44.1 kHz", 44100.0f, Settings{}, Settings{}},
                  ChainCase{"curve A, base rate, 48 kHz", 48000.0f, Busy(0, 0), Moved(Busy(0, 0))},
                  ChainCase{"curve B, base rate, 96 kHz", 96000.0f, Busy(1, 0), Moved(Busy(1, 0))},
                  ChainCase{"curve A, oversampled, 48 kHz", 48000.0f, Busy(0, 1), Moved(Busy(0, 1))},
                  ChainCase{"curve B, oversampled, 44.1 kHz", 44100.0f, Busy(1, 1), Moved(Busy(1, 1))},
                  ChainCase{"switched out with every section busy", 48000.0f,
                            [] {
                              // Switched out for the first three blocks. The second settings start
                              // from a fresh Busy, so this zero does not carry over to them.
                              Settings s = Busy(1, 1);
                              s.bypass = 0;
                              return s;
                            }(),
                            Moved(Busy(1, 1))}), corvalstrip::test::PrintedName{});

} // namespace
