/*
 * Checks how a plugin instance saves its state and restores it, byte by byte. The helpers build a
 * chunk by hand (two 4-byte integers and a 4-byte float for the editor, then eleven 8-byte
 * values), so expected bytes do not come from the serializer under test. A typical restore test
 * first sets known values in a SpyPlug, feeds it such a chunk, then compares the returned
 * position, the parameter values, the remembered editor size and the recorded calls. Setting
 * values also runs change handlers, so tests that compare calls after doing so must clear the log
 * first. Further tables cover rounding and clamping, each truncated length, and the editor sizes
 * that may trigger a resize.
 */
#include "AAXTestHost.h"
#include "Corvalstrip.h"
#include "SameBits.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using corvalstrip::Corvalstrip;
using iplug::EParamSource;
using iplug::IByteChunk;

namespace {

// NaN compares false with every bound, so a clamp built on comparisons alone could let it through;
// the restore table therefore gives it rows of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Records every change handler call and editor notification, in order, after construction.
using aaxtest::SpyPlug;

// The bytes of the state chunk written out by hand: little-endian, as the format fixes them.
void PutLE(std::vector<uint8_t>& bytes, uint64_t bits, int n)
{
  // Shifting takes the low byte first whatever the byte order of the host: 662 is 0x0296, so with
  // n = 4 it gives 96 02 00 00.
  for (int i = 0; i < n; ++i)
    bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::vector<uint8_t> StateBytes(int32_t width, int32_t height, float scale, const std::vector<double>& values)
{
  std::vector<uint8_t> bytes;
  // The cast to unsigned keeps the bit pattern of a negative size: -248 becomes 0xFFFFFF08 and is
  // written as 08 FF FF FF.
  PutLE(bytes, static_cast<uint32_t>(width), 4);
  PutLE(bytes, static_cast<uint32_t>(height), 4);
  PutLE(bytes, std::bit_cast<uint32_t>(scale), 4);
  for (double v : values)
    PutLE(bytes, std::bit_cast<uint64_t>(v), 8);
  return bytes;
}

// Holds only the first length bytes, which is how a chunk is cut short; length must not exceed
// bytes.size(), since the copy reads straight from the vector's storage.
IByteChunk Chunk(const std::vector<uint8_t>& bytes, size_t length)
{
  IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(length));
  return chunk;
}

IByteChunk Chunk(const std::vector<uint8_t>& bytes)
{
  return Chunk(bytes, bytes.size());
}

std::vector<uint8_t> Saved(const Corvalstrip& plug)
{
  IByteChunk chunk;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot be
  // used in a function that returns one.
  EXPECT_TRUE(plug.SerializeState(chunk));
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

std::vector<double> Values(const Corvalstrip& plug)
{
  std::vector<double> v;
  for (int i = 0; i < plug.NParams(); ++i)
    v.push_back(plug.GetParam(i)->Value());
  return v;
}

// Runs each handler before the next value is stored. The vector needs an entry for every
// parameter, as it is indexed without a bounds check.
void SetValues(Corvalstrip& plug, const std::vector<double>& values)
{
  for (int i = 0; i < plug.NParams(); ++i)
  {
    plug.GetParam(i)->Set(values[static_cast<size_t>(i)]);
    plug.OnParamChange(i);
  }
}

// The log that a complete restore must leave: "change 0", "ui 0 recall", "change 1" and so on, 22
// entries. Strict alternation matters: running all handlers first and notifying afterwards would
// fail the comparison.
std::vector<std::string> EveryHandlerThenItsNotification()
{
  std::vector<std::string> expected;
  for (int i = 0; i < 11; ++i)
  {
    expected.push_back("change " + std::to_string(i));
    expected.push_back("ui " + std::to_string(i) + " recall");
  }
  return expected;
}

const std::vector<double> kDefaults = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
// Values in range, none of them a default, all distinct from kOther.
const std::vector<double> kStored = {-7.5, 3.25, 2, 4, 12.5, 6, -0.75, 14.25, 0, 1, 1};
// The values an instance holds before a restore. They differ from kStored at indices 0 to 7 and
// 10, so a parameter there that was wrongly skipped or wrongly overwritten shows up.
const std::vector<double> kOther = {5, -11, 1, 2, -3, 3, 9, -15, 0, 1, 0};

using iplug::SameBits;

TEST(StateSave, DefaultInstanceWithoutEditorSavesTwelveZeroBytesThenTheDefaults)
{
  auto plug = std::unique_ptr<Corvalstrip>(corvalstrip::MakePlug(iplug::InstanceInfo{}));
  EXPECT_EQ(Saved(*plug), StateBytes(0, 0, 0.0f, kDefaults));
  // 12 bytes of editor words plus 11 values of 8 bytes: 12 + 88 = 100.
  EXPECT_EQ(Saved(*plug).size(), 100u);
}

TEST(StateSave, EditorOpenAtNominalSizeWritesItsWidthHeightAndScale)
{
  // The graphics layer records the open editor's size; here it is recorded by hand.
  SpyPlug plug;
  plug.SetEditorOpen(true);
  plug.RecordEditorSize(248, 662, 1.0f);
  const std::vector<uint8_t> bytes = Saved(plug);
  // Written as literal bytes so that this check does not depend on PutLE: 662 is 0x0296, and 1.0f
  // has the bits 0x3F800000.
  const std::vector<uint8_t> head = {248, 0, 0, 0, 0x96, 0x02, 0, 0, 0, 0, 0x80, 0x3F};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), head);
  EXPECT_EQ(bytes, StateBytes(248, 662, 1.0f, kDefaults));
}

