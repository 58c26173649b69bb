#pragma once
// Names for the cases of parameterised tests. CTest lists a case by its GoogleTest name alone,
// so that name must say what the case is: made from the text that PrintTo (or the parameter's
// own printer) gives, it stays the same from build to build.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace corvalstrip::test {

// A test name from a text: letters and digits are kept; a sign before a digit is spelt
// ("minus", "plus"); any other run of characters becomes one underscore, none at either end.
inline std::string TestName(std::string_view text)
{
  std::string name;
  bool gap = false;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool signedDigit = (c == '-' || c == '+') && i + 1 < text.size() &&
                             std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
                             (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (std::isalnum(c) || signedDigit)
    {
      if (gap && !name.empty())
        name += '_';
      gap = false;
      if (signedDigit)
        name += c == '-' ? "minus" : "plus";
      else
        name += static_cast<char>(c);
    }
    else
      gap = true;
  }
  return name.empty() ? "empty" : name;
}

// The name generator for INSTANTIATE_TEST_SUITE_P: the parameter as GoogleTest prints it (through
// its PrintTo where it has one), made a test name.
struct PrintedName
{
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const
  {
    return TestName(testing::PrintToString(info.param));
  }
};

// The name generator for tables whose cases say what they are in a text member `what`.
struct WhatName
{
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const
  {
    return TestName(info.param.what);
  }
};

// The same, after the case's place in its table, for tables whose cases differ only in what
// a test name cannot hold (case, spaces, punctuation).
struct NumberedName
{
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const
  {
    return std::to_string(info.index) + "_" + TestName(testing::PrintToString(info.param));
  }
};

} // namespace corvalstrip::test
