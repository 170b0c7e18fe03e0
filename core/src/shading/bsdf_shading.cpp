// The core's bodies of the BRDF and BSDF samplers: a hit shaded through its
// shade data, the whole shading of a BSDF sampler (its rays, GI, direct
// light, self-illumination, transparency and media), shadow rays through
// transparent surfaces, and the light sampler's evaluation.
#include <algorithm>
#include <cmath>
#include <optional>

#include "core/src/shading/render_elements.h"
#include "core/src/shading/shading_core.h"
#include "lumo/param_limits.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_channel.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/light_interface.h"
#include "lumo/shading/shade_data.h"
#include "lumo/shading/shadeable.h"
#include "lumo/shading/volume.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/plugin/plugin.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace LUtils {

// The reflection and refraction elements only: their filter and raw elements
// are left to the materials, which know the filter apart from the light.
RenderChannelsInfo RenderChannelsInfo::reflectChannels = {1, {aliasReflection, 0, 0, 0, 0, 0, 0, 0}};
RenderChannelsInfo RenderChannelsInfo::refractChannels = {1, {aliasRefraction, 0, 0, 0, 0, 0, 0, 0}};

namespace {
void continueBehind(LumoContext &rc, const Color &t, BRDFSampler *brdf);
} // namespace

namespace shading {

const LumoParams defaultParams;

DMCSampler &defaultSampler() {
  static DMCSampler fallback;
  return fallback;
}

LumoVolume *volumeOfHit(const LumoContext &rc) {
  auto *v = static_cast<VolumetricInterface *>(rc.hit.volume);
  return v ? static_cast<LumoVolume *>(v) : nullptr;
}

namespace {

// The empty result of a surface with nothing to shade: black and opaque.
void emptyResult(LumoContext &rc) {
  rc.shadeResult.color = Color(0.0f);
  rc.shadeResult.transparency = Color(0.0f);
  rc.shadeResult.color2 = Color(1.0f);
  rc.shadeResult.color3 = Color(0.0f);
}

void runShader(LumoContext &rc) {
  LumoSequenceData *sd = rc.sequenceData;
  if (sd && sd->intersectionShader) sd->intersectionShader->shade(rc);
  else shadeHit(rc);
}

Color clampedOpacity(const Color &t) {
  return Color(t.r < 1.0f ? 1.0f - t.r : 0.0f, t.g < 1.0f ? 1.0f - t.g : 0.0f, t.b < 1.0f ? 1.0f - t.b : 0.0f);
}

// The segment of a shadow ray traced next (the trace of a hit leaves its own).
void setSegment(LumoContext &rc, const Vector &origin, const Vector &dir, double nearT, double farT) {
  rc.rayOrigin = origin;
  rc.rawDirection = dir;
  rc.nearT = nearT;
  rc.farT = farT;
}

// The answer of a shadow ray that passed `passed` of the light and met
// surfaces adding `added`, with the context's ray put back as it was set.
void shadowAnswer(LumoContext &rc, const Vector &origin, const Vector &dir, double nearT, double farT,
                  const Color &passed, const Color &added) {
  setSegment(rc, origin, dir, nearT, farT);
  rc.transmitted = passed;
  rc.opacity = Color(1.0f) - passed;
  rc.shadeResult.color = added;
  rc.shadeResult.transparency = passed;
  rc.shadeResult.color2 = clampedOpacity(passed);
  rc.shadeResult.color3 = passed;
  rc.rayResult = rc.shadeResult;
}

// The shadow ray of rc from its first hit on: each surface on the way shaded
// for what it passes and adds, until nothing worth following passes or the
// render's transparency levels are used up.
__attribute__((noinline)) void traceThroughSurfaces(LumoContext &rc, LumoPluginRenderer &r, const Vector &origin,
                                                    const Vector &dir, double nearT, double farT) {
  const LumoParams::Options &o = paramsOf(rc).options;
  Color passed(1.0f), added(0.0f);
  const int levels = std::max(1, o.mtl_transpMaxLevels);
  for (int level = 0;; ++level) {
    rc.shadeResult.reset(0);
    runShader(rc);
    added += passed * rc.shadeResult.color;
    passed *= rc.shadeResult.transparency;
    // Nothing worth following passes, or the surfaces on the way are too many.
    if (passed.maxComponent() <= o.mtl_transpCutoff || level == levels - 1) {
      passed = Color(0.0f);
      break;
    }
    // On from the surface, past its face.
    rc.skipTag = rc.hit.hitTag;
    setSegment(rc, origin, dir, rc.hitDistance, farT);
    rc.nextStamp();
    if (!r.findIntersection(rc)) break;
  }
  shadowAnswer(rc, origin, dir, nearT, farT, passed, added);
}

} // namespace

int traceShadowRay(LumoContext &rc) {
  LumoPluginRenderer *r = rc.renderer;
  rc.transmitted = Color(1.0f);
  rc.opacity = Color(0.0f);
  if (!r) return 0;
  const Vector origin = rc.rayOrigin, dir = rc.rawDirection;
  const double nearT = rc.nearT, farT = rc.farT;
  rc.nextStamp();
  if (r->findIntersection(rc)) {
    traceThroughSurfaces(rc, *r, origin, dir, nearT, farT);
    return 1;
  }
  // Nearly every shadow ray meets nothing: the light passes whole.
  shadowAnswer(rc, origin, dir, nearT, farT, Color(1.0f), Color(0.0f));
  return 0;
}

int traceCosineRay(LumoContext &rc, LumoContext &child, const Vector &u, const Vector &v, const Vector &n,
                   const Vector &ng, float s1) {
  const Vector dir = cosineDirection(u, v, n, s1, samplerOf(rc).getNext(child, 1));
  const float z = std::sqrt(std::max(0.0f, 1.0f - s1));
  if (dotf(dir, ng) <= 0.0f) return -1;
  child.setRay(rc.ids[0], rc.ids[1], rc.hitPoint, dir, child.rayFlags, rc.rayTime, 0.0, 1e18, child.ownDiff,
               rc.rayWeight);
  child.skipTag = rc.hit.hitTag;
  child.brdfDensity = child.probability = 2.0f * z;
  return child.traceCurrentRay();
}

void collectLights(PluginManager *pm, std::vector<LightInterface *> &out) {
  out.clear();
  if (!pm) return;
  struct Collect : EnumPluginCallback {
    int call(Plugin *p) override {
      if (PluginInterface *l = p->newInterface(EXT_LIGHT)) list->push_back(static_cast<LightInterface *>(l));
      return 1;
    }
    std::vector<LightInterface *> *list = nullptr;
  } collect;
  collect.list = &out;
  pm->enumPlugins(&collect);
}

void crossSurface(const LumoContext &rc, LumoContext &child) {
  LumoVolume *own = volumeOfHit(rc);
  if (!rc.backSide) {
    if (LumoVolume *v = rc.surfaceVolume ? rc.surfaceVolume : own) child.updateMedia(v, 1, 1);
    return;
  }
  LumoVolume *current = child.currentVolume();
  if (current && (current == own || current == rc.surfaceVolume)) child.updateMedia(current, -1, 1);
}

void applyVolume(LumoContext &rc, LumoVolume &v) {
  const ShadeResult surface = rc.rayResult;
  rc.shadeResult.reset(1);
  // The medium's own shading writes no channels: its light is the Atmosphere.
  LumoChannelWriter *writer = rc.channelWriter;
  rc.channelWriter = nullptr;
  v.shade(rc);
  rc.channelWriter = writer;
  const Color t = rc.shadeResult.transparency;
  if (writer) {
    writer->scaleLight(t);
    writer->addColor(aliasAtmosphere, rc.shadeResult.color);
  }
  rc.rayResult.color = surface.color * t + rc.shadeResult.color;
  rc.rayResult.transparency = surface.transparency * t;
  rc.shadeResult = rc.rayResult;
}

} // namespace shading

