/*
 * Checks that numbers put into a byte chunk land in a fixed byte order and come back by position,
 * with each read handing on the offset for the next.
 */
#include "IByteChunk.h"

#include <gtest/gtest.h>

#include <cstdint>

using iplug::IByteChunk;

TEST(IByteChunk, ValuesAreStoredLittleEndianAndReadBack)
{
  IByteChunk chunk;
  const int32_t w = 248;
  const float s = 1.0f;
  const double v = 1.0;
  chunk.Put(&w);
  chunk.Put(&s);
  EXPECT_EQ(chunk.Put(&v), 16);

  // 248 is 0xF8, 1.0f has the bits 0x3F800000 and 1.0 has 0x3FF0000000000000, each with its lowest
  // byte first.
  const uint8_t expected[16] = {0xF8, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  ASSERT_EQ(chunk.Size(), 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(chunk.GetData()[i], expected[i]) << "byte " << i;

  int32_t w2 = 0;
  float s2 = 0;
  double v2 = 0;
  int pos = chunk.Get(&w2, 0);
  pos = chunk.Get(&s2, pos);
  pos = chunk.Get(&v2, pos);
  EXPECT_EQ(pos, 16);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(s2, s);
  EXPECT_EQ(v2, v);
}

TEST(IByteChunk, ShortOrNegativeReadsFailWithoutTouchingTheValue)
{
  IByteChunk chunk;
  const int32_t w = 7;
  chunk.Put(&w);
  double d = 42.0;
  EXPECT_EQ(chunk.Get(&d, 0), -1);
  EXPECT_EQ(d, 42.0);
  int32_t x = 5;
  EXPECT_EQ(chunk.Get(&x, -1), -1);
  EXPECT_EQ(chunk.Get(&x, 4), -1);
  // Offset 1 leaves three of the four bytes, too few for an int32_t.
  EXPECT_EQ(chunk.Get(&x, 1), -1);
  EXPECT_EQ(x, 5);
}
