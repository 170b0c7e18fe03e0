// LMRegionData's flat buffer: the region rectangle, then each channel's type
// and, for stored channels, its pixels. All words 32-bit little-endian.
#include <cstring>
#include <vector>

#include "core/src/framebuffer/lm_region_data.h"
#include "utils/messages/debug.h"

namespace LUtils {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "channel pixels are copied as stored: 32-bit little-endian words");

namespace {

constexpr int64_t kHeaderBytes = 20;

void putWord(unsigned char *&p, int32_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) *p++ = uint8_t(u >> (8 * i));
}

int32_t getWord(const unsigned char *p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(p[i]) << (8 * i);
  return int32_t(u);
}

} // namespace

int64_t LMRegionData::getBuffer(void *buffer, int64_t size) {
  const int64_t pixels = int64_t(width) * height;
  int64_t typeBytes = 0;
  for (int i = 0; i < channels.count(); ++i) typeBytes += channelTypeSize(channels[i].type);
  // Channels without a store count here although they add no pixels.
  const int64_t needed = kHeaderBytes + 4 * int64_t(channels.count()) + pixels * typeBytes;
  if (!buffer) return needed;
  if (size < needed) {
    debugPrintf("[LMRegionData::getBuffer] buffer not large enough\n");
    return 0;
  }
  unsigned char *p = static_cast<unsigned char *>(buffer);
  putWord(p, x0);
  putWord(p, y0);
  putWord(p, x1);
  putWord(p, y1);
  putWord(p, channels.count());
  for (int c = 0; c < channels.count(); ++c) {
    const ChannelBufferInfo &rec = channels[c];
    putWord(p, rec.type);
    if (!rec.store) continue;
    const size_t bytes = size_t(rec.store->bytesPerPixel());
    for (int64_t i = 0; i < pixels; ++i) {
      // A store sized for fewer pixels than the region gives zeros.
      if (const unsigned char *s = rec.store->pixel(i)) std::memcpy(p, s, bytes);
      else std::memset(p, 0, bytes);
      p += bytes;
    }
  }
  return 1;
}

int LMRegionData::setBuffer(const void *buffer, int64_t size) {
  if (!buffer || size < kHeaderBytes) return 0;
  const unsigned char *in = static_cast<const unsigned char *>(buffer);
  RegionInfo info;
  info.x0 = getWord(in);
  info.y0 = getWord(in + 4);
  info.x1 = getWord(in + 8);
  info.y1 = getWord(in + 12);
  const int32_t stored = getWord(in + 16);
  const int64_t w = int64_t(info.x1) - info.x0, h = int64_t(info.y1) - info.y0;
  if (w < 0 || h < 0 || stored < 0 || w > INT32_MAX || h > INT32_MAX || w * h > INT32_MAX) return 0;
  info.width = int(w);
  info.height = int(h);
  const int64_t pixels = w * h;

  // Check the whole buffer before anything of the region changes.
  const int n = std::min<int>(stored, channels.count());
  std::vector<char> holdsPixels(size_t(n), 0);
  int64_t pos = kHeaderBytes;
  int matching = 0;
  for (int c = 0; c < n; ++c, ++matching) {
    if (size - pos < 4) return 0;
    if (getWord(in + pos) != channels[c].type) break;
    pos += 4;
    holdsPixels[size_t(c)] = storedAfterPrepare(c, pixels);
    if (holdsPixels[size_t(c)]) {
      const int64_t bytes = pixels * channelTypeSize(channels[c].type);
      if (size - pos < bytes) return 0;
      pos += bytes;
    }
  }
  // New stores are made for the rectangle only when the buffer brings the
  // pixels of every channel that gets one: a header alone never makes the
  // region allocate more than the buffer holds.
  if (int64_t(pixelCount) < pixels)
    for (int c = matching; c < channels.count(); ++c)
      if (storedAfterPrepare(c, pixels)) return 0;

  setRegionInfo(&info);
  prepareStores();
  pos = kHeaderBytes;
  for (int c = 0; c < n; ++c) {
    ChannelBufferInfo &rec = channels[c];
    if (getWord(in + pos) != rec.type) break;
    pos += 4;
    if (!holdsPixels[size_t(c)]) continue;
    // A store that could not be made still has its pixels in the buffer.
    const size_t bytes = size_t(channelTypeSize(rec.type));
    for (int64_t i = 0; i < pixels; ++i) {
      if (unsigned char *d = rec.store ? rec.store->pixel(i) : nullptr) std::memcpy(d, in + pos, bytes);
      pos += int64_t(bytes);
    }
  }
  return 1;
}

} // namespace LUtils
