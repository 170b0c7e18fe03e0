// The tile sample patterns: a net row per tile, scrambled within the classes
// that keep every sample's pixel, then reordered by reversed blocks.
#include "plugins/rtengine/RTEngine/image/tile_patterns.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "utils/math/table_random.h"

namespace LUtils {

namespace {

constexpr uint32_t kPatternSeed = 1234;
// Half the generator's range: a draw above it takes the branch.
constexpr int kCoin = 16383;

// Row r of the y pattern set is an affine map of the sample index's bits:
// y[j] = base XOR the columns of the bits set in j. The maps were chosen so
// that every row is a net and visits each pixel once (checked by the tests).
struct RowMap {
  uint8_t base;
  uint8_t columns[6];
};
constexpr RowMap kRows[kPatternRows] = {
    {27, {32, 48, 24, 52, 10, 17}},
    {44, {43, 24, 16, 36, 40, 49}},
    {44, {36, 54, 31, 27, 48, 39}},
    {5, {38, 49, 10, 24, 42, 63}},
    {22, {53, 30, 32, 13, 27, 58}},
    {55, {58, 21, 50, 27, 35, 15}},
    {44, {33, 28, 40, 57, 14, 35}},
    {10, {40, 51, 9, 39, 49, 26}},
    {59, {47, 23, 37, 26, 15, 38}},
    {51, {55, 25, 20, 31, 33, 8}},
    {38, {48, 26, 18, 38, 62, 41}},
    {39, {34, 27, 20, 48, 40, 38}},
    {26, {49, 28, 10, 14, 32, 20}},
    {2, {60, 31, 16, 37, 55, 26}},
    {37, {39, 56, 44, 35, 63, 21}},
    {42, {58, 18, 27, 38, 31, 12}},
    {22, {43, 16, 30, 45, 55, 60}},
    {57, {54, 33, 8, 14, 58, 36}},
    {26, {44, 29, 38, 25, 60, 11}},
    {23, {40, 29, 59, 11, 61, 42}},
    {26, {39, 22, 47, 27, 10, 61}},
    {9, {37, 52, 29, 11, 49, 30}},
    {15, {32, 22, 12, 9, 61, 38}},
    {50, {52, 19, 59, 24, 55, 58}},
    {3, {42, 48, 16, 45, 53, 57}},
    {27, {63, 34, 41, 19, 57, 26}},
    {11, {60, 19, 31, 27, 59, 45}},
    {30, {51, 22, 45, 52, 40, 35}},
    {29, {37, 51, 59, 19, 11, 41}},
    {52, {63, 47, 48, 8, 59, 26}},
    {27, {36, 59, 21, 13, 22, 57}},
    {40, {60, 47, 32, 26, 11, 35}},
    {38, {43, 60, 13, 56, 17, 39}},
    {20, {59, 43, 54, 8, 30, 49}},
    {4, {63, 31, 40, 25, 11, 54}},
    {55, {39, 20, 46, 19, 24, 33}},
    {41, {49, 16, 8, 30, 10, 46}},
    {39, {32, 20, 45, 16, 59, 53}},
    {49, {49, 20, 44, 25, 34, 51}},
    {39, {46, 28, 36, 15, 41, 31}},
    {3, {61, 34, 18, 41, 57, 14}},
    {43, {32, 55, 24, 36, 58, 40}},
    {43, {63, 32, 53, 26, 44, 39}},
    {38, {48, 39, 62, 55, 35, 47}},
    {1, {34, 20, 14, 9, 17, 35}},
    {58, {32, 31, 17, 27, 60, 19}},
    {28, {40, 26, 22, 18, 15, 46}},
    {50, {54, 40, 9, 44, 38, 58}},
    {30, {48, 44, 12, 26, 18, 61}},
    {48, {37, 27, 46, 34, 61, 13}},
    {4, {58, 36, 49, 61, 9, 20}},
    {12, {62, 34, 8, 16, 36, 9}},
    {63, {42, 22, 31, 58, 12, 45}},
    {11, {40, 53, 62, 39, 47, 27}},
    {45, {53, 42, 38, 50, 23, 63}},
    {24, {62, 37, 18, 13, 38, 19}},
    {28, {49, 29, 18, 43, 58, 9}},
    {24, {60, 35, 45, 52, 27, 63}},
    {58, {63, 39, 16, 48, 36, 58}},
    {3, {46, 55, 13, 60, 28, 51}},
    {46, {41, 24, 23, 9, 52, 28}},
    {55, {63, 18, 31, 20, 9, 60}},
    {44, {53, 21, 57, 63, 26, 52}},
    {60, {42, 61, 34, 13, 25, 58}},
    {43, {32, 48, 40, 60, 10, 17}},
};

uint8_t bitReverse6(int j) {
  int r = 0;
  for (int b = 0; b < 6; ++b)
    if (j >> b & 1) r |= 1 << (5 - b);
  return uint8_t(r);
}

// Exchanges entries whose values agree after division by m <= 8, so that
// every sample keeps its pixel (value >> 3).
void scramble(uint8_t *row, TableRandom &random) {
  for (int g = 0; g < 3; ++g) {
    const int h = 64 >> g, m = 2 << g;
    for (int s = 0; s < 64; s += h) {
      int position[32] = {};
      for (int i = s; i < s + h / 2; ++i) position[row[i] / m] = i;
      for (int j = s + h / 2; j < s + h; ++j)
        if (random.next() > kCoin) std::swap(row[j], row[position[row[j] / m]]);
    }
  }
}

// The process's patterns in chunks of tiles that never move once
// published: a reader loads a chunk's pointer and reads it while the store
// grows. The largest image (65535 pixels a side) has 8192 x 8192 tiles.
class ProcessPatterns {
public:
  static constexpr int kChunkTiles = 256;
  static constexpr int kMaxTiles = 8192 * 8192;

