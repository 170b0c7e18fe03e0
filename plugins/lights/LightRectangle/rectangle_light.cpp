// RectangleLight: parameters, corners, the area samplers and their pool,
// densities, photons and the surface.
#include "plugins/lights/LightRectangle/rectangle_light.h"

#include <cmath>

#include "lumo/geometry/intersection_data.h"
#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/geometry/render_services.h"
#include "lumo/plugin_renderer.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "plugins/lights/LightRectangle/rect_tex_sampler.h"
#include "plugins/lights/arealight/triangle_hit.h"
#include "plugins/lights/base/light_context.h"
#include "plugins/lights/base/light_math.h"
#include "utils/params/texture_interfaces.h"
#include "plugins/sdk/render_threads.h"

namespace LumoTextures {

namespace {

constexpr float kRectPi = 3.1415927f;
// A bound of prepare's cut-off weight c = max(w, edge): each triangle's solid
// angle is twice an arc tangent of [0, π], so w = Ω / π is at most 4, and
// edge = (1 − cos)² of a diagonal's cosine at most 4 (with rounding's margin).
constexpr float kMaxCutoffWeight = 4.01f;

// Each product is formed in double from the float coordinates, so the heights, solid angles and
// squared lengths built on it don't lose digits in float sums.
double dot3(const Vector &p, const Vector &q) { return double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z; }

} // namespace

void RectangleLight::params(LumoSDK::Params<RectangleLight> p) {
  PhotoAreaLight::params(p, hasNoDecay | hasLightPortal | hasDoubleSided);
  using L = RectangleLight;
  // A half-size: frameBegin puts the corners at ±u_size and ±v_size, so the default of 1 gives a
  // square with sides of 2.
  p.add("u_size", &L::uSize, 1.0f, "The u dimension of the light (actually half-width)");
  p.add("v_size", &L::vSize, 1.0f, "The v dimension of the light (actually half-height)");
  p.add("ignoreLightNormals", &L::ignoreLightNormals, true);
  p.add("rect_tex", &L::rectTex, "The light texture");
  p.add("use_rect_tex", &L::useRectTex, false, "true if the texture should be used");
  p.add("tex_resolution", &L::texResolution, 512, "The texture presampling resolution");
  // The help text is the one scenes were written against, unclosed bracket included.
  p.add("tex_adaptive", &L::texAdaptive, 1.0f,
        "The adaptivity of the sampling to the texture brightness (0.0 - no adaptivity; 1.0 - full adaptivity");
}

// Full sides, not half-sizes, times π, and doubled when both faces emit: the default 1 by 1 light
// gives 4π, about 12.57, or 25.13 double-sided.
float RectangleLight::getLightArea() { return (2.0f * uSize) * (2.0f * vSize) * (doubleSided ? 2.0f : 1.0f) * kRectPi; }

// The bracket.

void RectangleLight::frameBegin(LumoRenderer *renderer) {
  areaFrameSetup(renderer);
  const Vector &t = transform.offs, &mx = transform.m.f[0], &my = transform.m.f[1];
  // The corners run round the rectangle: (−u, −v), (+u, −v), (+u, +v), (−u, +v). emitPhoton takes
  // corners 1 and 3 as the ends of the two edges from corner 0, and compileGeometry and fill split
  // along the diagonal from 0 to 2, so a new order would have to change in those places too.
  corners[0] = t - mx * uSize - my * vSize;
  corners[1] = t + mx * uSize - my * vSize;
  corners[2] = t + mx * uSize + my * vSize;
  corners[3] = t - mx * uSize + my * vSize;
  finiteCorners = true;
  // One test per corner is enough, since an infinity or NaN in a coordinate makes the sum
  // non-finite. A sum of finite values that overflows also clears the flag, which merely costs
  // prepare its early cut-off.
  for (const Vector &p : corners) finiteCorners = finiteCorners && std::isfinite(p.x + p.y + p.z);
}

void RectangleLight::presampleTexture(LumoRenderer *renderer) {
  presampler.resolution = texResolution;
  presampler.texture = rectTex;
  presampler.use = useRectTex;
  presampler.adaptivity = texAdaptive;
  // The texture pointer is dropped when the texture is switched off or absent, and no map is built
  // for it.
  if (!useRectTex || !rectTex) {
    presampler.texture = nullptr;
    return;
  }
  // The cell sampler lives just for this build, with one shading context per render thread.
  // Afterwards the samples read colours and densities from the presampled map.
  RectTexSampler cells(rectTex, renderer, LUtils::renderThreadCount(renderer));
  presampler.build(renderer, color, cells, 1.0f);
}

// Turns a world point on the light's plane into texture coordinates: with u_size 2, local x of −2,
// 0 and 1 give u of 0, 0.5 and 0.75. Nothing is clamped, so a point off the rectangle falls
// outside 0 to 1.
void RectangleLight::planeUV(const Vector &p, float &u, float &v) const {
  const Vector local = invTransform * p;
  u = local.x / uSize * 0.5f + 0.5f;
  v = local.y / vSize * 0.5f + 0.5f;
}

void RectangleLight::renderBegin(LumoRenderer *renderer) {
  PhotoAreaLight::renderBegin(renderer);
  presampler.restart();
  areaPool.begin(LUtils::renderThreadCount(renderer));
}

// As the light samplers: the pooled objects go, the per-thread lists stay
// for the next frame of the render.
void RectangleLight::frameEnd(LumoRenderer *renderer) {
  PhotoAreaLight::frameEnd(renderer);
  areaPool.frameEnd();
}

void RectangleLight::renderEnd(LumoRenderer *renderer) {
  PhotoAreaLight::renderEnd(renderer);
  presampler.clear();
  areaPool.release();
}

// Area samplers.

PhotoAreaLightSampler *RectangleLight::newAreaSampler(LumoContext &rc) { return areaPool.get(rc); }

void RectangleLight::deleteAreaSampler(LumoContext &rc, PhotoAreaLightSampler *s) { areaPool.put(rc, s); }

// This path keeps its sampler on the stack, so it takes nothing from the pool and has nothing to
// hand back.
Color RectangleLight::sampleIllumination(LumoContext &rc, BRDFSampler &brdf, IrradSample *irradiance) {
  RectSampler s;
  return sampleIlluminationWith(rc, brdf, irradiance, s);
}

// Returns the light's weight at the shading point, Ω / π, or 0 when it gives nothing there.
// Callers can rely on c only after a non-zero return from a light with decay, as the other exits
// leave it untouched. It also stores height, tri, solidAngle and fraction, which the untextured
// sampleLight reads, so it has to run first for the same point.
float RectSampler::prepare(LumoContext &rc, float &c) {
  const RectangleLight &l = *static_cast<RectangleLight *>(light);
  finite = 1;
  // Signed distance of the point from the light's plane along axis. Negative means behind the
  // light, where a one-sided light stops at once.
  height = dot3(start - l.centre, l.axis);
  const bool behind = height < 0.0;
  if (behind && !l.doubleSided) return 0.0f;
  // From finite corners and a finite start c is at most kMaxCutoffWeight
  // (below), so that a point whose BRDF takes no direct light (glass) is
  // cut off without the set-up.
  if (l.finiteCorners && std::isfinite(height) && cutOffBefore(rc, kMaxCutoffWeight)) return 0.0f;
  solidAngle = rectangleSolidAngle(l.corners, start, behind, tri, minCos);
  if (solidAngle == 0.0) return 0.0f;
  // The first triangle's share of the solid angle, used by sampleLight to choose between the two.
  // The zero test above keeps this division defined.
  fraction = tri[0].area / solidAngle;
  if (l.noDecay) return 1.0f;
  const float w = float(solidAngle) / kRectPi;
  // Grows with the widest angle rather than the area: 0 when minCos is 1, 1 at a right angle. A
  // long thin light close by has a small Ω but a large edge, so it keeps a high cut-off weight.
  const float edge = (1.0f - minCos) * (1.0f - minCos);
  // std::fmax without its call: the larger, or the one that is a number.
  c = edge > w || w != w ? edge : w;
  return w;
}

// Picks a direction uniformly over the solid angle the rectangle covers, then finds where it meets
// the light's plane. False means this pair of numbers yields no usable sample.
__attribute__((flatten)) bool RectSampler::sampleLight(LumoContext &rc, float u, float v, AreaLightSample &r) {
  const RectangleLight &l = *static_cast<RectangleLight *>(light);
  if (l.textured()) return sampleTextured(rc, u, v, r);
  SphericalTriangle *t = &tri[0];
  double part;
  int face = 0;
  // One random number chooses the triangle and is then stretched back to 0 to 1 for use inside it.
  // With fraction 0.25, u = 0.1 takes triangle 0 at 0.4, and u = 0.625 takes triangle 1 at 0.5.
  if (double(u) < fraction) {
    part = double(u) / fraction;
  } else {
    t = &tri[1];
    face = 1;
    part = (double(u) - fraction) / (1.0 - fraction);
  }
  if (!t->prepare()) return false;
  const Vector d = t->sample(part, double(v));
  r.dir = d;
  r.cosine = dotf(d, unbumpedNormal(rc));
  // A NaN has to be caught here, because it would pass the "less than" test below.
  if (!std::isfinite(r.cosine)) return false;
  const float below = l.bumpedBelowSurfaceCheck ? dotf(d, bumpedNormalOf(rc)) : r.cosine;
  if (below < 1e-6f) return false;
  const double delta = dot3(d, l.axis);
  // A direction almost parallel to the plane is dropped before the division by delta.
  if (std::fabs(delta) < 1e-6) return false;
  // Solves height + dist · delta = 0: a height of 2 and a delta of −0.5 meet the plane at distance
  // 4. A result of zero or less lies behind the start.
  const double dist = -height / delta;
  if (dist <= 0.0) return false;
  const Vector p = start + d * float(dist);
  const Vector local = l.invTransform * p;
  // Rounding can carry a direction near the rim to a plane point just outside the rectangle; such
  // a sample is dropped.
  if (std::fabs(local.x) > l.uSize || std::fabs(local.y) > l.vSize) return false;
  r.color = l.color;
  // The density is relative to a uniform hemisphere: Ω = 2π gives 1 and Ω = π gives 2.
  // getDirectionPdf uses the same scale and the same 1e18 for a vanishing angle, and the two must
  // stay in step.
  r.pdf = solidAngle > 1e-6 ? float(2.0 * M_PI / solidAngle) : 1e18f;
  // Spherical triangle k is the solid angle of face k (compileGeometry).
  r.targetID = l.geomGen.traced ? l.geomGen.firstIndex + 1 + face : -1;
  finishSample(p, r);
  return true;
}

// Expects r.dir and r.color to be filled in already, as the colour is scaled in place. The cosine
// at the light is taken without its sign, so the back of a double-sided light dims in the same
// way.
void RectSampler::finishSample(const Vector &p, AreaLightSample &r) const {
  const RectangleLight &l = *static_cast<RectangleLight *>(light);
  r.toLight = p - start;
  r.lightPoint = p;
  r.lightNormal = l.axis;
  if (!l.ignoreLightNormals) r.color *= std::fabs(dotf(r.dir, l.axis));
}

// Chooses a point on the light by texture brightness instead of a direction by solid angle, then
// weighs it by the solid angle of its area element.
bool RectSampler::sampleTextured(LumoContext &rc, float xu, float xv, AreaLightSample &r) {
  const RectangleLight &l = *static_cast<RectangleLight *>(light);
  const BmpTree::Sample s = l.presampler.map.sample(xu, xv);
  const Vector &mx = l.transform.m.f[0], &my = l.transform.m.f[1];
  const Vector p = mx * ((2.0f * s.u - 1.0f) * l.uSize) + my * ((2.0f * s.v - 1.0f) * l.vSize) + l.transform.offs;
  const Vector h = lightShadePoint(rc);
  const Vector toP = p - h;
  const double len = std::sqrt(dot3(toP, toP));
  // Written as a negation so that a NaN length is refused along with zero.
  if (!(len > 0.0)) return false;
  r.dir = toP / float(len);
  r.cosine = dotf(r.dir, unbumpedNormal(rc));
  if (!std::isfinite(r.cosine)) return false;
  const float below = l.bumpedBelowSurfaceCheck ? dotf(r.dir, bumpedNormalOf(rc)) : r.cosine;
  if (below < 1e-6f) return false;
  // The solid angle of the area element.
  double e = std::fabs(dot3(l.axis, h - p)) / (len * len * len) * (2.0 * l.uSize) * (2.0 * l.vSize);
  Color k = s.color;
  // The colour takes e before the map's inverse density is multiplied in, because it receives that
  // factor separately below; the density needs the product of both. For a 2 by 2 light seen
  // straight on from distance 2, e is 2 / 8 · 4 = 1.
  if (!l.noDecay) k *= float(e / M_PI);
  e *= s.inverseDensity;
  r.color = k * (s.inverseDensity * l.intensityMult / weight);
  r.pdf = e > 1e-6 ? float(2.0 * M_PI / e) : 1e18f;
  finishSample(p, r);
  return true;
}

// Densities and colour.

float RectangleLight::getDirectionPdf(const Vector &o, const Vector &d) {
  if (textured()) {
    const double dn = dot3(d, axis);
    if (dn == 0.0) return 1e18f;
    // The point where the line from o along d crosses the light's plane; a parallel d has already
    // left with 1e18.
    const Vector p = o + d * float(dot3(centre - o, axis) / dn);
    float u, v;
    planeUV(p, u, v);
    const Vector op = o - p;
    const double e = std::fabs(dn) / dot3(op, op) * (2.0 * uSize) * (2.0 * vSize) * presampler.map.lookup(u, v);
    return e > 1e-6 ? float(2.0 * M_PI / e) : 1e18f;
  }
  SphericalTriangle tri[2];
  float minCos;
  const double omega = rectangleSolidAngle(corners, o, dot3(d, axis) > 0.0, tri, minCos);
  return omega > 1e-6 ? float(2.0 * M_PI / omega) : 1e18f;
}

void RectangleLight::getLightColor(Color &out, const LumoContext &rc, Color &transparency) {
  if (!textured()) {
    out = color;
    transparency = Color(0.0f);
    return;
  }
  // A visible hit evaluates the texture itself at the hit, not the map's cell colour, so its
  // detail doesn't depend on tex_resolution.
  const LUtils::AColor c = presampler.texture->getTexColor(rc);
  out = c.color * intensityMult;
  // Transparency is the complement of alpha, clamped to 0 to 1: alpha 0.25 lets 0.75 through.
  const float t = std::fmin(1.0f, std::fmax(0.0f, 1.0f - c.alpha));
  transparency = Color(t, t, t);
}

// Photons.

void RectangleLight::emitPhoton(LumoContext &rc, float scale) {
  float u = rc.getRandom(), v = rc.getRandom();
  Color c = color;
  if (textured()) {
    const BmpTree::Sample s = presampler.map.sample(u, v);
    u = s.u;
    v = s.v;
    // Bright cells are chosen more often, and the inverse density makes up for it in the power
    // each photon carries.
    c = s.color * (intensityMult * s.inverseDensity);
  }
  const Vector p = corners[0] + (corners[1] - corners[0]) * u + (corners[3] - corners[0]) * v;
  const float r3 = rc.getRandom(), r4 = rc.getRandom();
  // The square root makes directions cosine-weighted about −Z of the light, hence the density 2 ·
  // cosT further down.
  const float cosT = std::sqrt(r3), sinT = std::sqrt(1.0f - r3), phi = 2.0f * kRectPi * r4;
  const Vector &mx = transform.m.f[0], &my = transform.m.f[1], &mz = transform.m.f[2];
  Vector dir = -(mx * (std::cos(phi) * sinT) + my * (std::sin(phi) * sinT) + mz * cosT);
  Vector n = -mz;
  if (doubleSided && !lightPortal && r3 < 0.5f) {
    dir = -dir;
    n = -n;
  }
  const double time = motionBlurOn(sequenceOf(rc)) ? double(rc.getRandom()) : 0.0;
  if (lightPortal) {
    // What the environment sends in through the portal, seen back out of it.
    LUtils::LumoRay back;
    back.origin = p;
    back.direction = -dir;
    const Color white(1.0f, 1.0f, 1.0f);
    rc.startRay(0, 0, back, 0, time, 0.0, 1e18, nullptr, &white);
    // The environment is read before the photon's own startRay, which sets up the same context
    // again. Its colour replaces the light's colour or texture, and without a renderer it is
    // black.
    c = rc.renderer ? rc.renderer->getEnvironment(rc) : Color(0.0f);
  }
  LUtils::LumoRay ray;
  ray.origin = p;
  ray.direction = dir;
  const Color white(1.0f, 1.0f, 1.0f);
  rc.startRay(0, 0, ray, 0, time, 0.0, 1e18, nullptr, &white);
  rc.photonPower = c * (2.0f * uSize * vSize / kRectPi * scale);
  markSampling(rc, 1);
  if (rc.rayFlags & LumoContext::flagEmissionDensities) {
    rc.emissionAreaDensity = 1.0f / (4.0f * uSize * vSize);
    rc.emissionNormal = n;
    rc.emissionDirectionDensity = 2.0f * cosT;
  }
}

void RectangleLight::getEmissionPdf(LumoContext &rc, float &areaDensity, float &directionDensity) {
  areaDensity = 1.0f / (4.0f * uSize * vSize);
  if (textured()) {
    float u, v;
    planeUV(rc.hitPoint, u, v);
    // lookup gives an inverse density, so it divides: a cell chosen twice as often as uniform has
    // 0.5 and doubles the area density. Near zero, 1e18 stands in for the quotient.
    const float inv = presampler.map.lookup(u, v);
    areaDensity = inv > 1e-6f ? areaDensity / inv : 1e18f;
  }
  const double c = dot3(transform.m.f[2], rc.unitDirection);
  // Photons leave along −Z, so a ray that meets the emitting face travels towards +Z and has c
  // above 0. One that reaches the back of a one-sided light gets density 0.
  directionDensity = (c < 0.0 && !doubleSided) ? 0.0f : float(2.0 * std::fabs(c));
}

// The surface.

void RectangleLight::compileGeometry(LumoRenderer *renderer) {
  // Cleared first, so that a disabled light or a missing ray server leaves sampleLight reporting
  // −1 as the target. The corners must already be those of the current frame.
  geomGen.traced = false;
  if (!enabled) return;
  LUtils::RayServerInterface *rs = LUtils::getRayServer(renderer);
  if (!rs) return;
  const int b = rs->reserveTags(3);
  geomGen.firstIndex = b;
  geomGen.traced = true;
  const Vector n = LUtils::crossf(corners[1] - corners[0], corners[2] - corners[0]);
  const float len = n.length();
  geomGen.faceNormal = len > 0.0f ? n / len : n;
  // Both triangles start at corner 0 and share the diagonal to corner 2. fill rebuilds them with
  // the same vertex order, which the hit weights w1 and w2 depend on.
  const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int k = 0; k < 2; ++k) {
    float c[9];
    for (int i = 0; i < 3; ++i)
      for (int a = 0; a < 3; ++a) c[3 * i + a] = corners[order[k][i]][a];
    rs->addTriangle(&geomGen, b + 1 + k, c);
  }
}

