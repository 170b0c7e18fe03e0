// TexNormalMap ("TexNormalMapFlip"): a normal-map texture with its red and
// green channels flipped or swapped, under the common adjustments.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// Without texmap the colour is the flat normal (0.5, 0.5, 1, 1). The bounds
// are texmap's own: a flip maps [lo, hi] into [1 − hi, 1 − lo], which
// normal maps keep within [0, 1] alike.
class TexNormalMap : public CommonTexture {
public:
  explicit TexNormalMap(LumoPluginDesc *desc) : CommonTexture(desc, 0) {}
  static void params(LumoSDK::Params<TexNormalMap> p);

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;
  Vector evalBumpGradient(const LumoContext &, bool &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  int flipRed;
  int flipGreen;
  int swapRedGreen;
  TextureInterface *texmap;
};

} // namespace LumoTextures
