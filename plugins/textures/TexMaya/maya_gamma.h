// Gamma ("MayaGamma"): per-channel gamma of a colour, through its output
// "color".
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// The "color" output of MayaGamma: input^(1/gamma) per channel, 0 where the
// gamma is below 1e-6, alpha 1. Unset inputs are white.
class GammaTex : public TextureInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  TextureInterface *input;
  TextureInterface *gamma;
};

class Gamma : public LUtils::LumoPlugin {
public:
  explicit Gamma(LumoPluginDesc *desc) : LumoPlugin(desc) {}
  static void params(LumoSDK::Params<Gamma> p);
  PluginBase *getPlugin() override { return this; }

  GammaTex tex;
};

} // namespace LumoTextures
