// The flipped normal map's colour and its pass-through bounds.
#include "plugins/textures/TexMax/tex_normal_map.h"

#include <utility>

namespace LumoTextures {

namespace {

const AColor flatNormal(0.5f, 0.5f, 1.0f, 1.0f);

} // namespace

void TexNormalMap::params(LumoSDK::Params<TexNormalMap> p) {
  using T = TexNormalMap;
  CommonTexture::params(p);
  p.add("texmap", &T::texmap, "The texture");
  p.add("flip_red", &T::flipRed, false, "true to flip the texture red channel");
  p.add("flip_green", &T::flipGreen, false, "true to flip the texture green channel");
  p.add("swap_redgreen", &T::swapRedGreen, false, "true to swap the red and green channels");
}

AColor TexNormalMap::evalColor(const LumoContext &rc, bool &) {
  if (!texmap) return flatNormal;
  const AColor c = texmap->getTexColor(rc);
  float r = flipRed ? 1.0f - c.color.r : c.color.r;
  float g = flipGreen ? 1.0f - c.color.g : c.color.g;
  if (swapRedGreen) std::swap(r, g);
  return AColor(r, g, c.color.b, c.alpha);
}

void TexNormalMap::evalColorBounds(AColor &min, AColor &max) {
  // Without a map the one colour is the flat normal, which bounds of white
  // would leave out.
  min = max = flatNormal;
  if (texmap) texmap->getTexColorBounds(min, max);
}

} // namespace LumoTextures
