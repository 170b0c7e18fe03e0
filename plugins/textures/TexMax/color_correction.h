// ColorCorrection: one input colour rewired channel by channel, then its
// saturation scaled, its hue shifted and pulled towards a tint hue, and
// contrast, brightness and a power applied.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// Members change only at frameBegin, which also derives the tint hue.
class ColorCorrection : public LumoTexture {
public:
  explicit ColorCorrection(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<ColorCorrection> p);

  void frameBegin(LumoRenderer *renderer) override;

  AColor getTexColor(const LumoContext &rc) override;
  // Nothing bounds the correction tighter than the whole range: the power
  // and the contrast take any input anywhere.
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;

  // The correction of one input colour s.
  AColor correct(const AColor &s) const;
  float getTintHue() const { return tintHue; }

private:
  TextureInterface *textureMap;
  int rewireRed;
  int rewireGreen;
  int rewireBlue;
  int rewireAlpha;
  float hueShift;
  float saturation;
  AColor sourceColor;
  AColor hueTint;
  float tintStrength;
  float tintHue = 0.0f;
  float brightness;
  float contrast;
  float gamma;
};

// The hue in degrees [0, 360) of (r, g, b); 0 for a grey.
float colorHue(float r, float g, float b);

} // namespace LumoTextures
