// TexAColorOp: two colour textures, each scaled by a float texture, combined
// channel by channel into fourteen outputs (product, division, minimum,
// maximum, sum, difference, the scaled colours, a power, the channels and
// the intensity). It is a texture itself: its main colour is the result that
// `mode` picks, or the absolute difference, which has no output of its own.
#pragma once

#include "plugins/sdk/params.h"
#include "plugins/textures/TexSampler/operator_inputs.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

// The inputs as the last frame begin cached them; null while unset. An unset
// colour is (0, 0, 0, 0), an unset multiplier 1; an unset result_alpha
// leaves each output's own alpha.
struct AColorOpInputs {
  TextureInterface *colorA = nullptr;
  TextureInterface *colorB = nullptr;
  TextureFloatInterface *multA = nullptr;
  TextureFloatInterface *multB = nullptr;
  TextureFloatInterface *resultAlpha = nullptr;
};

using AColorOpColor = OperatorOutput<TextureInterface, AColorOpInputs>;
using AColorOpFloat = OperatorOutput<TextureFloatInterface, AColorOpInputs>;

// Which colour, 0 color_a with mult_a, 1 color_b with mult_b.
struct ColorMulTex : AColorOpColor {
  explicit ColorMulTex(int s) : side(s) {}
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
  int side;
};
struct ColorProdTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
struct ColorAddTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
struct ColorSubTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
// |A - B|, its bounds the difference's folded at zero.
struct ColorDiffTex : ColorSubTex {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
// The value divides unguarded (a zero channel of B gives infinity or NaN);
// only the gradient is guarded.
struct ColorDivTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
// The gradient follows the operand of the smaller (greater) unscaled
// intensity.
struct ColorMinTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
struct ColorMaxTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  Vector getTexColorBumpGradient(const LumoContext &rc) override;
};
// A to the power mult_b, channel by channel.
struct ColorPowTex : AColorOpColor {
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
};
// One channel of color_a * mult_a (0 r, 1 g, 2 b, 3 alpha); the colour
// channels take the intensity's gradient.
struct ChannelTex : AColorOpFloat {
  explicit ChannelTex(int c) : channel(c) {}
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
  int channel;
};
struct ITex : AColorOpFloat {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};

class TexAColorOp : public LumoTexture {
public:
  explicit TexAColorOp(LUtils::LumoPluginDesc *desc);
  static void params(LumoSDK::Params<TexAColorOp> p);

  // The main colour: the result `mode` picks, read at every call.
  AColor getTexColor(const LumoContext &rc) override { return selected()->getTexColor(rc); }
  void getTexColorBounds(AColor &min, AColor &max) override { selected()->getTexColorBounds(min, max); }
  Vector getTexColorBumpGradient(const LumoContext &rc) override { return selected()->getTexColorBumpGradient(rc); }

  AColorOpInputs inputs;
  int mode;
  ColorProdTex product;
  ColorAddTex sum;
  ColorSubTex difference;
  ColorDiffTex absoluteDifference;
  ColorMulTex resultA{0}, resultB{1};
  ColorPowTex power;
  ColorDivTex division;
  ColorMinTex minimum;
  ColorMaxTex maximum;
  ChannelTex red{0}, green{1}, blue{2}, alpha{3};
  ITex intensity;

private:
  TextureInterface *selected();
};

} // namespace LumoTextures
