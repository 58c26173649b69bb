#include "AudioFile.h"

#include "AppTestSupport.h"
#include "AtomicFile.h"
#include "PcmWords.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

using namespace corvalstrip::app;
using apptest::TempDir;

namespace {

// The words a file of this kind holds, from the bytes, written out here independently.
int32_t WordAt(const std::vector<unsigned char>& bytes, size_t i, const PcmWords& words)
{
  uint32_t v = 0;
  for (int k = 0; k < words.bytes; ++k)
  {
    const int shift = 8 * (words.bigEndian ? words.bytes - 1 - k : k);
    v |= uint32_t{bytes[i * static_cast<size_t>(words.bytes) + static_cast<size_t>(k)]} << shift;
  }
  const int unused = 32 - words.Bits();
  return static_cast<int32_t>(v << unused) >> unused;
}

// The nearest word of bits to x, ties to the even one, within the word's range; 0 for a NaN.
int32_t NearestWord(float x, int bits)
{
  const double scale = std::ldexp(1.0, bits - 1);
  if (std::isnan(x))
    return 0;
  const double v = std::clamp(static_cast<double>(x) * scale, -scale, scale - 1.0);
  const double below = std::floor(v), fraction = v - below;
  double q = fraction > 0.5 ? below + 1.0 : fraction < 0.5 ? below : (std::fmod(below, 2.0) == 0.0 ? below : below + 1.0);
  return static_cast<int32_t>(q);
}

struct WordsCase
{
  const char* what;
  PcmWords words;
};

void PrintTo(const WordsCase& c, std::ostream* os)
{
  *os << c.what;
}

class PcmWordConversion : public testing::TestWithParam<WordsCase>
{
};

// Every 16-bit word, and a spread of 24-bit ones with the extremes, read back as w / 2^(b-1)
// and written again as the same bytes; for counts that leave each tail length, with guard bytes
// on both sides of the buffers that must stay untouched.
TEST_P(PcmWordConversion, ReadsEveryWordExactlyAndWritesItBackTheSame)
{
  const PcmWords words = GetParam().words;
  const size_t width = static_cast<size_t>(words.bytes);
  std::vector<int32_t> values;
  if (words.bytes == 2)
    for (int32_t w = -32768; w <= 32767; ++w)
      values.push_back(w);
  else
  {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(-(1 << 23), (1 << 23) - 1);
    values = {-(1 << 23), (1 << 23) - 1, -1, 0, 1, 0x123456, -0x123456, 0x7F00FF, -0x800001 + 2};
    while (values.size() < 50000)
      values.push_back(any(rng));
  }
  std::vector<unsigned char> bytes(values.size() * width);
  for (size_t i = 0; i < values.size(); ++i)
    for (size_t k = 0; k < width; ++k)
    {
      const size_t at = words.bigEndian ? width - 1 - k : k;
      bytes[i * width + at] = static_cast<unsigned char>(static_cast<uint32_t>(values[i]) >> (8 * k));
    }

  for (size_t n : {values.size(), size_t{0}, size_t{1}, size_t{3}, size_t{5}, size_t{6}, size_t{7}, size_t{9}, size_t{13}})
  {
    constexpr size_t guard = 16;
    std::vector<float> decoded(n + 2 * guard, 7.0f);
    DecodePcm(words, bytes.data(), decoded.data() + guard, n);
    for (size_t i = 0; i < n; ++i)
      ASSERT_EQ(decoded[guard + i], std::ldexp(static_cast<float>(values[i]), 1 - words.Bits()))
        << "word " << values[i] << ", count " << n;
    for (size_t i = 0; i < guard; ++i)
      ASSERT_TRUE(decoded[i] == 7.0f && decoded[guard + n + i] == 7.0f) << "read beyond its samples, count " << n;

    std::vector<unsigned char> encoded(n * width + 2 * guard, 0xA5);
    EncodePcm(words, decoded.data() + guard, encoded.data() + guard, n);
    ASSERT_TRUE(std::equal(encoded.begin() + guard, encoded.end() - guard, bytes.begin())) << "count " << n;
    for (size_t i = 0; i < guard; ++i)
      ASSERT_TRUE(encoded[i] == 0xA5 && encoded[guard + n * width + i] == 0xA5)
        << "wrote beyond its words, count " << n;
  }
}

// Samples between steps go to the nearest (ties to the even step), full scale and beyond to the
// largest word, infinities to the ends of the range and NaN to 0, in every position of the
// vector loops and their tails; RoundToWord leaves the float of the same word.
TEST_P(PcmWordConversion, WritesTheNearestWordWithinRange)
{
  const PcmWords words = GetParam().words;
  const int bits = words.Bits();
  const float step = std::ldexp(1.0f, 1 - bits);
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> x = {0.5f * step,  1.5f * step,  2.5f * step,  -0.5f * step, -1.5f * step, 0.3f * step,
                          -0.7f * step, 100.6f * step, 1.0f,        -1.0f,        1.0f - 0.5f * step,
                          1.5f,         -1.5f,        inf,          -inf,         std::nanf(""),
                          -std::nanf(""), 3e38f,      -3e38f,       1e-40f,       -1e-40f, 0.25f};
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> any(-1.1f, 1.1f);
  while (x.size() < 1001)
    x.push_back(any(rng));
  for (size_t start = 0; start < 8; ++start)
  {
    const size_t n = x.size() - start;
    std::vector<unsigned char> encoded(n * static_cast<size_t>(words.bytes));
    EncodePcm(words, x.data() + start, encoded.data(), n);
    std::vector<float> rounded(x.begin() + static_cast<std::ptrdiff_t>(start), x.end());
    RoundToWord(rounded.data(), n, bits);
    for (size_t i = 0; i < n; ++i)
    {
      const int32_t expected = NearestWord(x[start + i], bits);
      ASSERT_EQ(WordAt(encoded, i, words), expected) << "sample " << x[start + i] << " at " << i;
      ASSERT_EQ(rounded[i], static_cast<float>(expected) * step) << "sample " << x[start + i] << " at " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Words, PcmWordConversion,
                         testing::Values(WordsCase{"16-bit little-endian", {2, false}},
                                         WordsCase{"16-bit big-endian", {2, true}},
                                         WordsCase{"24-bit little-endian", {3, false}},
                                         WordsCase{"24-bit big-endian", {3, true}}), corvalstrip::test::PrintedName{});

// --- Files: the reader and writer beside libsndfile's own conversions ---

struct FileCase
{
  const char* what;
  int format;
  int channels;
  bool bigEndian;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
  *os << c.what;
}

class PlainPcmFiles : public testing::TestWithParam<FileCase>
{
};

// A noisy signal longer than the pieces the reader and writer move at a time, with values
// between steps, beyond full scale and at it.
std::vector<float> Signal(int channels)
{
  const size_t samples = 100003 * static_cast<size_t>(channels);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-1.05f, 1.05f);
  std::vector<float> v(samples);
  for (float& x : v)
    x = any(rng);
  v[0] = 1.0f;
  v[1] = -1.0f;
  return v;
}

// What the reader reads is what libsndfile reads, and what the writer writes is, byte for
// byte, the file libsndfile writes from the same samples rounded to the word: the header, the
// byte order and every word. The files are converted here, not by libsndfile.
TEST_P(PlainPcmFiles, AreReadAndWrittenAsLibsndfileDoes)
{
  const FileCase& c = GetParam();
  TempDir dir;
  const std::vector<float> signal = Signal(c.channels);
  const int rate = 48000;
  const int bits = IntegerWordBits(c.format);

  std::string error;
  ASSERT_TRUE(WriteSoundFile(dir.Path("ours"), c.format, c.channels, rate, signal, error)) << error;

  std::vector<float> rounded = signal;
  RoundToWord(rounded.data(), rounded.size(), bits);
  {
    SF_INFO info{};
    info.format = c.format;
    info.channels = c.channels;
    info.samplerate = rate;
    SNDFILE* f = sf_open(dir.Path("library").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(PlainWords(f, c.format).bytes, bits / 8) << "the writer would leave the conversion to libsndfile";
    EXPECT_EQ(PlainWords(f, c.format).bigEndian, c.bigEndian);
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    ASSERT_EQ(sf_writef_float(f, rounded.data(), static_cast<sf_count_t>(rounded.size()) / c.channels),
              static_cast<sf_count_t>(rounded.size()) / c.channels);
    sf_close(f);
  }
  const std::string ours = apptest::ReadBytes(dir.Path("ours")), library = apptest::ReadBytes(dir.Path("library"));
  ASSERT_EQ(ours.size(), library.size());
  EXPECT_TRUE(ours == library) << "the files differ";

  const apptest::Sound expected = apptest::ReadSound(dir.Path("library"));
  SoundReader reader;
  ASSERT_TRUE(reader.Open(dir.Path("library"), error)) << error;
  EXPECT_EQ(reader.Format(), c.format);
  std::vector<float> read;
  std::vector<float> block(517 * static_cast<size_t>(c.channels));
  int64_t n = 0;
  while ((n = reader.Read(block.data(), 517)) > 0)
    read.insert(read.end(), block.begin(), block.begin() + n * c.channels);
  EXPECT_EQ(reader.ReadError(), "");
  ASSERT_EQ(read.size(), expected.samples.size());
  EXPECT_TRUE(std::memcmp(read.data(), expected.samples.data(), read.size() * sizeof(float)) == 0)
    << "the samples read differ from libsndfile's";
}

INSTANTIATE_TEST_SUITE_P(
  Formats, PlainPcmFiles,
  testing::Values(FileCase{"WAV 16-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, false},
                  FileCase{"WAV 24-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, false},
                  FileCase{"WAV 24-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, false},
                  FileCase{"RIFX 24-bit stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24 | SF_ENDIAN_BIG, 2, true},
                  FileCase{"WAVEX 24-bit stereo", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, false},
                  FileCase{"RF64 16-bit stereo", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 2, false},
                  FileCase{"W64 24-bit stereo", SF_FORMAT_W64 | SF_FORMAT_PCM_24, 2, false},
                  FileCase{"AIFF 16-bit stereo", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, true},
                  FileCase{"AIFF 24-bit mono", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, true},
                  FileCase{"AIFF little-endian 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, false},
                  FileCase{"CAF 24-bit stereo", SF_FORMAT_CAF | SF_FORMAT_PCM_24, 2, true},
                  FileCase{"CAF little-endian 16-bit", SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 2, false},
                  FileCase{"AU 24-bit stereo", SF_FORMAT_AU | SF_FORMAT_PCM_24, 2, true},
                  FileCase{"AU little-endian 16-bit mono", SF_FORMAT_AU | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, 1, false}), corvalstrip::test::PrintedName{});

// 8-bit words (which libsndfile converts) are rounded to the nearest step as well, not taken to
// the step below.
TEST(EightBitOutput, IsRoundedToTheNearestStep)
{
  TempDir dir;
  const std::vector<std::pair<float, int>> cases = {{0.3f, 0},   {0.7f, 1},  {-0.3f, 0}, {-0.7f, -1}, {1.5f, 2},
                                                    {2.5f, 2},   {-1.5f, -2}, {126.6f, 127}, {200.0f, 127},
                                                    {-128.0f, -128}, {-300.0f, -128}, {-0.5f, 0}};
  std::vector<float> signal;
  for (auto [steps, word] : cases)
    signal.push_back(steps / 128.0f);
  for (int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8})
  {
    std::string error;
    ASSERT_TRUE(WriteSoundFile(dir.Path("eight"), format, 1, 48000, signal, error)) << error;
    const std::vector<int> words = apptest::ReadInts(dir.Path("eight"));
    ASSERT_EQ(words.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
      EXPECT_EQ(words[i] >> 24, cases[i].second) << DescribeFormat(format) << ", " << cases[i].first << " steps";
  }
}

// Compressed, float and other integer data stays with libsndfile's conversions.
TEST(PlainPcmFiles, OtherFormatsAreLeftToLibsndfile)
{
  TempDir dir;
  for (int format : {SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                     SF_FORMAT_WAV | SF_FORMAT_PCM_32, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, SF_FORMAT_AIFF | SF_FORMAT_PCM_S8})
  {
    SF_INFO info{};
    info.format = format;
    info.channels = 2;
    info.samplerate = 48000;
    SNDFILE* f = sf_open(dir.Path("f").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << DescribeFormat(format) << ": " << sf_strerror(nullptr);
    EXPECT_EQ(PlainWords(f, format).bytes, 0) << DescribeFormat(format);
    sf_close(f);
  }
}

} // namespace

namespace {

// --- MPEG audio, decoded through libmpg123 by the reader ---

struct Mp3Case
{
  const char* what;
  int channels;
  int rate;
  const char* tool; // "" for libsndfile's own encoder, else "lame" or "sox"
};

void PrintTo(const Mp3Case& c, std::ostream* os)
{
  *os << c.what;
}

class Mp3Files : public testing::TestWithParam<Mp3Case>
{
};

// The reader decodes MP3 itself, quietly, and gives the very samples libsndfile's decoder gives.
TEST_P(Mp3Files, AreReadAsLibsndfileReadsThem)
{
  const Mp3Case& c = GetParam();
  TempDir dir;
  const std::string wav = dir.Path("source.wav"), mp3 = dir.Path("music.mp3");
  apptest::WriteSound(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, c.channels, c.rate,
                      apptest::BusySignal(c.channels, c.rate * 2, c.rate));
  const std::string tool = c.tool;
  if (tool.empty())
    apptest::WriteSound(mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, c.channels, c.rate,
                        apptest::BusySignal(c.channels, c.rate * 2, c.rate));
  else
  {
    const apptest::ProgramResult made =
      apptest::RunTool(tool == "lame" ? std::vector<std::string>{"lame", "--quiet", wav, mp3}
                                      : std::vector<std::string>{"sox", wav, mp3});
    ASSERT_EQ(made.exitCode, 0) << made.err;
  }
  // libsndfile's samples, read to their end: its length of some encoders' files counts the
  // padding of their last frames, which it does not decode.
  std::vector<float> expected;
  {
    SF_INFO info{};
    SNDFILE* f = sf_open(mp3.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    std::vector<float> piece(4096 * static_cast<size_t>(c.channels));
    for (sf_count_t n = 0; (n = sf_readf_float(f, piece.data(), 4096)) > 0;)
      expected.insert(expected.end(), piece.begin(), piece.begin() + n * c.channels);
    sf_close(f);
  }
  SoundReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(mp3, error)) << error;
  EXPECT_EQ(reader.Format(), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  EXPECT_EQ(reader.Channels(), c.channels);
  EXPECT_EQ(reader.SampleRate(), c.rate);
  std::vector<float> read, block(1000 * static_cast<size_t>(c.channels));
  for (int64_t n = 0; (n = reader.Read(block.data(), 1000)) > 0;)
    read.insert(read.end(), block.begin(), block.begin() + n * c.channels);
  EXPECT_EQ(reader.ReadError(), "");
  EXPECT_EQ(reader.DecodeStop(), "");
  EXPECT_EQ(read, expected);
  EXPECT_EQ(reader.DeclaredFrames(), static_cast<int64_t>(read.size()) / c.channels)
    << "a whole file promises what it holds";
}

INSTANTIATE_TEST_SUITE_P(
  Encoders, Mp3Files,
  testing::Values(Mp3Case{"libsndfile stereo 44.1k", 2, 44100, ""}, Mp3Case{"libsndfile mono 48k", 1, 48000, ""},
                  Mp3Case{"libsndfile MPEG-2 mono 22.05k", 1, 22050, ""},
                  Mp3Case{"libsndfile MPEG-2.5 stereo 11.025k", 2, 11025, ""},
                  Mp3Case{"lame stereo 44.1k", 2, 44100, "lame"}, Mp3Case{"lame mono 32k", 1, 32000, "lame"},
                  Mp3Case{"sox stereo 48k", 2, 48000, "sox"}, Mp3Case{"sox mono 44.1k", 1, 44100, "sox"}),
  corvalstrip::test::WhatName{});

} // namespace
