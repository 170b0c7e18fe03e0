// The tiles layout drawn at frame start, the tile-or-mortar classification
// and the colour, bounds and bump gradient built on it.
#include "plugins/textures/TexMax/tex_tiles.h"

#include <algorithm>
#include <cmath>

#include "plugins/textures/base/color_intervals.h"
#include "plugins/textures/base/float_to_int.h"

namespace LumoTextures {

namespace {

// Decides for a uv point whether it lies on a tile or in the mortar, and derives colour and bump
// from that one answer. At frame start the hole flags and row shifts are drawn from the seed into
// two tables. The classification then scales the point to tile units, applies the bond's row and
// column changes, shifts the row, looks up the hole flag and compares the place inside the tile
// with the gap. The lookup must build its key by the same formula as the drawing. The two colours
// here stand in for unset textures.
const AColor tilesWhite(1.0f, 1.0f, 1.0f, 1.0f);
const AColor mortarBlack(0.0f, 0.0f, 0.0f, 1.0f);

// A count or index as the layout holds it, within the 32-bit range.
int64_t cellIndex(float x) { return std::clamp<int64_t>(truncToInt64(x), INT32_MIN, INT32_MAX); }

// Zero changes and periods would divide by zero; they count as 1.
float nonZeroChange(float c) { return c != 0.0f ? c : 1.0f; }
int positivePeriod(int n) { return n > 0 ? n : 1; }

// Differs from both real flags, 0 and 1, so frameBegin can tell a key that still waits for its
// first draw.
constexpr uint8_t noKey = 0xFF;

} // namespace

void TexTiles::params(LumoSDK::Params<TexTiles> p) {
  using T = TexTiles;
  MappedTexture::params(p);
  p.add("color_mortar", &T::colorMortar, "Mortar color");
  p.add("color_tiles", &T::colorTiles, "Tiles color");
  p.add("horizontal_count", &T::horizontalCount, 1.0f, "Tiles horizontal count");
  p.add("vertical_count", &T::verticalCount, 1.0f, "Tiles vertical count");
  p.add("color_variance", &T::colorVariance, 0.0f, "Color variance");
  p.add("horizontal_gap", &T::horizontalGap, 0.0f, "Horizontal gap between tiles");
  p.add("vertical_gap", &T::verticalGap, 0.0f, "Vertical gap between tiles");
  p.add("pattern_type", &T::patternType, 0,
        "Tiles pattern: 0-Custom Tiles, 1-Running Bond, 2-Common Flemish Bond, 3-English Bond, 4-1/2 Running Bond, "
        "5-Stack Bond, 6-Fine Running Bond, 7-Fine Stack Bond");
  p.add("line_shift", &T::lineShift, 0.5f, "Line shift");
  p.add("random_shift", &T::randomShift, 0.0f, "Random shift");
  p.add("edge_roughness", &T::edgeRoughness, 0.0f, "Edge roughness");
  p.add("holes", &T::holes, 0, "Holes");
  p.add("random_seed", &T::randomSeed, 0, "Random seed");
  p.add("fade_variance", &T::fadeVariance, 0, "Fade variance");
  p.add("row_modify", &T::rowModify, 0, "if 1 - custom row parameters");
  p.add("column_modify", &T::columnModify, 0, "if 1 - custom column parameters");
  p.add("per_row", &T::perRow, 1, "every per_row row is modified by corresponding change value");
  p.add("row_change", &T::rowChange, 1.0f, "row change value modifying the number of tiles in affected rows");
  p.add("per_column", &T::perColumn, 1, "every per_column column is modified by corresponding change value");
  p.add("column_change", &T::columnChange, 1.0f,
        "column change value modifying the number of tiles in affected columns");
}

// Whichever case is taken, the periods are at least 1 and the changes are not 0, so isTile can
// divide and take remainders by them unchecked. Preset 2, for example, modifies every second row
// and every second column with a row change of 0.5, which halves the tile width where both meet.
TexTiles::Bond TexTiles::bond() const {
  switch (patternType) {
  case 1: return {0, 0, 1, 1, 1.0f, 1.0f, 0.0f};
  case 2: return {1, 1, 2, 2, 0.5f, 1.0f, lineShift};
  case 3: return {1, 1, 2, 1, 0.5f, 1.0f, 0.0f};
  case 4: return {0, 0, 1, 1, 1.0f, 1.0f, 0.25f};
  case 5: return {0, 0, 1, 1, 1.0f, 1.0f, 0.5f};
  case 6: return {1, 1, 2, 1, 0.5f, 0.5f, 0.0f};
  case 7: return {1, 1, 2, 1, 0.5f, 0.5f, 0.5f};
  default:
    return {rowModify,
            columnModify,
            positivePeriod(perRow),
            positivePeriod(perColumn),
            nonZeroChange(rowChange),
            nonZeroChange(columnChange),
            lineShift};
  }
}

void TexTiles::frameBegin(LumoRenderer *renderer) {
  MappedTexture::frameBegin(renderer);
  // Seeding at each frame start makes the layout depend on random_seed and the parameters, not on
  // how many frames came before.
  random.seed(uint32_t(randomSeed));
  // A count of 4 with a row change of 0.5 and a line shift of 0.5 gives 8.5, cut to 8 columns.
  tileColumns = int(cellIndex(horizontalCount / nonZeroChange(rowChange) + lineShift));
  tileRows = int(cellIndex(verticalCount / nonZeroChange(columnChange)));
  block.frequency = 2.0f * std::min(horizontalCount, verticalCount);
  // Both tables are emptied before the early returns below. A layout that is not drawn therefore
  // has no holes and no shifts, rather than those of the previous frame.
  holeFlags.clear();
  rowShifts.clear();
  if (tileRows < 0 || tileColumns < 0) return;
  // Each factor is at most 2^31, so the product fits in 64 bits where 32 would overflow.
  const int64_t cells = (int64_t(tileRows) + 1) * (int64_t(tileColumns) + 1);
  if (cells > maxLayoutCells) return;
  // One more than the highest key. Two rows and three columns use keys 0 to 9, so 10 entries,
  // although the loops below visit 12 cells.
  holeFlags.assign(size_t(int64_t(tileRows) * tileColumns + tileColumns + 1), noKey);
  rowShifts.reserve(size_t(tileRows) + 1);
  for (int64_t j = 0; j <= tileRows; j++) {
    for (int64_t i = 0; i <= tileColumns; i++) {
      // Drawn for every cell, even one whose key is already taken, so the number of draws per row
      // stays fixed. The hole parameter acts as a percentage: at 25, the remainders 0 to 24 make a
      // hole.
      const int r = random.next() % 100;
      // The last tile of a row shares its key with the first of the next:
      // the first draw for a key is the one kept.
      uint8_t &flag = holeFlags[size_t(j * tileColumns + i)];
      if (flag == noKey) flag = float(holes) > float(r) ? 1 : 0;
    }
    // Drawn after the tiles of its row from the same sequence, so changing this order changes the
    // whole layout for a given seed. A draw of 40 with a random shift of 0.5 moves the row by 0.2
    // tiles.
    const int r = random.next() % 100;
    rowShifts.push_back(float(r) / 100.0f * randomShift);
  }
}

size_t TexTiles::drawnKeys() const {
  size_t n = 0;
  for (uint8_t f : holeFlags) n += f != noKey ? 1 : 0;
  return n;
}

bool TexTiles::isTile(float u, float v) const {
  const Bond s = bond();
  // The pattern repeats every unit and is mirrored at zero: 1.25 and -0.25 both read as 0.25.
  const float au = std::fabs(u), av = std::fabs(v);
  const float fu = au - std::trunc(au), fv = av - std::trunc(av);
  const PerlinNoise *tables = getPerlinNoise();
  float e1 = 0.0f, e2 = 0.0f;
  if (tables) {
    // The two offsets read the noise at depths 0 and 10, so the edges do not move by the same
    // amount in u and v. Without the noise tables both stay 0 and the edges are straight.
    e1 = float(tables->noise(block, 10.0f * fu, 10.0f * fv, 0.0)) * edgeRoughness / 1000.0f;
    e2 = float(tables->noise(block, 10.0f * fu, 10.0f * fv, 10.0)) * edgeRoughness / 1000.0f;
  }
  float sx = horizontalCount + horizontalGap / 100.0f, sy = verticalCount + verticalGap / 100.0f;
  float X = (fu + e1) * sx, Y = (fv + e2) * sy;
  int64_t ix = cellIndex(X), iy = cellIndex(Y);
  const int64_t iy0 = iy;
  // Taken from the row before any column change, because iy may be recomputed below. With a period
  // of 2, rows 1, 3, 5 and so on match.
  const bool rowHit = (iy0 + 1) % s.perRow == 0;
  // When both row and column changes are on, each applies only where the row and the column both
  // match.
  if (s.columnModify && (ix + 1) % s.perColumn == 0 && (!s.rowModify || rowHit)) {
    // The scale is divided along with the coordinate because the gap is computed from it later. A
    // change of 0.5 turns Y 1.5 into 3 and doubles the rows.
    sy /= s.columnChange;
    Y /= s.columnChange;
    iy = cellIndex(Y);
  }
  if (s.rowModify && rowHit && (!s.columnModify || (ix + 1) % s.perColumn == 0)) {
    sx /= s.rowChange;
    X /= s.rowChange;
  }
  // Rows outside the drawn layout have no random shift.
  if (iy >= 0 && iy < int64_t(rowShifts.size())) X += rowShifts[size_t(iy)];
  // Compared with 0 and not with 1, since roughness can push the row below zero and the remainder
  // of a negative odd row is -1.
  if (iy % 2 != 0) X += 0.5f + s.lineShift;
  // Recomputed because the shifts may have moved the point into a neighbouring tile; the hole key
  // and the fraction below must refer to that tile.
  ix = cellIndex(X);
  if (holeAt(iy * tileColumns + ix)) return false;
  const float fx = X - float(ix), fy = Y - float(iy);
  // Multiplying by the scale turns the gap into tile units, so its width in uv does not depend on
  // the tile count. A scale of 4.1 and a gap of 10 leave 0.41 of a tile as mortar on each side.
  const float gx = sx * horizontalGap / 100.0f, gy = sy * verticalGap / 100.0f;
  // A gap above one half is mirrored, 0.7 to 0.3, so the lower limit never passes the upper one.
  const float lx = gx > 0.5f ? 1.0f - gx : gx, ly = gy > 0.5f ? 1.0f - gy : gy;
  return lx <= fx && fx <= 1.0f - lx && ly <= fy && fy <= 1.0f - ly;
}

AColor TexTiles::evalColorUVW(const LumoContext &rc, const Vector &uvw) {
  if (isTile(uvw.x, uvw.y)) return colorTiles ? colorTiles->getTexColor(rc) : tilesWhite;
  return colorMortar ? colorMortar->getTexColor(rc) : mortarBlack;
}

void TexTiles::colorBoundsUVW(AColor &min, AColor &max) {
  unionBounds(colorTiles, tilesWhite, colorMortar, mortarBlack, min, max);
}

Vector TexTiles::gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &fp) {
  const float t0 = isTile(uvw.x, uvw.y) ? 1.0f : 0.0f;
  const float tx = isTile(uvw.x + fp.x, uvw.y) ? 1.0f : 0.0f;
  const float ty = isTile(uvw.x, uvw.y + fp.y) ? 1.0f : 0.0f;
  float gx = tx - t0, gy = ty - t0;
  // With a zero footprint both samples are the same point and the difference is already 0;
  // skipping the division avoids 0 / 0.
  if (fp.x != 0.0f) gx /= fp.x;
  if (fp.y != 0.0f) gy /= fp.y;
  const Vector zero(0.0f, 0.0f, 0.0f);
  const float im = colorMortar ? intensity(colorMortar->getTexColor(rc)) : 0.0f;
  const Vector bm = colorMortar ? colorMortar->getTexColorBumpGradient(rc) : zero;
  const float it = colorTiles ? intensity(colorTiles->getTexColor(rc)) : 0.0f;
  const Vector bt = colorTiles ? colorTiles->getTexColorBumpGradient(rc) : zero;
  // t0 is 0 or 1, so the first part is the gradient of whichever texture is hit. The second part
  // is the edge: entering a tile of intensity 1 from mortar of intensity 0 over a footprint of
  // 0.01 gives 100, scaled to -1.
  return bm + (bt - bm) * t0 + Vector(-0.01f * gx * (it - im), -0.01f * gy * (it - im), 0.0f);
}

} // namespace LumoTextures
