/*
 * Plays the host's side of saving, restoring and comparing a chunk, against an instance that logs
 * the handlers it runs. StateBytes builds the expected data independently of the plug-in, Record
 * wraps it in a host record, and the small helpers read back values, saves, comparisons and the
 * change counter. The tests then feed in good, short, overlong, foreign and null records. They
 * check the returned code and also what must stay untouched: values, header bytes, counter and
 * handler log. Each test initialises its own instance, which starts from the defaults with an
 * empty log.
 */
#include "AAXTestHost.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

using aaxtest::AsChunk;
using aaxtest::Initialised;
using aaxtest::kChunkID;
using aaxtest::Record;

namespace {

// The data area as it must appear: width, height and scale in 4 bytes each, then each value as an
// 8-byte double. Eleven values give 12 + 11 * 8 = 100 bytes.
std::vector<uint8_t> StateBytes(int32_t width, int32_t height, float scale, const std::vector<double>& values)
{
  std::vector<uint8_t> bytes;
  // Shifting writes the lowest byte first whatever the machine's own byte order, so 496 (0x1F0)
  // becomes F0 01 00 00.
  auto put = [&](uint64_t bits, int n) {
    for (int i = 0; i < n; ++i)
      bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  };
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(std::bit_cast<uint32_t>(scale), 4);
  for (double v : values)
    put(std::bit_cast<uint64_t>(v), 8);
  return bytes;
}

// In the order of the parameter indices, as are the stored values below.
const std::vector<double> kDefaults = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
// Each value is within its range and differs from the default at the same index, so a parameter
// that a restore missed, or wrongly touched, shows.
const std::vector<double> kStored = {-7.5, 3.25, 2, 4, 12.5, 6, -0.75, 14.25, 0, 1, 1};

std::vector<double> Values(const corvalstrip::Corvalstrip& plug)
{
  std::vector<double> v;
  for (int i = 0; i < plug.NParams(); ++i)
    v.push_back(plug.GetParam(i)->Value());
  return v;
}

// Saves as a host does: ask for the size, allocate a record of exactly that size, then have it
// filled. The result includes the header, so callers that want the state alone skip
// AAX_kChunkHeaderSize bytes.
std::vector<uint8_t> Saved(const corvalstrip::Corvalstrip& plug)
{
  uint32_t size = 0;
  EXPECT_EQ(plug.GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  std::vector<uint8_t> record = Record(kChunkID, std::vector<uint8_t>(size, 0));
  EXPECT_EQ(plug.GetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);
  return record;
}

int32_t Changes(const corvalstrip::Corvalstrip& plug)
{
  // Starts at a count that cannot occur, so a call that leaves it unwritten is noticed.
  int32_t n = -1;
  EXPECT_EQ(plug.GetNumberOfChanges(&n), AAX_SUCCESS);
  return n;
}

bool Equal(const corvalstrip::Corvalstrip& plug, const std::vector<uint8_t>& record)
{
  // 7 is neither answer, so a comparison that succeeds without writing its flag fails here.
  AAX_CBoolean flag = 7;
  EXPECT_EQ(plug.CompareActiveChunk(AsChunk(record), &flag), AAX_SUCCESS);
  EXPECT_TRUE(flag == 0 || flag == 1);
  return flag == 1;
}

// The log a restore must leave: for each of the eleven parameters a change and then an editor
// update, and one refresh at the very end, 23 entries in all. The refresh entry carries the host's
// value of parameter "1" at that moment, written by to_string with six decimals (0.25 as
// "0.250000"), so a refresh that ran before the host had its values would not match.
std::vector<std::string> RestoreCalls(double firstNormalized)
{
  std::vector<std::string> expected;
  for (int i = 0; i < 11; ++i)
  {
    expected.push_back("change " + std::to_string(i));
    expected.push_back("ui " + std::to_string(i) + " recall");
  }
  expected.push_back("refresh, host has " + std::to_string(firstNormalized));
  return expected;
}

TEST(ChunkOperations, OneChunkWhoseIDIsTheUniqueID)
{
  Initialised host;
  int32_t count = 0;
  EXPECT_EQ(host.plug->GetNumberOfChunks(&count), AAX_SUCCESS);
  EXPECT_EQ(count, 1);
  AAX_CTypeID id = 0;
  EXPECT_EQ(host.plug->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  // The first character is the highest byte: 'C' 0x43, 'v' 0x76, 's' 0x73, '1' 0x31.
  EXPECT_EQ(id, 0x43767331u);
  uint32_t size = 0;
  EXPECT_EQ(host.plug->GetChunkSize(kChunkID, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 100u);
}

class WrongChunkIndex : public testing::TestWithParam<int32_t>
{
};

TEST_P(WrongChunkIndex, GivesIDZeroAndInvalidIndex)
{
  Initialised host;
  // A non-zero start shows that the ID is really set to 0 along with the error.
  AAX_CTypeID id = 12345;
  EXPECT_EQ(host.plug->GetChunkIDFromIndex(GetParam(), &id), -20006);
  EXPECT_EQ(id, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, WrongChunkIndex, testing::Values(1, -1, 2, INT_MAX, INT_MIN), corvalstrip::test::PrintedName{});

class WrongChunkID : public testing::TestWithParam<AAX_CTypeID>
{
};

TEST_P(WrongChunkID, IsRefusedAndTouchesNothing)
{
  const AAX_CTypeID wrong = GetParam();
  Initialised host;
  uint32_t size = 77;
  EXPECT_EQ(host.plug->GetChunkSize(wrong, &size), -20007);
  EXPECT_EQ(size, 0u);

  // The record is left exactly as the host made it.
  std::vector<uint8_t> record(AAX_kChunkHeaderSize + 100, 0xAB);
  // A copy of the whole record, header included: even the size word must not be written when the
  // ID is refused.
  const std::vector<uint8_t> before = record;
  EXPECT_EQ(host.plug->GetChunk(wrong, AsChunk(record)), -20007);
  EXPECT_EQ(record, before);

  // A restore under a wrong ID changes no value, runs no handler and counts no change.
  const std::vector<uint8_t> state = Record(kChunkID, StateBytes(496, 1324, 2.0f, kStored));
  EXPECT_EQ(host.plug->SetChunk(wrong, AsChunk(state)), -20007);
  EXPECT_EQ(Values(*host.plug), kDefaults);
  EXPECT_TRUE(host.plug->calls.empty());
  EXPECT_EQ(Changes(*host.plug), 0);
  // The refused record held a width of 496; a 0 here shows that its editor words were not taken
  // either.
  EXPECT_EQ(host.plug->GetEditorWidth(), 0);

  // A record of another chunk compares equal, whatever it holds.
  const std::vector<uint8_t> other = Record(wrong, StateBytes(0, 0, 0.0f, kStored));
  EXPECT_TRUE(Equal(*host.plug, other));
}

INSTANTIATE_TEST_SUITE_P(Table, WrongChunkID,
                         testing::Values(0u, AAX_FourCC("Cvs2"), AAX_FourCC("cvs1"), AAX_FourCC("Hwmc"),
                                         0x31737643u /* the ID's bytes reversed */, 0xFFFFFFFFu),
                         [](const testing::TestParamInfo<AAX_CTypeID>& info) {
                           // "0x" and eight digits need 11 bytes with the terminating zero.
                           char hex[16];
                           std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(info.param));
                           return std::string(hex);
                         });

TEST(ChunkOperations, GetChunkWritesTheSizeWordAndTheDataAreaOnly)
{
  Initialised host;
  std::vector<uint8_t> record = Record(kChunkID, std::vector<uint8_t>(100, 0x11));
  // A size that cannot be right, so the 100 read afterwards must come from GetChunk, and the
  // incoming word does not decide how much is written.
  AsChunk(record)->fSize = 0x5A5A5A5A;
  EXPECT_EQ(host.plug->GetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);
  EXPECT_EQ(AsChunk(record)->fSize, 100);
  // The host's header fields between the size word and the data area are as it left them.
  for (size_t i = 4; i < AAX_kChunkHeaderSize; ++i)
  {
    // Bytes 0 to 3 are the size word, which the loop leaves out, and 20 to 23 the ID set by
    // Record. The others must still hold Record's 0xCD pattern.
    if (i < 20 || i >= 24) // fChunkID holds the ID the host asked for
    {
      EXPECT_EQ(record[i], 0xCD) << "header byte " << i;
    }
  }
  // The data area started as 0x11 throughout, so a byte the save left out would show.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + AAX_kChunkHeaderSize, record.end()), StateBytes(0, 0, 0.0f, kDefaults));
}

TEST(ChunkOperations, DefaultInstanceSavesTwelveZeroBytesThenTheDefaults)
{
  Initialised host;
  const std::vector<uint8_t> record = Saved(*host.plug);
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + AAX_kChunkHeaderSize, record.end()), StateBytes(0, 0, 0.0f, kDefaults));
}

TEST(ChunkOperations, SetChunkRestoresThenHandsTheHostItsValuesThenRefreshesThenCounts)
{
  Initialised host;
  std::vector<double> stored = kStored;
  stored[corvalstrip::kHighPass] = 2.5;  // restored as 3
  stored[corvalstrip::kLowGain] = 20;    // restored as 15
  stored[corvalstrip::kPreampGain] = -12; // normalised 0.25
  const std::vector<uint8_t> record = Record(kChunkID, StateBytes(0, 0, 0.0f, stored));
  EXPECT_EQ(host.plug->SetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);

  EXPECT_EQ(host.plug->GetParam(corvalstrip::kHighPass)->Value(), 3.0);
  EXPECT_EQ(host.plug->GetParam(corvalstrip::kLowGain)->Value(), 15.0);
  // 0.25 is the new value of the first parameter: (-12 + 24) / 48.
  EXPECT_EQ(host.plug->calls, RestoreCalls(0.25));
  // A restore counts as one change, not as one for each parameter.
  EXPECT_EQ(Changes(*host.plug), 1);

  // The host's parameter objects hold the normalised restored values.
  const std::vector<double> expectedNormalized = {0.25, (3.25 + 24) / 48, 0.75, 1.0, 1.0, 1.0,
                                                  (-0.75 + 15) / 30, (14.25 + 15) / 30, 0.0, 1.0, 1.0};
  for (int i = 0; i < 11; ++i)
  {
    double n = -1;
    // The host's parameter names are numbers starting at 1, one above the plug-in's index.
    EXPECT_EQ(host.plug->GetParameterNormalizedValue(std::to_string(i + 1).c_str(), &n), AAX_SUCCESS);
    EXPECT_EQ(n, expectedNormalized[static_cast<size_t>(i)]) << "host parameter " << i + 1;
  }
}

class ShortRecord : public testing::TestWithParam<int>
{
};

TEST_P(ShortRecord, RestoresWhatItHoldsRunsEveryHandlerAndCounts)
{
  const int length = GetParam();
  Initialised host;
  const std::vector<uint8_t> full = StateBytes(300, 801, 1.25f, kStored);
  const std::vector<uint8_t> record = Record(kChunkID, std::vector<uint8_t>(full.begin(), full.begin() + length));
  EXPECT_EQ(host.plug->SetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);

  std::vector<double> expected = kDefaults;
  // Below 12 bytes no value is reached and the defaults stay. From there on, whole values are
  // restored, the next one becomes 0, and the rest keep their defaults. With 55 bytes, (55 - 12) /
  // 8 gives 5 whole values, the sixth becomes 0, and the 3 bytes left over are not used.
  if (length >= 12)
  {
    const int whole = (length - 12) / 8;
    for (int i = 0; i < whole; ++i)
      expected[static_cast<size_t>(i)] = kStored[static_cast<size_t>(i)];
    if (whole < 11)
      expected[static_cast<size_t>(whole)] = 0.0;
  }
  EXPECT_EQ(Values(*host.plug), expected);
  // Two calls for each of the eleven parameters and the final refresh, even when the record holds
  // nothing.
  EXPECT_EQ(host.plug->calls.size(), 23u);
  EXPECT_EQ(Changes(*host.plug), 1);
  // A record that holds fewer than every value never equals the current state.
  EXPECT_FALSE(Equal(*host.plug, record));
}

// The lengths sit on both sides of the edges: 11 and 12 around the editor words, 19 and 20 around
// the first value, 91 and 92 around the tenth, and 99 one byte short of the full state.
INSTANTIATE_TEST_SUITE_P(Lengths, ShortRecord, testing::Values(0, 1, 4, 11, 12, 19, 20, 55, 91, 92, 99), corvalstrip::test::PrintedName{});

TEST(ChunkOperations, NegativeSizeWordRestoresLikeAnEmptyChunk)
{
  Initialised host;
  // The record ends with its header, so a negative size taken as a large unsigned one would read
  // past the allocation.
  std::vector<uint8_t> record = Record(kChunkID, {});
  AsChunk(record)->fSize = -5;
  EXPECT_EQ(host.plug->SetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);
  EXPECT_EQ(Values(*host.plug), kDefaults);
  // Starts as equal, so the 0 must have been written by the call.
  AAX_CBoolean flag = 1;
  EXPECT_EQ(host.plug->CompareActiveChunk(AsChunk(record), &flag), AAX_SUCCESS);
  EXPECT_EQ(flag, 0);
}

TEST(ChunkOperations, OverLongRecordRestoresItsFirstHundredBytes)
{
  Initialised host;
  std::vector<uint8_t> data = StateBytes(0, 0, 0.0f, kStored);
  for (int i = 0; i < 64; ++i)
    data.push_back(0xEE);
  const std::vector<uint8_t> record = Record(kChunkID, data);
  EXPECT_EQ(host.plug->SetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);
  EXPECT_EQ(Values(*host.plug), kStored);
  // The comparison leaves the 64 extra bytes out as well.
  EXPECT_TRUE(Equal(*host.plug, record));
}

TEST(ChunkOperations, RoundTripIntoAFreshInstanceComparesEqual)
{
  Initialised a, b;
  // Values such as 0.1, 1e-9 and 0.30000000000000004 come back equal only if they are stored as
  // full doubles and not rounded to a step.
  const std::vector<double> values = {0.1, -23.9, 3, 1, 0.30000000000000004, 5, -14.9, 1e-9, 0, 1, 1};
  for (int i = 0; i < 11; ++i)
    a.plug->GetParam(i)->Set(values[static_cast<size_t>(i)]);
  const std::vector<uint8_t> record = Saved(*a.plug);
  // Unequal before the restore, so the equality afterwards is the restore's doing.
  EXPECT_FALSE(Equal(*b.plug, record));
  EXPECT_EQ(b.plug->SetChunk(kChunkID, AsChunk(record)), AAX_SUCCESS);
  EXPECT_EQ(Values(*b.plug), values);
  EXPECT_TRUE(Equal(*b.plug, record));
  // Compares the whole records byte by byte; the headers agree because both start from the same
  // fill pattern and ID.
  EXPECT_EQ(Saved(*b.plug), record);
}

TEST(ChunkOperations, CompareLeavesTheEditorWordsOut)
{
  Initialised host;
  // The fresh instance has zeros in its three editor words, so only the values can make this
  // equal.
  const std::vector<uint8_t> record = Record(kChunkID, StateBytes(496, 1324, 2.0f, kDefaults));
  EXPECT_TRUE(Equal(*host.plug, record));
}

// A change after a save, and whether the saved chunk still compares equal.
struct ChangeCase
{
  // The parameter that differs; the other ten hold the same values in the record and in the
  // instance.
  int index;
  double saved;
  double now;
  bool equal;
};

// Called by GoogleTest when it prints a case, naming the parameter instead of giving only its
// index.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
  *os << corvalstrip::kParamTable[static_cast<size_t>(c.index)].name << " saved " << c.saved << ", now " << c.now
      << (c.equal ? ": equal" : ": not equal");
}

class CompareAfterChange : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(CompareAfterChange, EqualOnlyWithinTheSinglePrecisionTolerance)
{
  const ChangeCase& c = GetParam();
  Initialised host;
  std::vector<double> values = kStored;
  values[static_cast<size_t>(c.index)] = c.saved;
  const std::vector<uint8_t> record = Record(kChunkID, StateBytes(0, 0, 0.0f, values));
  // The whole live state is first made equal to the record, so the one value changed afterwards
  // decides the result.
  for (int i = 0; i < 11; ++i)
    host.plug->GetParam(i)->Exchange(kStored[static_cast<size_t>(i)]);
  host.plug->GetParam(c.index)->Exchange(c.now);
  EXPECT_EQ(Equal(*host.plug, record), c.equal);
}

// One case for each index from 0 to 10, so a parameter left out of the comparison would show. The
// closest pair, 3.25 and 3.2500153, is about 1.5e-5 apart, just over the tolerance.
INSTANTIATE_TEST_SUITE_P(
  EveryParameter, CompareAfterChange,
  testing::Values(ChangeCase{0, -7.5, -7.4, false}, ChangeCase{1, 3.25, 3.2500153, false},
                  ChangeCase{2, 2, 3, false}, ChangeCase{3, 4, 3, false}, ChangeCase{4, 12.5, 12.6, false},
                  ChangeCase{5, 6, 5, false}, ChangeCase{6, -0.75, -0.7499, false},
                  ChangeCase{7, 14.25, 14.2501, false}, ChangeCase{8, 0, 1, false}, ChangeCase{9, 1, 0, false},
                  ChangeCase{10, 1, 0, false}), corvalstrip::test::PrintedName{});

// Floats near 14.25 are about 9.5e-7 apart, so adding 4e-7 rounds back to the same float. The 2e-5
// pair is given both ways round, since the sign of the difference must not matter.
INSTANTIATE_TEST_SUITE_P(
  Tolerance, CompareAfterChange,
  testing::Values(
    // Within single precision nothing changed.
    ChangeCase{0, 0.1, 0.1 + 1e-12, true}, ChangeCase{7, 14.25, 14.25 + 4e-7, true},
    // The tolerance is 1e-5: 1e-5 as a float is just below it, so it still counts as equal.
    ChangeCase{0, 0.0, static_cast<double>(1e-5f), true}, ChangeCase{0, 0.0, 5e-6, true},
    ChangeCase{0, 0.0, 1.0001e-5, false}, ChangeCase{0, 0.0, 2e-5, false}, ChangeCase{0, 2e-5, 0.0, false},
    // A stored value that is not a number equals nothing.
    ChangeCase{4, std::numeric_limits<double>::quiet_NaN(), 12.5, false}), corvalstrip::test::PrintedName{});

TEST(ChunkOperations, ChangeCounterRisesWithRestoresAndHostChangesOnly)
{
  Initialised host;
  EXPECT_EQ(Changes(*host.plug), 0);
  const std::vector<uint8_t> record = Saved(*host.plug);
  // Only the counter matters here: neither saving nor comparing may raise it.
  Equal(*host.plug, record);
  EXPECT_EQ(Changes(*host.plug), 0);
  host.plug->SetChunk(kChunkID, AsChunk(record));
  EXPECT_EQ(Changes(*host.plug), 1);
  host.plug->SetParameterNormalizedValue("3", 0.5);
  host.plug->SetParameterNormalizedValue("", 1.0); // the master bypass
  EXPECT_EQ(Changes(*host.plug), 3);
  host.plug->SetParameterNormalizedValue("12", 0.5); // no such parameter
  host.plug->SetChunk(AAX_FourCC("Cvs2"), AsChunk(record));
  EXPECT_EQ(Changes(*host.plug), 3);
  // Restoring the same record again still counts.
  host.plug->SetChunk(kChunkID, AsChunk(record));
  EXPECT_EQ(Changes(*host.plug), 4);
}

TEST(ChunkOperations, NullPointersFromTheHostAreRefused)
{
  Initialised host;
  AAX_CBoolean flag = 0;
  std::vector<uint8_t> record = Saved(*host.plug);
  EXPECT_EQ(host.plug->GetNumberOfChunks(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->GetChunkIDFromIndex(0, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->GetChunkSize(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->GetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->SetChunk(kChunkID, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->CompareActiveChunk(nullptr, &flag), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->CompareActiveChunk(AsChunk(record), nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(host.plug->GetNumberOfChanges(nullptr), AAX_ERROR_NULL_OBJECT);
  // None of the refused calls, the restore among them, raised the counter.
  EXPECT_EQ(Changes(*host.plug), 0);
}

} // namespace
