// TexWater: an animated ocean, the renderer's height field looked up at the
// hit point's x and y (or at u and v) and turned into the blend of two
// colour slots. Of TexNoise's rows only the slots, uvwgen and use_3d_mapping
// act; the fractal and shaping rows are kept so scenes written for the noise
// texture load unchanged.
#include <algorithm>

#include "plugins/textures/TexNoise/noise_rows.h"
#include "plugins/textures/TexWater/ocean_grid.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/shading_point.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "plugins/textures/onetype/one_type_texture.h"

namespace {

using namespace LumoTextures;

// The frame time runs at a tenth of the ocean's time.
constexpr float waterTimeScale = 0.1f;

class TexWater : public LumoTexture {
public:
  explicit TexWater(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexWater> p) { NoiseRows::params<TexWater>(p, &TexWater::rows, nullptr); }

  void renderBegin(LumoRenderer *renderer) override {
    LumoTexture::renderBegin(renderer);
    if (!grid) {
      grid = getOceanGrid(renderer);
      gridOwner = renderer;
    }
  }

  void renderEnd(LumoRenderer *renderer) override {
    releaseOceanGrid(gridOwner, grid);
    grid = nullptr;
    gridOwner = nullptr;
    LumoTexture::renderEnd(renderer);
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoTexture::frameBegin(renderer);
    uvwgenInterface = rows.uvwgen ? asUVWGen(rows.uvwgen->newInterface(LUtils::EXT_UVWGEN)) : nullptr;
    if (grid) grid->evolve(frameTime(renderer) * double(waterTimeScale));
  }

  AColor getTexColor(const LumoContext &rc) override {
    float u = 0.0f, v = 0.0f;
    if (rows.use3dMapping) {
      const Vector p = (hitKind(rc) & 3) ? hitPoint(rc) : rc.unitDirection;
      u = p.x;
      v = p.y;
    } else if (uvwgenInterface) {
      bool valid = true;
      const Vector uvw = uvwgenInterface->getUVW(rc, valid);
      // A point the generator cannot map is transparent black, the type's
      // answer for it, although that lies outside the bounds below (their
      // alpha is 1): the bounds hold for the points the texture covers.
      if (!valid) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
      u = uvw.x;
      v = uvw.y;
    }
    // Without a grid (outside a render) the height is 0, the even blend.
    const float h = grid ? grid->heightAt(u, v) : 0.0f;
    const float e = std::clamp(h * 0.01f + 0.5f, 0.0f, 1.0f);
    return rows.blendSlots(rc, e);
  }

  void getTexColorBounds(AColor &min, AColor &max) override { rows.slotsBounds(min, max); }

private:
  NoiseRows rows;
  UVWGenInterface *uvwgenInterface = nullptr;
  OceanGrid *grid = nullptr;
  LumoRenderer *gridOwner = nullptr;
};

} // namespace

LUMO_ONE_TYPE_TEXTURE(TexWater, "TexWater", 2007010701, "Water Texture plugin for Lumo");
