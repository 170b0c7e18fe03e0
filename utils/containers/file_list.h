// FileList: the paths of the directory entries that match a mask, and the
// sorted directory listing that the plug-in manager shares.
#pragma once

#include <string>
#include <vector>

namespace LUtils {

// Splits a mask at its last '/' or '\': folder holds everything up to and
// including that separator (empty when there is none), pattern the rest.
void splitMask(const std::string &mask, std::string &folder, std::string &pattern);

// Lists the entries of folder (empty: the current folder) whose names match
// the fnmatch pattern, case-sensitively, sorted byte-wise. Backslashes in the
// folder are read as '/'. Returns false when the folder cannot be read or
// nothing matches; names are left out (but counted as matches) when they are
// "." or ".." or begin with "..".
bool listMatchingFiles(const std::string &folder, const std::string &pattern, std::vector<std::string> &names);

// Paths are the mask's folder part followed by the entry name.
class FileList {
public:
  FileList() = default;
  explicit FileList(const char *mask) { init(mask); }
  FileList(const FileList &) = delete;
  FileList &operator=(const FileList &) = delete;
  ~FileList() { freeMem(); }

  // 1 when the search ran (even if only "." and ".." matched), 0 when nothing
  // matched or the mask is invalid.
  int init(const char *mask);
  // The path at the cursor, moving it on; null at the end.
  const char *next();
  void rewind() { cursor = 0; }
  int count() const { return num; }
  bool isEmpty() const { return num == 0; }
  const char *item(int i) const;
  void freeMem();

private:
  char **paths = nullptr;
  int num = 0;
  int cursor = 0;
};

} // namespace LUtils
