// Block storage of channel pixels.
#include "core/src/framebuffer/channel_store.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace LUtils {

// Allocates, sizes and frees the zeroed blocks that hold a channel's pixels. The store is empty
// after freeBlocks, and resize falls back to that state on failure, so block list and counters
// agree.
void ChannelStore::freeBlocks() {
  for (int i = 0; i < blocks_.count(); ++i) std::free(blocks_[i]);
  blocks_.freeMem();
  bytesPerPixel_ = 0;
  pixelsPerBlock_ = 0;
  bytesPerBlock_ = 0;
  pixelCount_ = 0;
}

bool ChannelStore::resize(int64_t pixels, int bytesPerPixel) {
  if (pixels < 0 || bytesPerPixel <= 0) {
    freeBlocks();
    return pixels == 0 || bytesPerPixel > 0;
  }
  // One 12-byte pixel asks for 12 bytes, is raised to 64 and lowered to 60, so a block holds 5
  // pixels.
  int64_t blockBytes = std::max(kMinBlockBytes, std::min(pixels * bytesPerPixel, kMaxBlockBytes));
  blockBytes = std::max<int64_t>(blockBytes - blockBytes % bytesPerPixel, bytesPerPixel);
  const bool keep = bytesPerPixel == bytesPerPixel_ && blocks_.count() > 0 && blockBytes * 4 >= bytesPerBlock_ &&
                    blockBytes <= bytesPerBlock_ * 4;
  if (!keep) {
    freeBlocks();
    bytesPerPixel_ = bytesPerPixel;
    bytesPerBlock_ = blockBytes;
    pixelsPerBlock_ = blockBytes / bytesPerPixel;
  }
  const int64_t needed = (pixels + pixelsPerBlock_ - 1) / pixelsPerBlock_;
  if (needed > INT32_MAX) {
    freeBlocks();
    return false;
  }
  try {
    while (blocks_.count() < needed) {
      void *b = std::calloc(1, size_t(bytesPerBlock_));
      // The table owns the block only once append returns, so a throwing append must free it here.
      if (!b) throw std::bad_alloc();
      try {
        blocks_.append(static_cast<unsigned char *>(b));
      } catch (...) {
        std::free(b);
        throw;
      }
    }
  } catch (const std::bad_alloc &) {
    freeBlocks();
    return false;
  } catch (const char *) {
    // The plug-ins' allocator reports its failure as a C string.
    freeBlocks();
    return false;
  }
  // Kept blocks beyond the need stay allocated for a later growth.
  pixelCount_ = pixels;
  return true;
}

// With 5 pixels per block and 12 in the store, blocks 0 to 2 give 5, 5 and 2; spare blocks give 0.
int ChannelStore::pixelsInBlock(int i) const {
  const int64_t start = int64_t(i) * pixelsPerBlock_;
  if (i < 0 || start >= pixelCount_) return 0;
  return int(std::min(pixelsPerBlock_, pixelCount_ - start));
}

} // namespace LUtils
