// TexTiles: a wall of tiles and mortar in uv space, with bond presets, row
// and column changes, random row shifts, holes and rough edges.
#pragma once

#include <cstdint>
#include <vector>

#include "plugins/textures/base/mapped_texture.h"
#include "plugins/textures/base/table_random.h"

namespace LumoTextures {

// frameBegin rebuilds the layout (tile counts, holes, row shifts) from the
// parameters and random_seed; evaluations only read it.
class TexTiles : public MappedTexture {
public:
  explicit TexTiles(LumoPluginDesc *desc) : MappedTexture(desc) {}
  static void params(LumoSDK::Params<TexTiles> p);

  void frameBegin(LumoRenderer *renderer) override;

  // Whether (u, v) is a tile (else mortar or a hole).
  bool isTile(float u, float v) const;

  int getTileColumns() const { return tileColumns; }
  int getTileRows() const { return tileRows; }
  // The hole flag of a tile key (0 for a key never drawn), the number of
  // keys drawn and the shift of every row.
  int holeAt(int64_t key) const {
    return key >= 0 && key < int64_t(holeFlags.size()) && holeFlags[size_t(key)] == 1 ? 1 : 0;
  }
  size_t drawnKeys() const;
  const std::vector<float> &getRowShifts() const { return rowShifts; }

  // Above this many cells no holes or shifts are drawn: the tiles are then
  // far below a pixel.
  static constexpr int64_t maxLayoutCells = int64_t(1) << 24;

protected:
  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  AColor evalColorUVWFiltered(const LumoContext &rc, const Vector &uvw, const Vector &) override {
    return evalColorUVW(rc, uvw);
  }
  void colorBoundsUVW(AColor &min, AColor &max) override;
  Vector gradientUVW(const LumoContext &rc, const Vector &uvw, const Vector &footprint) override;

private:
  // The row and column settings of the classification: a bond preset's, or
  // the parameters' for custom tiles.
  struct Bond {
    int rowModify, columnModify, perRow, perColumn;
    float rowChange, columnChange, lineShift;
  };
  Bond bond() const;

  NoiseParams block;
  TextureInterface *colorMortar;
  TextureInterface *colorTiles;
  float horizontalCount, verticalCount;
  float horizontalGap, verticalGap;
  float colorVariance;
  float lineShift, randomShift, edgeRoughness;
  int patternType, holes, randomSeed, fadeVariance;
  int rowModify, columnModify, perRow, perColumn;
  float rowChange, columnChange;

  int tileColumns = 0;
  int tileRows = 0;
  // By key j·tileColumns + i, which runs over 0 .. tileRows·tileColumns +
  // tileColumns without gaps: 1 a hole, 0 a tile, noKey never drawn.
  std::vector<uint8_t> holeFlags;
  std::vector<float> rowShifts;
  TableRandom random;
};

} // namespace LumoTextures
