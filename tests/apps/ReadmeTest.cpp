// The README's parameter and factory preset lists and its table of the gain knobs are the
// program's own, so they cannot drift apart; its pictures are those the program draws.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Returns the text between the first begin marker and the first end marker. In "<a>xy<b>" they
// stand at 0 and 5, which leaves 5 - 0 - 3 = 2 characters, "xy". Missing or reversed markers give
// a text that shows up plainly in the failed comparison.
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

void PrintTo(const Listing& listing, std::ostream* os)
{
  *os << listing.marker;
}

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
                                         Listing{"presets", {"state", "presets", "--markdown"}},
                                         Listing{"knobs", {"response", "--table"}}),
                         [](const auto& info) { return std::string(info.param.marker); });

// Every picture the build's docs_images target draws is in docs/images and shown in the README.
TEST(Readme, ShowsEveryPictureTheProgramDraws)
{
  std::ifstream file(CORVALSTRIP_README);
  ASSERT_TRUE(file) << CORVALSTRIP_README;
  std::stringstream readme;
  readme << file.rdbuf();
  std::stringstream names(CORVALSTRIP_DOC_IMAGES);
  std::string name;
  int pictures = 0;
  while (std::getline(names, name, ','))
  {
    const std::string path = "docs/images/" + name;
    const bool shown = readme.str().find("(" + path + ")") != std::string::npos ||
                       readme.str().find("src=\"" + path + "\"") != std::string::npos;
    EXPECT_TRUE(shown) << path;
    EXPECT_EQ(apptest::ReadBytes(std::string(CORVALSTRIP_SOURCE_DIR) + "/" + path).substr(1, 3), "PNG")
      << path << ": remake the pictures with make images";
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
}

} // namespace
