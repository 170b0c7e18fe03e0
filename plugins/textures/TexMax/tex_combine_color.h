// TexCombineColor: a constant colour blended with a colour texture by the
// texture's alpha and a multiplier, optionally inverted and scaled.
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

using LUtils::Color;

// Without a texture, or with texture_multiplier 0, the colour is (color, 1).
// Members change only at frameBegin.
class TexCombineColor : public LumoTexture {
public:
  explicit TexCombineColor(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexCombineColor> p);

  // Inputs left unset drop their defaults for the fallbacks of their own.
  void frameBegin(LumoRenderer *renderer) override;

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;

private:
  // The blend for a texture colour rgb of alpha a, inverted and scaled.
  Color combine(const Color &rgb, float a) const;

  Color color;
  TextureInterface *texture;
  float textureMultiplier;
  float resultMultiplier;
  int resultInvert;
};

} // namespace LumoTextures
