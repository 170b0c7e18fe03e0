// TexXSICell and TexXSIFlagstone: patterns of the nearest random feature
// points of the unit cells of the (scaled) uv plane: soft round cells, and
// Voronoi stones with mortar along their borders.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

// The cell colour at a feature point, fading to the background at distance 1.
class TexXSICell : public XsiMappedTexture {
public:
  explicit TexXSICell(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSICell> p);

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  // The squared distance from p (in cells) to the nearest feature point, by
  // the neighbour-order search.
  static float nearestSquaredDistance(float px, float py);
  // u and v are divided by it.
  static constexpr float scale = 0.04f;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *cellsColor;
  TextureInterface *backgroundColor;
};

// Each stone takes a shade between color1 and color2 from its feature point;
// the mortar is color1.
class TexXSIFlagstone : public XsiMappedTexture {
public:
  explicit TexXSIFlagstone(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIFlagstone> p);

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  static constexpr float scale = 0.11f;

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  TextureInterface *color2;
  TextureInterface *color1;
  float mortarWidth;
};

} // namespace LumoTextures
