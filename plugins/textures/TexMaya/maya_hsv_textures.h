// TexHSVToRGB and TexRGBToHSV: conversions between rgb and hsv stored in a
// colour's channels as hue in degrees (red), saturation (green) and value
// (blue); alpha passes unchanged.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// A hue above 360 gives black; the saturation is clamped to 1 from above.
AColor hsvToRgb(const AColor &hsv);
// Hue in [0, 360); a grey (black included) has no hue and gets -1.
AColor rgbToHsv(const AColor &rgb);

// Without its input each answers (0, 0, 0, 1). Members change only at
// frameBegin. The output "color" is the instance's own interface.
class TexHSVToRGB : public LumoTexture {
public:
  explicit TexHSVToRGB(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexHSVToRGB> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  TextureInterface *inHsv;
};

class TexRGBToHSV : public LumoTexture {
public:
  explicit TexRGBToHSV(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexRGBToHSV> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  TextureInterface *inRgb;
};

} // namespace LumoTextures
