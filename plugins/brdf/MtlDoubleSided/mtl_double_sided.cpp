// lumo_MtlDoubleSided: the back side of a surface shaded as its front: the
// context is turned over while the base material works on a back-side hit.
#include "lumo/sdk.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/material_shading.h"
#include "plugins/brdf/base/wrapper_sampler.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

// The side flags negated and the three normals turned; twice restores the
// context exactly.
void flipContext(LumoContext &rc) {
  rc.backSide = !rc.backSide;
  rc.flipped = !rc.flipped;
  rc.diffuseNormal = -rc.diffuseNormal;
  rc.normal = -rc.normal;
  rc.gnormal = -rc.gnormal;
}

// The base material's sampler, shading a back-side hit as a front one.
class BackSideBSDF : public WrapperSampler {
public:
  int flipped = 0;

  Color eval(const LumoContext &rc, const Vector &dir, Color &lightColor, Color &origLightColor, float probLight,
             int flags) override {
    // The context is the calling thread's own; only its constness is the
    // interface's.
    auto &ctx = const_cast<LumoContext &>(rc);
    if (flipped) flipContext(ctx);
    const Color out = brdf->eval(ctx, dir, lightColor, origLightColor, probLight, flags);
    if (flipped) flipContext(ctx);
    return out;
  }
  void traceForward(LumoContext &rc, int flags) override {
    if (flipped) flipContext(rc);
    brdf->traceForward(rc, flags);
    if (flipped) flipContext(rc);
  }
};

class MtlDoubleSided : public LumoMaterial {
public:
  explicit MtlDoubleSided(LumoPluginDesc *desc) : LumoMaterial(desc) {}
  ~MtlDoubleSided() override { pool.freeAll(); }

  static void params(LumoSDK::Params<MtlDoubleSided> p) {
    p.add("base_mtl", &MtlDoubleSided::baseMtl, EXT_MATERIAL, "Base material");
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    baseMaterial = baseMtl ? static_cast<MaterialInterface *>(baseMtl->newInterface(EXT_MATERIAL)) : nullptr;
    baseBSDF = baseMtl ? static_cast<BSDFInterface *>(baseMtl->newInterface(EXT_BSDF)) : nullptr;
    pool.init(renderThreadCount(renderer));
  }
  void frameEnd(LumoRenderer *) override { pool.freeAll(); }

  void shade(LumoContext &rc) override {
    if (!baseMaterial) {
      shadeNoBase(rc);
      return;
    }
    if (!rc.backSide) {
      baseMaterial->shade(rc);
      return;
    }
    flipContext(rc);
    baseMaterial->shade(rc);
    flipContext(rc);
  }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    if (!baseBSDF) return nullptr;
    const int c = rc.backSide;
    if (c) flipContext(rc);
    BSDFSampler *s = baseBSDF->newBSDF(rc, flags);
    if (c) flipContext(rc);
    if (!s) return nullptr;
    CachedBRDF<BackSideBSDF> *x = pool.get(rc);
    if (!x) {
      baseBSDF->deleteBSDF(rc, s);
      return nullptr;
    }
    x->bsdf = s;
    x->flipped = c;
    x->brdf = nullptr;
    return static_cast<BSDFSampler *>(x);
  }
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (!baseBSDF || !bsdf) return;
    giveBackWrapped(rc, *baseBSDF, pool, bsdf);
  }

private:
  PluginBase *baseMtl;
  MaterialInterface *baseMaterial = nullptr;
  BSDFInterface *baseBSDF = nullptr;
  BRDFPool<BackSideBSDF> pool;
};

struct MtlDoubleSidedDesc : LumoSDK::TypeDesc<MtlDoubleSided> {
  MtlDoubleSidedDesc() : TypeDesc("MtlDoubleSided", 2005073001, {EXT_LUMO_PLUGIN, EXT_MATERIAL}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MtlDoubleSided", "Double-sided material plugin for Lumo", MtlDoubleSidedDesc);
