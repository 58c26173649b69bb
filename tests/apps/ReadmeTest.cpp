// The README's parameter list is the program's own, so the two cannot drift apart.

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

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

TEST(Readme, ParameterListIsWhatTheProgramPrints)
{
  std::ifstream file(CORVALSTRIP_README);
  ASSERT_TRUE(file) << CORVALSTRIP_README;
  std::stringstream readme;
  readme << file.rdbuf();
  const auto printed = apptest::RunProgram({"params", "--markdown"});
  ASSERT_EQ(printed.exitCode, 0);
  // The begin marker includes its newline and the end marker stands alone, so the list is compared
  // byte for byte, its own last newline included.
  EXPECT_EQ(Between(readme.str(), "<!-- params:begin -->\n", "<!-- params:end -->"), printed.out)
    << "regenerate the list with: corvalstrip params --markdown";
}

} // namespace
