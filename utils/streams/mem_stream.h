// PMemStream: a growable PStream over a chain of equal-sized memory blocks.
#pragma once

#include "utils/streams/pstream.h"

namespace LUtils {

// Size is the highest position written. Reading at the end gives 0 with 0
// bytes; seekEnd goes to the end whatever its offset.
class PMemStream : public PStream {
public:
  explicit PMemStream(int blockSize);
  PMemStream(const PMemStream &) = delete;
  PMemStream &operator=(const PMemStream &) = delete;
  ~PMemStream() override;

  // -1 when already open.
  int open() override;
  int close() override;
  int flush() override { return -1; }
  int write(const void *data, uint32_t length, uint32_t *written) override;
  int writeString(const char *text) override;
  int read(void *buffer, uint32_t length, uint32_t *bytesRead) override;
  // -1 outside 0..size, -2 when the block chain ends early.
  int seekSet(int64_t position) override;
  int seekCur(int64_t offset) override;
  int seekEnd(int64_t offset) override;
  int64_t getSize() override { return size; }
  int64_t tell() override { return position; }
  int isEOF() override { return position == size; }
  int openCount() override { return isOpen ? 1 : 0; }

  // Writes the whole content to destination, ignoring its codes; -1 when the
  // block chain ends early.
  int writeTo(PStream *destination);
  // Empties the stream; the blocks are freed or kept for reuse.
  void reset(bool freeBlocks);
  int blockCount() const;

private:
  struct Node {
    unsigned char *block;
    Node *next;
  };
  Node *newNode();
  void freeBlocks();

  Node *first = nullptr;
  int64_t size = 0;
  Node *current = nullptr;
  int64_t position = 0;
  bool isOpen = false;
  int blockSize;
};

} // namespace LUtils
