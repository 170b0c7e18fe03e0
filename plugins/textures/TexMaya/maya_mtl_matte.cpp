// The matte modes over the base material's shading.
#include "plugins/textures/TexMaya/maya_mtl_matte.h"

#include <algorithm>

#include "utils/params/texture_interfaces.h"

namespace LumoTextures {

using LUtils::Color;
using LUtils::LumoContext;

// The bound members are read at two moments: frameBegin turns baseMtl into the two cached
// interface pointers, while mode and the two textures are read in shade. The textures get no
// default here; shade takes an unset one as 1.
void MayaMtlMatte::params(LumoSDK::Params<MayaMtlMatte> p) {
  using T = MayaMtlMatte;
  p.add("mode", &T::mode, 2, "The matte mode (0 - black hole; 1 - solid matte; 2 - opacity gain; 3 - solid alpha)");
  p.add("base_mtl", &T::baseMtl, uint64_t(0), "Base material");
  p.add("matte_opacity", &T::matteOpacity, "Matte opacity (0 is transparent; 1 is opaque or normal)");
  p.add("alpha_transparency", &T::alphaTransparency, "Alpha transparency (used only in mode 3)");
}

void MayaMtlMatte::frameBegin(LUtils::LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // Cleared before the early return, so a base material that was unset since the last frame leaves
  // no old pointer behind.
  baseMaterial = nullptr;
  baseBSDF = nullptr;
  if (!baseMtl) return;
  LUtils::PluginInterface *m = baseMtl->newInterface(LUtils::EXT_MATERIAL);
  LUtils::PluginInterface *b = baseMtl->newInterface(LUtils::EXT_BSDF);
  // static_cast checks nothing, so the ID is compared first; on a mismatch the pointer stays null
  // and shadeBase uses its black fallback.
  if (m && m->getInterfaceID() == LUtils::EXT_MATERIAL) baseMaterial = static_cast<LUtils::MaterialInterface *>(m);
  if (b && b->getInterfaceID() == LUtils::EXT_BSDF) baseBSDF = static_cast<LUtils::BSDFInterface *>(b);
}

void MayaMtlMatte::shadeBase(LumoContext &rc) {
  if (baseMaterial) {
    baseMaterial->shade(rc);
    return;
  }
  rc.resultColor() = Color(0.0f);
  rc.resultTransparency() = Color(0.0f);
  rc.resultAlpha() = Color(1.0f);
  rc.resultAlphaTransparency() = Color(0.0f);
}

void MayaMtlMatte::shade(LumoContext &rc) {
  // Rays without the camera flag, or past level 0, see the plain base material.
  if (!(rc.rayFlags & LumoContext::flagCamera) || rc.rayLevel > 0) {
    shadeBase(rc);
    return;
  }
  if (mode == matteBlackHole) {
    if (baseMaterial) {
      const int flags = rc.rayFlags;
      // The base is shaded with the shadow flag set, and of its colour, transparency and alpha
      // parts only the transparency is kept.
      rc.rayFlags |= LumoContext::flagShadow;
      baseMaterial->shade(rc);
      rc.rayFlags = flags;
      rc.resultColor() = Color(0.0f);
      rc.resultAlpha() = Color(0.0f);
      rc.resultAlphaTransparency() = Color(0.0f);
      return;
    }
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = Color(0.0f);
    rc.resultAlpha() = Color(0.0f);
    rc.resultAlphaTransparency() = Color(0.0f);
    if (rc.shadeResult.channels) rc.shadeResult.channels->reset(1);
    return;
  }
  shadeBase(rc);
  const float a = matteOpacity ? matteOpacity->getTexFloat(rc) : 1.0f;
  const float b = alphaTransparency ? alphaTransparency->getTexFloat(rc) : 1.0f;
  Color &alpha = rc.resultAlpha();
  Color &alphaTransp = rc.resultAlphaTransparency();
  if (mode == matteSolid) {
    alpha = Color(a);
    alphaTransp = Color(std::max(0.0f, 1.0f - a));
  } else if (mode == matteOpacityGain) {
    alpha = alpha * a;
    // Alpha 0.8 and alpha transparency 0.2 with a = 0.5 become 0.4 and 0.1 + 0.5 = 0.6, so parts
    // that sum to 1 still do.
    alphaTransp = alphaTransp * a + Color(1.0f - a);
  } else {
    alpha = Color(a);
    // A switch, not a blend: 0.05 gives 0 and 0.3 gives 1. Any mode other than 0, 1 and 2 ends
    // here.
    alphaTransp = Color(double(b) > 0.1 ? 1.0f : 0.0f);
  }
}

LUtils::BSDFSampler *MayaMtlMatte::newBSDF(LumoContext &rc, int flags) {
  return baseBSDF ? baseBSDF->newBSDF(rc, flags) : nullptr;
}

void MayaMtlMatte::deleteBSDF(LumoContext &rc, LUtils::BSDFSampler *bsdf) {
  if (baseBSDF) baseBSDF->deleteBSDF(rc, bsdf);
}

} // namespace LumoTextures
