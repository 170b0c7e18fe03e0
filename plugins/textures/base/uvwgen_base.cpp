// The generator's transform chain, the axis wraps and the cache life cycle.
#include "plugins/textures/base/uvwgen_base.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/shading_point.h"

namespace LumoTextures {

// Turns a subclass's raw mapping into final uvw coordinates. The getters go through
// UVWTex::computeUVWTransform, which returns the entry cached for the thread, ray level and shade
// stamp, or else runs getRawUVWTransform, uvwTransform, the axis wraps and texTransform in that
// order and stores the result. renderBegin must come first, since it sets the owner that supplies
// the raw mapping; frameBegin empties the cache and renderEnd frees it.
PluginInterface *LumoUVWGen::newInterface(uint64_t id) {
  if (id == LUtils::EXT_UVWGEN) return static_cast<UVWGenInterface *>(this);
  return LumoPlugin::newInterface(id);
}

// With wrapMode 0 a tile is centred on zero, so 0.7 wraps to -0.3; otherwise it runs from 0 to 1.
float wrapAxis(float x, float c, int crop, int wrap, bool &valid, int wrapMode) {
  const bool coverageOne = std::fabs(c - 1.0f) < 1e-6f;
  if (wrapMode) {
    // Crop tests the coordinate before wrapping, so only the central tile survives.
    if (crop && (x < 0.0f || x > 1.0f)) valid = false;
    if (coverageOne) {
      if (wrap == 2) {
        // A triangle wave: 0.25 gives 0.5, and 0.75 gives 1.5, folded back to 0.5.
        float r = 2.0f * (x - std::floor(x));
        if (r > 1.0f) r = 2.0f - r;
        return r;
      }
      if (wrap == 1) return x - std::floor(x);
      return x;
    }
    // Partial coverage tiles whatever wrap says. With c = 0.5, 0.3 becomes 0.6, while 0.8 becomes
    // 1.6 and is invalid.
    const float r = (x - std::floor(x)) / c;
    if (r < 0.0f || r > 1.0f) valid = false;
    return r;
  }
  if (crop && (x < -0.5f || x > 0.5f)) valid = false;
  if (coverageOne) {
    // Mirroring (wrap 2) only wraps here; computeUVWTransform folds it after texTransform.
    if (wrap) return (x + 0.5f) - std::floor(x + 0.5f) - 0.5f;
    return x;
  }
  const float r = ((x + 0.5f) - std::floor(x + 0.5f)) / c - 0.5f;
  if (r < -0.5f || r > 0.5f) valid = false;
  return r;
}

namespace {

const Transform unitTransform(1);

// Whether t is the unit transform, bit for bit.
bool isUnit(const Transform &t) { return std::memcmp(&t, &unitTransform, sizeof t) == 0; }

} // namespace

bool UVWTex::plainChain() const {
  const auto whole = [](float c) { return std::fabs(c - 1.0f) < 1e-6f; };
  // wrapMode needs no test: without wrap, crop or partial coverage, wrapAxis returns x in both
  // modes.
  return (wrapU | wrapV | wrapW | cropU | cropV | cropW) == 0 && whole(coverage.x) && whole(coverage.y) &&
         whole(coverage.z) && isUnit(uvwTransform) && isUnit(texTransform);
}

Transform UVWTex::computeUVWTransform(const LumoContext &rc, bool &valid) {
  const int thread = rc.getRenderThreadIndex();
  if (const UVWShadeCacheEntry *e = cache.find(thread, rc.rayLevel, rc.shadeStamp)) {
    valid = e->valid;
    return e->tm;
  }
  // The raw mapping only ever clears the flag, so it has to start true.
  valid = true;
  if (!owner) {
    valid = false;
    return Transform(1);
  }
  Transform t = owner->getRawUVWTransform(rc, valid);
  // Two unit transforms and no wrap, crop or coverage (most generators'
  // settings) leave the raw transform as it is, but for the sign of a zero
  // that the products would add.
  if (valid && !plainChain()) {
    const int wrap[3] = {wrapU, wrapV, wrapW}, crop[3] = {cropU, cropV, cropW};
    t = uvwTransform * t;
    const float cov[3] = {coverage.x, coverage.y, coverage.z};
    float *offs[3] = {&t.offs.x, &t.offs.y, &t.offs.z};
    // Only the offset is wrapped, so the matrix used for footprints carries no tile jumps.
    for (int i = 0; i < 3; i++) *offs[i] = wrapAxis(*offs[i], cov[i], crop[i], wrap[i], valid, wrapMode);
    t = texTransform * t;
    if (wrapMode == 0) {
      float *out[3] = {&t.offs.x, &t.offs.y, &t.offs.z};
      for (int i = 0; i < 3; i++) {
        if (wrap[i] != 2) continue;
        // Folds with period 2 into 0 to 1: 1.3 gives 0.7, and -0.3 gives 0.3.
        const float h = 0.5f * *out[i];
        float r = 2.0f * (h - std::floor(h));
        if (r > 1.0f) r = 2.0f - r;
        *out[i] = r;
      }
    }
  }
  // Invalid results are kept too, so that a repeated question costs nothing.
  if (UVWShadeCacheEntry *e = cache.slot(thread, rc.rayLevel)) {
    // Without a table for this thread the slot is null and the result goes back uncached.
    e->stamp = rc.shadeStamp;
    e->tm = t;
    e->valid = valid;
  }
  return t;
}

Vector applyUVWTransform(const Transform &t, const LumoContext &rc) {
  // The offset is the uvw at the hit point. A moved shading point adds its shift after wrapping,
  // so it can pass a tile edge without jumping.
  return t.m * (shadingPoint(rc) - hitPoint(rc)) + t.offs;
}

Vector UVWTex::getTexVector(const LumoContext &rc) {
  // The flag is dropped here: a caller of the texture output gets coordinates even for an invalid
  // point.
  bool valid = true;
  const Transform t = computeUVWTransform(rc, valid);
  return applyUVWTransform(t, rc);
}

void UVWTex::getTexVectorBounds(Vector &min, Vector &max) {
  min = Vector(-1e18f, -1e18f, -1e18f);
  max = Vector(1e18f, 1e18f, 1e18f);
}

Vector UVWGenBase::getUVW(const LumoContext &rc, bool &valid) {
  const Transform t = uvwTex.computeUVWTransform(rc, valid);
  return applyUVWTransform(t, rc);
}

Vector UVWGenBase::getUVWFootprint(const LumoContext &rc, bool &valid) {
  const Transform t = uvwTex.computeUVWTransform(rc, valid);
  // Differentials are differences, so the offset plays no part.
  return footprintExtent(t.m * dPdx(rc), t.m * dPdy(rc));
}

Vector footprintExtent(const Vector &a, const Vector &b) {
  // Zero counts as a third value: 0.2 and -0.1 span 0.3, while 0.2 and 0.3 also span 0.3.
  auto extent = [](float p, float q) { return std::max(std::max(0.0f, p), q) - std::min(std::min(0.0f, p), q); };
  return Vector(extent(a.x, b.x), extent(a.y, b.y), extent(a.z, b.z));
}

Transform UVWGenBase::getUVWTransform(const LumoContext &rc, bool &valid) {
  return uvwTex.computeUVWTransform(rc, valid);
}

void UVWGenBase::renderBegin(LumoRenderer *renderer) {
  uvwTex.owner = this;
  uvwTex.cache.allocate(renderThreadCount(renderer));
}

void UVWGenBase::renderEnd(LumoRenderer *) { uvwTex.cache.free(); }

void UVWGenBase::frameBegin(LumoRenderer *renderer) {
  LumoPluginInterface::frameBegin(renderer);
  // Covers a frame that starts with no tables, such as after renderEnd.
  if (!uvwTex.cache.allocated()) uvwTex.cache.allocate(renderThreadCount(renderer));
  // Keeps an entry of an earlier frame from matching if its stamp comes up again.
  uvwTex.cache.clear();
}

void UVWGenBase::params(LumoSDK::Params<UVWGenBase> p) {
  // The settings are members of the nested uvwTex, so they are registered through it.
  LumoSDK::Params<UVWTex> t = p.in(&UVWGenBase::uvwTex);
  t.add("uvw_transform", &UVWTex::uvwTransform, Transform(1),
        "Initial transformation on the uvw coordinates, before mirror, crop etc");
  t.add("tex_transform", &UVWTex::texTransform, Transform(1),
        "Final transformation on the resulting uvw coordinates, after mirror, crop etc");
  t.add("wrap_u", &UVWTex::wrapU, 0, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
  t.add("wrap_v", &UVWTex::wrapV, 0, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
  t.add("wrap_w", &UVWTex::wrapW, 0, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
  t.add("crop_u", &UVWTex::cropU, 0, "1 to crop in the u-direction");
  t.add("crop_v", &UVWTex::cropV, 0, "1 to crop in the v-direction");
  t.add("crop_w", &UVWTex::cropW, 0, "1 to crop in the w-direction");
  t.add("coverage", &UVWTex::coverage, Vector(1.0f, 1.0f, 1.0f), "Coverage");
  p.output("uvw_coords", &UVWGenBase::uvwTex,
           "The uvw coordinates for the specified channel at the current shading point");
  t.add("wrap_mode", &UVWTex::wrapMode, 0, "Wrap mode (0 - wrap on 0.5 boundary; 1 - wrap on integer boundary");
}

} // namespace LumoTextures
