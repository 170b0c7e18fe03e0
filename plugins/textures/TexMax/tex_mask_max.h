// TexMaskMax: a colour texture scaled, in all four channels, by the mean of
// a mask texture (or its complement).
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// An unset texture is white, an unset mask a factor of 1. Members change
// only at frameBegin.
class TexMaskMax : public LumoTexture {
public:
  explicit TexMaskMax(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexMaskMax> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;

private:
  float maskFactor(const LumoContext &rc) const;

  TextureInterface *texture;
  TextureInterface *mask;
  int invertMask;
};

} // namespace LumoTextures
