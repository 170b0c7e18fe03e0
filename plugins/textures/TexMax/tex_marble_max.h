// TexMarbleMax: noisy bands along the u axis, a light, a dark and a graded
// band in every period.
#pragma once

#include "plugins/textures/TexMax/blending_texture.h"

namespace LumoTextures {

// frameBegin writes size; evaluations only read.
class TexMarbleMax : public Blending_Texture {
public:
  explicit TexMarbleMax(LumoPluginDesc *desc) : Blending_Texture(desc) {}
  static void params(LumoSDK::Params<TexMarbleMax> p);

  void frameBegin(LumoRenderer *renderer) override;
  float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const override;

protected:
  float gradientScale() const override { return 100.0f * size / 500.0f; }

private:
  float veinWidth;
};

} // namespace LumoTextures
