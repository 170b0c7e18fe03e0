// FloatToTex: a float texture passed through.
#pragma once

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/float_texture.h"

namespace LumoTextures {

// Its descriptor offers EXT_TEXTURE; the instance answers EXT_TEXTURE_FLOAT
// only. An unset input is 0.
class FloatToTex : public LumoFloatTexture {
public:
  explicit FloatToTex(LumoPluginDesc *desc) : LumoFloatTexture(desc) {}
  static void params(LumoSDK::Params<FloatToTex> p);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  TextureFloatInterface *input;
};

} // namespace LumoTextures