TEST(StateSave, ValuesAreThePlainValuesInIndexOrder)
{
  SpyPlug plug;
  SetValues(plug, kStored);
  EXPECT_EQ(Saved(plug), StateBytes(0, 0, 0.0f, kStored));
}

// ---- One stored value, restored through rounding and clamping --------------------------------

struct ValueCase
{
  // The parameter under test, the value placed in the chunk for it, and the value it must hold
  // afterwards.
  int index;
  double stored;
  double restored;
};

// gtest finds this overload by argument-dependent lookup, so it has to stay in the same namespace
// as ValueCase.
void PrintTo(const ValueCase& c, std::ostream* os)
{
  *os << corvalstrip::kParamTable[static_cast<size_t>(c.index)].name << " stored " << c.stored << " -> "
      << c.restored;
}

class StateRestoreValue : public testing::TestWithParam<ValueCase>
{
};

TEST_P(StateRestoreValue, IsRoundedIfSteppedThenClampedAndTheOthersTakeTheirs)
{
  const ValueCase& c = GetParam();
  SpyPlug plug;
  SetValues(plug, kOther);
  // Only one entry departs from kStored, so the final loop also shows that an out-of-range or NaN
  // value does not disturb its neighbours.
  std::vector<double> stored = kStored;
  stored[static_cast<size_t>(c.index)] = c.stored;
  EXPECT_EQ(plug.UnserializeState(Chunk(StateBytes(0, 0, 0.0f, stored)), 0), 100);

  std::vector<double> expected = kStored;
  expected[static_cast<size_t>(c.index)] = c.restored;
  const std::vector<double> got = Values(plug);
  for (int i = 0; i < 11; ++i)
    EXPECT_TRUE(SameBits(got[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]))
      << "parameter " << i << " is " << got[static_cast<size_t>(i)] << ", expected "
      << expected[static_cast<size_t>(i)];
}

