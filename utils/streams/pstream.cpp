// PStream's counted reads and writes, and copyStream.
#include "utils/streams/pstream.h"

#include <algorithm>
#include <new>
#include <vector>

namespace LUtils {

namespace {
// Reads the 2-byte little-endian length: 0 and the length, the read's code,
// or -1 when fewer than 2 bytes came.
int readLength(PStream *s, uint16_t *length, uint32_t *bytesRead) {
  unsigned char b[2];
  uint32_t got = 0;
  int rc = s->read(b, 2, &got);
  if (bytesRead) *bytesRead = got;
  if (rc != 0) return rc;
  if (got < 2) return -1;
  *length = uint16_t(b[0] | (b[1] << 8));
  return 0;
}
} // namespace

int PStream::writeCounted(const void *data, uint16_t length, uint32_t *written) {
  // The low byte goes first whatever the machine's byte order: a length of 300 (0x012C) is written
  // as 2C 01.
  unsigned char b[2] = {uint8_t(length & 0xFF), uint8_t(length >> 8)};
  uint32_t n = 0;
  int rc = write(b, 2, &n);
  if (written) *written = n;
  if (rc != 0) return rc;
  if (n < 2) return -1;
  // An empty block is just its two length bytes; data isn't touched.
  if (length == 0) return 0;
  rc = write(data, length, &n);
  if (written) *written = n + 2;
  return rc;
}

int PStream::readCounted(void *buffer, uint16_t *length, uint32_t *bytesRead) {
  // The capacity is saved before *length is cleared, so that every early return leaves 0 there.
  uint16_t capacity = *length;
  *length = 0;
  uint16_t stored = 0;
  int rc = readLength(this, &stored, bytesRead);
  if (rc != 0 || stored == 0) return rc;
  // The caller's length is the buffer's capacity: never copy past it.
  if (stored > capacity) return -1;
  uint32_t n = 0;
  rc = read(buffer, stored, &n);
  if (bytesRead) *bytesRead = n + 2;
  *length = stored;
  return rc;
}

int PStream::readCountedString(char *buffer, uint16_t *capacity, uint32_t *bytesRead) {
  uint16_t stored = 0;
  int rc = readLength(this, &stored, bytesRead);
  if (rc != 0 || stored == 0) return rc;
  // One byte is kept for the terminator: a capacity of 10 accepts at most 9. The comparison is
  // made in int, so a capacity of 0 becomes -1 and refuses any stored text.
  if (int(stored) > int(*capacity) - 1) return -1;
  uint32_t n = 0;
  rc = read(buffer, stored, &n);
  buffer[stored] = 0;
  if (bytesRead) *bytesRead = n + 2;
  *capacity = stored;
  return rc;
}

int copyStream(PStream *destination, PStream *source, int64_t length, int64_t *totalRead, int64_t *totalWritten,
               int bufferSize) {
  int64_t readSum = 0, writeSum = 0;
  // Cleared before the checks, so the totals are valid on the early returns too.
  if (totalRead) *totalRead = 0;
  if (totalWritten) *totalWritten = 0;
  if (length <= 0) return 0;
  if (!destination || !source) return -1;
  if (bufferSize <= 0) bufferSize = 32768;
  bufferSize = std::min(bufferSize, 33554432);
  std::vector<unsigned char> buf;
  // Running out of memory is turned into a return code, as callers of streams expect codes.
  try {
    buf.resize(size_t(bufferSize));
  } catch (const std::bad_alloc &) {
    return -1;
  }
  int rc = 0;
  int64_t left = length;
  while (left > 0) {
    // 70000 bytes through the default buffer are asked for as 32768, 32768 and 4464.
    uint32_t want = uint32_t(std::min<int64_t>(bufferSize, left));
    uint32_t got = 0;
    rc = source->read(buf.data(), want, &got);
    if (rc != 0) break;
    readSum += got;
    // A short read is taken as the end of the source, but the loop is left only after the write,
    // so that the final bytes still go out.
    bool last = got < want;
    uint32_t put = 0;
    rc = destination->write(buf.data(), got, &put);
    if (rc != 0) break;
    writeSum += put;
    left -= put;
    if (last) break;
  }
  // Filled in after a failure as well; when a write failed, the read total includes the block that
  // didn't get through.
  if (totalRead) *totalRead = readSum;
  if (totalWritten) *totalWritten = writeSum;
  return rc;
}

} // namespace LUtils
