/*
 * Parses channel text by splitting it at whitespace into configurations, at the dash into sides
 * and at dots into buses; one malformed piece rejects the whole text.
 */
#include "ChannelIO.h"

#include <sstream>

namespace iplug {

namespace {

// "2.1" -> {2, 1}; false unless every bus is a whole number of channels from 0 to 64.
bool ParseBuses(const std::string& text, std::vector<int>& buses)
{
  buses.clear();
  size_t start = 0;
  while (true)
  {
    const size_t dot = text.find('.', start);
    const std::string piece = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty piece comes from text such as "2." or ".1"; two characters cap the number at 99, so
    // the sum below cannot overflow.
    if (piece.empty() || piece.size() > 2)
      return false;
    int channels = 0;
    for (char c : piece)
    {
      if (c < '0' || c > '9')
        return false;
      channels = channels * 10 + (c - '0');
    }
    if (channels > 64)
      return false;
    buses.push_back(channels);
    if (dot == std::string::npos)
      return true;
    start = dot + 1;
  }
}

} // namespace

int IOConfig::NChansOnBus(bool input, int bus) const
{
  const std::vector<int>& buses = input ? inputs : outputs;
  return bus >= 0 && bus < static_cast<int>(buses.size()) ? buses[static_cast<size_t>(bus)] : 0;
}

bool ParseChannelIOStr(const char* text, std::vector<IOConfig>& configs)
{
  configs.clear();
  if (!text)
    return false;
  std::istringstream in(text);
  std::string word;
  // Gathered apart from configs, so "1-1 2-x" leaves the caller an empty list, not the mono entry
  // alone.
  std::vector<IOConfig> parsed;
  while (in >> word)
  {
    const size_t dash = word.find('-');
    // Exactly one dash is allowed: "0-2" gives inputs {0} and outputs {2}.
    if (dash == std::string::npos || word.find('-', dash + 1) != std::string::npos)
      return false;
    IOConfig config;
    if (!ParseBuses(word.substr(0, dash), config.inputs) || !ParseBuses(word.substr(dash + 1), config.outputs))
      return false;
    parsed.push_back(std::move(config));
  }
  // Empty text or text of nothing but whitespace ends here, with no word read.
  if (parsed.empty())
    return false;
  configs = std::move(parsed);
  return true;
}

} // namespace iplug
