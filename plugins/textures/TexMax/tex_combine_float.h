// TexCombineFloat: a scalar blended with a float texture clamped to [0, ∞)
// or [0, 1].
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/float_texture.h"

namespace LumoTextures {

// Without a texture, or with texture_multiplier 0, the value is `value`.
// Members change only at frameBegin.
class TexCombineFloat : public LumoFloatTexture {
public:
  explicit TexCombineFloat(LumoPluginDesc *desc) : LumoFloatTexture(desc) {}
  static void params(LumoSDK::Params<TexCombineFloat> p);

  // Inputs left unset drop their defaults for the fallbacks of their own.
  void frameBegin(LumoRenderer *renderer) override;

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;

private:
  float clamped(float t) const;

  float value;
  TextureFloatInterface *texture;
  float textureMultiplier;
  int textureClamp;
};

} // namespace LumoTextures