void shadeHit(LumoContext &rc) {
  // Objects hidden from the camera let camera rays (and their continuations
  // through transparent surfaces, which keep the camera flag) pass on.
  if ((rc.rayFlags & LumoContext::flagCamera) && !(rc.rayFlags & LumoContext::flagShadow) && rc.hit.lumoShadeData) {
    auto *data = static_cast<PluginBase *>(rc.hit.lumoShadeData);
    auto *ids = static_cast<LumoSDK::DefaultLumoShadeData *>(data->newInterface(EXT_DEFAULT_LUMO_SHADE_DATA));
    if (ids && !ids->isVisible(0)) {
      rc.shadeResult.reset(1);
      continueBehind(rc, Color(1.0f), nullptr);
      return;
    }
  }
  // A material sets the block of its own surface while it shades.
  rc.surfaceProperties = nullptr;
  auto *s = static_cast<Shadeable *>(rc.hit.shadeData);
  if (s) s->shade(rc);
  else shading::emptyResult(rc);
}

void shadeWithBSDF(LumoContext &rc, BSDFInterface &provider, int flags) {
  BSDFSampler *s = provider.newBSDF(rc, flags);
  if (!s) {
    shading::emptyResult(rc);
    return;
  }
  if (rc.rayFlags & LumoContext::flagShadow) {
    const Color t = s->getBSDFTransparency(rc);
    rc.shadeResult.color = Color(0.0f);
    rc.shadeResult.transparency = t;
    rc.shadeResult.color2 = shading::clampedOpacity(t);
    rc.shadeResult.color3 = t;
  } else {
    // Direct light first, then everything else the sampler adds to it: the
    // cycle every material follows.
    rc.shadeResult.color = (rc.rayFlags & LumoContext::flagRawColor) ? Color(0.0f) : rc.evalLight(*s);
    s->traceBSDFForward(rc, flags);
  }
  provider.deleteBSDF(rc, s);
}

