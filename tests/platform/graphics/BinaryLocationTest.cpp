// Where the running code lies, and a program found as a shell finds it.

#include "BinaryLocation.h"
#include "GraphicsTestSupport.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace {

// A folder of its own for one test: "a" and "b" on the search path, and "real" off it.
class SearchFolders
{
public:
  // Members are built before a constructor body runs, so mDir already exists when the three
  // subfolders are made inside it.
  SearchFolders()
  {
    for (const char* dir : {"a", "b", "real"})
      ::mkdir(Path(dir).c_str(), 0755);
  }

  std::string Path(const std::string& name) const { return mDir.File(name); }

  // The stream is a temporary, closed at the end of its statement, so the text is written before
  // the mode changes. A new file gets no execute bit from the stream and is subject to the umask;
  // chmod sets exactly the mode a case asks for.
  void File(const std::string& name, mode_t mode) const
  {
    std::ofstream(Path(name)) << "#!/bin/sh\n";
    ::chmod(Path(name).c_str(), mode);
  }

private:
  graphics_test::TempDir mDir;
};

struct SearchCase
{
  const char* name;
  // Runs once the folders exist and before the search; it captures nothing, so a plain function
  // pointer can hold it.
  void (*arrange)(const SearchFolders&);
  const char* searchPath;  // folders of the test's own, colon-separated
  const char* program;     // the name looked for; "@" stands for the test's folder
  const char* expected;    // the file found, in the test's folder; "" for none
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
  *os << c.name;
}

class FindOnPath : public testing::TestWithParam<SearchCase>
{
};

// Only an "@" at the very start counts. "@/real/tool" loses its first two characters and
// "real/tool" is placed in the test's folder, while "tool" passes through unchanged. A lone "@"
// would make substr throw, so the slash has to follow.
std::string InFolder(const SearchFolders& folders, const std::string& text)
{
  return text.rfind("@", 0) == 0 ? folders.Path(text.substr(2)) : text;
}

TEST_P(FindOnPath, FindsTheProgramAsAShellDoes)
{
  const SearchCase& c = GetParam();
  SearchFolders folders;
  c.arrange(folders);
  std::string searchPath;
  // Turns the case's relative folders into full ones. "a:b" gives "a" and leaves "b"; the second
  // pass finds no colon, takes the whole rest and empties it, which ends the loop with two full
  // paths joined by a colon.
  for (std::string rest = c.searchPath; !rest.empty();)
  {
    const auto colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    searchPath += (searchPath.empty() ? "" : ":") + (folder.empty() ? "" : folders.Path(folder));
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
  }
  const std::string expected = *c.expected ? folders.Path(c.expected) : "";
  EXPECT_EQ(iplug::FindOnPath(InFolder(folders, c.program), searchPath), expected);
}

INSTANTIATE_TEST_SUITE_P(
  Cases, FindOnPath,
  testing::Values(
    SearchCase{"InTheSecondFolder", [](const SearchFolders& f) { f.File("b/tool", 0755); }, "a:b", "tool", "b/tool"},
    SearchCase{"TheFirstFolderWins",
               [](const SearchFolders& f) {
                 // Both files are executable, so nothing but the order of the search path decides.
                 f.File("a/tool", 0755);
                 f.File("b/tool", 0755);
               },
               "a:b", "tool", "a/tool"},
    SearchCase{"AFileThatIsNotExecutableIsPassedOver",
               [](const SearchFolders& f) {
                 f.File("a/tool", 0644);
                 f.File("b/tool", 0755);
               },
               "a:b", "tool", "b/tool"},
    SearchCase{"AFolderOfThatNameIsPassedOver",
               [](const SearchFolders& f) {
                 ::mkdir(f.Path("a/tool").c_str(), 0755);
                 // The folder a/tool has its execute bits set too, so a check of permission alone
                 // would stop there; the search must also look at the kind of file.
                 f.File("b/tool", 0755);
               },
               "a:b", "tool", "b/tool"},
    SearchCase{"ALinkIsResolved",
               [](const SearchFolders& f) {
                 f.File("real/tool", 0755);
                 // "real" is not on the search path, so the expected result can come only from
                 // following the link found in "a".
                 EXPECT_EQ(::symlink(f.Path("real/tool").c_str(), f.Path("a/tool").c_str()), 0);
               },
               "a", "tool", "real/tool"},
    SearchCase{"NotOnThePath", [](const SearchFolders& f) { f.File("real/tool", 0755); }, "a:b", "tool", ""},
    SearchCase{"ANameWithASlashIsAPathAndNotLookedFor",
               [](const SearchFolders& f) {
                 // A decoy: a search by the last part of the name would find this one instead of
                 // the path that was given.
                 f.File("a/tool", 0755);
                 f.File("real/tool", 0755);
               },
               "a", "@/real/tool", "real/tool"},
    SearchCase{"APathToNothingIsNotFound", [](const SearchFolders& f) { f.File("a/tool", 0755); }, "a",
               "@/b/tool", ""}),
  [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(BinaryLocation, TheProgramIsTheFileThisProcessRuns)
{
  struct stat program{}, self{};
  ASSERT_EQ(::stat(iplug::ProgramPath().c_str(), &program), 0) << iplug::ProgramPath();
  ASSERT_EQ(::stat("/proc/self/exe", &self), 0);
  // Inode and device together identify a file, as an inode number is unique only within its file
  // system. The comparison holds however the path is spelled.
  EXPECT_EQ(program.st_ino, self.st_ino);
  EXPECT_EQ(program.st_dev, self.st_dev);
  // Code linked into the program itself is the program's.
  EXPECT_EQ(iplug::ThisBinaryPath(), iplug::ProgramPath());
}

} // namespace
