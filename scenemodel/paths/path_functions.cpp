// Path splitting as text, and POSIX file system calls.
#include "scenemodel/paths/path_functions.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "scenemodel/text/text_conversion.h"

namespace TmkLumoCore {

namespace {

// Longest drive, directory part or file part that SplitPath accepts, counted in wchar_t units; a
// part of exactly 1023 still passes.
const size_t kMaxPart = 1023;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Drive, directory part (with its final separator) and file part of a path.
struct PathParts {
  std::wstring drive, directory, file;
};

// The three parts joined in order give the path back unchanged. A colon as second character marks
// a drive, whatever character stands before it.
PathParts Split(const std::wstring &path) {
  PathParts parts;
  size_t start = 0;
  if (path.size() >= 2 && path[1] == L':') {
    parts.drive = path.substr(0, 2);
    start = 2;
  }
  size_t last = std::wstring::npos;
  for (size_t i = start; i < path.size(); ++i)
    if (IsSeparator(path[i])) last = i;
  if (last == std::wstring::npos) {
    parts.file = path.substr(start);
  } else {
    // The count is taken from start, so the drive stays out: for C:\a\b.txt start is 2 and last is
    // 4, which gives 3 characters, \a\, and leaves b.txt as the file.
    parts.directory = path.substr(start, last + 1 - start);
    parts.file = path.substr(last + 1);
  }
  return parts;
}

bool StatPath(const std::wstring &path, struct stat &st) { return ::stat(NativePath(path).c_str(), &st) == 0; }

} // namespace

std::string NativePath(const std::wstring &path) {
  std::string native = WideToUtf8(path);
  // Replacing bytes after the conversion is sound because every byte of a multi-byte UTF-8
  // character is 0x80 or above, so none can equal a backslash.
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool SplitPath(const std::wstring &path, std::wstring &drive, std::vector<std::wstring> &directories) {
  const PathParts parts = Split(path);
  // The extension belongs to the file part here; each is bounded alike.
  if (parts.drive.size() > kMaxPart || parts.directory.size() > kMaxPart || parts.file.size() > kMaxPart) return false;
  // The outputs are touched only after the length check, so a false result leaves both as they
  // were. The drive is replaced, while the pieces are appended to what directories already holds.
  drive = parts.drive;
  std::wstring piece;
  for (wchar_t c : parts.directory) {
    if (IsSeparator(c)) {
      if (!piece.empty()) directories.push_back(piece);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) directories.push_back(piece);
  return true;
}

bool CreateDirectoryPath(const std::wstring &path) {
  const std::string native = NativePath(path);
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  // The stat below may overwrite errno, so mkdir's own error is kept and put back for the caller.
  const int error = errno;
  struct stat st;
  // EEXIST also comes back when a plain file has the name, so stat decides; it follows links, so a
  // link to a directory counts as one.
  if (error == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = error;
  return false;
}

bool CreateDirectories(const std::wstring &path) {
  if (CreateDirectoryPath(path)) return true;
  std::wstring drive;
  std::vector<std::wstring> pieces;
  if (!SplitPath(path, drive, pieces)) return false;
  const PathParts parts = Split(path);
  // A directory part that begins with a separator is absolute; a relative one
  // stays relative to the working directory (never moved to the root).
  const bool absolute = !parts.directory.empty() && IsSeparator(parts.directory[0]);
  std::wstring prefix = drive;
  bool first = true;
  for (const std::wstring &piece : pieces) {
    if (!first || absolute || !prefix.empty()) prefix += L'\\';
    prefix += piece;
    first = false;
    // Prefixes that are already directories count as success, so the walk passes through them. On
    // a failure the directories made so far remain.
    if (!CreateDirectoryPath(prefix)) return false;
  }
  return true;
}

bool CreateDirectories(const std::string &path) { return CreateDirectories(Utf8OrAnsiToWide(path)); }

bool IsDirectory(const std::wstring &path) {
  struct stat st;
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}
bool IsDirectory(const std::string &path) { return IsDirectory(Utf8OrAnsiToWide(path)); }

bool FileExists(const std::wstring &path) {
  struct stat st;
  // Anything that is not a directory counts, devices and pipes included; a link whose target is
  // gone does not, since stat follows it.
  return StatPath(path, st) && !S_ISDIR(st.st_mode);
}
bool FileExists(const std::string &path) { return FileExists(Utf8OrAnsiToWide(path)); }

// Unlinking a symlink removes the link itself and leaves its target.
bool DeleteFilePath(const std::wstring &path) { return ::unlink(NativePath(path).c_str()) == 0; }
bool DeleteFilePath(const std::string &path) { return DeleteFilePath(Utf8OrAnsiToWide(path)); }

bool ListDirectory(const std::wstring &directory, std::vector<std::wstring> &out, bool recurse, bool fullPaths) {
  const std::string native = NativePath(directory);
  DIR *dir = ::opendir(native.empty() ? "." : native.c_str());
  if (!dir) return false;
  // All names are collected and the handle closed before any recursion, so a deep tree holds only
  // one directory open at a time.
  std::vector<std::string> names;
  while (struct dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // The order is by UTF-8 bytes, so B comes before a.
  std::sort(names.begin(), names.end());
  const std::filesystem::path base(native);
  for (const std::string &name : names) {
    const std::filesystem::path full = base / name;
    struct stat st;
    // lstat: a symlink to a directory is neither listed as a file nor entered.
    if (::lstat(full.c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if (S_ISLNK(st.st_mode)) {
      struct stat target;
      // Only links that lead to a directory are skipped; a link to a file, or one whose target is
      // missing, is listed like a file.
      if (::stat(full.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) continue;
    }
    const std::wstring wideFull = Utf8OrAnsiToWide(full.string());
    if (isDir) {
      // The result is ignored: a subdirectory that cannot be opened adds nothing and the outer
      // call still returns true.
      if (recurse) ListDirectory(wideFull, out, recurse, fullPaths);
      continue;
    }
    out.push_back(fullPaths ? wideFull : Utf8OrAnsiToWide(name));
  }
  return true;
}

bool ListDirectory(const std::string &directory, std::vector<std::wstring> &out, bool recurse, bool fullPaths) {
  return ListDirectory(Utf8OrAnsiToWide(directory), out, recurse, fullPaths);
}

std::wstring FileNameOfPath(const std::wstring &path) { return Split(path).file; }

std::wstring DirectoryOfPath(const std::wstring &path) {
  const PathParts parts = Split(path);
  return parts.drive + L'\\' + parts.directory;
}

} // namespace TmkLumoCore
