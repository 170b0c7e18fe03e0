// MayaMtlMatte: a material that shades through a base material and, at the
// first hit of a camera ray, turns it into a matte (black hole, solid matte,
// opacity gain or solid alpha) by writing the result's alpha parts.
#pragma once

#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/sdk/params.h"

namespace LumoTextures {

// Matte modes.
enum MatteMode { matteBlackHole = 0, matteSolid = 1, matteOpacityGain = 2, matteSolidAlpha = 3 };

// shade runs on every render thread at once and changes the ray flags of its
// caller's context only, restoring them before it returns. Without a base
// material the surface is opaque black.
class MayaMtlMatte : public LUtils::LumoMaterial {
public:
  explicit MayaMtlMatte(LUtils::LumoPluginDesc *desc) : LumoMaterial(desc) {}
  static void params(LumoSDK::Params<MayaMtlMatte> p);

  void frameBegin(LUtils::LumoRenderer *renderer) override;

  void shade(LUtils::LumoContext &rc) override;
  int queryInt(int) override { return 0; }
  LUtils::BSDFSampler *newBSDF(LUtils::LumoContext &rc, int flags) override;
  void deleteBSDF(LUtils::LumoContext &rc, LUtils::BSDFSampler *bsdf) override;

private:
  void shadeBase(LUtils::LumoContext &rc);

  int mode;
  LUtils::PluginBase *baseMtl;
  LUtils::TextureFloatInterface *matteOpacity;
  LUtils::TextureFloatInterface *alphaTransparency;
  LUtils::MaterialInterface *baseMaterial = nullptr;
  LUtils::BSDFInterface *baseBSDF = nullptr;
};

} // namespace LumoTextures
