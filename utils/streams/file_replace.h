// Replacing a file's contents whole or not at all: the one way a user's file
// (a scene, an image, a material or options file, a mesh, a listing) is
// written.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace LUtils {

// One replacement of the file at path. The bytes go to a temporary file in
// the target's folder, which commit renames over the target once written and
// flushed: a reader sees the old file or the new one, never a part, and a
// failed or abandoned replacement leaves the target as it was and no
// temporary behind. A path that is a symbolic link replaces the file the link
// leads to (the link stays). A replaced file keeps its mode; a new one gets
// 0666 less the process's umask, as any new file would. Used on one thread.
class FileReplacement {
public:
  explicit FileReplacement(const std::string &path);
  ~FileReplacement();
  FileReplacement(const FileReplacement &) = delete;
  FileReplacement &operator=(const FileReplacement &) = delete;

  // Whether the temporary is there to be written.
  bool isOpen() const { return fd_ >= 0; }
  // The temporary's path and descriptor, for writers that open or seek
  // themselves (the descriptor stays the replacement's: do not close it).
  const std::string &temporaryPath() const { return temp_; }
  int descriptor() const { return fd_; }
  // Appends bytes; false once any write failed (later writes do nothing).
  bool write(const void *data, size_t size);
  // Flushes the temporary to disk and renames it over the target; false, and
  // the target untouched, when anything failed on the way.
  bool commit();
  // What failed, in a few words ("" while nothing did).
  const std::string &error() const { return error_; }
  // The file that is replaced: path with its symbolic links followed.
  const std::string &target() const { return target_; }

private:
  void fail(const char *what);

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
};

// An output stream into a replacement, for writers of text; the stream's
// failure state is the replacement's.
class ReplacementStream : public std::ostream {
public:
  explicit ReplacementStream(FileReplacement &file);
  ~ReplacementStream() override;
  // Writes what the stream holds, then commits the replacement.
  bool commit();

private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  FileReplacement &file_;
};

// The whole of `size` bytes as the file at path, through a FileReplacement.
bool replaceFileContents(const std::string &path, const void *data, size_t size);

} // namespace LUtils
