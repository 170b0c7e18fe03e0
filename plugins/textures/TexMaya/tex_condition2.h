// TexCondition2: a comparison of two float terms that picks one of two
// colours.
#pragma once

#include "plugins/textures/base/common_texture.h"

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

} // namespace LumoTextures
