// TexSpeckle: six clamped noise octaves summed into spots.
#pragma once

#include "plugins/textures/TexMax/blending_texture.h"

namespace LumoTextures {

// frameBegin writes size; evaluations only read.
class TexSpeckle : public Blending_Texture {
public:
  explicit TexSpeckle(LumoPluginDesc *desc) : Blending_Texture(desc) {}
  static void params(LumoSDK::Params<TexSpeckle> p);

  void frameBegin(LumoRenderer *renderer) override;
  // At most 1 for colours; the differences of the gradient see the sum
  // unclamped (up to 1.96875).
  float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const override;

protected:
  float gradientScale() const override { return size * 0.1f; }
};

} // namespace LumoTextures
