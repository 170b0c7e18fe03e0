// Float3ToAColor: a colour with alpha made of four float textures, the colour
// channels optionally inverted. Its main colour is its one output, color.
#pragma once

#include "plugins/sdk/params.h"
#include "plugins/textures/TexSampler/operator_inputs.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// The inputs as the last frame begin cached them; an unset float is 1.
struct Float3ToAColorInputs {
  TextureFloatInterface *float1 = nullptr;
  TextureFloatInterface *float2 = nullptr;
  TextureFloatInterface *float3 = nullptr;
  TextureFloatInterface *alpha = nullptr;
  int invert;
  TextureFloatInterface *channel(int i) const { return i == 0 ? float1 : i == 1 ? float2 : float3; }
};

// Inverted channels are max(0, 1 - x); the alpha is never inverted.
struct Float3ToAColorTex : OperatorOutput<TextureInterface, Float3ToAColorInputs> {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};

class Float3ToAColor : public LumoTexture {
public:
  explicit Float3ToAColor(LUtils::LumoPluginDesc *desc) : LumoTexture(desc) { color.in = &inputs; }
  static void params(LumoSDK::Params<Float3ToAColor> p);

  AColor getTexColor(const LumoContext &rc) override { return color.getTexColor(rc); }
  void getTexColorBounds(AColor &min, AColor &max) override { color.getTexColorBounds(min, max); }
  Vector getTexColorBumpGradient(const LumoContext &rc) override { return color.getTexColorBumpGradient(rc); }

  Float3ToAColorInputs inputs;
  Float3ToAColorTex color;
};

} // namespace LumoTextures
