// Sample bundles: the finished samples of a work order packed into the
// 17-byte items that go to the image buffer or back to the client (pixel x
// and y as u16, the colour as three f32, the level byte; little-endian).
#pragma once

#include <cstdint>
#include <vector>

namespace LUtils {

struct SampleRecord;

// The level byte of an item: the preview flag 0x80 with the level for the
// preview levels 0 to 63, the level's low seven bits for the full levels.
uint8_t bundleLevelByte(int level);

// Appends one item per run of consecutive samples of the same pixel, its
// colour the run's average, to out (cleared first); the number of items.
int packSampleBundle(const SampleRecord *records, int64_t count, std::vector<unsigned char> &out);

} // namespace LUtils