// In the stepped rows, 2.5 giving 3 and 0.5 giving 1 rule out rounding halves to even, which would
// give 2 and 0. Rounding can leave the range, and the clamp brings it back: -0.5 goes to -1 and
// then 0, 4.6 to 5 and then 4. In the continuous rows, 0.05 must not snap to a step, and the
// subnormal 1e-310 must not be flushed to zero.
INSTANTIATE_TEST_SUITE_P(
  Table, StateRestoreValue,
  testing::Values(
    // Stepped (integer) parameters round to the nearest whole number, halves away from zero.
    ValueCase{corvalstrip::kHighPass, 2.5, 3}, ValueCase{corvalstrip::kHighPass, -7, 0},
    ValueCase{corvalstrip::kHighPass, 3.5, 4}, ValueCase{corvalstrip::kHighPass, 0.5, 1},
    ValueCase{corvalstrip::kHighPass, 1.49, 1}, ValueCase{corvalstrip::kHighPass, -0.5, 0},
    ValueCase{corvalstrip::kHighPass, 4.6, 4}, ValueCase{corvalstrip::kLowFreq, 1.5, 2},
    ValueCase{corvalstrip::kMidFreq, 5.5, 6}, ValueCase{corvalstrip::kMidFreq, 9, 6},
    ValueCase{corvalstrip::kBypass, 0.5, 1}, ValueCase{corvalstrip::kBypass, 0.49, 0},
    ValueCase{corvalstrip::kMicPre, 7, 1}, ValueCase{corvalstrip::kOversampling, -0.6, 0},
    // Continuous parameters keep their value exactly, within range.
    ValueCase{corvalstrip::kLowGain, 20, 15}, ValueCase{corvalstrip::kLowGain, -15.0000001, -15},
    ValueCase{corvalstrip::kPreampGain, 0.05, 0.05}, ValueCase{corvalstrip::kPreampGain, -100, -24},
    ValueCase{corvalstrip::kOutputTrim, kInf, 24}, ValueCase{corvalstrip::kOutputTrim, -kInf, -24},
    ValueCase{corvalstrip::kHighGain, 1e-310, 1e-310},
    // A value that is not a number restores the parameter's default ("Bypass" defaults to 1).
    ValueCase{corvalstrip::kPreampGain, kNaN, 0}, ValueCase{corvalstrip::kBypass, kNaN, 1},
    ValueCase{corvalstrip::kMidFreq, kNaN, 0}, ValueCase{corvalstrip::kMidGain, -kNaN, 0}), corvalstrip::test::PrintedName{});

TEST(StateRestore, RunsEveryChangeHandlerEachFollowedByItsRecallNotification)
{
  // No clearing is needed here: the log starts after construction and nothing is set before the
  // restore.
  SpyPlug plug;
  plug.UnserializeState(Chunk(StateBytes(0, 0, 0.0f, kStored)), 0);
  EXPECT_EQ(plug.calls, EveryHandlerThenItsNotification());
}

TEST(StateRestore, LeavesTheSettingsAsIfEachValueHadBeenSetInTurn)
{
  SpyPlug restored, byHand;
  restored.UnserializeState(Chunk(StateBytes(0, 0, 0.0f, kStored)), 0);
  SetValues(byHand, kStored);
  EXPECT_EQ(restored.drive.load(), byHand.drive.load());
  EXPECT_EQ(restored.trim.load(), byHand.trim.load());
  EXPECT_EQ(restored.highPass.load(), byHand.highPass.load());
  EXPECT_EQ(restored.lowFreq.load(), byHand.lowFreq.load());
  EXPECT_EQ(restored.lowGain.load(), byHand.lowGain.load());
  EXPECT_EQ(restored.midFreq.load(), byHand.midFreq.load());
  EXPECT_EQ(restored.midGain.load(), byHand.midGain.load());
  EXPECT_EQ(restored.highGain.load(), byHand.highGain.load());
  // Fixed numbers as well as the comparison with byHand, since a handler that did nothing would
  // leave both instances equal and pass the lines above.
  EXPECT_EQ(restored.active.load(), 0);
  EXPECT_EQ(restored.micPre.load(), 1);
  EXPECT_EQ(restored.oversample.load(), 2);
  EXPECT_EQ(restored.oversampleLatency.load(), 80);
}

TEST(StateRestore, RoundTripIntoAFreshInstanceReproducesEveryValueBitForBit)
{
  SpyPlug source;
  // 0.1 and 0.30000000000000004 need the full precision of a double, so a detour through float or
  // shortened text would change their bits.
  const std::vector<double> values = {0.1, -23.9, 3, 1, 0.30000000000000004, 5, -14.9, 1e-9, 0, 1, 1};
  SetValues(source, values);
  source.RecordEditorSize(372, 993, 1.5f);
  const std::vector<uint8_t> bytes = Saved(source);

  SpyPlug copy;
  EXPECT_EQ(copy.UnserializeState(Chunk(bytes), 0), 100);
  const std::vector<double> got = Values(copy);
  for (int i = 0; i < 11; ++i)
    EXPECT_TRUE(SameBits(got[static_cast<size_t>(i)], values[static_cast<size_t>(i)])) << "parameter " << i;
  // Saving the copy again also proves that the editor words 372, 993 and 1.5 survive in an
  // instance whose editor was never opened.
  EXPECT_EQ(Saved(copy), bytes);
}

