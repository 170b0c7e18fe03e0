// ChannelStore: the pixels of one render channel of a region, kept in blocks
// of at most 32 MB so that no single allocation grows with the image.
#pragma once

#include <cstdint>

#include "utils/containers/table.h"

namespace LUtils {

// Pixel i lies in block i / pixelsPerBlock at byte (i mod pixelsPerBlock) *
// bytesPerPixel. Owned by one channel record; one thread at a time.
class ChannelStore {
public:
  static constexpr int64_t kMaxBlockBytes = 33554432;
  static constexpr int64_t kMinBlockBytes = 64;

  ChannelStore() = default;
  ~ChannelStore() { freeBlocks(); }
  ChannelStore(const ChannelStore &) = delete;
  ChannelStore &operator=(const ChannelStore &) = delete;

  // Sizes the store for `pixels` pixels of `bytesPerPixel` bytes. Blocks hold
  // max(64, min(pixels * bytes, 32 MB)) bytes lowered to a whole pixel. When
  // the pixel size stays and the new block size is within a factor of four of
  // the current one, the blocks stay and only missing ones are added. New
  // blocks are zeroed. False (store emptied) when memory runs out.
  bool resize(int64_t pixels, int bytesPerPixel);
  void freeBlocks();

  // Address of pixel i, or null outside the store.
  unsigned char *pixel(int64_t i) {
    if (i < 0 || i >= pixelCount_) return nullptr;
    // A region's store is one block: every pixel written and copied goes
    // through here, and the division is most of its cost.
    if (i < pixelsPerBlock_) return blocks_[0] + i * bytesPerPixel_;
    return blocks_[int(i / pixelsPerBlock_)] + (i % pixelsPerBlock_) * bytesPerPixel_;
  }
  // Address of pixel i when pixels i to i + n - 1 lie one after the other in
  // one block, else null.
  unsigned char *run(int64_t i, int64_t n) {
    if (i < 0 || n <= 0 || i + n > pixelCount_) return nullptr;
    if (i / pixelsPerBlock_ != (i + n - 1) / pixelsPerBlock_) return nullptr;
    return pixel(i);
  }
  const unsigned char *pixel(int64_t i) const { return const_cast<ChannelStore *>(this)->pixel(i); }

  int blockCount() const { return blocks_.count(); }
  unsigned char *block(int i) { return blocks_[i]; }
  // Pixels that block i holds (the last one only the rest).
  int pixelsInBlock(int i) const;

  int bytesPerPixel() const { return bytesPerPixel_; }
  int64_t pixelsPerBlock() const { return pixelsPerBlock_; }
  int64_t bytesPerBlock() const { return bytesPerBlock_; }
  int64_t pixelCount() const { return pixelCount_; }

private:
  Table<unsigned char *> blocks_{100};
  int bytesPerPixel_ = 0;
  int64_t pixelsPerBlock_ = 0;
  int64_t bytesPerBlock_ = 0;
  int64_t pixelCount_ = 0;
};

} // namespace LUtils
