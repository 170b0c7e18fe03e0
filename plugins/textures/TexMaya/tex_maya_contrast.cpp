// The contrast curve, its evaluation per channel and its bounds.
#include "plugins/textures/TexMaya/tex_maya_contrast.h"

#include <cmath>

namespace LumoTextures {

// Bends a channel with two power curves that meet at 0.5 where the value equals the bias, one for
// each side. evalColor applies this to three channels and takes alpha from the value input, and
// the bounds reuse the same function at chosen ends of the input ranges. With contrast 2 and bias
// 0.5, a value of 0.75 gives u = 0.5, g = 0.5, q = 0.25 and the result 0.875; 0.25 gives 0.125.
float mayaContrast(float v, float c, float b) {
  if (v > b) {
    const float u = 1.0f - (v - b) / (1.0f - b);
    const float g = 1.0f - std::pow(u, 0.5f / b);
    const float q = std::pow(1.0f - g, c);
    return (1.0f - q) * 0.5f + 0.5f;
  }
  const float u = 1.0f - (b - v) / b;
  const float g = 1.0f - std::pow(u, 0.5f / (1.0f - b));
  const float q = std::pow(1.0f - g, c);
  return 0.5f - (1.0f - q) * 0.5f;
}

void TexMayaContrast::params(LumoSDK::Params<TexMayaContrast> p) {
  using T = TexMayaContrast;
  p.add("value", &T::value, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  p.add("contrast", &T::contrast, AColor(2.0f, 2.0f, 2.0f, 1.0f));
  p.add("bias", &T::bias, AColor(0.5f, 0.5f, 0.5f, 1.0f));
}

void TexMayaContrast::evalColor(AColor &result, const LumoContext &rc) {
  const AColor v = value ? value->getTexColor(rc) : valueFallback;
  const AColor c = contrast ? contrast->getTexColor(rc) : contrastFallback;
  const AColor b = bias ? bias->getTexColor(rc) : biasFallback;
  result.alpha = v.alpha;
  for (int i = 0; i < 3; i++) result.color[i] = mayaContrast(v.color[i], c.color[i], b.color[i]);
}

void TexMayaContrast::getTexColorBounds(AColor &min, AColor &max) {
  AColor vlo = valueFallback, vhi = valueFallback, clo = contrastFallback, chi = contrastFallback;
  AColor blo = biasFallback, bhi = biasFallback;
  if (value) value->getTexColorBounds(vlo, vhi);
  if (contrast) contrast->getTexColorBounds(clo, chi);
  if (bias) bias->getTexColorBounds(blo, bhi);
  for (int i = 0; i < 3; i++) {
    const float v0 = vlo.color[i], v1 = vhi.color[i], b0 = blo.color[i], b1 = bhi.color[i];
    // For inputs inside the curve's normal range, a higher bias lowers the result, so the minimum
    // takes b1 and the maximum b0. More contrast pushes values away from 0.5: above the bias the
    // minimum needs the lowest contrast, below it the highest.
    min.color[i] = mayaContrast(v0, v0 > b1 ? clo.color[i] : chi.color[i], b1);
    max.color[i] = mayaContrast(v1, v1 > b0 ? chi.color[i] : clo.color[i], b0);
  }
  min.alpha = vlo.alpha;
  max.alpha = vhi.alpha;
}

} // namespace LumoTextures
