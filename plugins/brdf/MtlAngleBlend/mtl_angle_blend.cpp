// lumo_MtlAngleBlend: a surface shaded by its first material when seen within
// the start angle of its normal, by its second beyond the stop angle, and by
// both stacked in a layered sampler in between, weighted by a blend curve.
#include <algorithm>
#include <vector>

#include "lumo/sdk.h"
#include "lumo/shading/layered_bsdf.h"
#include "plugins/brdf/base/angle_blend.h"
#include "plugins/brdf/base/lumo_bsdf.h"
#include "plugins/brdf/base/material_shading.h"
#include "plugins/sdk/lib_desc.h"
#include "plugins/sdk/render_threads.h"

using namespace LUtils;

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// Which sampler newBSDF handed out: a sub-material's own or the blend.
enum BlendBranch { branchFirst, branchSecond, branchBlend };

class MtlAngleBlend : public LumoMaterial {
public:
  explicit MtlAngleBlend(LumoPluginDesc *desc) : LumoMaterial(desc) {}
  ~MtlAngleBlend() override { pool.freeAll(); }

  static void params(LumoSDK::Params<MtlAngleBlend> p) {
    p.add("mtl_one", &MtlAngleBlend::mtlOne, EXT_MATERIAL, "the first material to be blended");
    p.add("mtl_two", &MtlAngleBlend::mtlTwo, EXT_MATERIAL, "the second material to be blended");
    p.add("start_angle", &MtlAngleBlend::startAngle, 25.0f,
          "angle where blending begins ( degrees ) - anything before this will be material one only");
    p.add("stop_angle", &MtlAngleBlend::stopAngle, 75.0f,
          "angle where blending ends ( degrees ) - anything after this will be material two only");
    p.add("blend_function", &MtlAngleBlend::blendFunction, 0,
          "The function to use to blend the materials. 0:Linear 1:Normal Distribution 2:Sigmoid 3:Gompertz 4:Cube "
          "Root 5:Cubic 6: Cubic Polynomial");
    p.add("flip_view_dir", &MtlAngleBlend::flipViewDir, false,
          "If this is true we will flip the view direction prior to doing calculations on it");
  }

  void renderBegin(LumoRenderer *) override {
    if (paramList) paramList->cacheParams(0.0);
    resolveMaterials();
  }
  void frameBegin(LumoRenderer *renderer) override {
    LumoPluginInterface::frameBegin(renderer);
    LumoSequenceData *sd = renderer ? renderer->getSequenceData() : nullptr;
    queryValue = sd ? sd->renderStamp : 0;
    resolveMaterials();
    const int threads = renderThreadCount(sd);
    pool.init(threads);
    issued.assign(size_t(threads), {});
  }
  void frameEnd(LumoRenderer *) override {
    pool.freeAll();
    issued.clear();
  }

  PluginInterface *newInterface(uint64_t id) override {
    if (PluginInterface *own = LumoMaterial::newInterface(id)) return own;
    for (MaterialInterface *m : {materialOne, materialTwo}) {
      PluginBase *p = m ? m->getPlugin() : nullptr;
      if (PluginInterface *i = p ? p->newInterface(id) : nullptr) return i;
    }
    return nullptr;
  }
  int queryInt(int) override { return queryValue; }

  void shade(LumoContext &rc) override {
    BSDFSampler *s = newBSDF(rc, 0);
    if (s) shadeWithSampler(rc, *this, s);
  }

  BSDFSampler *newBSDF(LumoContext &rc, int flags) override {
    if (!bsdfOne || !bsdfTwo) return nullptr;
    const float theta = angleBlendViewAngle(rc, flipViewDir != 0);
    if (theta <= startRadians) return record(rc, bsdfOne->newBSDF(rc, flags), branchFirst);
    if (theta >= stopRadians) return record(rc, bsdfTwo->newBSDF(rc, flags), branchSecond);

    CachedBRDF<LayeredBSDF> *s = pool.get(rc);
    if (!s) return nullptr;
    const Color savedFilter = rc.filter;
    s->setNumBSDFs(rc, 2, 0);
    s->setTransparency(Color(0.0f));
    BSDFSampler *b1 = bsdfOne->newBSDF(rc, flags);
    BSDFSampler *b2 = bsdfTwo->newBSDF(rc, flags);
    const float hi = std::max(startRadians, stopRadians), lo = std::min(startRadians, stopRadians);
    const float t = hi == lo ? 0.5f : (theta - lo) / (hi - lo);
    const float m = angleBlendCurve(t, blendFunction);
    s->setBSDF(0, b1, Color(m), 0);
    s->setBSDF(1, b2, Color(0.0f), 0);
    rc.filter = savedFilter;
    return record(rc, static_cast<BSDFSampler *>(s), branchBlend);
  }

