// TexXSIGradient: up to eight colour keys along one of six uv shapes, or one
// colour of the ramp picked by a constant scalar input.
#pragma once

#include "plugins/textures/TexXSI/xsi_mapped_texture.h"

namespace LumoTextures {

// The ramp, the shape and the input pick are rebuilt at every frameBegin;
// evaluations only read them.
class TexXSIGradient : public XsiMappedTexture {
public:
  explicit TexXSIGradient(LumoPluginDesc *desc) : XsiMappedTexture(desc) {}
  static void params(LumoSDK::Params<TexXSIGradient> p);
  void frameBegin(LumoRenderer *renderer) override;

  static constexpr int keyCount = 8;
  // The gradient value of shape type at (u, v); a type without a shape of
  // its own is vertical.
  static double shape(int type, double u, double v);

  AColor evalColorUVW(const LumoContext &rc, const Vector &uvw) override;
  int rampCount() const { return count; }

protected:
  void colorBoundsUVW(AColor &min, AColor &max) override;

private:
  struct Key {
    float position;
    TextureInterface *color;
  };
  AColor keyColor(const LumoContext &rc, int k) const;
  AColor inputColor(const LumoContext &rc) const;

  TextureInterface *color1, *color2, *color3, *color4, *color5, *color6, *color7, *color8;
  float pos1, pos2, pos3, pos4, pos5, pos6, pos7, pos8;
  int gradientType;
  int invertDirection;
  int clip;
  int alphaOutput;
  TextureFloatInterface *alphaFactor;
  float input;

  static TextureInterface *TexXSIGradient::*const colorMembers[keyCount];
  static float TexXSIGradient::*const positionMembers[keyCount];

  Key ramp[keyCount];
  int count = 0;
  bool inputMode = false;
  int inputKey = 0;
  float inputT = 0.0f;
};

} // namespace LumoTextures
