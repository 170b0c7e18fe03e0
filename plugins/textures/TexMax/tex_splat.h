// TexSplat: thresholded noise octaves multiplied into blots.
#pragma once

#include "plugins/textures/TexMax/blending_texture.h"

namespace LumoTextures {

// frameBegin writes size, iterations and the noise frequency; evaluations
// only read.
class TexSplat : public Blending_Texture {
public:
  explicit TexSplat(LumoPluginDesc *desc) : Blending_Texture(desc) {}
  static void params(LumoSDK::Params<TexSplat> p);

  void frameBegin(LumoRenderer *renderer) override;
  float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const override;

private:
  float threshold;
  float smoothing;
  int iterations;
};

} // namespace LumoTextures
