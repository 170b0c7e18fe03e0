// PhotoAreaLight: the render and frame bracket, the record tables, the gate
// and preparation of illumination, and the pooled light samplers.
#include "plugins/lights/arealight/photo_area_light.h"
#include "lumo/param_limits.h"

#include <cmath>

#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "plugins/sdk/render_threads.h"

namespace LumoTextures {

namespace {

LUtils::LumoSequenceData *areaSequenceOf(LumoRenderer *renderer) {
  return renderer ? renderer->getSequenceData() : nullptr;
}

} // namespace

// The flags decide which optional switches a light type offers; a type without a flag does not
// register that parameter.
void PhotoAreaLight::params(LumoSDK::Params<PhotoAreaLight> p, int flags) {
  PhotoLight::params(p);
  using L = PhotoAreaLight;
  p.add("subdivs", &L::subdivs, 8).clamp(0, LUtils::kMaxSubdivs);
  p.add("storeWithIrradianceMap", &L::storeWithIrradianceMap, false);
  p.add("invisible", &L::invisible, false);
  p.add("affectReflections", &L::affectReflections, true,
        "true if the light appears in reflections and false otherwise");
  if (flags & hasNoDecay) p.add("noDecay", &L::noDecay, false);
  if (flags & hasDoubleSided) p.add("doubleSided", &L::doubleSided, false);
  if (flags & hasLightPortal) p.add("lightPortal", &L::lightPortal, false);
}

// Covers a light destroyed without renderEnd; after renderEnd the pointer is null and the delete
// does nothing.
PhotoAreaLight::~PhotoAreaLight() { delete samplerPool; }

PluginInterface *PhotoAreaLight::newInterface(uint64_t id) {
  if (id == LUtils::EXT_GEOM_GEN) return static_cast<LUtils::GeomGenInterface *>(this);
  return LumoLight::newInterface(id);
}

// The bracket.

void PhotoAreaLight::areaFrameSetup(LumoRenderer *renderer) {
  photoFrameSetup(renderer);
  const Vector z = transform.m.f[2];
  const float len = z.length();
  // The light faces down its negative Z: a Z column of (0, 0, 2) gives the axis (0, 0, -1). A
  // column shorter than 1e-6 is only negated, which avoids dividing by almost zero. shadeHit takes
  // a ray whose direction has a positive dot product with this axis as coming from behind.
  axis = len < 1e-6f ? -z : -(z / len);
  centre = transform.offs;
}

void PhotoAreaLight::frameBegin(LumoRenderer *renderer) { areaFrameSetup(renderer); }

void PhotoAreaLight::renderBegin(LumoRenderer *renderer) {
  LUtils::RayServerInterface *rs = LUtils::getRayServer(renderer);
  renderID = rs ? rs->nextTag() : 0;
  LUtils::LumoSequenceData *sd = areaSequenceOf(renderer);
  samplerId = newLightSamplerId(sd);
  const int n = LUtils::renderThreadCount(sd);
  // One table per render thread lets markSampling write without a lock. Clearing first drops the
  // records of an earlier render.
  marks.clear();
  marks.reserve(size_t(n));
  for (int i = 0; i < n; ++i) marks.emplace_back(30);
  if (!samplerPool) samplerPool = new PhotoAreaLightPool();
  samplerPool->init(n);
}

// The pooled samplers go, one empty list per thread stays: later frames of
// the render still hand out light samplers.
void PhotoAreaLight::frameEnd(LumoRenderer *) {
  if (samplerPool) samplerPool->init(samplerPool->getCount());
}

void PhotoAreaLight::renderEnd(LumoRenderer *) {
  // With no tables left, markSampling and castByThisLight answer false, and with no pool
  // newLightSampler gives null.
  marks.clear();
  delete samplerPool;
  samplerPool = nullptr;
}

// Records.

bool PhotoAreaLight::markSampling(const LumoContext &rc, int active) {
  // Records, per thread and ray level, whether the point being shaded is sampling this light.
  // castByThisLight reads it back for the rays that point casts.
  if (rc.rayFlags & LumoContext::flagNoExclusion) return false;
  const int t = rc.getRenderThreadIndex();
  const int d = rc.rayLevel;
  if (t < 0 || size_t(t) >= marks.size() || d < 0) return false;
  LUtils::Table<LightSampleMark> &table = marks[size_t(t)];
  const int old = table.count();
  if (old < d + 1) {
    // Grows one entry past the level needed and resets the new ones: level 3 in an empty table
    // makes entries 0 to 4.
    table.setCount(d + 2);
    for (int i = old; i < d + 2; ++i) table[i] = LightSampleMark();
  }
  // The stamp ties the record to this shading point, so one left at the same level by a point with
  // another stamp does not match.
  table[d] = LightSampleMark{rc.shadeStamp, active};
  return true;
}

bool PhotoAreaLight::castByThisLight(const LumoContext &rc) const {
  // The question is about the parent, the point that cast the ray, so its thread, level and stamp
  // select the record. shadeHit relies on the answer to let the light's own shadow rays through
  // its surface.
  const LumoContext *p = rc.parent;
  if (!p || marks.empty() || (p->rayFlags & LumoContext::flagNoExclusion)) return false;
  const int t = p->getRenderThreadIndex();
  if (t < 0 || size_t(t) >= marks.size()) return false;
  const LUtils::Table<LightSampleMark> &table = marks[size_t(t)];
  const int d = p->rayLevel;
  if (d < 0 || d >= table.count()) return false;
  return table[d].active == 1 && table[d].stamp == p->shadeStamp;
}

// Illumination.

bool PhotoAreaLight::contributes(const LumoContext &rc, const IrradSample *irradiance) const {
  if (!enabled) return false;
  if (irradiance && !storeWithIrradianceMap) return false;
  // A light stored with the irradiance map adds light only in the prepass or in a light
  // evaluation; elsewhere its contribution is zero. A light not stored there passes this line in
  // every mode.
  return rc.lightEvaluation || !storeWithIrradianceMap || rc.samplingMode == LumoContext::samplingPrepass;
}

float PhotoAreaLight::prepareSampler(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance,
                                     PhotoAreaLightSampler &s, float &c) {
  // The sampler's fields are filled before prepare runs, since prepare receives only the context
  // and c. Samplers are pooled, so both flags are reset here and nothing carries over from the
  // previous point.
  s.brdf = &brdf;
  s.irradiance = irradiance;
  s.light = this;
  s.start = lightShadePoint(rc);
  // Moves the start of the shadow rays off the surface along the unbumped normal; bump mapping
  // does not affect the offset.
  if (hitKindBits(rc) != 2) s.start += unbumpedNormal(rc) * shadowBias;
  s.lightMultKnown = false;
  s.cutOff = false;
  c = 1.0f;
  s.weight = s.prepare(rc, c);
  return s.weight;
}

// m is written even when the cut-off fails; on success the callers use it as the multiplier of the
// child context. On false they trace nothing.
bool PhotoAreaLight::lightMultiplier(const LumoContext &rc, PhotoAreaLightSampler &s, float c, Color &m) const {
  m = (s.lightMultKnown ? s.lightMult : brdfLightMult(*s.brdf)) * c;
  return passesCutoff(rc, m);
}

int PhotoAreaLight::brdfMode(const LumoContext &rc, int flags) const {
  if ((rc.rayFlags & LumoContext::flagGI) && giDropsSpecular(sequenceOf(rc))) flags &= ~brdfEvalSpecular;
  return flags;
}

// The brdfEvalShadows bit forces tracing even where the light's own switch or the render's option
// is off.
bool PhotoAreaLight::tracesShadows(const LumoContext &rc, int flags) const {
  return (renderShadowsOn(sequenceOf(rc)) && shadows) || (flags & brdfEvalShadows);
}

// Flattened: the set-up and the marks of this file it takes at every shading
// point go in line.
__attribute__((flatten)) Color PhotoAreaLight::sampleIlluminationWith(LumoContext &rc, BRDFSampler &brdf,
                                                                      IrradSample *irradiance,
                                                                      PhotoAreaLightSampler &s) {
  if (!contributes(rc, irradiance)) return Color(0.0f);
  float c = 1.0f;
  // Exactly 0 is no light; a NaN weight is sampled on.
  if (prepareSampler(rc, brdf, irradiance, s, c) == 0.0f) {
    // Cut off before the set-up: the record as a cut-off after it leaves it.
    if (s.cutOff) markSampling(rc, 0);
    return Color(0.0f);
  }
  // The mark must be open while integrate traces, so that shadow rays reaching this light's
  // surface are recognised, and closed afterwards so that later rays from the point are not.
  const bool marked = markSampling(rc, 1);
  // Lets the sampler recognise its child context by comparing the parent pointer, without the
  // table lookup. It is cleared after integrate because the sampler outlives this point.
  if (marked) s.markedPoint = &rc;
  Color result(0.0f);
  s.integrate(result, rc, c);
  if (marked) {
    unmarkSampling(rc);
    s.markedPoint = nullptr;
  }
  return result;
}

// The light-sampler protocol.

LightSampler *PhotoAreaLight::newLightSampler(LumoContext &rc) {
  // Pairs the light type's own sampler with a pooled wrapper that speaks the core's protocol. If
  // the wrapper cannot be had, the first is given back so that it does not leak.
  if (!enabled || !samplerPool) return nullptr;
  PhotoAreaLightSampler *a = newAreaSampler(rc);
  if (!a) return nullptr;
  LUtils::CachedBRDF<PhotoAreaLightSampler1> *s = samplerPool->get(rc);
  if (!s) {
    deleteAreaSampler(rc, a);
    return nullptr;
  }
  s->light = this;
  s->area = a;
  // Stays open until deleteLightSampler, because the core traces the shadow rays between its calls
  // to the sampler.
  markSampling(rc, 1);
  return s;
}

void PhotoAreaLight::deleteLightSampler(LumoContext &rc, LightSampler *sampler) {
  if (!sampler) return;
  auto *s = static_cast<LUtils::CachedBRDF<PhotoAreaLightSampler1> *>(sampler);
  deleteAreaSampler(rc, s->area);
  // The wrapper may be handed out again, so it must not keep a pointer to the sampler just
  // returned.
  s->area = nullptr;
  markSampling(rc, 0);
  // A sampler can outlive renderEnd, which drops the pool; it is then deleted directly.
  if (!samplerPool) {
    delete s;
    return;
  }
  samplerPool->put(rc, s);
}

LumoContext *PhotoAreaLightSampler1::sample(LumoContext &rc, BRDFSampler &brdf, int &id, int &flags) {
  PhotoAreaLight &l = *light;
  // Null tells the caller that the light gives nothing here: gated off, zero weight, below the
  // cut-off or no context to be had.
  if (!area || !l.contributes(rc, nullptr)) return nullptr;
  float c = 1.0f;
  if (l.prepareSampler(rc, brdf, nullptr, *area, c) == 0.0f) return nullptr;
  Color m;
  if (!l.lightMultiplier(rc, *area, c, m)) return nullptr;
  const Vector nb = bumpedNormalOf(rc);
  LumoContext *child = rc.newSampleContext(2, m, LumoContext::flagShadow, &nb);
  if (!child) return nullptr;
  if (l.lightPortal) child->rayFlags |= LumoContext::flagGI;
  // The shadow bit comes from the caller's flags, the other bits from the light's shadeFlags.
  mode = l.brdfMode(rc, (l.shadeFlags & ~brdfEvalShadows) | (flags & brdfEvalShadows));
  area->mode = mode;
  flags = mode;
  if (!l.shadows || !renderShadowsOn(sequenceOf(rc))) flags &= ~brdfEvalShadows;
  id = l.samplerId;
  return child;
}

float PhotoAreaLightSampler1::sampleDMC(LumoContext &rc, LumoContext &child, float u) {
  // u comes from the caller; the second coordinate is drawn from the child context's own sequence.
  const float v = getDMCParam(child, 1);
  if (!area->sampleLight(rc, u, v, record)) return 0.0f;
  // Drops directions at or below the horizon of the real surface, which a bumped normal could
  // still let through.
  if (dotf(record.dir, unbumpedNormal(rc)) < 1e-6f) return 0.0f;
  area->setDifferentials(rc, child, record);
  PhotoAreaLight &l = *light;
  child.rayOrigin = area->start;
  child.unitDirection = child.rawDirection = record.dir;
  child.nearT = 0.0;
  if (area->finite && !l.lightPortal) {
    // The vector reaches the light unnormalised, so a range of 0 to 1 ends on it: for a light 5
    // units away, 1.0 is those 5 units. Portals and lights that are not finite use a unit
    // direction and a far limit instead.
    child.lightVector = record.toLight;
    child.farT = 1.0;
    // As the light's own samples: its face, which the ray ends on, passes it.
    child.skipTargetID = record.targetID >= 0 && l.castByThisLight(child) ? record.targetID : -1;
  } else {
    child.lightVector = record.dir;
    child.farT = 1e18;
  }
  // Without shadows the core traces nothing (sample cleared bit 8 of its
  // flags) and the sample is unoccluded; answering 0 would drop its light.
  if (!l.tracesShadows(rc, mode)) {
    child.transmitted = Color(0.0f);
    child.opacity = Color(0.0f);
  }
  return 1.0f;
}

// Reads the record sampleDMC left and the child's opacity, so it must follow that sample's trace
// and come before the next sampleDMC call.
void PhotoAreaLightSampler1::shadowFactor(LumoContext &child, LUtils::LightSampleRecord &out) {
  const float w = area->weight;
  // For a finite light that is no portal, litColor divides shadowColor by the weight and this
  // product cancels it: at opacity 1 the result is shadowColor itself.
  out.shadowed = area->litColor(record, child) * w;
  out.unshadowed = record.color * w;
  out.density = record.pdf;
  out.flags = mode;
  out.point = record.lightPoint;
  out.normal = record.lightNormal;
}

float PhotoAreaLightSampler1::getDirectionPdf(const LumoContext &rc, const Vector &dir) {
  return light->getDirectionPdf(lightShadePoint(rc), dir);
}

} // namespace LumoTextures