PluginInterface *RectangleLightGeomGen::newInterface(uint64_t id) {
  if (id == LUtils::EXT_MAPPED_SURFACE) return static_cast<LumoSDK::MappedSurface *>(this);
  return AreaLightSurface::newInterface(id);
}

int RectangleLightGeomGen::fill(LUtils::GenericPrimitive *prim, int hitID, const Vector &origin, const Vector &dir,
                                double dist, float w1, float w2, LUtils::IntersectionData &hit) {
  // Undoes the numbering of compileGeometry: with firstIndex 40, tag 41 is face 0 and tag 42 is
  // face 1.
  const int face = hitID - firstIndex - 1;
  const Vector *c = light->corners;
  const int k = face == 1 ? 1 : 0;
  const LightTriangle tri{c[0], (k ? c[2] : c[1]) - c[0], (k ? c[3] : c[2]) - c[0], faceNormal};
  fillLightTriangleHit(this, this, prim, face, dist, origin + dir * float(dist), w1, w2, tri, hit);
  return 1;
}

int RectangleLightGeomGen::fillHit(const LUtils::RayHit &ray, LUtils::IntersectionData &hit) {
  return fill(ray.hitPrim, ray.hitID, ray.origin, ray.direction, ray.hitDist, ray.w1, ray.w2, hit);
}

