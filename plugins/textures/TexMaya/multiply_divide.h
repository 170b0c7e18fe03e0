// MultiplyDivide ("MayaMultiplyDivide"): per-channel multiply, divide or
// power of two colours, through its output "color".
#pragma once

#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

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
