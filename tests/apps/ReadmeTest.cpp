// The README's parameter and factory preset lists are the program's own, so they cannot drift
// apart.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Between(const std::string& text, const std::string& begin, const std::string& end)
{
  const size_t from = text.find(begin);
  const size_t to = text.find(end);
  if (from == std::string::npos || to == std::string::npos || to < from)
    return "<markers missing>";
  return text.substr(from + begin.size(), to - from - begin.size());
}

struct Listing
{
  const char* marker; // the README holds the list between <!-- marker:begin --> and <!-- marker:end -->
  std::vector<std::string> command;
};

class Readme : public testing::TestWithParam<Listing>
{
};

TEST_P(Readme, ListIsWhatTheProgramPrints)
{
  std::ifstream file(CORVALSTRIP_README);
  ASSERT_TRUE(file) << CORVALSTRIP_README;
  std::stringstream readme;
  readme << file.rdbuf();
  const Listing& listing = GetParam();
  const auto printed = apptest::RunProgram(listing.command);
  ASSERT_EQ(printed.exitCode, 0);
  std::string command = "corvalstrip";
  for (const std::string& arg : listing.command)
    command += " " + arg;
  EXPECT_EQ(Between(readme.str(), std::string("<!-- ") + listing.marker + ":begin -->\n",
                    std::string("<!-- ") + listing.marker + ":end -->"),
            printed.out)
    << "regenerate the list with: " << command;
}

INSTANTIATE_TEST_SUITE_P(Lists, Readme,
                         testing::Values(Listing{"params", {"params", "--markdown"}},
                                         Listing{"presets", {"state", "presets", "--markdown"}}),
                         [](const auto& info) { return std::string(info.param.marker); });

} // namespace
