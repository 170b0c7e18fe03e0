// Path splitting as text, and directory creation and listing in a temporary
// folder with mixed separators.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "scenemodel/paths/path_functions.h"
#include "tests/scenemodel/archive_bytes.h"

using namespace TmkLumoCore;
namespace fs = std::filesystem;

namespace {

// Checks the path functions on two levels: splitting a path and cutting out its file name or
// directory work on text alone, while creating, listing and deleting are tried on a real folder.
// For the latter the fixture sets up dir_ before a test, makes files in it with Touch, and builds
// paths with At, which adds the tail as plain text so that mixed separators reach the tested
// function unchanged. TearDown removes the folder with its contents.
class PathsInTempDir : public ::testing::Test {
protected:
  void SetUp() override { dir_ = ScratchDir("paths"); }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary folder followed by a stored-path tail, separators as written.
  std::wstring At(const std::wstring &tail) const { return dir_.wstring() + tail; }
  // The directory part of p must exist already, since std::ofstream makes no directories.
  void Touch(const fs::path &p) const { std::ofstream(dir_ / p) << "x"; }

  fs::path dir_;
};

} // namespace

TEST(Paths, SplitPath) {
  struct Case {
    std::wstring path, drive;
    std::vector<std::wstring> dirs;
  };
  // Repeated separators give no empty element, and the text after the last separator counts as a
  // file name and is left out: f.txt is dropped, but b in the second case stays because a
  // separator follows it.
  const std::vector<Case> cases = {
      {L"C:/x//y/f.txt", L"C:", {L"x", L"y"}},
      {L"C:\\a\\b\\", L"C:", {L"a", L"b"}},
      {L"/home/u\\m.kelmat", L"", {L"home", L"u"}},
      {L"file.txt", L"", {}},
      {L"", L"", {}},
  };
  for (const Case &c : cases) {
    // A value no case expects, so paths without a drive prove that SplitPath clears it.
    std::wstring drive = L"?";
    std::vector<std::wstring> dirs;
    EXPECT_TRUE(SplitPath(c.path, drive, dirs));
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(dirs, c.dirs);
  }
  std::wstring drive;
  std::vector<std::wstring> dirs;
  EXPECT_FALSE(SplitPath(L"/" + std::wstring(1024, L'a') + L"/f", drive, dirs));
}

TEST(Paths, FileAndDirectoryOfPath) {
  struct Case {
    std::wstring path, file, directory;
  };
  // The directory comes back as the drive, one added backslash, then the path's own text up to its
  // last separator, written as it was. A bare file name gives the backslash alone.
  const std::vector<Case> cases = {
      {L"C:\\a\\b.txt", L"b.txt", L"C:\\\\a\\"},
      {L"C:/a/b/c.png", L"c.png", L"C:\\/a/b/"},
      {L"/tmp/x.ies", L"x.ies", L"\\/tmp/"},
      {L"plain", L"plain", L"\\"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FileNameOfPath(c.path), c.file);
    EXPECT_EQ(DirectoryOfPath(c.path), c.directory);
  }
}

TEST_F(PathsInTempDir, CreateDirectoriesMakesOnlyTheDirectoryPart) {
  // Trailing separator: every element is a directory.
  EXPECT_TRUE(CreateDirectories(At(L"\\a/b\\")));
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
  // No trailing separator: the last element names a file and is not made.
  EXPECT_TRUE(CreateDirectories(At(L"/c\\d/file.txt")));
  EXPECT_TRUE(fs::is_directory(dir_ / "c" / "d"));
  EXPECT_FALSE(fs::exists(dir_ / "c" / "d" / "file.txt"));
  // When the whole path can be made at once, its last element is made too.
  EXPECT_TRUE(CreateDirectories(At(L"/c\\direct")));
  EXPECT_TRUE(fs::is_directory(dir_ / "c" / "direct"));
  // Narrow form, UTF-8 name.
  EXPECT_TRUE(CreateDirectories(dir_.string() + "/\xC3\xA9t\xC3\xA9/x"));
  EXPECT_TRUE(fs::is_directory(dir_ / "\xC3\xA9t\xC3\xA9"));
  // A file in the way fails.
  Touch("blocker");
  EXPECT_FALSE(CreateDirectories(At(L"/blocker/sub/")));
  // Existing directories are success.
  EXPECT_TRUE(CreateDirectoryPath(At(L"/a")));
  EXPECT_TRUE(IsDirectory(At(L"\\a")));
  EXPECT_FALSE(FileExists(At(L"/a")));
}

TEST_F(PathsInTempDir, RelativePathsStayRelative) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  const bool made = CreateDirectories(L"rel\\one/two.txt");
  // The working directory belongs to the whole process, so it is put back before TearDown deletes
  // the folder it pointed to.
  fs::current_path(previous);
  EXPECT_TRUE(made);
  EXPECT_TRUE(fs::is_directory(dir_ / "rel" / "one"));
}

TEST_F(PathsInTempDir, FilesExistAndAreDeleted) {
  Touch("f.txt");
  EXPECT_TRUE(FileExists(At(L"\\f.txt")));
  EXPECT_FALSE(IsDirectory(At(L"/f.txt")));
  EXPECT_TRUE(DeleteFilePath(At(L"/f.txt")));
  EXPECT_FALSE(FileExists(At(L"/f.txt")));
  EXPECT_FALSE(DeleteFilePath(At(L"/f.txt")));
}

TEST_F(PathsInTempDir, ListDirectorySortedRecursiveAndBounded) {
  fs::create_directories(dir_ / "sub" / "deeper");
  fs::create_directories(dir_ / "target");
  Touch("b.txt");
  Touch("a.txt");
  Touch("sub/a.txt");
  Touch("sub/deeper/z.txt");
  Touch("target/hidden.txt");
  // If the listing followed this link, hidden.txt would appear twice in the recursive cases; they
  // expect it once.
  fs::create_directory_symlink(dir_ / "target", dir_ / "link");

  struct Case {
    bool recurse, full;
    std::vector<std::wstring> expected;
  };
  const std::wstring d = dir_.wstring();
  // A directory's own files come sorted, ahead of those in its subdirectories, so b.txt precedes
  // sub/a.txt. Directories themselves are not listed.
  const std::vector<Case> cases = {
      {false, false, {L"a.txt", L"b.txt"}},
      {true, false, {L"a.txt", L"b.txt", L"a.txt", L"z.txt", L"hidden.txt"}},
      {true,
       true,
       {d + L"/a.txt", d + L"/b.txt", d + L"/sub/a.txt", d + L"/sub/deeper/z.txt", d + L"/target/hidden.txt"}},
  };
  for (const Case &c : cases) {
    std::vector<std::wstring> out;
    EXPECT_TRUE(ListDirectory(d, out, c.recurse, c.full));
    EXPECT_EQ(out, c.expected) << c.recurse << c.full;
  }
  std::vector<std::wstring> out;
  EXPECT_FALSE(ListDirectory(d + L"/missing", out, true, true));
  EXPECT_TRUE(out.empty());
}
