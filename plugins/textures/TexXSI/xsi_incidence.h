// Textures of the surface's orientation at the shading point: a component
// of the normal or its cosine with the ray or a custom vector, shaped by
// bias and gain; and a facing colour blended into a side colour by the
// angle between the ray and the normal.
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/TexXSI/xsi_scalar_textures.h"

namespace LumoTextures {

// The mode and the normalised custom vector change only at frameBegin.
class TexSurfIncidence : public XsiFloatTexture {
public:
  explicit TexSurfIncidence(LumoPluginDesc *desc) : XsiFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexSurfIncidence> p);
  void frameBegin(LumoRenderer *renderer) override;

  // The raw incidence of mode at normal N, ray direction D and custom vector c.
  static float incidence(int mode, const Vector &N, const Vector &D, const Vector &c);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  int incMode;
  float bias, gain;
  Vector customVector;
  int invert;
  int range;
  // The mode in force: -1 before the first frame, which gives 0.
  int mode = -1;
};

class TexXSIFalloff : public LumoTexture {
public:
  explicit TexXSIFalloff(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIFalloff> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  float curveFalloff, facingRefl, perpRefl;
  TextureInterface *whiteColor, *blackColor;
};

} // namespace LumoTextures
