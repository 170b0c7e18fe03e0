// PStream: the utility library's byte stream. Positions and sizes are 64-bit;
// operations return 0 on success and a non-zero code on failure (an errno
// value for files, -1 for what a stream does not support).
#pragma once

#include <cstdint>

namespace LUtils {

// Not thread-safe: one thread uses a stream at a time. Virtual operations keep
// this order.
class PStream {
public:
  virtual ~PStream() = default;
  virtual int open() = 0;
  virtual int close() = 0;
  virtual int flush() = 0;
  // *written receives the number of bytes written.
  virtual int write(const void *data, uint32_t length, uint32_t *written) = 0;
  // The text's bytes without the terminator.
  virtual int writeString(const char *text) = 0;
  // A 16-bit little-endian length, then the bytes; *written counts both.
  virtual int writeCounted(const void *data, uint16_t length, uint32_t *written);
  // *bytesRead receives the number of bytes read.
  virtual int read(void *buffer, uint32_t length, uint32_t *bytesRead) = 0;
  // Reads what writeCounted wrote. *length is the buffer's capacity on entry
  // and the stored length on success (0 on failure); a stored length above the
  // capacity gives -1 after its 2 length bytes were consumed. Not terminated.
  virtual int readCounted(void *buffer, uint16_t *length, uint32_t *bytesRead);
  // As readCounted, for a text: at most *capacity - 1 bytes, then a zero;
  // *capacity becomes the stored length. A stored length of 0 touches nothing.
  virtual int readCountedString(char *buffer, uint16_t *capacity, uint32_t *bytesRead);
  virtual int seekSet(int64_t position) = 0;
  virtual int seekCur(int64_t offset) = 0;
  virtual int seekEnd(int64_t offset) = 0;
  // -1 on failure.
  virtual int64_t getSize() = 0;
  // -1: not supported.
  virtual int truncate() { return -1; }
  virtual int64_t tell() = 0;
  virtual int isEOF() = 0;
  virtual int openCount() = 0;
};

// Copies up to length bytes from source to destination through a buffer of
// bufferSize bytes (32768 when <= 0, at most 32 MB). Stops after a short read
// or at the first failure, whose code it returns; the totals say what moved.
int copyStream(PStream *destination, PStream *source, int64_t length, int64_t *totalRead, int64_t *totalWritten,
               int bufferSize = 0);

} // namespace LUtils
