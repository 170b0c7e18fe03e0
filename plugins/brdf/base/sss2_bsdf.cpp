// The SSS2 samplers: set-up at a shading point, light evaluation, the
// shading of camera, secondary and prepass rays, shadow-ray transparency.
#include "plugins/brdf/base/sss2_bsdf.h"

#include <algorithm>
#include <cmath>

#include "lumo/fragment_manager.h"
#include "lumo/lumo_context.h"
#include "lumo/plugin_renderer.h"
#include "lumo/render_channel.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/shade_instance.h"
#include "plugins/brdf/base/child_rays.h"
#include "utils/plugin/plugin_base.h"

namespace LUtils {

namespace {

// The deterministic sampler's stream of the marched single scattering.
constexpr uint32_t sss2SingleSamplerId = 16409922;

float maxOf(const Color &c) { return std::max(c.r, std::max(c.g, c.b)); }
float minOf(const Color &c) { return std::min(c.r, std::min(c.g, c.b)); }
float meanOf(const Color &c) { return (c.r + c.g + c.b) / 3.0f; }

void writeOpaque(LumoContext &rc, const Color &colour) {
  rc.resultColor() = colour;
  rc.resultTransparency() = Color(0.0f);
  rc.resultAlpha() = Color(1.0f);
  rc.resultAlphaTransparency() = Color(0.0f);
}

// The dipole quantities of one channel from its reduced albedo.
struct ChannelModel {
  // The reduced coefficients end in p and satisfy sigmaSp = sigmaS * (1 - g). zr is one reduced
  // mean free path, the depth of the dipole's real source, and zv = zr + 4 * A * D is the distance
  // of its virtual one.
  float sigmaA, sigmaSp, sigmaTp, D, sigmaS, sigmaT, zr, zv, Rd;
};

// Works backwards from sigmaTr = sigmaTp * sqrt(3 * (1 - alphaP)). For alphaP = 0.88 and sigmaTr =
// 0.6 the root is 0.6, so sigmaTp = 1, sigmaSp = 0.88, sigmaA = 0.12 and zr = 1. g has to stay
// below 1, as sigmaS divides by 1 - g.
ChannelModel channelModel(float alphaP, float sigmaTr, float A, float g) {
  ChannelModel m{};
  // A reduced albedo of 1 would make the extinction infinite; the largest
  // value below it keeps every term finite.
  const float q = std::sqrt(std::max(3.0f * (1.0f - alphaP), 1e-12f));
  m.sigmaTp = sigmaTr / q;
  m.sigmaSp = alphaP * m.sigmaTp;
  m.sigmaA = alphaP > 0.0f ? ((1.0f - alphaP) / alphaP) * m.sigmaSp : 0.0f;
  m.Rd = sss2Reflectance(alphaP, A);
  // A sigmaTr of 0, which setup passes when there is no transport, gives zero here and in zr and
  // zv instead of an infinite length.
  m.D = m.sigmaTp > 0.0f ? 1.0f / (3.0f * m.sigmaTp) : 0.0f;
  m.sigmaS = m.sigmaSp / (1.0f - g);
  m.sigmaT = m.sigmaA + m.sigmaS;
  m.zr = m.sigmaTp > 0.0f ? 1.0f / m.sigmaTp : 0.0f;
  m.zv = m.sigmaTp > 0.0f ? 4.0f * A / (3.0f * m.sigmaTp) + m.zr : 0.0f;
  return m;
}

} // namespace

// Each step feeds the next: fdr gives A, and the albedo table needs A and singleWeight. Run it
// after the settings change and before FastSSS2BSDF::setup, which reads A and the table.
void SSS2Settings::computeTables() {
  fdr = sss2Fdr(ior);
  A = sss2A(fdr);
  singleWeight = float(2.0 * (1.0 - double(phaseG)) * sss2G(ior));
  SSS2TableModel m;
  m.A = A;
  m.single = singleScatter;
  for (int c = 0; c < 3; ++c) m.channelScale[c] = channelScale[c];
  m.g = phaseG;
  m.W = singleWeight;
  sss2BuildAlbedoTable(m, albedoTable);
}

// The Henyey-Greenstein function without its 1 / (4 * pi), so g = 0 gives 1 everywhere. With g =
// 0.5 it is 6 straight ahead and about 0.22 straight back. g has to stay inside (-1, 1).
float sss2Phase(float g, float cosine) {
  const float x = 1.0f + g * g - 2.0f * g * cosine;
  return (1.0f - g * g) / (x * std::sqrt(x));
}

Vector sss2Refract(const Vector &d, const Vector &n, float eta) {
  const Vector t = crossf(n, d);
  const float t2 = t.lengthSqr();
  if (t2 < 1e-6f) return d;
  const float c = dotf(d, n), tl = std::sqrt(t2);
  const Vector b = crossf(t, n) / tl;
  float sinT = c >= 0.0f ? tl * eta : tl / eta, cosT;
  if (sinT <= 1.0f) {
    cosT = std::sqrt(1.0f - sinT * sinT);
    if (c < 0.0f) cosT = -cosT;
  } else if (c >= 0.0f) {
    return d - n * (2.0f * c);
  } else {
    // Entering with eta below 1 can push the sine past 1; a fixed grazing direction with a
    // matching cosine is used then.
    sinT = 0.95f;
    cosT = -0.31224993f;
  }
  return normalize(n * cosT + b * sinT);
}

Color DiffuseBRDF_roughness::getDiffuseColor(Color &lightMult) {
  const Color c = color * lightMult;
  lightMult = Color(0.0f);
  return c;
}

Color DiffuseBRDF_roughness::eval(const LumoContext &, const Vector &dir, Color &lightColor, Color &origLightColor,
                                  float probLight, int flags) {
  Color result(0.0f);
  if (flags & brdfEvalDiffuse) {
    const float c = std::max(0.0f, dotf(normal, dir));
    // Roughness 0 gives the plain cosine. Larger values flatten the falloff, and the factor (2 -
    // roughness) / 2 keeps the integral over the hemisphere at pi.
    float d = std::pow(c, 1.0f - roughness) * (2.0f - roughness) * 0.5f;
    // At a gathering point the light sample shares the work with cosine-distributed rays, whose
    // probability is 2 * c on the 2*pi scale. For c = 0.5 and probLight = 1 both are equal and the
    // weight is 0.5.
    if (gathering) d *= probLight * probLight / (4.0f * c * c + probLight * probLight);
    result = lightColor * color * d;
  }
  lightColor = origLightColor = Color(0.0f);
  return result;
}

void FastSSS2BSDF::setup(LumoContext &rc, const SSS2Settings *s, const SSS2Inputs &in) {
  settings = s;
  // The rate is a power of two: -2 makes the footprint 4 times wider, 0 leaves it alone.
  const float f = std::exp2(-float(in.prepassRate));
  float l = 0.0f;
  if (const auto *diff = static_cast<const Vector *>(rc.rayDifferentials)) {
    // The ray's footprint at the hit is the longer of its two offsets, each the origin's change
    // plus the direction's change times the distance. Without differentials it stays 0 and no
    // radius is enlarged.
    const float t = float(rc.hitDistance);
    l = std::max((diff[2] * t + diff[0]).length(), (diff[3] * t + diff[1]).length());
  }
  const float blurRadius = f * l * 2.0f * s->blur;

  diffuse = in.diffuse;
  float r[3] = {in.radius.r / in.unitScale, in.radius.g / in.unitScale, in.radius.b / in.unitScale};
  const float rmin = std::min(r[0], std::min(r[1], r[2]));
  float k = 1.0f;
  if (rmin < blurRadius) {
    // Dividing by k lifts the smallest radius to the blur radius and keeps the ratios between
    // channels: radii 1, 2, 4 with a blur radius of 2 give k = 0.5 and radii 2, 4, 8. k is kept as
    // the share left to the diffusion map.
    k = rmin / blurRadius;
    // A zero radius cannot be enlarged by division; it takes the blur radius.
    for (float &x : r) x = k > 0.0f ? x / k : blurRadius;
  }
  // One channel this small switches off transport in all three.
  const bool noTransport = std::min(r[0], std::min(r[1], r[2])) <= 0.001f;
  const float tr[3] = {noTransport ? 0.0f : 1.0f / r[0], noTransport ? 0.0f : 1.0f / r[1],
                       noTransport ? 0.0f : 1.0f / r[2]};
  sigmaTr = Color(tr[0], tr[1], tr[2]);
  const float d[3] = {diffuse.r, diffuse.g, diffuse.b};
  ChannelModel m[3];
  for (int c = 0; c < 3; ++c) {
    // The table turns the wanted surface colour into the reduced albedo from which the channel's
    // coefficients are derived.
    const float ap = sss2LookupAlbedo(s->albedoTable, c, d[c]);
    m[c] = channelModel(ap, tr[c], s->A, s->phaseG);
    (&alphaP.r)[c] = ap;
  }
  auto pick = [&](float ChannelModel::*field) { return Color(m[0].*field, m[1].*field, m[2].*field); };
  sigmaA = pick(&ChannelModel::sigmaA);
  sigmaSp = pick(&ChannelModel::sigmaSp);
  sigmaTp = pick(&ChannelModel::sigmaTp);
  Rd = pick(&ChannelModel::Rd);
  D = pick(&ChannelModel::D);
  sigmaT = pick(&ChannelModel::sigmaT);
  const Color sigmaS = pick(&ChannelModel::sigmaS);
  halfSigmaS = sigmaS * 0.5f;
  zr = pick(&ChannelModel::zr);
  zv = pick(&ChannelModel::zv);
  // Guards the division below against a medium with almost no extinction.
  if (maxOf(sigmaT) <= 0.001f)
    albedo = maxOf(sigmaS) < 0.001f ? Color(1.0f) : Color(0.0f);
  else
    albedo = Color(sigmaS.r / sigmaT.r, sigmaS.g / sigmaT.g, sigmaS.b / sigmaT.b);

  backSide = rc.backSide ? 1 : 0;
  lightSum = lightTotal = Color(0.0f);
  traced = in.traced;
  const int fl = rc.rayFlags;
  const bool camera = (fl & LumoContext::flagCamera) &&
                      !(fl & (LumoContext::flagGI | LumoContext::flagNoSampling | LumoContext::flagPrepassPath));
  // Camera rays that have not yet bounced diffusely get the full subsurface model; the rest are
  // shaded as a plain diffuse surface in eval and shadeSSS.
  direct = camera && rc.diffuseDepth < 1 ? 0 : 1;
  radiusScale = Color(1.0f);
  if (!direct && rc.samplingMode != LumoContext::samplingPrepass) {
    // Without a transport length the dipole has no extent: the whole
    // diffusion is shaded locally, as the blurred-out share is.
    radiusScale = noTransport ? Color(0.0f) : Color(k);
    color = Rd + (s->singleScatter == 1 ? albedo * s->singleWeight : Color(0.0f));
  } else {
    color = diffuse;
  }
  // Makes the inherited eval a plain cosine when direct is set.
  roughness = 0.0f;
  gathering = isGatheringPoint(rc) ? 1 : 0;
  twoSided = 1;
  normal = rc.normal;
}

Color FastSSS2BSDF::getDiffuseColor(Color &lightMult) {
  const Color c = color * lightMult;
  lightMult = Color(0.0f);
  return c;
}

Color FastSSS2BSDF::eval(const LumoContext &rc, const Vector &L, Color &lightColor, Color &origLightColor,
                         float probLight, int flags) {
  if (direct) return DiffuseBRDF_roughness::eval(rc, L, lightColor, origLightColor, probLight, flags);
  const float h = dotf(normal, L);
  if (!(flags & brdfEvalDiffuse) || h < 0.0f) return Color(0.0f);
  const float eta = settings->ior, g = settings->phaseG;
  Color result(0.0f);
  if (settings->singleScatter == 1) {
    const Vector &V = rc.unitDirection;
    const float c = -dotf(normal, V);
    // These are the squares of eta times the refracted cosines of the light and the view, so a
    // negative value means that no refracted path exists.
    const float a2 = eta * eta - 1.0f + h * h, b2 = c * c + eta * eta - 1.0f;
    // Below an index of 1 grazing light has no refracted path inside.
    if (c >= 1e-6f && h >= 1e-6f && h + c >= 1e-6f && a2 >= 0.0f && b2 >= 0.0f) {
      const Vector Vt = sss2Refract(V, normal, eta), Lt = sss2Refract(-L, normal, eta);
      const float a = std::sqrt(a2);
      const float P = sss2Phase(g, -dotf(Lt, Vt));
      // With light and view both along the normal and eta = 1.5, h = 1 and both roots are 1.5, so
      // w = 0.375 / 3 = 0.125 times the phase value.
      const float w = h * (a / 4.0f) / (std::sqrt(b2) + a) * P;
      result = albedo * lightColor * w;
    }
  }
  // The share the enlarged radii took from the diffusion map comes back as local diffuse light: a
  // scale of 0.75 leaves a quarter here.
  if (meanOf(radiusScale) < 0.999999f) result += Rd * lightColor * (Color(1.0f) - radiusScale) * h;
  if (gathering) result *= probLight * probLight / (4.0f * h * h + probLight * probLight);
  lightSum += result;
  lightColor = origLightColor = Color(0.0f);
  return result;
}

Color FastSSS2BSDF::getTransparency(const LumoContext &rc) {
  if (!(rc.rayFlags & LumoContext::flagShadow) || !backSide) return Color(0.0f);
  const float d = (rc.hitPoint - rc.rayOrigin).length();
  const float c = std::fabs(dotf(rc.unitDirection, normal));
  const float eta = settings->ior;
  // The squared cosine inside the medium by Snell's law.
  const float inside = 1.0f - (1.0f - c * c) / (eta * eta);
  // No refracted path: the light is reflected back inside.
  if (!(inside > 0.0f)) return Color(0.0f);
  // d * c is the depth under the surface, and dividing by the inner cosine gives the length of the
  // bent path. Along the normal q is 1 and the loss is exp(-sigmaT * d).
  const float q = c / std::sqrt(inside);
  return Color(c * std::exp(-sigmaT.r * d * q), c * std::exp(-sigmaT.g * d * q), c * std::exp(-sigmaT.b * d * q));
}

void FastSSS2BSDF::traceForward(LumoContext &rc, int flags) {
  if (meanOf(rc.filter) < 1e-6f || (rc.rayFlags & LumoContext::flagShadow)) {
    writeOpaque(rc, Color(0.0f));
    return;
  }
  writeOpaque(rc, shadeSSS(rc, flags));
  if (Fragment *f = rc.getGBufferFragment()) f->setValue(aliasSSS2, &lightTotal);
}

Color FastSSS2BSDF::diffuseEstimate(LumoContext &rc) {
  Vector P = rc.rayOrigin + rc.unitDirection * float(rc.hitDistance);
  if (auto *inst = static_cast<PluginBase *>(rc.hit.shadeInstance)) {
    PluginInterface *i = inst->newInterface(EXT_DEFAULT_LUMO_SHADE_INSTANCE);
    // The static cast checks nothing itself, so the id is compared first; otherwise P stays the
    // point computed from the ray.
    if (i && i->getInterfaceID() == EXT_DEFAULT_LUMO_SHADE_INSTANCE)
      static_cast<LumoSDK::DefaultLumoShadeInstance *>(i)->getPoint(P, rc, 1);
  }
  SSS2DipoleChannels d{alphaP, sigmaTr, zr, zv};
  const Color e = sss2DiffuseEstimate(settings->lightMap.map, P, d);
  return Rd * e;
}

namespace {

// One marched sample of single scattering: a point along the refracted ray
// at an exponentially distributed depth, lit through the phase function
// from both sides of the medium.
class SSSSingleScatterSampler : public AdaptiveColorSampler {
public:
  SSSSingleScatterSampler(const FastSSS2BSDF &m, float maxDist) : model(m), maxDist(maxDist) {
    phase.color = m.halfSigmaS;
    phase.settings = m.settings;
  }
  void sample(Color &out, LumoContext &, LumoContext *child, float u, int) override {
    out = Color(0.0f);
    const float smin = minOf(model.sigmaT);
    if (!child || !(smin > 0.0f) || !(u > 0.0f)) return;
    // Inverts the exponential distribution of the least absorbed channel, whose density at t is
    // smin * u. For smin = 2 and u = 0.5, t is about 0.35 and that channel's weight is 0.5 = 1 /
    // smin; the other channels get no more than that.
    const float t = -std::log(u) / smin;
    // The ray has already left the object, so the sample counts as black.
    if (t > maxDist) return;
    const float k = 1.0f / (smin * u);
    const Color w(std::exp(-model.sigmaT.r * t) * k, std::exp(-model.sigmaT.g * t) * k,
                  std::exp(-model.sigmaT.b * t) * k);
    if (meanOf(w) < 0.001f) return;
    // The same child serves every sample, so its hit point has to be put back afterwards.
    const Vector saved = child->hitPoint;
    child->hitPoint = child->rayOrigin + child->unitDirection * t;
    const Color L1 = child->evalLight(static_cast<BRDFSampler &>(phase));
    // The phase model rejects light from behind the normal. Flipping it covers the other half of
    // the sphere, and the second flip restores the child.
    child->flipNormal();
    const Color L2 = child->evalLight(static_cast<BRDFSampler &>(phase));
    child->flipNormal();
    child->hitPoint = saved;
    out = (L1 + L2) * 0.5f * w;
  }

private:
  const FastSSS2BSDF &model;
  PhaseFunctionBRDF phase;
  float maxDist;
};

} // namespace

Color FastSSS2BSDF::singleTerm(LumoContext &rc, int flag) {
  const SSS2Settings &s = *settings;
  if (s.singleScatter == 0) return Color(0.0f);
  const bool prepass = rc.samplingMode == LumoContext::samplingPrepass;
  const Color base = prepass ? Color(0.0f) : albedo * s.singleWeight * rc.evalDiffuse();
  // Mode 2 goes on to march along the refracted ray; mode 1 ends with the approximate term.
  if (s.singleScatter != 2) return base;
  if (backSide) return Color(0.0f);
  const Vector dir = sss2Refract(rc.unitDirection, normal, s.ior);
  LumoContext *child = rc.newChildContext(1, Color(1.0f), LumoContext::flagExcludedSeesEnvironment |
                                                              LumoContext::flagRefraction, dir);
  if (!child) return base;
  LumoRay ray;
  ray.origin = rc.hitPoint;
  ray.direction = dir;
  child->traceUnitRay(ray, 0.0, childRayFar, rc.hit.hitTag);
  Color average(0.0f);
  if (child->hitType & 3) {
    const float maxDist = (child->hitPoint - rc.hitPoint).length();
    // The sampler measures its depths from rayOrigin, so the child is moved back to the entry
    // point after its trace has found the far side.
    child->rayOrigin = rc.hitPoint;
    child->unitDirection = child->rawDirection = dir;
    child->normal = child->diffuseNormal = child->backSide ? -normal : normal;
    // One sample suffices for the prepass and after a diffuse bounce; otherwise the count is
    // squared, so 8 gives 64.
    const int n = prepass || rc.diffuseDepth > 0 ? 1 : s.subdivs;
    SSSSingleScatterSampler sampler(*this, maxDist);
    DMCSampler *dmc = rc.sequenceData ? rc.sequenceData->dmcSampler : nullptr;
    if (dmc) dmc->sampleColor(average, &sampler, rc, child, n * n, sss2SingleSamplerId);
  }
  // Released after sampling, since the sampler moves and lights this child.
  child->release();
  (void)flag;
  return base + average;
}

Color FastSSS2BSDF::shadeSSS(LumoContext &rc, int flag) {
  const SSS2Settings &s = *settings;
  if (direct) {
    const Color c = flag ? diffuse * rc.evalDiffuse() : Color(0.0f);
    writeOpaque(rc, c);
    return c;
  }
  if (rc.samplingMode != LumoContext::samplingPrepass) {
    const Color single = singleTerm(rc, flag);
    Color m(0.0f);
    if (maxOf(radiusScale) > 1e-6f && maxOf(Rd) > 0.001f && !backSide && s.frontScatter)
      m = diffuseEstimate(rc) * radiusScale;
    // With scatterGI off this light is added as a plain diffuse term beside the map's result.
    if (!s.scatterGI) m += Rd * rc.evalDiffuse();
    const Color total = single + m;
    if (Fragment *f = rc.getGBufferFragment()) f->setValue(aliasSSS2, &total);
    return total;
  }
  // The prepass: the map's irradiance on this side and where the ray leaves
  // the object.
  const int flags = rc.rayFlags;
  // The low two bits are replaced during the map lookups. The saved flags have to be back before
  // evalDiffuse and singleTerm run in the return expression.
  rc.rayFlags = (flags & ~3) | 2;
  const SSSLightMap &owner = s.lightMap;
  // Without a map both lookups are skipped and front and back stay black.
  IrradianceMap *map = owner.handle != -1 && rc.renderer ? rc.renderer->getIrradianceMap(owner.handle) : nullptr;
  Color front(0.0f), back(0.0f);
  SSSLightMapSampler sampler(flag, rc, diffuse, s.scatterGI);
  if (map && s.frontScatter && !backSide) front = map->interpolate(rc.hitPoint, &sampler);
  if (map && s.backScatter && !backSide) {
    if (LumoContext *child = rc.newChildContext(1, Color(1.0f), flags, rc.unitDirection)) {
      LumoRay ray;
      ray.origin = rc.hitPoint;
      ray.direction = rc.unitDirection;
      child->traceUnitRay(ray, 0.0, childRayFar, rc.hit.hitTag);
      // The straight ray has to meet a back side, meaning that it leaves the object there; the map
      // is then read at that exit point.
      if ((child->hitType & 3) && child->backSide) {
        SSSLightMapSampler exitSampler(flag, *child, diffuse, s.scatterGI);
        back = map->interpolate(child->hitPoint, &exitSampler);
      }
      child->release();
    }
  }
  rc.rayFlags = flags;
  return (front + back + rc.evalDiffuse()) * Rd + singleTerm(rc, flag);
}

Color PhaseFunctionBRDF::getDiffuseColor(Color &lightMult) {
  const Color c = color * lightMult;
  lightMult = Color(0.0f);
  return c;
}

Color PhaseFunctionBRDF::eval(const LumoContext &rc, const Vector &L, Color &lightColor, Color &origLightColor,
                              float probLight, int flags) {
  // Light behind the normal is left untouched for the second, flipped evaluation of the marching
  // sampler.
  if (dotf(rc.normal, L) < 0.0f) return Color(0.0f);
  Color result(0.0f);
  if (flags & brdfEvalDiffuse) {
    float p = sss2Phase(settings->phaseG, dotf(L, rc.unitDirection));
    // 0.25 is the square of 0.5, the probability of a uniform direction over the full sphere on
    // the 2*pi scale.
    if (isGatheringPoint(rc)) p *= probLight * probLight / (0.25f + probLight * probLight);
    result = lightColor * color * p;
  }
  lightColor = origLightColor = Color(0.0f);
  return result;
}

void PhaseFunctionBRDF::traceForward(LumoContext &rc, int flag) {
  writeOpaque(rc, flag ? color * rc.evalDiffuse() : Color(0.0f));
}

} // namespace LUtils
