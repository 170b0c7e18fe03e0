// TexNormalMap ("TexNormalMapFlip"): a normal-map texture with its red and
// green channels flipped or swapped, under the common adjustments.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// Without texmap the colour and both bounds are the flat normal (0.5, 0.5,
// 1, 1). With it the bounds are texmap's own, flips and swap left out.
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
