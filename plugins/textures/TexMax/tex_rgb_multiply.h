// TexRGBMultiply ("TexRGBMultiplyMax"): the channel-wise product of two
// colour textures, its alpha chosen by alpha_mode.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// An unset input is white. Members change only at frameBegin.
class TexRGBMultiply : public LumoTexture {
public:
  explicit TexRGBMultiply(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexRGBMultiply> p);

  // Inputs left unset drop their defaults for the fallbacks of their own.
  void frameBegin(LumoRenderer *renderer) override;

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;

private:
  TextureInterface *colorA;
  TextureInterface *colorB;
  // 0: color_a's alpha, 1: color_b's; 2 and every other value: the product.
  int alphaMode;
};

} // namespace LumoTextures
