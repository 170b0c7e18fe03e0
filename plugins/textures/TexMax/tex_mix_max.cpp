// The mix amount: fixed, the mix texture's intensity, or that intensity
// through the smoothstep of the transition zone.
#include "plugins/textures/TexMax/tex_mix_max.h"

namespace LumoTextures {

void TexMixMax::params(LumoSDK::Params<TexMixMax> p) {
  using T = TexMixMax;
  Blending_Texture_3d::params(p);
  p.add("mix_map", &T::mixMap, "Mix amount texture");
  p.add("mix_amount", &T::mixAmount, 0.0f, "Mix amount");
  p.add("transition_upper", &T::transitionUpper, 0.7f, "Transition zone - upper");
  p.add("transition_lower", &T::transitionLower, 0.3f, "Transition zone - lower");
  p.add("use_curve", &T::useCurve, 0, "If true the blend curve is used");
}

float TexMixMax::blendValue(const LumoContext &rc, bool &) {
  if (!mixMap) return mixAmount;
  const float m = intensity(mixMap->getTexColor(rc));
  if (!useCurve) return m;
  if (m < transitionLower) return 0.0f;
  // Also the step of a zone whose upper end is not above the lower one.
  if (m >= transitionUpper) return 1.0f;
  const float t = (m - transitionLower) / (transitionUpper - transitionLower);
  return t * t * (3.0f - 2.0f * t);
}

} // namespace LumoTextures