int RectangleLightGeomGen::fillHitBundle(const LUtils::RayBundle &rays, LUtils::IntersectionData &hit) {
  const int i = rays.current;
  return fill(rays.hitPrim[i], rays.hitID[i], rays.origin[i], rays.direction[i], rays.hitDist[i], rays.w1[i],
              rays.w2[i], hit);
}

// u from 0 at −u_size to 1 at +u_size, v likewise.
Transform &RectangleLightGeomGen::getMapping(Transform &out, const LumoContext &rc, int) {
  const RectangleLight &l = *light;
  const Vector local = l.invTransform * rc.hitPoint;
  out = l.invTransform;
  const float su = 0.5f / l.uSize, sv = 0.5f / l.vSize;
  // Scales just the x and y outputs of the inverse transform, so the matrix gives how u and v
  // change with a world-space step.
  for (int c = 0; c < 3; ++c) {
    out.m.f[c].x *= su;
    out.m.f[c].y *= sv;
  }
  // The offset holds the coordinates of the hit itself, not a translation to add to the matrix
  // product. It agrees with planeUV: u_size 2 and local x of 1 give 1 · 0.25 + 0.5 = 0.75.
  out.offs = Vector(local.x * su + 0.5f, local.y * sv + 0.5f, 0.0f);
  return out;
}

} // namespace LumoTextures
