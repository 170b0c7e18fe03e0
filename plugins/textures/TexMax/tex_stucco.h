// TexStucco: one noise octave thresholded into plaster-like patches with a
// smooth rim.
#pragma once

#include "plugins/textures/TexMax/blending_texture.h"

namespace LumoTextures {

// frameBegin writes size and the noise frequency; evaluations only read.
class TexStucco : public Blending_Texture {
public:
  explicit TexStucco(LumoPluginDesc *desc) : Blending_Texture(desc) {}
  static void params(LumoSDK::Params<TexStucco> p);

  void frameBegin(LumoRenderer *renderer) override;
  float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const override;

protected:
  float gradientScale() const override { return size; }

private:
  float threshold;
  float thickness;
};

} // namespace LumoTextures
