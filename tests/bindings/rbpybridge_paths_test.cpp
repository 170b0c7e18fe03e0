// The bridge's folders and the module names it lets the host import.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "bindings/rbpybridge/bridge_paths.h"
#include "bindings/rbpybridge/module_name.h"

using namespace TmkLumoCore;

namespace {

// A null xdgDataDirs stands for the variable being unset; the failure message then prints
// "(unset)", because a null char pointer must not be streamed as text.
struct BridgeDataDirsCase {
  const char *xdgDataDirs;
  const char *expected;
};

// The value is split at colons and the first entry starting with a slash wins:
// "relative:/opt/data:/usr/share" skips "relative", takes "/opt/data" and ignores the rest.
// Trailing slashes are dropped, except that "/" stays whole.
TEST(BridgePaths, CommonDataFolderIsTheFirstAbsoluteEntryOrTheDefault) {
  const BridgeDataDirsCase cases[] = {
      {nullptr, "/usr/local/share"},
      {"", "/usr/local/share"},
      {":", "/usr/local/share"},
      {"relative/share:share", "/usr/local/share"},
      {"/opt/data", "/opt/data"},
      {"/opt/data/", "/opt/data"},
      {"/opt/data//", "/opt/data"},
      {"relative:/opt/data:/usr/share", "/opt/data"},
      {"::/opt/data", "/opt/data"},
      {"./here:../there:/opt/data", "/opt/data"},
      {"/", "/"},
      {"/opt/a b:/x", "/opt/a b"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CommonDataFolderFrom(c.xdgDataDirs), c.expected) << (c.xdgDataDirs ? c.xdgDataDirs : "(unset)");
  }
}

TEST(BridgePaths, SearchPathHasSixFoldersWithTheModuleFolderLast) {
  const std::string home = PythonHomeIn("/opt/data");
  EXPECT_EQ(home, "/opt/data/Tormak/Python311");
  // Order counts here, and the strings are compared exactly: the "/../" is kept unresolved and the
  // module folder keeps its final slash.
  const std::vector<std::string> expected = {
      "/opt/data/Tormak/Python311",
      "/opt/data/Tormak/Python311/DLLS",
      "/opt/data/Tormak/Python311/Lib",
      "/opt/data/Tormak/Python311/../Plo",
      "/opt/data/Tormak/Python311/Lib/site-packages",
      "/opt/ext/",
  };
  EXPECT_EQ(PythonSearchPath(home, "/opt/ext/"), expected);
  EXPECT_EQ(SitePackagesFolder(home), "/opt/data/Tormak/Python311/Lib/site-packages");
  // Whatever XDG_DATA_DIRS holds, the home is absolute.
  for (const char *dirs : {static_cast<const char *>(nullptr), "", "relative"}) {
    EXPECT_EQ(PythonHomeIn(CommonDataFolderFrom(dirs)).front(), '/');
  }
}

// The result ends just after the last slash, so a file name can be appended directly. A path
// without a slash gives an empty string.
TEST(BridgePaths, ModuleFolderKeepsItsTrailingSeparator) {
  EXPECT_EQ(ModuleFolderOf("/a/b/rbpybridge.so"), "/a/b/");
  EXPECT_EQ(ModuleFolderOf("/rbpybridge.so"), "/");
  EXPECT_EQ(ModuleFolderOf("rbpybridge.so"), "");
  EXPECT_EQ(ModuleFolderOf(""), "");
  // In this program the code lies in the program itself.
  char self[PATH_MAX];
  // readlink adds no terminator, so the string below is built from the returned length. The
  // assertion must come first: a result of -1 cast to size_t would be a huge length.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(BridgeModulePath(), std::string(self, size_t(n)));
}

TEST(BridgeModuleName, OnlyDottedIdentifiersPass) {
  const char *good[] = {"init", "os", "os.path", "Tormak.lumorender", "_private", "a1._b2.c3", "A", "x.y.z"};
  for (const char *name : good) EXPECT_TRUE(IsDottedModuleName(name)) << name;
  // These are std::string rather than char pointers for the sake of the row with an embedded zero
  // byte. As a C string it would end after "init", which is a valid name, and the check would test
  // nothing.
  const std::string bad[] = {"",
                             "os; x",
                             "a\nb",
                             "os\n",
                             "init; import os",
                             "__import__('os')",
                             "../init",
                             "..init",
                             ".init",
                             "init.",
                             "a..b",
                             ".",
                             "/etc/passwd",
                             "a/b",
                             "a\\b",
                             "1abc",
                             "a.1b",
                             "a b",
                             " init",
                             "init ",
                             "a-b",
                             std::string("init\0x", 6),
                             "\xC3\xA9t\xC3\xA9",
                             "a\tb"};
  for (const std::string &name : bad) EXPECT_FALSE(IsDottedModuleName(name)) << name;
}

} // namespace
