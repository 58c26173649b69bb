#pragma once
// How a host names the plug-in's parameters: parameter i is known by the number i + 1, written
// as its decimal text ("1" for index 0). Every format, the editor's host shortcuts and the
// command line name parameters this way.

#include <string>
#include <string_view>

namespace iplug {

// The number a host knows parameter paramIdx by.
constexpr int HostParamNumber(int paramIdx)
{
  return paramIdx + 1;
}

// The host ID of parameter paramIdx: the decimal text of its number.
inline std::string HostParamID(int paramIdx)
{
  return std::to_string(HostParamNumber(paramIdx));
}

// The index of the parameter a host number names among nParams parameters, or -1.
constexpr int ParamIndexFromHostNumber(long number, int nParams)
{
  return number >= 1 && number <= nParams ? static_cast<int>(number) - 1 : -1;
}

// The index of the parameter a host ID names among nParams parameters, or -1. Only the exact
// decimal text names one: digits, no sign, no leading zero, no space.
constexpr int ParamIndexFromHostID(std::string_view id, int nParams)
{
  if (id.empty() || id.front() < '1' || id.front() > '9')
    return -1;
  long number = 0;
  for (const char c : id)
  {
    if (c < '0' || c > '9' || number > nParams)
      return -1;
    number = number * 10 + (c - '0');
  }
  return ParamIndexFromHostNumber(number, nParams);
}

} // namespace iplug
