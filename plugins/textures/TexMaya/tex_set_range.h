// TexSetRange: a colour mapped linearly, channel by channel, from an old
// range to a new one, with the range of its results from the corners of its
// inputs' ranges.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// An old range of zero width (maximum equal to minimum) is taken as this wide.
constexpr float emptyRangeWidth = 1e6f;

// c + (v - a) / (b' - a) · (d - c), with b' = b + emptyRangeWidth when b
// equals a. No clamping.
float setRangeValue(float v, float a, float b, float c, float d);

// Every unset input reads (0, 0, 0). Members change only at frameBegin.
class TexSetRange : public LumoTexture {
public:
  explicit TexSetRange(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexSetRange> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  TextureInterface *value;
  TextureInterface *oldMin;
  TextureInterface *oldMax;
  TextureInterface *newMin;
  TextureInterface *newMax;
};

} // namespace LumoTextures
