// corvalstrip describe, run as a person or a script runs it.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Holds what one run of the program left behind. Its two streams are kept apart because the tests
// below check each of them, down to one being empty while the other is not.
struct ProgramRun
{
  // Stays at -1 when popen fails or the command does not end by a normal exit, a value no real
  // exit code can have.
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the program through the shell that popen starts. popen hands back just one stream, so
// stdout comes through the pipe and stderr goes to a file that is read afterwards. The arguments
// are pasted into the command as they are, so callers put single quotes around paths themselves.
ProgramRun Describe(const std::string& arguments)
{
  // CTest runs the cases as parallel processes: each captures into its own file.
  static int calls = 0;
  // The process id keeps parallel processes apart, and the counter keeps apart the calls made
  // within one process.
  const std::string errFile = testing::TempDir() + "/describe-stderr-" + std::to_string(getpid()) + "-" +
                              std::to_string(++calls) + ".txt";
  const std::string command = std::string("'") + CORVALSTRIP_PROGRAM + "' describe " + arguments + " 2>'" + errFile + "'";
  ProgramRun run{-1, "", ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return run;
  char buf[4096];
  size_t n = 0;
  // Reads to the end before pclose, which closes the reading end: output still unread by then
  // would be lost.
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
    run.out.append(buf, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code, so the code has to be unpacked from it.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after pclose, which has waited for the command to end, so the file is complete by now.
  std::ifstream in(errFile);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::remove(errFile.c_str());
  return run;
}

bool Has(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

TEST(DescribeCommand, ShowsWhatTheHostSeesOfTheBuiltBundle)
{
  const ProgramRun run = Describe(std::string("--bundle '") + CORVALSTRIP_AAX_BUNDLE_DIR + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.empty());
  // The hexadecimal values are the four characters in ASCII order, as in H 48, w 77, m 6D, c 63.
  // The runs of spaces belong to the expected text, so a change of column width fails here too.
  for (const char* part : {"Manufacturer     Hollowmere Craft", "version 7.0.0 (0x00070000)", "Effect \"Corvalstrip\"",
                           "category       1 (EQ)", "Component 1: mono in, mono out",
                           "Component 2: stereo in, stereo out", "'Hwmc' 0x48776D63", "'Cvs1' 0x43767331",
                           "'IEF1' 0x49454631", "'IEA2' 0x49454132", "7 transport node \"Transport\" mask 0xFFFF",
                           "\"\"       Master Bypass  boolean  2      discrete    bypass",
                           "\"1\"      Preamp Gain    double   128    continuous  0.00dB",
                           "\"11\"     Oversampling   integer  128    continuous  0"})
    EXPECT_TRUE(Has(run.out, part)) << "missing: " << part << "\n" << run.out;
  // The host's list: the master bypass first, then the parameters in index order.
  EXPECT_LT(run.out.find("Master Bypass"), run.out.find("Preamp Gain"));
  // A missing name gives npos, the largest value, so a missing "Mic Pre" fails here as well. The
  // loop above has already looked for "Oversampling".
  EXPECT_LT(run.out.find("Mic Pre"), run.out.find("Oversampling"));
}

// Passes no --bundle, so the program has to find the bundle by itself.
TEST(DescribeCommand, FindsTheBundleBesideTheProgramsFolder)
{
  const ProgramRun run = Describe("");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "Hollowmere Craft"));
}

TEST(DescribeCommand, WritesJSONForScripts)
{
  // Names the bundle by another path than the first test does, so --bundle has to accept both.
  const ProgramRun run = Describe(std::string("--json --bundle '") + CORVALSTRIP_AAX_LIBRARY + "'");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.front(), '{');
  // JSON carries the numbers in decimal beside the hexadecimal: 458752 is 7 * 65536, or
  // 0x00070000, and 65538 is 65536 + 2, or 0x00010002.
  for (const char* part :
       {"\"manufacturer\": \"Hollowmere Craft\"", "\"packageNames\": [\"Corvalstrip\"]",
        "\"packageVersion\": {\"value\": 458752, \"hex\": \"0x00070000\", \"text\": \"7.0.0\"}",
        "\"names\": [\"Corvalstrip\"]", "\"categories\": [1]",
        "{\"id\": 11, \"name\": \"manufacturer ID\", \"value\": 1215786339, \"hex\": \"0x48776D63\", \"fourCC\": \"Hwmc\"}",
        "{\"id\": 52, \"name\": \"output stem format\", \"value\": 65538, \"hex\": \"0x00010002\"}",
        "{\"index\": 7, \"kind\": \"transport node\", \"size\": 0, \"name\": \"Transport\", \"mask\": 65535}",
        "{\"index\": 25, \"kind\": \"data-in port\", \"size\": 8, \"portType\": 1}",
        "{\"id\": \"\", \"name\": \"Master Bypass\", \"kind\": \"boolean\", \"steps\": 2, \"type\": \"discrete\", "
        "\"automatable\": true, \"defaultNormalized\": 0, \"defaultDisplay\": \"bypass\"}",
        "{\"id\": \"3\", \"name\": \"HighPass\", \"kind\": \"integer\", \"steps\": 128, \"type\": \"continuous\", "
        "\"automatable\": true, \"defaultNormalized\": 0, \"defaultDisplay\": \"0\"}"})
    EXPECT_TRUE(Has(run.out, part)) << "missing: " << part;
  // Balanced brackets outside strings: a quick check that the document is whole.
  int depth = 0;
  // Brackets inside a string are text and must not count, so the scan remembers whether it is
  // within quotes.
  bool inString = false;
  for (size_t i = 0; i < run.out.size(); ++i)
  {
    const char c = run.out[i];
    if (inString)
    {
      // Skips the character after a backslash, so that in "a\"b" the inner quote does not end the
      // string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '{' || c == '[')
      ++depth;
    else if (c == '}' || c == ']')
    {
      // Checked at each closing bracket, since "}{" would also end at depth 0.
      EXPECT_GE(--depth, 0);
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(inString);
}

TEST(DescribeCommand, ABundleThatIsNotThereGivesOneLineAndAFailure)
{
  // Tries a path that does not exist and a folder that exists but is no bundle.
  for (const std::string& path : {std::string("/nonexistent/Corvalstrip.aaxplugin"), testing::TempDir()})
  {
    const ProgramRun run = Describe("--bundle '" + path + "'");
    EXPECT_EQ(run.exitCode, 1) << path;
    EXPECT_TRUE(run.out.empty()) << run.out;
    ASSERT_FALSE(run.err.empty());
    // The first newline being the last character means exactly one line, properly ended.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    // rfind with position 0 can match at the very start only, so this tests for a prefix.
    EXPECT_EQ(run.err.rfind("corvalstrip describe: ", 0), 0u) << run.err;
  }
}

} // namespace
