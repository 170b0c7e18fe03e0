// lumo_MtlBump: bump mapping over a base material.
#include <cmath>

#include "lumo/sdk.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/material_shading.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

// Hands the work of a base material to bump-perturbed samplers. frameBegin gathers the parameters
// and the base's two interfaces into one BumpParams and sizes a pool for the render threads;
// newBSDF and deleteBSDF then pass both to the shared bump helpers, so a sampler must go back
// before frameEnd frees the pool. shade takes the sampler route only when there is a texture and
// an amount, and otherwise lets the base material shade by itself.
class MtlBump : public LumoMaterial {
public:
  explicit MtlBump(LumoPluginDesc *desc) : LumoMaterial(desc) {}
  ~MtlBump() override { pool.freeAll(); }

  static void params(LumoSDK::Params<MtlBump> p) {
    using T = MtlBump;
    p.add("base_mtl", &T::baseMtl, EXT_MATERIAL, "Base material");
    p.add("bump_tex_color", &T::bumpTexColor, "Bump texture");
    p.add("bump_tex_float", &T::bumpTexFloat, "Bump texture");
    p.add("bump_tex_mult", &T::bumpTexMult, 1.0f, "Bump amount");
    p.add("bump_tex", &T::bumpTex, uint64_t(0),
          "Bump texture; this is deprecated, use bump_tex_color or bump_tex_float instead");
    p.add("bump_shadows", &T::bumpShadows, false,
          "true to offset the surface shading point, in addition to the normal");
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    bump.mult = bumpTexMult;
    bump.shadows = bumpShadows;
    bump.mapType = bumpMapBump;
    // The base is asked for two separate interfaces and either can be null: the material part
    // serves shade and queryInt, the BSDF part serves newBSDF.
    baseMaterial = baseMtl ? static_cast<MaterialInterface *>(baseMtl->newInterface(EXT_MATERIAL)) : nullptr;
    bump.baseBSDF = baseMtl ? static_cast<BSDFInterface *>(baseMtl->newInterface(EXT_BSDF)) : nullptr;
    bump.colorTex = bumpTexColor;
    bump.floatTex = bumpTexFloat;
    // Runs after both typed textures are stored in bump, so it sees what they were set to.
    bump.useDeprecatedTexture(bumpTex);
    pool.init(renderThreadCount(renderer));
  }
  void frameEnd(LumoRenderer *) override { pool.freeAll(); }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override { return newBumpedBSDF(rc, flags, bump, pool); }
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override { deleteBumpedBSDF(rc, bsdf, bump, pool); }

  // A negative amount passes the test here but not newBSDF's: such a
  // material is shaded through its base's sampler, unbumped.
  void shade(LumoContext &rc) override {
    if (!baseMaterial) {
      shadeNoBase(rc);
      return;
    }
    // With no texture or an amount of practically zero there is nothing to perturb, so the base
    // shades directly and no pool entry is taken.
    if ((!bump.colorTex && !bump.floatTex) || std::fabs(bump.mult) < 1e-12f) {
      baseMaterial->shade(rc);
      return;
    }
    BSDFSampler *s = newBSDF(rc, 0);
    // No sampler (no base BSDF part, or outside a frame): the base shades.
    if (!s) {
      baseMaterial->shade(rc);
      return;
    }
    shadeWithSampler(rc, *this, s);
  }
  int queryInt(int i) override { return baseMaterial ? baseMaterial->queryInt(i) : 0; }

private:
  PluginBase *baseMtl;
  PluginBase *bumpTex;
  TextureInterface *bumpTexColor;
  TextureFloatInterface *bumpTexFloat;
  float bumpTexMult;
  int bumpShadows;
  // The frame's copy of the parameters, which newBSDF and deleteBSDF must both see unchanged.
  BumpParams bump;
  MaterialInterface *baseMaterial = nullptr;
  BumpPool pool;
};

struct MtlBumpDesc : LumoSDK::TypeDesc<MtlBump> {
  MtlBumpDesc() : TypeDesc("MtlBump", 2005052650, {EXT_LUMO_PLUGIN, EXT_MATERIAL}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MtlBump", "Bumped material plugin for Lumo", MtlBumpDesc);
