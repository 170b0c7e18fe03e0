// lumo_MtlRoundEdges: sharp mesh edges shaded as rounded: near an edge the
// normals bend towards the rounded-edge normal the hit surface offers for the
// radius, and the base material shades with them.
#include "lumo/sdk.h"
#include "lumo/shading/bump.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/material_shading.h"
#include "plugins/sdk/chamfered_edges.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

// Radii below this shade as sharp edges.
constexpr float kSharpRadius = 1e-6f;

// The bump vector that turns the context's normals towards the surface's
// rounded-edge normal for radius r; false when the surface has none. The
// surface's normal faces the viewer already on a back-side hit.
bool edgeBump(const LumoContext &rc, float r, Vector &b) {
  auto *data = static_cast<PluginBase *>(rc.hitSurfaceData);
  auto *edges = data ? static_cast<ChamferedEdgesInterface *>(data->newInterface(EXT_CHAMFERED_EDGES)) : nullptr;
  if (!edges) return false;
  Vector e;
  edges->getChamferedNormal(e, rc, r);
  b = getBumpVector(-rc.diffuseNormal, e);
  return true;
}

class MtlRoundEdges : public LumoMaterial {
public:
  explicit MtlRoundEdges(LumoPluginDesc *desc) : LumoMaterial(desc) {}
  ~MtlRoundEdges() override { pool.freeAll(); }

  static void params(LumoSDK::Params<MtlRoundEdges> p) {
    p.add("base_mtl", &MtlRoundEdges::baseMtl, EXT_MATERIAL, "Base material");
    p.add("radius", &MtlRoundEdges::radius, "Rounding radius");
  }

  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    baseMaterial = baseMtl ? static_cast<MaterialInterface *>(baseMtl->newInterface(EXT_MATERIAL)) : nullptr;
    baseBSDF = baseMtl ? static_cast<BSDFInterface *>(baseMtl->newInterface(EXT_BSDF)) : nullptr;
    pool.init(renderThreadCount(renderer));
  }
  void frameEnd(LumoRenderer *) override { pool.freeAll(); }
  int queryInt(int i) override { return baseMaterial ? baseMaterial->queryInt(i) : 0; }

  // The normals are turned without regard to the side.
  void shade(LumoContext &rc) override {
    if (!baseMaterial) {
      shadeNoBase(rc);
      return;
    }
    Vector b;
    const float r = radius ? radius->getTexFloat(rc) : 0.0f;
    if (!radius || r < kSharpRadius || !edgeBump(rc, r, b)) {
      baseMaterial->shade(rc);
      return;
    }
    const Vector n = rc.normal, d = rc.diffuseNormal;
    rc.normal = rotateByBump(n, b, 0);
    rc.diffuseNormal = rotateByBump(d, b, 0);
    baseMaterial->shade(rc);
    rc.normal = n;
    rc.diffuseNormal = d;
  }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    if (!baseBSDF) return nullptr;
    if (!radius) return baseBSDF->newBSDF(rc, flags);
    CachedBRDF<BumpBRDFSampler> *x = pool.get(rc);
    if (!x) return nullptr;
    Vector b(0.0f, 0.0f, 0.0f);
    edgeBump(rc, radius->getTexFloat(rc), b);
    const Vector n = rc.normal, p = rc.hitPoint;
    rc.normal = rotateByBump(n, b, rc.backSide);
    BSDFSampler *s = baseBSDF->newBSDF(rc, flags);
    rc.normal = n;
    rc.hitPoint = p;
    if (!s) {
      pool.put(rc, x);
      return nullptr;
    }
    x->bumpVector = b;
    x->offset = Vector(0.0f, 0.0f, 0.0f);
    x->side = rc.backSide;
    x->mapType = bumpMapBump;
    x->brdf = nullptr;
    x->bsdf = s;
    return static_cast<BSDFSampler *>(x);
  }
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (!baseBSDF || !bsdf) return;
    if (!radius) {
      baseBSDF->deleteBSDF(rc, bsdf);
      return;
    }
    giveBackWrapped(rc, *baseBSDF, pool, bsdf);
  }

private:
  PluginBase *baseMtl;
  TextureFloatInterface *radius;
  MaterialInterface *baseMaterial = nullptr;
  BSDFInterface *baseBSDF = nullptr;
  BumpPool pool;
};

struct MtlRoundEdgesDesc : LumoSDK::TypeDesc<MtlRoundEdges> {
  MtlRoundEdgesDesc() : TypeDesc("MtlRoundEdges", 2007041210, {EXT_LUMO_PLUGIN, EXT_MATERIAL}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MtlRoundEdges", "Round edges material plugin for Lumo", MtlRoundEdgesDesc);
