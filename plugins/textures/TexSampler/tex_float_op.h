// TexFloatOp: nine float results of two float textures (product, ratio, sum,
// difference, power, sine, cosine, minimum, maximum), each an output of its
// own. The plug-in itself is no texture: it answers EXT_LUMO_PLUGIN only.
#pragma once

#include "lumo/lumo_plugin.h"
#include "plugins/sdk/params.h"
#include "plugins/textures/TexSampler/operator_inputs.h"

namespace LumoTextures {

// The two inputs as the last frame begin cached them; null while unset.
struct FloatOpInputs {
  TextureFloatInterface *a = nullptr;
  TextureFloatInterface *b = nullptr;
};

using FloatOpOutput = OperatorOutput<TextureFloatInterface, FloatOpInputs>;

// An unset float_b is 0 for these three.
struct ProdTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
struct FloatAddTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
struct FloatSubTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
// The rest take 1 for an unset float_b. The ratio is exactly 0 for a zero
// (or negative zero) divisor; a NaN divisor divides.
struct RatioTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
struct FloatPowTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
};
// sin and cos of the single-precision product a*b, taken in double.
struct FloatSinTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
struct FloatCosTex : FloatSinTex {
  float getTexFloat(const LumoContext &rc) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
// Both share one bounds hull; a tie takes the gradient of float_b.
struct FloatMinTex : FloatOpOutput {
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};
struct FloatMaxTex : FloatMinTex {
  float getTexFloat(const LumoContext &rc) override;
  Vector getTexFloatBumpGradient(const LumoContext &rc) override;
};

class TexFloatOp : public LUtils::LumoPlugin {
public:
  explicit TexFloatOp(LUtils::LumoPluginDesc *desc);
  static void params(LumoSDK::Params<TexFloatOp> p);
  LUtils::PluginBase *getPlugin() override { return this; }

  FloatOpInputs inputs;
  ProdTex product;
  RatioTex ratio;
  FloatAddTex sum;
  FloatSubTex difference;
  FloatPowTex power;
  FloatSinTex sine;
  FloatCosTex cosine;
  FloatMinTex minimum;
  FloatMaxTex maximum;
};

} // namespace LumoTextures