TEST(StateRestore, TwelveBytesSetPreampGainToZeroAndLeaveTheRest)
{
  SpyPlug plug;
  SetValues(plug, kOther);
  plug.calls.clear();
  // The chunk ends right after the editor words, so the read of the first value fails: that
  // parameter becomes 0 and the result is -1, yet all handlers must still run.
  EXPECT_EQ(plug.UnserializeState(Chunk(StateBytes(248, 662, 1.0f, {})), 0), -1);
  std::vector<double> expected = kOther;
  expected[0] = 0.0;
  EXPECT_EQ(Values(plug), expected);
  EXPECT_EQ(plug.calls, EveryHandlerThenItsNotification());
  EXPECT_EQ(plug.GetEditorWidth(), 248);
  EXPECT_EQ(plug.GetEditorHeight(), 662);
  EXPECT_EQ(plug.GetEditorScale(), 1.0f);
}

// ---- Every length of a chunk cut short, and one that runs long -------------------------------

class StateRestoreLength : public testing::TestWithParam<int>
{
};

// Length 30 holds the editor words and (30 - 12) / 8 = 2 whole values: parameters 0 and 1 are
// restored, parameter 2 becomes 0, and 3 to 10 keep kOther. Length 10 ends inside the scale, so
// width and height are taken, the scale becomes 0 and no parameter changes.
TEST_P(StateRestoreLength, RestoresWhatTheChunkHoldsAndRunsEveryHandler)
{
  const int length = GetParam();
  const int32_t width = 300, height = 801;
  const float scale = 1.25f;
  SpyPlug plug;
  plug.RecordEditorSize(111, 222, 0.75f); // remembered from an earlier editor
  SetValues(plug, kOther);
  plug.calls.clear();

  std::vector<uint8_t> bytes = StateBytes(width, height, scale, kStored);
  const size_t used = static_cast<size_t>(std::min(length, 100));
  bytes.resize(used);
  // The sum wraps to one byte: the first extra byte is 195 + 100 = 295, stored as 39.
  while (static_cast<int>(bytes.size()) < length)
    bytes.push_back(static_cast<uint8_t>(0xC3 + bytes.size())); // bytes after the 100th
  const int pos = plug.UnserializeState(Chunk(bytes), 0);

  // The position stops after the last value however long the chunk is, and any shortfall, even of
  // one byte, gives -1.
  EXPECT_EQ(pos, length >= 100 ? 100 : -1);
  // The editor words read become the remembered ones; those not present become 0.
  EXPECT_EQ(plug.GetEditorWidth(), length >= 4 ? width : 0);
  EXPECT_EQ(plug.GetEditorHeight(), length >= 8 ? height : 0);
  EXPECT_EQ(plug.GetEditorScale(), length >= 12 ? scale : 0.0f);

  // Whole values are restored; the first one cut short becomes 0; the later ones stay.
  std::vector<double> expected = kOther;
  // At exactly 12 bytes whole is 0 and the first parameter is zeroed; below 12 the values are not
  // touched at all.
  if (length >= 12)
  {
    const int whole = std::min((length - 12) / 8, 11);
    for (int i = 0; i < whole; ++i)
      expected[static_cast<size_t>(i)] = kStored[static_cast<size_t>(i)];
    if (whole < 11)
      expected[static_cast<size_t>(whole)] = 0.0;
  }
  EXPECT_EQ(Values(plug), expected);
  EXPECT_EQ(plug.calls, EveryHandlerThenItsNotification());
}

// Range excludes its upper end, so this covers 0 to 99; the complete length of 100 belongs to the
// next table.
INSTANTIATE_TEST_SUITE_P(EveryShortLength, StateRestoreLength, testing::Range(0, 100), corvalstrip::test::PrintedName{});
INSTANTIATE_TEST_SUITE_P(OverLong, StateRestoreLength, testing::Values(100, 101, 108, 188, 4096), corvalstrip::test::PrintedName{});

TEST(StateRestore, ReadsFromTheStartPositionGiven)
{
  SpyPlug plug;
  std::vector<uint8_t> bytes = {9, 9, 9};
  const std::vector<uint8_t> state = StateBytes(0, 0, 0.0f, kStored);
  bytes.insert(bytes.end(), state.begin(), state.end());
  // The returned position counts from the start of the chunk, not from the start position: 3 + 100
  // = 103.
  EXPECT_EQ(plug.UnserializeState(Chunk(bytes), 3), 103);
  EXPECT_EQ(Values(plug), kStored);
}

