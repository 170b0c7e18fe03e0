// LMRegionData::getPixels: conversion of a stored channel into a pixel format.
#include <cstring>

#include "core/src/framebuffer/lm_region_data.h"
#include "core/src/framebuffer/pixel_format.h"

namespace LUtils {

namespace {

// Converts a rectangle of one stored channel into a caller's buffer, one pixel at a time. All the
// checks that can refuse come before the first filter is begun and before anything is written, so
// a return of 0 leaves the buffer untouched and each begin has its end. Samples are copied out
// with memcpy because the raw bytes need not be aligned for a float.
float readFloat(const unsigned char *p, int k = 0) {
  float v;
  std::memcpy(&v, p + 4 * k, 4);
  return v;
}

} // namespace

int LMRegionData::getPixels(int c, int ac, const PixelRect &r, int format, int64_t bufferSize, void *buffer, bool bgr,
                            int filterCount, ColorFilter *const *filters) {
  // The far corner and the size must both lie inside the region: rows and
  // columns are walked by the size.
  if (r.x < 0 || r.y < 0 || r.x1 > width || r.y1 > height || r.w < 0 || r.h < 0 || int64_t(r.x) + r.w > width ||
      int64_t(r.y) + r.h > height)
    return 0;
  // Output rows are packed without padding: 10 x 4 pixels at 4 bytes each need 160 bytes. A null
  // buffer is accepted only for an empty rectangle.
  if (bufferSize < int64_t(pixelFormatBytes(format)) * r.w * r.h || (!buffer && r.w > 0 && r.h > 0)) return 0;
  if (!validChannel(c)) return 0;
  const ChannelBufferInfo &rec = channels[c];
  ChannelStore *store = rec.store;
  if (!store || store->pixelCount() < int64_t(width) * height) return 0;
  // The switch below has no default, so another type would leave the pixels unwritten.
  if (rec.type < channelFloat || rec.type > channelNormal) return 0;
  // A missing or too small alpha channel is no failure: every pixel then gets alpha 1.
  ChannelStore *alphaStore = validChannel(ac) ? channels[ac].store : nullptr;
  if (alphaStore && alphaStore->pixelCount() < int64_t(width) * height) alphaStore = nullptr;

  const bool filtering = rec.type == channelColor && rec.alias != kAlphaAlias && filters && filterCount > 0;
  if (filtering)
    for (int f = 0; f < filterCount; ++f)
      if (filters[f]) filters[f]->begin();

  unsigned char *out = static_cast<unsigned char *>(buffer);
  const int bytes = pixelFormatBytes(format);
  for (int row = 0; row < r.h; ++row) {
    for (int k = 0; k < r.w; ++k) {
      // The source index steps by the region's width, the target by the rectangle's. With width
      // 100 and a rectangle 20 wide at (10, 2), k = 3 in row 1 reads pixel 13 + 3 * 100 = 313 and
      // writes pixel 3 + 20 = 23.
      const int64_t i = int64_t(r.x + k) + int64_t(r.y + row) * width;
      unsigned char *dst = out + (int64_t(k) + int64_t(row) * r.w) * bytes;
      const unsigned char *p = store->pixel(i);
      const float alpha = alphaStore ? readFloat(alphaStore->pixel(i)) : 1.0f;
      switch (rec.type) {
      case channelFloat: writePixelFromFloat(format, dst, readFloat(p), alpha, bgr); break;
      case channelColor: {
        Color col(readFloat(p, 0), readFloat(p, 1), readFloat(p, 2));
        // Filters run in array order on a local colour, so the stored channel keeps its values.
        if (filtering)
          for (int f = 0; f < filterCount; ++f)
            if (filters[f]) filters[f]->apply(col, 1.0f, 1.0f);
        writePixelFromColor(format, dst, col, alpha, bgr);
        break;
      }
      case channelVec2: writePixelFromVec2(format, dst, readFloat(p, 0), readFloat(p, 1), alpha, bgr); break;
      case channelPacked: {
        int32_t n;
        std::memcpy(&n, p, 4);
        writePixelFromPacked(format, dst, n, alpha, bgr);
        break;
      }
      case channelNormal: {
        // Components from -1 to 1 are moved to 0 to 1: -1 gives 0, 0 gives 0.5, 1 gives 1. Nothing
        // is clamped here.
        const Color col(readFloat(p, 0) * 0.5f + 0.5f, readFloat(p, 1) * 0.5f + 0.5f, readFloat(p, 2) * 0.5f + 0.5f);
        writePixelFromColor(format, dst, col, alpha, bgr);
        break;
      }
      }
    }
  }

  if (filtering)
    for (int f = 0; f < filterCount; ++f)
      if (filters[f]) filters[f]->end();
  return 1;
}

} // namespace LUtils