Vector BRDFSampler::getDiffuseNormal(const LumoContext &rc) { return rc.diffuseNormal; }

float BRDFSampler::getDMCParam(LumoContext &rc, int dim) { return shading::samplerOf(rc).getNext(rc, dim); }

namespace {

// One secondary ray of a BRDF per sample: setupContext, the trace, the
// weighted colour.
class BRDFRaySampler : public AdaptiveColorSampler {
public:
  explicit BRDFRaySampler(BRDFSampler &b) : brdf(b) {}
  void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int) override {
    out = Color(0.0f);
    ++samples;
    if (!child) return;
    child->nearT = 0.0;
    child->farT = 1e18;
    child->probability = 1e18f;
    const float w = brdf.setupContext(rc, *child, u, 0);
    if (!(w > 0.0f)) return;
    child->rawDirection = child->unitDirection;
    child->hitDistance = child->farT;
    child->brdfDensity = child->probability;
    child->shadeResult.reset(1);
    child->rayResult.reset(1);
    child->traceCurrentRay();
    out = child->rayResult.color * child->weight * w;
    filters += child->weight * w;
  }
  // The mean weight of the rays taken: the filter their colours went through.
  Color filter() const { return samples > 0 ? filters / float(samples) : Color(0.0f); }

private:
  BRDFSampler &brdf;
  Color filters{0.0f};
  int samples = 0;
};

// The sampled directions of brdf at the point, averaged and weighted; the
// colour they add. Depth limits and the reflection switch apply.
Color traceBRDFRays(BRDFSampler &brdf, LumoContext &rc) {
  const LumoParams::Options &o = shading::paramsOf(rc).options;
  if (!o.mtl_reflectionRefraction) return Color(0.0f);
  if (o.mtl_limitDepth && rc.rayLevel >= o.mtl_maxDepth) return Color(0.0f);
  int n = brdf.getNumSamples(rc, 0);
  if (n < 0) return Color(0.0f);
  // No sampled directions is one fixed ray (a mirror, clear glass), which
  // the sampler takes unless the context takes no samples at all.
  // Deeper rays share the budget of the ray that made them.
  if (n > 0 && rc.rayLevel > 0) n = std::max(1, n >> std::min(30, 2 * rc.rayLevel));
  int samplerId = 0;
  LumoContext *child = brdf.getNewContext(rc, samplerId, 0);
  if (!child) return Color(0.0f);
  BRDFRaySampler sampler(brdf);
  Color out(0.0f);
  shading::samplerOf(rc).sampleColor(out, &sampler, rc, child, n, uint32_t(samplerId));
  child->release();
  if (RenderChannelsInfo *ch = brdf.getRenderChannels())
    if (rc.channelWriter) shading::rayElements(rc, *ch, out, sampler.filter());
  return out;
}

