// Packing finished samples into bundle items.
#include "plugins/rtengine/RTEngine/image/sample_bundle.h"

#include <algorithm>
#include <cmath>

#include "lumo/distributed_task.h"
#include "plugins/rtengine/RTEngine/hub/le_bytes.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"

namespace LUtils {

namespace {

constexpr int kPreviewLevelCount = 64;

// Pixel index of a sample position: 12.7 gives 12, and values past the u16 range stop at 65535.
// Clamping comes before the cast because converting an out-of-range double is undefined.
uint16_t pixelOf(double v) {
  // Written as a negation so that NaN lands here too, along with negative positions.
  if (!(v >= 0.0)) return 0;
  return uint16_t(std::min(std::floor(v), 65535.0));
}

// samples must be at least 1, since the sum is divided by it; the packer starts each run at 1.
void closeItem(std::vector<unsigned char> &out, uint16_t x, uint16_t y, const Color &sum, int samples, uint8_t level) {
  unsigned char item[kRenderDataItemBytes];
  item[0] = uint8_t(x);
  item[1] = uint8_t(x >> 8);
  item[2] = uint8_t(y);
  item[3] = uint8_t(y >> 8);
  const float n = float(samples);
  putLEFloat(item + 4, sum.r / n);
  putLEFloat(item + 8, sum.g / n);
  putLEFloat(item + 12, sum.b / n);
  item[16] = level;
  out.insert(out.end(), item, item + kRenderDataItemBytes);
}

} // namespace

uint8_t bundleLevelByte(int level) {
  // Level 5 gives 0x85 and level 64 gives 0x40. Full levels wrap after 127, so level 200 gives
  // 0x48, slot 72 of the store.
  return level >= 0 && level < kPreviewLevelCount ? uint8_t(0x80 | level) : uint8_t(level & 0x7F);
}

int packSampleBundle(const SampleRecord *records, int64_t count, std::vector<unsigned char> &out) {
  out.clear();
  if (!records || count <= 0) return 0;
  int items = 0;
  uint16_t x = pixelOf(records[0].x), y = pixelOf(records[0].y);
  Color sum = records[0].colourSum;
  uint8_t level = bundleLevelByte(records[0].level);
  int merged = 1;
  for (int64_t i = 1; i < count; ++i) {
    const SampleRecord &r = records[i];
    const uint16_t rx = pixelOf(r.x), ry = pixelOf(r.y);
    // Only neighbours are compared: pixels A A B A give three items, not two. The item keeps the
    // level of the run's first sample.
    if (rx == x && ry == y) {
      sum += r.colourSum;
      ++merged;
      continue;
    }
    closeItem(out, x, y, sum, merged, level);
    ++items;
    x = rx;
    y = ry;
    sum = r.colourSum;
    level = bundleLevelByte(r.level);
    merged = 1;
  }
  // The loop closes a run only when the pixel changes, so the last one is still open here; count >
  // 0 guarantees there is one.
  closeItem(out, x, y, sum, merged, level);
  return items + 1;
}

} // namespace LUtils
