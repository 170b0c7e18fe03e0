// PBufStream: reads and writes within one fixed buffer.
#include "utils/streams/buf_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace LUtils {

PBufStream::~PBufStream() { freeOwned(); }

void PBufStream::freeOwned() {
  if (ownsBuffer) std::free(buffer);
  buffer = nullptr;
}

void PBufStream::allocate(int64_t length) {
  freeOwned();
  if (length < 0) length = 0;
  // A zero length still asks for one byte, because malloc(0) may return null, which would look
  // like a failure.
  buffer = static_cast<unsigned char *>(std::malloc(size_t(length ? length : 1)));
  if (!buffer) throw std::bad_alloc();
  ownsBuffer = true;
  size = length;
  position = 0;
}

void PBufStream::attach(void *data, int64_t length) {
  // Must run before ownsBuffer changes, as that flag still describes the old buffer.
  freeOwned();
  buffer = static_cast<unsigned char *>(data);
  size = length < 0 ? 0 : length;
  ownsBuffer = false;
}

int PBufStream::open() {
  opens++;
  position = 0;
  return 0;
}

int PBufStream::close() {
  opens--;
  return 0;
}

int PBufStream::write(const void *data, uint32_t length, uint32_t *written) {
  // Writes what fits: with size 10 and position 8, 5 bytes become 2. The difference is negative
  // when attach supplied a buffer shorter than the kept position; nothing is written then.
  int64_t n = std::min<int64_t>(length, size - position);
  if (n > 0) {
    memcpy(buffer + position, data, size_t(n));
    position += n;
  } else {
    n = 0;
  }
  if (written) *written = uint32_t(n);
  return 0;
}

int PBufStream::writeString(const char *text) {
  uint32_t n;
  return write(text, uint32_t(strlen(text)), &n);
}

int PBufStream::read(void *out, uint32_t length, uint32_t *bytesRead) {
  if (isEOF()) {
    if (bytesRead) *bytesRead = 0;
    return -1;
  }
  // The isEOF test above guarantees at least one byte remains, so n cannot be negative.
  int64_t n = std::min<int64_t>(length, size - position);
  memcpy(out, buffer + position, size_t(n));
  position += n;
  if (bytesRead) *bytesRead = uint32_t(n);
  return 0;
}

int PBufStream::seekSet(int64_t pos) {
  // Position size is allowed and means the end.
  if (pos < 0 || pos > size) return -1;
  position = pos;
  return 0;
}

int PBufStream::seekCur(int64_t offset) { return seekSet(position + offset); }

int PBufStream::seekEnd(int64_t offset) {
  // Counts back from the last byte, not from the end.
  if (offset < 0 || offset >= size) return -1;
  // With size 10, offset 0 gives position 9 and offset 9 gives 0. An empty buffer refuses every
  // offset.
  position = size - 1 - offset;
  return 0;
}

} // namespace LUtils
