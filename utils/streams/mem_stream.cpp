// PMemStream: a stream over a linked chain of fixed-size blocks.
#include "utils/streams/mem_stream.h"

#include <algorithm>
#include <cstring>

namespace LUtils {

// Keeps bytes in a linked chain of equal blocks that grows as writes fill it. position is the
// logical offset and current the block that holds it, so the two must move together: reads and
// writes step on when a block is used up, and seekSet walks from the first block. size limits what
// can be read, while the chain may be longer. A block size below 1 becomes 1, because offsets are
// taken modulo it.
PMemStream::PMemStream(int bs) : blockSize(bs > 0 ? bs : 1) {}

PMemStream::~PMemStream() { freeBlocks(); }

PMemStream::Node *PMemStream::newNode() { return new Node{new unsigned char[size_t(blockSize)], nullptr}; }

void PMemStream::freeBlocks() {
  while (first) {
    Node *n = first;
    first = n->next;
    delete[] n->block;
    delete n;
  }
  current = nullptr;
}

int PMemStream::blockCount() const {
  int n = 0;
  for (Node *p = first; p; p = p->next) n++;
  return n;
}

int PMemStream::open() {
  if (isOpen) return -1;
  position = 0;
  current = first;
  isOpen = true;
  return 0;
}

int PMemStream::close() {
  isOpen = false;
  return 0;
}

int PMemStream::write(const void *data, uint32_t length, uint32_t *written) {
  if (written) *written = 0;
  if (length == 0) return 0;
  // The first block is made here, so an empty stream has no current block until something is
  // written.
  if (!first) {
    first = newNode();
    current = first;
  }
  const unsigned char *src = static_cast<const unsigned char *>(data);
  uint32_t left = length;
  while (left > 0) {
    int64_t offset = position % blockSize;
    // With blocks of 4 bytes, 6 bytes written at position 3 go out as chunks of 1, 4 and 1.
    uint32_t chunk = uint32_t(std::min<int64_t>(left, blockSize - offset));
    memcpy(current->block + offset, src, chunk);
    if (written) *written += chunk;
    // A filled block gets its successor at once.
    if (offset + chunk == blockSize) {
      // An existing successor is reused: it holds later data during an overwrite, or is a spare
      // left by reset(false). Replacing it would lose the rest of the chain.
      if (!current->next) current->next = newNode();
      current = current->next;
    }
    position += chunk;
    size = std::max(size, position);
    src += chunk;
    left -= chunk;
  }
  return 0;
}

int PMemStream::writeString(const char *text) {
  uint32_t n;
  return write(text, uint32_t(strlen(text)), &n);
}

int PMemStream::read(void *buffer, uint32_t length, uint32_t *bytesRead) {
  if (bytesRead) *bytesRead = 0;
  if (length == 0) return 0;
  int64_t left = length;
  // The request is cut to what is stored: 5 bytes asked at position 8 of 10 give 2.
  if (position + left > size) {
    left = size - position;
    if (left <= 0) return 0;
  }
  unsigned char *dst = static_cast<unsigned char *>(buffer);
  while (left > 0) {
    int64_t offset = position % blockSize;
    int64_t chunk = std::min<int64_t>(left, blockSize - offset);
    if (!current) return -1;
    memcpy(dst, current->block + offset, size_t(chunk));
    if (bytesRead) *bytesRead += uint32_t(chunk);
    if (offset + chunk == blockSize) current = current->next;
    position += chunk;
    dst += chunk;
    left -= chunk;
  }
  return 0;
}

int PMemStream::seekSet(int64_t pos) {
  if (pos < 0 || pos > size) return -1;
  position = pos;
  Node *n = first;
  // Position 9 in blocks of 4 takes 9 / 4 = 2 steps, and the offset of 1 is worked out again by
  // the next read or write.
  for (int64_t i = pos / blockSize; i > 0; i--) {
    if (!n) return -2;
    n = n->next;
  }
  current = n;
  return 0;
}

int PMemStream::seekCur(int64_t offset) { return seekSet(position + offset); }

int PMemStream::seekEnd(int64_t) { return seekSet(size); }

int PMemStream::writeTo(PStream *destination) {
  if (size == 0) return 0;
  int64_t left = size;
  for (Node *n = first; left > 0; n = n->next) {
    if (!n) return -1;
    // Only the used part of the last block goes out: a size of 9 in blocks of 4 gives 4, 4 and 1.
    // The stream's own position doesn't move.
    uint32_t chunk = uint32_t(std::min<int64_t>(left, blockSize));
    uint32_t ignored;
    destination->write(n->block, chunk, &ignored);
    left -= chunk;
  }
  return 0;
}

void PMemStream::reset(bool freeAll) {
  size = 0;
  position = 0;
  if (freeAll) freeBlocks();
  else current = first;
}

} // namespace LUtils