  // Each sampler goes back where newBSDF took it from: a wrapper above may
  // have restored the normal by now, so the angle is not computed again. A
  // sampler this thread never had from here is not ours to route.
  void deleteBSDF(LumoContext &rc, BSDFSampler *bsdf) override {
    if (!bsdf || !bsdfOne || !bsdfTwo) return;
    int branch = -1;
    if (!takeRecord(rc, bsdf, branch)) return;
    if (branch == branchFirst) {
      bsdfOne->deleteBSDF(rc, bsdf);
      return;
    }
    if (branch == branchSecond) {
      bsdfTwo->deleteBSDF(rc, bsdf);
      return;
    }
    auto *s = static_cast<CachedBRDF<LayeredBSDF> *>(static_cast<LayeredBSDF *>(bsdf));
    if (BSDFSampler *b1 = s->getBSDF(0)) bsdfOne->deleteBSDF(rc, b1);
    if (BSDFSampler *b2 = s->getBSDF(1)) bsdfTwo->deleteBSDF(rc, b2);
    pool.put(rc, s);
  }

private:
  struct Issued {
    BSDFSampler *sampler;
    int branch;
  };

  void resolveMaterials() {
    materialOne = mtlOne ? static_cast<MaterialInterface *>(mtlOne->newInterface(EXT_MATERIAL)) : nullptr;
    materialTwo = mtlTwo ? static_cast<MaterialInterface *>(mtlTwo->newInterface(EXT_MATERIAL)) : nullptr;
    bsdfOne = mtlOne ? static_cast<BSDFInterface *>(mtlOne->newInterface(EXT_BSDF)) : nullptr;
    bsdfTwo = mtlTwo ? static_cast<BSDFInterface *>(mtlTwo->newInterface(EXT_BSDF)) : nullptr;
    // The parameter caching just before left the angles in degrees.
    startRadians = startAngle * kDegreesToRadians;
    stopRadians = stopAngle * kDegreesToRadians;
  }

  std::vector<Issued> *issuedOf(const LumoContext &rc) {
    const int t = rc.getRenderThreadIndex();
    return t >= 0 && t < int(issued.size()) ? &issued[size_t(t)] : nullptr;
  }
  BSDFSampler *record(const LumoContext &rc, BSDFSampler *s, int branch) {
    if (!s) return nullptr;
    if (std::vector<Issued> *list = issuedOf(rc)) list->push_back({s, branch});
    return s;
  }
  // Samplers mostly come back in the reverse order of their handing out, so
  // the search starts at the newest.
  bool takeRecord(const LumoContext &rc, BSDFSampler *s, int &branch) {
    std::vector<Issued> *list = issuedOf(rc);
    if (!list) return false;
    for (size_t i = list->size(); i-- > 0;) {
      if ((*list)[i].sampler != s) continue;
      branch = (*list)[i].branch;
      list->erase(list->begin() + std::ptrdiff_t(i));
      return true;
    }
    return false;
  }

  PluginBase *mtlOne;
  PluginBase *mtlTwo;
  float startAngle;
  float stopAngle;
  int blendFunction;
  int flipViewDir;

  MaterialInterface *materialOne = nullptr;
  MaterialInterface *materialTwo = nullptr;
  BSDFInterface *bsdfOne = nullptr;
  BSDFInterface *bsdfTwo = nullptr;
  BRDFPool<LayeredBSDF> pool;
  float startRadians = 0.0f;
  float stopRadians = 0.0f;
  int queryValue = 0;
  // Per render thread: the samplers handed out and not yet given back.
  std::vector<std::vector<Issued>> issued;
};

struct MtlAngleBlendDesc : LumoSDK::TypeDesc<MtlAngleBlend> {
  MtlAngleBlendDesc() : TypeDesc("MtlAngleBlend", 2007110114, {EXT_LUMO_PLUGIN, EXT_MATERIAL}) {}
};

} // namespace

LUMO_PLUGIN_LIBRARY("MtlAngleBlend", "A material that blends between two other materials based on angles",
                    MtlAngleBlendDesc);
