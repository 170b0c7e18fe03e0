// PBufStream: a PStream over one fixed buffer, its own or the caller's.
#pragma once

#include "utils/streams/pstream.h"

namespace LUtils {

// The buffer never grows. Reading at the end gives -1; seekEnd(k) counts back
// from the last byte.
class PBufStream : public PStream {
public:
  PBufStream() = default;
  PBufStream(const PBufStream &) = delete;
  PBufStream &operator=(const PBufStream &) = delete;
  ~PBufStream() override;

  // A new own buffer of length bytes (unset), position 0.
  void allocate(int64_t length);
  // Uses the caller's memory, which must outlive the stream; the position is
  // kept.
  void attach(void *data, int64_t length);
  unsigned char *getBuffer() { return buffer; }

  int open() override;
  int close() override;
  int flush() override { return -1; }
  int write(const void *data, uint32_t length, uint32_t *written) override;
  int writeString(const char *text) override;
  int read(void *out, uint32_t length, uint32_t *bytesRead) override;
  int seekSet(int64_t pos) override;
  int seekCur(int64_t offset) override;
  int seekEnd(int64_t offset) override;
  int64_t getSize() override { return size; }
  int64_t tell() override { return position; }
  int isEOF() override { return position >= size; }
  int openCount() override { return opens; }

private:
  void freeOwned();

  int opens = 0;
  int64_t position = 0;
  unsigned char *buffer = nullptr;
  int64_t size = 0;
  bool ownsBuffer = true;
};

} // namespace LUtils
