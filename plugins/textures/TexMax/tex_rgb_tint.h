// TexRGBTint ("TexRGBTintMax"): a channel mixer, each input channel tinting
// the result with a colour of its own.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

using LUtils::Color;

// An unset input is white. Members change only at frameBegin.
class TexRGBTint : public LumoTexture {
public:
  explicit TexRGBTint(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexRGBTint> p);

  // Inputs left unset drop their defaults for the fallbacks of their own.
  void frameBegin(LumoRenderer *renderer) override;

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;

private:
  // c.r·red + c.g·green + c.b·blue.
  Color tint(const Color &c) const;

  Color red;
  Color green;
  Color blue;
  TextureInterface *texture;
};

} // namespace LumoTextures
