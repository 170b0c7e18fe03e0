// Float3ToAColor's colour, bounds and gradient.
#include "plugins/textures/TexSampler/float3_to_acolor.h"

#include <algorithm>

namespace LumoTextures {

AColor Float3ToAColorTex::getTexColor(const LumoContext &rc) {
  AColor c(valueOf(in->float1, rc, 1.0f), valueOf(in->float2, rc, 1.0f), valueOf(in->float3, rc, 1.0f),
           valueOf(in->alpha, rc, 1.0f));
  if (in->invert)
    for (int i = 0; i < 3; i++) c.color[i] = std::max(0.0f, 1.0f - c.color[i]);
  return c;
}

// Inverted, the lower bound stays 1 - upper even below 0; the upper one is
// raised to 0 when every input is above 1, where every value is 0.
void Float3ToAColorTex::getTexColorBounds(AColor &min, AColor &max) {
  for (int i = 0; i < 3; i++) {
    float lo, hi;
    boundsOf(in->channel(i), 1.0f, lo, hi);
    min.color[i] = in->invert ? 1.0f - hi : lo;
    max.color[i] = in->invert ? std::max(0.0f, 1.0f - lo) : hi;
  }
  boundsOf(in->alpha, 1.0f, min.alpha, max.alpha);
}

Vector Float3ToAColorTex::getTexColorBumpGradient(const LumoContext &rc) {
  const Vector g =
      (gradientOf(in->float1, rc) + gradientOf(in->float2, rc) + gradientOf(in->float3, rc)) / 3.0f;
  return in->invert ? -g : g;
}

void Float3ToAColor::params(LumoSDK::Params<Float3ToAColor> p) {
  using T = Float3ToAColor;
  using I = Float3ToAColorInputs;
  LumoSDK::Params<I> in = p.in(&T::inputs);
  in.add("float1", &I::float1, "First color");
  in.add("float2", &I::float2, "Second color");
  in.add("float3", &I::float3, "Third color");
  in.add("alpha", &I::alpha, "Alpha");
  p.output("color", &T::color, "The resulting color");
  in.add("invert", &I::invert, false);
}

} // namespace LumoTextures
