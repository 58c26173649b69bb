#pragma once
// Words as people type them, for every reader of typed text in the program (settings, preset
// files, compare groups, file names): ASCII case and white space, whatever the locale.

#include <algorithm>
#include <string>
#include <string_view>

namespace corvalstrip::app {

constexpr char Lower(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// s in lower case.
inline std::string Lowered(std::string_view s)
{
  std::string out(s);
  for (char& c : out)
    c = Lower(c);
  return out;
}

// s without the white space at either end.
constexpr std::string_view Trim(std::string_view s)
{
  while (!s.empty() && IsSpace(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back()))
    s.remove_suffix(1);
  return s;
}

// Whether a is b in any case ("LABEL" is "label").
constexpr bool SameWord(std::string_view a, std::string_view b)
{
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

} // namespace corvalstrip::app
