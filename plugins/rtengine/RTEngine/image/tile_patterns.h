// The sample patterns of the image's 8 x 8 tiles and the per-pixel seeds of
// the low-discrepancy numbers. A preview level puts one sample in every tile
// at the pixel its pattern names, so that 64 levels cover every pixel of the
// tile once and every prefix of them spreads evenly over it.
#pragma once

#include <cstdint>
#include <vector>

namespace LUtils {

class TableRandom;

// Entry j of tile t is the position of the tile's sample j on a 64 x 64
// sub-grid of the tile: the pixel is (x >> 3, y >> 3), the low three bits a
// sub-pixel position. Every process of a render builds the same table (the
// sample store's slot grids depend on it): the generator is the fixed one,
// seeded 1234 before each build.
class TilePatternTable {
public:
  static constexpr int kSamples = 64;

  void build(int tiles);
  int tileCount() const { return tiles; }
  // The pixel offset (0 .. 7) in the tile of sample `sample` (0 .. 63), axis
  // 0 for x, 1 for y.
  int offset(int tile, int sample, int axis) const;
  // x patterns of every tile, then the y patterns.
  const std::vector<uint8_t> &bytes() const { return table; }

  // The generator's draws of one tile, in order: its x and y patterns (64
  // entries each). Every tile takes the same number of draws, so a tile's
  // patterns do not depend on how many tiles a table holds.
  static void buildTile(uint8_t *x, uint8_t *y, TableRandom &random);
  // The pixel offset (0 .. 7) of a pattern entry.
  static int offsetOf(uint8_t entry) { return int(float(entry) * (1.0f / 64.0f) * 8.0f); }

private:
  int tiles = 0;
  std::vector<uint8_t> table;
};

// The rows the y patterns are drawn from: each a permutation of 0 .. 63 whose
// points (j, y[j]) form a (0, 6, 2)-net in base 2 and, with the bit-reversed
// x pattern, visit every pixel of the tile once.
constexpr int kPatternRows = 65;
void patternRow(int row, uint8_t out[64]);

// The process's patterns, shared by every engine of the process: each image
// buffer's setup makes sure they cover its tile count, and its threads read
// them without a lock while another engine's setup adds tiles for a larger
// image (what is there never moves or changes). A tile outside what was
// built reads offset 0.
void buildTilePatterns(int tiles);
int tileSampleOffset(int tile, int sample, int axis);

// The 24-bit seed of pixel (x, y): a hash of a rotated coordinate through a
// sine. Peers of one render run one build of the library (the sine may
// differ between math libraries).
int pixelSeed(int x, int y);

} // namespace LUtils
