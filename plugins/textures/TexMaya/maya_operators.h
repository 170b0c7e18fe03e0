// The operator nodes of the Maya library: TexCondition2 (a comparison that
// picks one of two colours), FloatToTex (a float texture passed through),
// TexPlusMinusAverage (sum, difference or average of texture lists), Gamma
// ("MayaGamma") and MultiplyDivide ("MayaMultiplyDivide").
#pragma once

#include "lumo/plugin_list.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/float_texture.h"

namespace LumoTextures {

// Terms closer than this compare equal.
constexpr float conditionEpsilon = 1e-6f;

// Whether a op b holds for the operation codes of TexCondition2 (0 equal,
// 1 not equal, 2 greater, 3 greater or equal, 4 less, 5 less or equal);
// any other code never holds.
bool mayaCondition(int operation, float a, float b);

// An unset term is 0, an unset colour its fallback. Members change only at
// frameBegin; evaluation may run on every render thread at once.
class TexCondition2 : public LumoTexture {
public:
  explicit TexCondition2(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<TexCondition2> p);

  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;

private:
  int operation;
  TextureFloatInterface *firstTerm;
  TextureFloatInterface *secondTerm;
  TextureInterface *colorIfTrue;
  TextureInterface *colorIfFalse;
  AColor trueColor{0.0f, 0.0f, 0.0f, 1.0f};
  AColor falseColor{1.0f, 1.0f, 1.0f, 1.0f};
};

// Its descriptor offers EXT_TEXTURE while the instance answers only
// EXT_TEXTURE_FLOAT: scenes rely on both answers.
class FloatToTex : public LumoFloatTexture {
public:
  explicit FloatToTex(LumoPluginDesc *desc) : LumoFloatTexture(desc) {}
  static void params(LumoSDK::Params<FloatToTex> p);

  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;

private:
  TextureFloatInterface *input;
};

// Operation codes of TexPlusMinusAverage.
enum PlusMinusOperation { pmaFirst = 0, pmaSum = 1, pmaSubtract = 2, pmaAverage = 3 };

class TexPlusMinusAverage;

// output1D over input1D. The entries' interfaces are asked at every call, so
// an entry that is empty or offers no float texture counts 0.
class TexPlusMinusAverage1d : public TextureFloatInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override;
  void getTexFloatBounds(float &min, float &max) override;
  TexPlusMinusAverage *owner = nullptr;
};

// output2D over input2D and output3D over input3D, on all four channels.
class TexPlusMinusAverage3d : public TextureInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  TexPlusMinusAverage *owner = nullptr;
  const LUtils::LumoPluginList *inputs = nullptr;
  AColor fallback{0.0f, 0.0f, 0.0f, 0.0f};
};

// Reached only through its outputs. The average divides by the number of
// entries, empty ones included.
class TexPlusMinusAverage : public LUtils::LumoPlugin {
public:
  explicit TexPlusMinusAverage(LumoPluginDesc *desc);
  static void params(LumoSDK::Params<TexPlusMinusAverage> p);
  PluginBase *getPlugin() override { return this; }

  int operation;
  LUtils::LumoPluginList input1D;
  LUtils::LumoPluginList input2D;
  LUtils::LumoPluginList input3D;
  TexPlusMinusAverage1d output1D;
  TexPlusMinusAverage3d output2D;
  TexPlusMinusAverage3d output3D;
};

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

// The "color" output of MayaMultiplyDivide, over copies of its owner's
// members taken at frameBegin. Operation 1 multiplies, 2 divides (0 where
// 1e-6·a > b), 3 raises to the power; any other gives color1. Alpha 1.
class MultiplyDivideTex : public TextureInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override;
  void getTexColorBounds(AColor &min, AColor &max) override;
  TextureInterface *color1 = nullptr;
  TextureInterface *color2 = nullptr;
  int operation = 1;
};

// Its own colour interface forwards to the output.
class MultiplyDivide : public LumoTexture {
public:
  explicit MultiplyDivide(LumoPluginDesc *desc) : LumoTexture(desc) {}
  static void params(LumoSDK::Params<MultiplyDivide> p);

  void frameBegin(LumoRenderer *renderer) override;
  AColor getTexColor(const LumoContext &rc) override { return out.getTexColor(rc); }
  void getTexColorBounds(AColor &min, AColor &max) override { out.getTexColorBounds(min, max); }

  MultiplyDivideTex out;

private:
  TextureInterface *color1;
  TextureInterface *color2;
  int operation;
};

} // namespace LumoTextures