// ---- The editor words and an open editor -----------------------------------------------------

TEST(StateEditorWords, ZeroWordsLeaveAnOpenEditorsSizeAlone)
{
  SpyPlug plug;
  plug.SetEditorOpen(true);
  plug.RecordEditorSize(372, 993, 1.5f);
  plug.UnserializeState(Chunk(StateBytes(0, 0, 0.0f, kStored)), 0);
  int w = 0, h = 0;
  float s = 0;
  // A pending resize would make the open editor shrink to nothing, so zero words must neither
  // request one nor replace the recorded size, as the save below confirms.
  EXPECT_FALSE(plug.TakePendingEditorResize(w, h, s));
  EXPECT_EQ(Saved(plug), StateBytes(372, 993, 1.5f, kStored));
}

TEST(StateEditorWords, AnOpenEditorIsResizedAndASaveStraightAfterHoldsTheNewWords)
{
  SpyPlug plug;
  plug.SetEditorOpen(true);
  plug.RecordEditorSize(248, 662, 1.0f);
  plug.UnserializeState(Chunk(StateBytes(496, 1324, 2.0f, kStored)), 0);
  int w = 0, h = 0;
  float s = 0;
  // ASSERT, because w, h and s are only worth comparing once a resize has been handed over.
  ASSERT_TRUE(plug.TakePendingEditorResize(w, h, s));
  EXPECT_EQ(w, 496);
  EXPECT_EQ(h, 1324);
  EXPECT_EQ(s, 2.0f);
  // No new size is recorded between the restore and this save, so the words must come from the
  // restore itself.
  EXPECT_EQ(Saved(plug), StateBytes(496, 1324, 2.0f, kStored));
}

TEST(StateEditorWords, WithNoEditorOpenTheWordsAreRememberedForTheNextSave)
{
  SpyPlug plug;
  plug.UnserializeState(Chunk(StateBytes(310, 827, 1.25f, kStored)), 0);
  int w = 0, h = 0;
  float s = 0;
  // Usable words alone do not request a resize; an editor must be open too.
  EXPECT_FALSE(plug.TakePendingEditorResize(w, h, s));
  EXPECT_EQ(Saved(plug), StateBytes(310, 827, 1.25f, kStored));
}

struct WordsCase
{
  int32_t width;
  int32_t height;
  float scale;
  // Whether an open editor must be asked to take this size; if not, its recorded width has to stay
  // at 248.
  bool resizes;
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
  *os << c.width << " x " << c.height << " at " << c.scale << (c.resizes ? " resizes" : " leaves the size");
}

class StateEditorWordsOpen : public testing::TestWithParam<WordsCase>
{
};

TEST_P(StateEditorWordsOpen, ResizeOnlyToWordsAnEditorCanTake)
{
  const WordsCase& c = GetParam();
  SpyPlug plug;
  plug.SetEditorOpen(true);
  plug.RecordEditorSize(248, 662, 1.0f);
  plug.UnserializeState(Chunk(StateBytes(c.width, c.height, c.scale, kStored)), 0);
  int w = 0, h = 0;
  float s = 0;
  EXPECT_EQ(plug.TakePendingEditorResize(w, h, s), c.resizes);
  EXPECT_EQ(plug.GetEditorWidth(), c.resizes ? c.width : 248);
}

// Each rejected row spoils just one word, so every check is exercised by itself. NaN and infinity
// have their own rows because a test for scale <= 0 catches neither.
INSTANTIATE_TEST_SUITE_P(
  Table, StateEditorWordsOpen,
  testing::Values(WordsCase{124, 331, 0.5f, true}, WordsCase{248, 662, 1.0f, true},
                  WordsCase{0, 662, 1.0f, false}, WordsCase{248, 0, 1.0f, false}, WordsCase{248, 662, 0.0f, false},
                  WordsCase{-248, 662, 1.0f, false}, WordsCase{248, -1, 1.0f, false},
                  WordsCase{248, 662, -1.0f, false},
                  WordsCase{248, 662, std::numeric_limits<float>::quiet_NaN(), false},
                  WordsCase{248, 662, std::numeric_limits<float>::infinity(), false}), corvalstrip::test::PrintedName{});

} // namespace