// GI is gathered for a point when the render has it on.
int giWanted(const LumoContext &rc) {
  const LumoParams &p = shading::paramsOf(rc);
  return p.gi.on && !(rc.rayFlags & LumoContext::flagShadow) ? 1 : 0;
}

// The ray continued behind a surface that lets t through.
void continueBehind(LumoContext &rc, const Color &t, BRDFSampler *brdf) {
  const LumoParams::Options &o = shading::paramsOf(rc).options;
  if (rc.rayLevel >= std::max(1, o.mtl_transpMaxLevels)) return;
  LumoContext *c = rc.spawnRay(1, &t, rc.rayFlags, &rc.unitDirection);
  if (!c) return;
  // Not a new bounce: the continuation keeps the ray's own state.
  c->diffuseDepth = rc.diffuseDepth;
  c->brdfDensity = rc.brdfDensity;
  // What lies behind adds its channels in the share that passes.
  std::optional<shading::NestedChannelWriter> behind;
  if (rc.channelWriter) behind.emplace(*rc.channelWriter, t);
  c->channelWriter = behind ? &*behind : nullptr;
  const auto *d = static_cast<const Vector *>(rc.rayDifferentials);
  if (d) {
    c->ownDiff[2] = d[2];
    c->ownDiff[3] = d[3];
  }
  // A refraction child went through the surface when it was spawned.
  if (!(c->rayFlags & LumoContext::flagRefraction)) shading::crossSurface(rc, *c);
  const double left = rc.farT - rc.hitDistance;
  c->setRay(rc.ids[0], rc.ids[1], rc.hitPoint, rc.rawDirection, rc.rayFlags, rc.rayTime, 0.0, left > 0.0 ? left : 0.0,
            c->ownDiff, rc.rayWeight);
  c->skipTag = rc.hit.hitTag;
  c->traceCurrentRay();
  const ShadeResult &b = c->rayResult;
  const Color passed = brdf ? brdf->passColor(rc, b.color) : b.color;
  rc.shadeResult.color += t * passed;
  rc.shadeResult.transparency = t * b.transparency;
  rc.shadeResult.color2 += t * b.color2;
  rc.shadeResult.color3 = t * b.color3;
  c->release();
}

} // namespace

void continueThroughSurface(LumoContext &rc, const Color &t) { continueBehind(rc, t, nullptr); }

Color passThroughColor(LumoContext &rc) {
  const ShadeResult kept = rc.shadeResult;
  rc.shadeResult.reset(1);
  continueBehind(rc, Color(1.0f), nullptr);
  const Color seen = rc.shadeResult.color;
  rc.shadeResult = kept;
  return seen;
}

void BRDFSampler::traceForward(LumoContext &rc, int flags) {
  const Color t = getTransparency(rc);
  rc.shadeResult.transparency = t;
  rc.shadeResult.color2 = getOpacity(rc, 0);
  rc.shadeResult.color3 = t;
  Color colour(0.0f);
  if (flags & 1) {
    Color mult(1.0f);
    const Color diffuse = getDiffuseColor(mult);
    if (diffuse.maxComponent() > 0.0f) {
      rc.gatherColor = diffuse;
      colour += diffuse * rc.evalDiffuse();
      rc.gatherColor = Color(1.0f);
    }
  }
  colour += traceBRDFRays(*this, rc);
  rc.shadeResult.color = colour;
}

LumoVolume *BSDFSampler::getVolume(const LumoContext &rc) {
  if (!rc.backSide) return shading::volumeOfHit(rc);
  return rc.media && rc.media->next ? rc.media->next->volume : nullptr;
}

Color BSDFSampler::getBSDFTransparency(const LumoContext &rc) {
  BRDFSampler *brdf = getBRDF(rc.backSide ? BSDFSideBack : BSDFSideFront);
  return brdf ? brdf->getTransparency(rc) : Color(1.0f);
}

