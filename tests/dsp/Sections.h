#pragma once
// Helpers shared by the tests of the four equaliser sections, which all hold the twelve fields
// x0, y0, x1, x2, y1, y2, a0, a1, a2, b0, b1, b2.

#include "Response.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace corvalstrip::test {

template <class Section>
std::array<uint64_t, 12> Fields(const Section& s)
{
  return {std::bit_cast<uint64_t>(s.x0), std::bit_cast<uint64_t>(s.y0), std::bit_cast<uint64_t>(s.x1),
          std::bit_cast<uint64_t>(s.x2), std::bit_cast<uint64_t>(s.y1), std::bit_cast<uint64_t>(s.y2),
          std::bit_cast<uint64_t>(s.a0), std::bit_cast<uint64_t>(s.a1), std::bit_cast<uint64_t>(s.a2),
          std::bit_cast<uint64_t>(s.b0), std::bit_cast<uint64_t>(s.b1), std::bit_cast<uint64_t>(s.b2)};
}

template <class Section>
std::array<uint64_t, 6> History(const Section& s)
{
  return {std::bit_cast<uint64_t>(s.x0), std::bit_cast<uint64_t>(s.y0), std::bit_cast<uint64_t>(s.x1),
          std::bit_cast<uint64_t>(s.x2), std::bit_cast<uint64_t>(s.y1), std::bit_cast<uint64_t>(s.y2)};
}

template <class Section>
std::array<uint64_t, 6> Coefficients(const Section& s)
{
  return {std::bit_cast<uint64_t>(s.a0), std::bit_cast<uint64_t>(s.a1), std::bit_cast<uint64_t>(s.a2),
          std::bit_cast<uint64_t>(s.b0), std::bit_cast<uint64_t>(s.b1), std::bit_cast<uint64_t>(s.b2)};
}

// Runs a few samples so that every history word is non-zero.
template <class Section>
void Excite(Section& s)
{
  for (double x : {1.0, -0.5, 0.25, 0.75})
    s.Process(x);
}

// The analogue prototype P s^2 + Q s + S behind a digital polynomial c0 + c1/z + c2/z^2 made
// by the bilinear transform s = 2 R (1 - 1/z) / (1 + 1/z).
struct Analogue
{
  double P, Q, S;

  double NaturalHz() const { return std::sqrt(S / P) / (2.0 * std::numbers::pi); }
  double Quality() const { return std::sqrt(S * P) / Q; }
};

inline Analogue FromBilinear(double c0, double c1, double c2, double R)
{
  return {(c0 - c1 + c2) / (16.0 * R * R), (c0 - c2) / (4.0 * R), (c0 + c1 + c2) / 4.0};
}

template <class Section>
Analogue Poles(const Section& s, double R)
{
  return FromBilinear(s.a0, s.a1, s.a2, R);
}

template <class Section>
Analogue Zeros(const Section& s, double R)
{
  return FromBilinear(-s.b0, -s.b1, -s.b2, R);
}

// Settled complex gain of a sine at f run through the section at rate fs (one second to
// settle, a tenth of a second measured).
template <class Section>
Complex MeasureSection(Section& s, double f, double fs)
{
  const int settle = static_cast<int>(fs), measure = static_cast<int>(fs / 10);
  return MeasureSine([&](double x) { return s.Process(x); }, f, fs, settle, measure);
}

} // namespace corvalstrip::test
