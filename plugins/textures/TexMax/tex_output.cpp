// The pass-through texture and its scaled bump gradient.
#include "plugins/textures/TexMax/tex_output.h"

namespace LumoTextures {

// Colour, bounds and bump gradient are each forwarded from texmap; of the three, only the gradient
// is changed here, multiplied by bumpAmount.
void TexOutput::params(LumoSDK::Params<TexOutput> p) {
  using T = TexOutput;
  CommonTexture::params(p);
  p.add("texmap", &T::texmap, "The texture");
  p.add("bump_amount", &T::bumpAmount, 1.0f, "Bump amount if the texture is used for bump mapping");
}

AColor TexOutput::evalColor(const LumoContext &rc, bool &) {
  return texmap ? texmap->getTexColor(rc) : AColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void TexOutput::evalColorBounds(AColor &min, AColor &max) {
  // Without texmap, white is the one colour evalColor returns, so both bounds coincide on it.
  min = max = AColor(1.0f, 1.0f, 1.0f, 1.0f);
  if (texmap) texmap->getTexColorBounds(min, max);
}

Vector TexOutput::evalBumpGradient(const LumoContext &rc, bool &) {
  return texmap ? texmap->getTexColorBumpGradient(rc) * bumpAmount : Vector(0.0f, 0.0f, 0.0f);
}

} // namespace LumoTextures
