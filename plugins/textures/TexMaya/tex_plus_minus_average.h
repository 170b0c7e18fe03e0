// TexPlusMinusAverage: the sum, difference or average of lists of float or
// colour textures, reached through its outputs output1D to output3D.
#pragma once

#include "lumo/plugin_list.h"
#include "plugins/textures/base/common_texture.h"

namespace LumoTextures {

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

} // namespace LumoTextures
