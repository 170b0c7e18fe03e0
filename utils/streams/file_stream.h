// PFileStream: a PStream over a file descriptor, opened with the access,
// share and creation modes of the original file API.
#pragma once

#include <string>

#include "utils/streams/pstream.h"

namespace LUtils {

// Access and share values, as the callers pass them.
constexpr uint32_t GENERIC_READ = 0x80000000u;
constexpr uint32_t GENERIC_WRITE = 0x40000000u;
constexpr uint32_t FILE_SHARE_READ = 0x1u;
constexpr uint32_t FILE_SHARE_WRITE = 0x2u;

// Failures return errno values. The share mode is kept but has no effect.
// Creation mode 2 creates a missing file, 3 creates or empties it, any other
// value opens only an existing file. Paths are kept whole.
class PFileStream : public PStream {
public:
  PFileStream() = default;
  PFileStream(const PFileStream &) = delete;
  PFileStream &operator=(const PFileStream &) = delete;
  ~PFileStream() override;

  int open() override;
  int close() override;
  // fsync: 0 or errno.
  int flush() override;
  int write(const void *data, uint32_t length, uint32_t *written) override;
  int writeString(const char *text) override;
  int read(void *buffer, uint32_t length, uint32_t *bytesRead) override;
  int seekSet(int64_t position) override;
  int seekCur(int64_t offset) override;
  int seekEnd(int64_t offset) override;
  int64_t getSize() override;
  // Cuts the file at the current position.
  int truncate() override;
  int64_t tell() override;
  int isEOF() override;
  int openCount() override { return opens; }

  // setParams, then open.
  virtual int openWithParams(const char *path, uint32_t access, uint32_t shareMode, int creationMode);
  // Size of the named file (this stream's own file plays no part); -1 when
  // it is not found.
  virtual int64_t fileSize(const char *path);
  virtual int setParams(const char *path, uint32_t access, uint32_t shareMode, int creationMode);
  // Opens read/write, creating the file: mode 1 appends (position at the end),
  // any other mode empties it.
  virtual int openFile(const char *path, int mode);

  const std::string &path() const { return filePath; }

private:
  int openFd(int flags);

  int opens = 0;
  std::string filePath;
  uint32_t access = GENERIC_READ | GENERIC_WRITE;
  uint32_t shareMode = FILE_SHARE_READ;
  int creationMode = 2;
  int fd = -1;
};

} // namespace LUtils
