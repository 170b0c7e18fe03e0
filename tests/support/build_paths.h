// Places in the build tree as a test program finds them at run time. The build
// gives tests paths relative to the tree's root (lumo_test_paths in
// cmake/LumoTesting.cmake), so that no compiled test depends on where the tree
// is and the compiler cache shares their objects between checkouts.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace LumoTest {

// The build tree's root: the folder above the running program's own, as test
// programs are built into <build>/tests or <build>/bin.
inline const std::string &buildRoot() {
  static const std::string root = [] {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    for (int up = 0; up < 2; ++up) path = path.substr(0, path.find_last_of('/'));
    return path;
  }();
  return root;
}

// relative, a path the build gave relative to the tree's root, made absolute.
inline std::string inBuild(const std::string &relative) { return buildRoot() + "/" + relative; }

} // namespace LumoTest
