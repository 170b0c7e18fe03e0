// Path and file functions over stored paths that may hold Windows drive
// letters and backslashes. Texts are split on both "\" and "/"; file system
// calls treat either as a separator and keep a drive part ("C:") as plain text.
// Paths are wide text, given to the file system as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace TmkLumoCore {

// The file system form of a stored path: UTF-8, "\" read as "/".
std::string NativePath(const std::wstring &path);

// Splits into drive and directory pieces (non-empty, in order); the file name
// and extension are dropped. False when a part exceeds 1023 characters.
bool SplitPath(const std::wstring &path, std::wstring &drive, std::vector<std::wstring> &directories);

// Creates one directory; true when created or already a directory, else
// false with errno left for LastErrorMessage.
bool CreateDirectoryPath(const std::wstring &path);

// Creates the directory part of a path: true at once when the whole path can
// be created as one directory, otherwise each prefix from the drive on. A path
// that does not end with a separator names a file as its last element, which
// is not created.
bool CreateDirectories(const std::wstring &path);
bool CreateDirectories(const std::string &path);

bool IsDirectory(const std::wstring &path);
bool IsDirectory(const std::string &path);
bool FileExists(const std::wstring &path);
bool FileExists(const std::string &path);
bool DeleteFilePath(const std::wstring &path);
bool DeleteFilePath(const std::string &path);

// Appends the files of a directory, sorted by name, as bare names or as full
// paths; with recurse the files of its subdirectories follow each
// subdirectory's place in the order (symlinked directories are never entered).
// False only when the directory cannot be opened.
bool ListDirectory(const std::wstring &directory, std::vector<std::wstring> &out, bool recurse, bool fullPaths);
bool ListDirectory(const std::string &directory, std::vector<std::wstring> &out, bool recurse, bool fullPaths);

// File name and extension: the text after the last separator.
std::wstring FileNameOfPath(const std::wstring &path);
// The drive, a backslash, then the directory part as written (C:\a\b.txt
// gives "C:\\a\").
std::wstring DirectoryOfPath(const std::wstring &path);

} // namespace TmkLumoCore
