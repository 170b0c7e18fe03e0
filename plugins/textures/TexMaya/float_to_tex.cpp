// The pass-through float texture.
#include "plugins/textures/TexMaya/float_to_tex.h"

namespace LumoTextures {

// Forwards both the value and the range of the linked float texture; with nothing linked, both are
// 0.
void FloatToTex::params(LumoSDK::Params<FloatToTex> p) { p.add("input", &FloatToTex::input, 0.0f); }

float FloatToTex::getTexFloat(const LumoContext &rc) { return input ? input->getTexFloat(rc) : 0.0f; }

void FloatToTex::getTexFloatBounds(float &min, float &max) {
  min = max = 0.0f;
  if (input) input->getTexFloatBounds(min, max);
}

} // namespace LumoTextures