  void ensure(int tiles) {
    tiles = std::min(std::max(tiles, 0), kMaxTiles);
    std::lock_guard<std::mutex> hold(lock);
    while (built < tiles) {
      auto chunk = std::make_unique<uint8_t[]>(size_t(kChunkTiles) * 2 * TilePatternTable::kSamples);
      for (int t = 0; t < kChunkTiles; ++t) {
        uint8_t *x = chunk.get() + size_t(t) * 2 * TilePatternTable::kSamples;
        TilePatternTable::buildTile(x, x + TilePatternTable::kSamples, random);
      }
      chunks[built / kChunkTiles].store(chunk.release(), std::memory_order_release);
      built += kChunkTiles;
    }
  }

  int offset(int tile, int sample, int axis) const {
    if (tile < 0 || tile >= kMaxTiles || sample < 0 || sample >= TilePatternTable::kSamples) return 0;
    const uint8_t *chunk = chunks[tile / kChunkTiles].load(std::memory_order_acquire);
    if (!chunk) return 0;
    const size_t at = size_t(tile % kChunkTiles) * 2 * TilePatternTable::kSamples +
                      size_t(axis ? TilePatternTable::kSamples : 0) + size_t(sample);
    return TilePatternTable::offsetOf(chunk[at]);
  }

private:
  std::mutex lock;
  int built = 0;
  TableRandom random{kPatternSeed};
  // Kept for the process's life: readers may hold any of them.
  std::atomic<const uint8_t *> chunks[kMaxTiles / kChunkTiles] = {};
};

ProcessPatterns &processPatterns() {
  static ProcessPatterns *patterns = new ProcessPatterns;
  return *patterns;
}

} // namespace

void patternRow(int row, uint8_t out[64]) {
  const RowMap &map = kRows[std::min(std::max(row, 0), kPatternRows - 1)];
  for (int j = 0; j < 64; ++j) {
    uint8_t v = map.base;
    for (int b = 0; b < 6; ++b)
      if (j >> b & 1) v ^= map.columns[b];
    out[j] = v;
  }
}

void TilePatternTable::buildTile(uint8_t *x, uint8_t *y, TableRandom &random) {
  for (int j = 0; j < kSamples; ++j) x[j] = bitReverse6(j);
  patternRow(std::min(int(random.next() * 65.0 / 32767.0), kPatternRows - 1), y);
  scramble(x, random);
  scramble(y, random);
  for (int o = 64; o >= 2; o /= 2)
    for (int s = 0; s < 64; s += o)
      if (random.next() > kCoin) {
        std::reverse(x + s, x + s + o);
        std::reverse(y + s, y + s + o);
      }
}

void TilePatternTable::build(int n) {
  tiles = std::max(n, 0);
  table.assign(size_t(tiles) * 2 * kSamples, 0);
  TableRandom random(kPatternSeed);
  for (int t = 0; t < tiles; ++t)
    buildTile(table.data() + size_t(t) * kSamples, table.data() + (size_t(tiles) + size_t(t)) * kSamples, random);
}

int TilePatternTable::offset(int tile, int sample, int axis) const {
  if (tile < 0 || tile >= tiles || sample < 0 || sample >= kSamples) return 0;
  const size_t at = (size_t(axis ? tiles : 0) + size_t(tile)) * kSamples + size_t(sample);
  return offsetOf(table[at]);
}

void buildTilePatterns(int tiles) { processPatterns().ensure(tiles); }

int tileSampleOffset(int tile, int sample, int axis) { return processPatterns().offset(tile, sample, axis); }

int pixelSeed(int x, int y) {
  // The rotation by -23 degrees in single precision, widened.
  constexpr float kCos = 0.92050486f, kSin = -0.39073112f;
  constexpr double kTurns = 227.0, kPi = 3.1415927410125732, kRange = 16777215.0;
  const double d = double(x) * double(kCos) - double(y) * double(kSin);
  double f = d - std::trunc(d);
  if (f < 0.0) f += 1.0;
  const double h = std::sin(f * kTurns * kPi) * kRange;
  return int(int64_t(std::floor(h)) & 0xFFFFFF);
}

} // namespace LUtils