void BSDFSampler::traceBSDFForward(LumoContext &rc, int) {
  const LumoParams::Options &o = shading::paramsOf(rc).options;
  BRDFSampler *brdf = getBRDF(rc.backSide ? BSDFSideBack : BSDFSideFront);
  rc.surfaceVolume = getVolume(rc);
  if (!brdf || !brdf->isActive()) {
    // Nothing reflects on this side: the ray goes on behind the surface.
    rc.shadeResult.reset(1);
    continueBehind(rc, Color(1.0f), nullptr);
    return;
  }
  // Shading faces the viewer: a back-side hit turns the normals over.
  if (rc.backSide && !rc.flipped) rc.flipNormal();
  rc.diffuseNormal = brdf->getDiffuseNormal(rc);
  // The caller has written the direct light (evalLight) already; the BRDF's
  // traceForward writes its own colour over the result, so keep the sum.
  const Color direct = rc.shadeResult.color;
  if (shading::keptOf(rc, shading::forwardAliases)) {
    LumoChannelWriter *writer = rc.channelWriter;
    shading::RayTallyWriter tally(*writer);
    rc.channelWriter = &tally;
    brdf->traceForward(rc, giWanted(rc));
    rc.channelWriter = writer;
    const Color self = brdf->getSelfIllumination(rc);
    shading::forwardElements(rc, *brdf, rc.shadeResult.color, tally.rays, self);
    rc.shadeResult.color = direct + rc.shadeResult.color + self;
  } else {
    brdf->traceForward(rc, giWanted(rc));
    rc.shadeResult.color = direct + rc.shadeResult.color + brdf->getSelfIllumination(rc);
  }
  brdf->lightFinished(0);
  const Color t = rc.shadeResult.transparency;
  if (t.maxComponent() > o.mtl_transpCutoff) continueBehind(rc, t, brdf);
}

namespace {

// One light sample of a light sampler: its shadow ray and the BRDF's answer.
class LightRaySampler : public AdaptiveColorSampler {
public:
  LightRaySampler(LightSampler &l, BRDFSampler &b, int f) : light(l), brdf(b), flags(f) {}
  void sample(Color &out, LumoContext &rc, LumoContext *child, float u, int) override {
    out = Color(0.0f);
    if (!child || !(light.sampleDMC(rc, *child, u) > 0.0f)) return;
    if (flags & brdfEvalShadows) {
      const Vector dir = child->unitDirection;
      child->setRay(rc.ids[0], rc.ids[1], child->rayOrigin, child->lightVector,
                    child->rayFlags | LumoContext::flagShadow, rc.rayTime, child->nearT, child->farT,
                    child->rayDifferentials, rc.rayWeight);
      child->unitDirection = dir;
      child->skipTag = rc.hit.hitTag;
      shading::traceShadowRay(*child);
    } else {
      child->transmitted = Color(1.0f);
      child->opacity = Color(0.0f);
    }
    LightSampleRecord rec;
    light.shadowFactor(*child, rec);
    out = brdf.eval(rc, child->unitDirection, rec.shadowed, rec.unshadowed, rec.density, rec.flags & ~brdfEvalShadows);
  }
  void multResult(float k) override { brdf.multiplyLight(k); }

private:
  LightSampler &light;
  BRDFSampler &brdf;
  int flags;
};

} // namespace

Color LightSampler::eval(LumoContext &rc, BRDFSampler &brdf, IrradSample *) {
  int samplerId = 0, flags = 0;
  LumoContext *child = sample(rc, brdf, samplerId, flags);
  if (!child) return Color(0.0f);
  const int subdivs = getSubdivs(rc, brdf);
  LightRaySampler sampler(*this, brdf, flags);
  Color out(0.0f);
  shading::samplerOf(rc).sampleColor(out, &sampler, rc, child, subdivs > 0 ? samplesOfSubdivs(subdivs) : -1,
                                     uint32_t(samplerId));
  child->release();
  return out;
}

float LightSampler::getDMCParam(LumoContext &ctx, int dim) { return shading::samplerOf(ctx).getNext(ctx, dim); }

} // namespace LUtils
