// PFileStream over a POSIX file descriptor; failures return errno.
#include "utils/streams/file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace LUtils {

namespace {
// Carries a byte stream's operations out as POSIX calls on one owned descriptor. setParams only
// stores the path and modes; openFd is where a descriptor is obtained, after closing one still
// held. Reads, writes, seeks and truncation then share the kernel's file offset, so each starts
// where the one before it ended.
int accessFlags(uint32_t access) {
  bool r = access & GENERIC_READ, w = access & GENERIC_WRITE;
  if (r && w) return O_RDWR;
  // With neither access bit set the file is opened for reading only.
  return w ? O_WRONLY : O_RDONLY;
}

int creationFlags(int mode) {
  // Without O_TRUNC the contents of an existing file are kept.
  if (mode == 2) return O_CREAT;
  if (mode == 3) return O_CREAT | O_TRUNC;
  return 0;
}

// EIO stands in for an errno of 0, so a failure is never returned as the success code 0.
int lastError() { return errno ? errno : EIO; }
} // namespace

PFileStream::~PFileStream() {
  if (fd >= 0) ::close(fd);
}

int PFileStream::openFd(int flags) {
  if (fd >= 0) {
    // Reopening replaces the old descriptor instead of leaking it.
    ::close(fd);
    fd = -1;
  }
  // O_CLOEXEC keeps the descriptor from passing to a program started through exec.
  int f = ::open(filePath.c_str(), flags | O_CLOEXEC, 0666);
  if (f < 0) return lastError();
  fd = f;
  opens++;
  return 0;
}

int PFileStream::setParams(const char *path, uint32_t acc, uint32_t share, int creation) {
  filePath = path ? path : "";
  access = acc;
  shareMode = share;
  creationMode = creation;
  return 0;
}

int PFileStream::open() { return openFd(accessFlags(access) | creationFlags(creationMode)); }

int PFileStream::openWithParams(const char *path, uint32_t acc, uint32_t share, int creation) {
  setParams(path, acc, share, creation);
  return open();
}

int PFileStream::openFile(const char *path, int mode) {
  filePath = path ? path : "";
  int rc = openFd(O_RDWR | O_CREAT | (mode == 1 ? 0 : O_TRUNC));
  // Appending is one seek at opening, not O_APPEND, so a later seek moves where writes land.
  if (rc == 0 && mode == 1 && lseek(fd, 0, SEEK_END) < 0) return lastError();
  return rc;
}

int PFileStream::close() {
  int f = fd;
  // Cleared before the system call, so that the destructor can't close the same number again, even
  // when ::close reports an error.
  fd = -1;
  if (f < 0) return EBADF;
  if (::close(f) != 0) return lastError();
  opens--;
  return 0;
}

int PFileStream::flush() {
  if (fd < 0) return EBADF;
  return fsync(fd) == 0 ? 0 : lastError();
}

int PFileStream::write(const void *data, uint32_t length, uint32_t *written) {
  uint32_t done = 0;
  int rc = 0;
  const char *p = static_cast<const char *>(data);
  // The kernel may take fewer bytes than asked: if 6 of 10 go out, the next round sends 4 from p +
  // 6. A call interrupted by a signal is repeated.
  while (done < length) {
    ssize_t n = ::write(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = lastError();
      break;
    }
    done += uint32_t(n);
  }
  if (written) *written = done;
  return rc;
}

int PFileStream::writeString(const char *text) {
  uint32_t n;
  return write(text, uint32_t(strlen(text)), &n);
}

int PFileStream::read(void *buffer, uint32_t length, uint32_t *bytesRead) {
  uint32_t done = 0;
  int rc = 0;
  char *p = static_cast<char *>(buffer);
  while (done < length) {
    ssize_t n = ::read(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = lastError();
      break;
    }
    // End of file is no error: the result is 0 with a count below length.
    if (n == 0) break;
    done += uint32_t(n);
  }
  if (bytesRead) *bytesRead = done;
  return rc;
}

int PFileStream::seekSet(int64_t position) { return lseek(fd, off_t(position), SEEK_SET) < 0 ? lastError() : 0; }

int PFileStream::seekCur(int64_t offset) { return lseek(fd, off_t(offset), SEEK_CUR) < 0 ? lastError() : 0; }

int PFileStream::seekEnd(int64_t offset) { return lseek(fd, off_t(offset), SEEK_END) < 0 ? lastError() : 0; }

int64_t PFileStream::getSize() {
  struct stat st;
  return fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

int64_t PFileStream::tell() {
  off_t p = lseek(fd, 0, SEEK_CUR);
  return p < 0 ? -1 : int64_t(p);
}

int PFileStream::isEOF() { return tell() >= getSize() ? 1 : 0; }

int PFileStream::truncate() {
  int64_t p = tell();
  if (p < 0) return lastError();
  // ftruncate leaves the offset alone; a position past the end lengthens the file with zero bytes.
  return ftruncate(fd, off_t(p)) == 0 ? 0 : lastError();
}

int64_t PFileStream::fileSize(const char *path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1;
  return S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
}

} // namespace LUtils
