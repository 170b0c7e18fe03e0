// Blending_Texture_3d: the base of the textures that blend color1 and color2
// by an amount that depends on the shading point as a whole (an angle, a
// distance, the intensity of a third texture) instead of its uvw point.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// A subclass gives the amount at a context from members that only frameBegin
// changes; render threads evaluate at once. An unset color1 is black
// (0, 0, 0, 1), an unset color2 white.
class Blending_Texture_3d : public CommonTexture {
public:
  Blending_Texture_3d(LumoPluginDesc *desc, int options) : CommonTexture(desc, options) {}
  // The common table, then color1 and color2.
  static void params(LumoSDK::Params<Blending_Texture_3d> p);

  // The blend amount; clamp arrives true and may be cleared to keep the
  // amount outside [0, 1].
  virtual float blendValue(const LumoContext &rc, bool &clamp) = 0;
  // The gradient of the amount.
  virtual Vector blendGradient(const LumoContext &rc) = 0;

  // The amount as the colour and the gradient take it.
  float amount(const LumoContext &rc);

protected:
  AColor evalColor(const LumoContext &rc, bool &uvwValid) override;
  void evalColorBounds(AColor &min, AColor &max) override;
  Vector evalBumpGradient(const LumoContext &rc, bool &uvwValid) override;

  TextureInterface *color1;
  TextureInterface *color2;

private:
  AColor first(const LumoContext &rc) const;
  AColor second(const LumoContext &rc) const;
};

} // namespace LumoTextures
