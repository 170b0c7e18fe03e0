// TexDirt: parameters, the per-frame node tables and the blend of the two
// colours by the traced occlusion.
#include "plugins/textures/TexDirt/tex_dirt.h"
#include "lumo/param_limits.h"

#include <algorithm>
#include <cmath>

#include "lumo/geometry/geom_gen_interface.h"
#include "lumo/lumo_context.h"
#include "lumo/parameter_list.h"
#include "lumo/sequence_data.h"
#include "plugins/textures/TexDirt/dirt_sampler.h"

namespace LumoTextures {

namespace {

// The count of a plug-in list parameter at time t; 0 when it is missing or
// not a list.
int listCountAt(const LUtils::LumoPluginInterface &plugin, const char *name, double t) {
  LUtils::LumoParameterList *list = plugin.getParameterList();
  LUtils::LumoPluginParameter *p = list ? list->getParameter(name) : nullptr;
  // The floor at zero matters because the count later sizes a table and bounds the loop in
  // fillIds.
  return p ? std::max(0, p->getCount(t)) : 0;
}

AColor colorOr(TextureInterface *tex, const LumoContext &rc, const AColor &fallback) {
  return tex ? tex->getTexColor(rc) : fallback;
}

} // namespace

void TexDirt::params(LumoSDK::Params<TexDirt> p) {
  using T = TexDirt;
  p.add("white_color", &T::whiteColor);
  p.add("black_color", &T::blackColor);
  p.add("radius", &T::radius, 10.0f);
  p.add("distribution", &T::distribution, 0.0f);
  p.add("falloff", &T::falloff, 0.0f);
  // The value is squared into a ray count, so the default 8 asks for 64; without the lower clamp,
  // -8 would ask for 64 as well.
  p.add("subdivs", &T::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
  p.add("bias_x", &T::biasX, 0.0f);
  p.add("bias_y", &T::biasY, 0.0f);
  p.add("bias_z", &T::biasZ, 0.0f);
  p.add("ignore_for_gi", &T::ignoreForGI, true);
  p.add("consider_same_object_only", &T::considerSameObjectOnly, false);
  p.add("invert_normal", &T::invertNormal, false);
  p.add("render_nodes", &T::renderNodes, LUtils::EXT_LUMO_PLUGIN);
  p.add("affect_result_nodes", &T::affectResultNodes, LUtils::EXT_LUMO_PLUGIN);
}

void TexDirt::frameBegin(LumoRenderer *renderer) {
  LumoTexture::frameBegin(renderer);
  // Relaxed order is enough here, since nothing shades during frameBegin. The ids wait for the
  // first getTexColor because getRenderID takes a shading context.
  tablesBuilt.store(false, std::memory_order_relaxed);
  const double t = frameTime(renderer);
  renderNodeCount = listCountAt(*this, "render_nodes", t);
  affectNodeCount = listCountAt(*this, "affect_result_nodes", t);
  renderIds.reset(renderNodeCount);
  affectIds.reset(affectNodeCount);
}

// Appends the render ids of the first count nodes. Null entries and nodes without the geometry
// interface are skipped, so the table may end up shorter than count.
void TexDirt::fillIds(NodeIdTable &table, const LUtils::LumoPluginList &nodes, int count, const LumoContext &rc) {
  for (int i = 0; i < count; ++i) {
    PluginBase *node = nodes.get(i);
    if (!node) continue;
    auto *gen = static_cast<LUtils::GeomGenInterface *>(node->newInterface(LUtils::EXT_GEOM_GEN));
    if (!gen) continue;
    table.append(gen->getRenderID(&rc));
  }
  // NodeIdTable::lists does a binary search, which gives wrong answers on unsorted ids.
  table.sort();
}

void TexDirt::buildNodeTables(const LumoContext &rc) {
  fillIds(renderIds, renderNodes, renderNodeCount, rc);
  fillIds(affectIds, affectResultNodes, affectNodeCount, rc);
}

AColor TexDirt::getTexColor(const LumoContext &rc) {
  // Double-checked locking: this acquire load pairs with the release store below, so a thread that
  // reads true also sees both tables filled and sorted.
  if (!tablesBuilt.load(std::memory_order_acquire)) {
    LUtils::CriticalSectionLocker lock(&tableLock);
    // A thread that waited for the lock may find the tables already built; building again would
    // append every id twice while others read them.
    if (!tablesBuilt.load(std::memory_order_relaxed)) {
      buildNodeTables(rc);
      tablesBuilt.store(true, std::memory_order_release);
    }
  }
  const AColor white = colorOr(whiteColor, rc, AColor(1.0f, 1.0f, 1.0f, 1.0f));
  const AColor black = colorOr(blackColor, rc, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  // Global-illumination rays: the prepass, or rays that take no samples.
  // The core's brute-force GI rays carry neither mark and are traced.
  const bool giRay =
      rc.samplingMode == LumoContext::samplingPrepass || (rc.rayFlags & LumoContext::flagNoSampling) != 0;
  if (ignoreForGI && giRay) return white;

  Vector n = invertNormal ? -rc.normal : rc.normal;
  // The bias is added after the inversion, so invert_normal does not flip it. A normal (0, 0, 1)
  // with bias_x 1 becomes (1, 0, 1), tilted 45 degrees once normalised.
  n += Vector(biasX, biasY, biasZ);
  const float len = n.length();
  // A normal cancelled by the bias has no hemisphere: transparent black,
  // whatever black_color is.
  if (len < 1e-6f) return AColor(0.0f, 0.0f, 0.0f, 0.0f);
  n = n / len;

  const LUtils::Color one(1.0f, 1.0f, 1.0f);
  LumoContext &own = const_cast<LumoContext &>(rc);
  LumoContext *child = own.newSampleContext(LumoContext::rayClassSample, one, LumoContext::flagShadow, &n);
  if (!child) return white;
  Vector *dd = child->directionDifferentials();
  dd[0] = dd[1] = Vector(0.0f, 0.0f, 0.0f);

  // The no-sampling case gets here only with ignore_for_gi off, as such rays have otherwise
  // returned white already.
  const int count = (rc.rayFlags & LumoContext::flagNoSampling) ? 0 : subdivs * subdivs;
  DirtSampler sampler(renderIds, affectIds);
  sampler.setup(n, radius, distribution, considerSameObjectOnly, falloff, invertNormal ? -1.0f : 1.0f,
                child->rayOrigin);
  LUtils::Color result = one;
  LUtils::DMCSampler *dmc = rc.sequenceData ? rc.sequenceData->dmcSampler : nullptr;
  if (dmc) {
    dmc->sample(result, &sampler, own, child, count, samplerId);
  } else {
    // Without a DMC sampler a single ray decides: sample() overwrites result with that ray's
    // weight and takes 0.5 as its second random number.
    sampler.sample(result, own, child, 0.0f, 0);
  }
  // Every ray of this point shares the one child, so it is released only after sampling ends.
  child->releaseContext();
  // Each sample is grey, (w, w, w). An occlusion of 0.25 gives three quarters white and one
  // quarter black.
  const float occlusion = (result.r + result.g + result.b) / 3.0f;
  return white * (1.0f - occlusion) + black * occlusion;
}

// A missing black bounds as opaque black, though it blends as transparent.
void TexDirt::getTexColorBounds(AColor &min, AColor &max) {
  blendBounds(whiteColor, AColor(1.0f, 1.0f, 1.0f, 1.0f), blackColor, AColor(0.0f, 0.0f, 0.0f, 1.0f), min, max);
}

} // namespace LumoTextures
