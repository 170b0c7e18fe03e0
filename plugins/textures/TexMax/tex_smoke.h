// TexSmoke: absolute noise summed over octaves that drift apart with the
// phase, raised to an exponent.
#pragma once

#include "plugins/textures/TexMax/blending_texture.h"

namespace LumoTextures {

// frameBegin writes size, iterations and the octave offsets; evaluations
// only read.
class TexSmoke : public Blending_Texture {
public:
  explicit TexSmoke(LumoPluginDesc *desc) : Blending_Texture(desc) {}
  static void params(LumoSDK::Params<TexSmoke> p);

  void frameBegin(LumoRenderer *renderer) override;
  float patternValue(const Vector &uvw, const Vector &footprint, int gradient) const override;

  static constexpr int maxOctaves = 19;

protected:
  float gradientScale() const override { return size; }

private:
  float phase;
  float exponent;
  int iterations;
  // Each in [-1, 1)³, the same on every frame and instance.
  Vector octaveOffsets[20];
};

} // namespace LumoTextures
