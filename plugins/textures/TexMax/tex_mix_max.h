// TexMixMax ("TexMix"): two colours blended by a fixed amount or by the
// intensity of a mix texture, optionally through a smooth transition zone.
#pragma once

#include "plugins/textures/TexMax/blending_texture_3d.h"

namespace LumoTextures {

// Members change only at frameBegin.
class TexMixMax : public Blending_Texture_3d {
public:
  // Options 2 asks CommonTexture for nothing: no shared noise.
  explicit TexMixMax(LumoPluginDesc *desc) : Blending_Texture_3d(desc, 2) {}
  static void params(LumoSDK::Params<TexMixMax> p);

  float blendValue(const LumoContext &rc, bool &clamp) override;
  Vector blendGradient(const LumoContext &) override { return Vector(0.0f, 0.0f, 0.0f); }

private:
  TextureInterface *mixMap;
  float mixAmount;
  float transitionUpper;
  float transitionLower;
  int useCurve;
};

} // namespace LumoTextures
