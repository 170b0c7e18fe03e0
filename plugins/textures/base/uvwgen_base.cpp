// The generator's transform chain, the axis wraps and the cache life cycle.
#include "plugins/textures/base/uvwgen_base.h"

#include <algorithm>
#include <cmath>

#include "lumo/parameter_list.h"
#include "plugins/textures/base/common_texture.h"
#include "plugins/textures/base/shading_point.h"

namespace LumoTextures {

PluginInterface *LumoUVWGen::newInterface(uint64_t id) {
  if (id == LUtils::EXT_UVWGEN) return static_cast<UVWGenInterface *>(this);
  return LumoPlugin::newInterface(id);
}

float wrapAxis(float x, float c, int crop, int wrap, bool &valid, int wrapMode) {
  const bool coverageOne = std::fabs(c - 1.0f) < 1e-6f;
  if (wrapMode) {
    if (crop && (x < 0.0f || x > 1.0f)) valid = false;
    if (coverageOne) {
      if (wrap == 2) {
        float r = 2.0f * (x - std::floor(x));
        if (r > 1.0f) r = 2.0f - r;
        return r;
      }
      if (wrap == 1) return x - std::floor(x);
      return x;
    }
    const float r = (x - std::floor(x)) / c;
    if (r < 0.0f || r > 1.0f) valid = false;
    return r;
  }
  if (crop && (x < -0.5f || x > 0.5f)) valid = false;
  if (coverageOne) {
    if (wrap) return (x + 0.5f) - std::floor(x + 0.5f) - 0.5f;
    return x;
  }
  const float r = ((x + 0.5f) - std::floor(x + 0.5f)) / c - 0.5f;
  if (r < -0.5f || r > 0.5f) valid = false;
  return r;
}

Transform UVWTex::computeUVWTransform(const LumoContext &rc, bool &valid) {
  const int thread = rc.getRenderThreadIndex();
  if (const UVWShadeCacheEntry *e = cache.find(thread, rc.rayLevel, rc.shadeStamp)) {
    valid = e->valid;
    return e->tm;
  }
  valid = true;
  if (!owner) {
    valid = false;
    return Transform(1);
  }
  Transform t = owner->getRawUVWTransform(rc, valid);
  if (valid) {
    t = uvwTransform * t;
    const float cov[3] = {coverage.x, coverage.y, coverage.z};
    float *offs[3] = {&t.offs.x, &t.offs.y, &t.offs.z};
    for (int i = 0; i < 3; i++) *offs[i] = wrapAxis(*offs[i], cov[i], crop[i], wrap[i], valid, wrapMode);
    t = texTransform * t;
    if (wrapMode == 0) {
      float *out[3] = {&t.offs.x, &t.offs.y, &t.offs.z};
      for (int i = 0; i < 3; i++) {
        if (wrap[i] != 2) continue;
        const float h = 0.5f * *out[i];
        float r = 2.0f * (h - std::floor(h));
        if (r > 1.0f) r = 2.0f - r;
        *out[i] = r;
      }
    }
  }
  // Invalid results are kept too, so that a repeated question costs nothing.
  if (UVWShadeCacheEntry *e = cache.slot(thread, rc.rayLevel)) {
    e->stamp = rc.shadeStamp;
    e->tm = t;
    e->valid = valid;
  }
  return t;
}

Vector applyUVWTransform(const Transform &t, const LumoContext &rc) {
  return t.m * (shadingPoint(rc) - hitPoint(rc)) + t.offs;
}

Vector UVWTex::getTexVector(const LumoContext &rc) {
  bool valid = true;
  const Transform t = computeUVWTransform(rc, valid);
  return applyUVWTransform(t, rc);
}

void UVWTex::getTexVectorBounds(Vector &min, Vector &max) {
  min = Vector(-1e18f, -1e18f, -1e18f);
  max = Vector(1e18f, 1e18f, 1e18f);
}

UVWGenBase::UVWGenBase(LumoPluginDesc *desc) : LumoUVWGen(desc) {
  if (LUtils::LumoParameterList *pl = paramList) {
    pl->setParamCache("uvw_transform", &uvwTex.uvwTransform);
    pl->setParamCache("tex_transform", &uvwTex.texTransform);
    pl->setParamCache("wrap_u", &uvwTex.wrap[0]);
    pl->setParamCache("wrap_v", &uvwTex.wrap[1]);
    pl->setParamCache("wrap_w", &uvwTex.wrap[2]);
    pl->setParamCache("crop_u", &uvwTex.crop[0]);
    pl->setParamCache("crop_v", &uvwTex.crop[1]);
    pl->setParamCache("crop_w", &uvwTex.crop[2]);
    pl->setParamCache("coverage", &uvwTex.coverage);
    pl->setOutputParamCache("uvw_coords", &uvwTex);
    pl->setParamCache("wrap_mode", &uvwTex.wrapMode);
  }
}

Vector UVWGenBase::getUVW(const LumoContext &rc, bool &valid) {
  const Transform t = uvwTex.computeUVWTransform(rc, valid);
  return applyUVWTransform(t, rc);
}

Vector UVWGenBase::getUVWFootprint(const LumoContext &rc, bool &valid) {
  const Transform t = uvwTex.computeUVWTransform(rc, valid);
  const Vector a = t.m * dPdx(rc), b = t.m * dPdy(rc);
  auto extent = [](float p, float q) {
    return std::max(std::max(0.0f, p), q) - std::min(std::min(0.0f, p), q);
  };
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
  if (!uvwTex.cache.allocated()) uvwTex.cache.allocate(renderThreadCount(renderer));
  uvwTex.cache.clear();
}

UVWGenBaseParams::UVWGenBaseParams() {
  addParamTransform("uvw_transform", Transform(1), -1,
                    "Initial transformation on the uvw coordinates, before mirror, crop etc");
  addParamTransform("tex_transform", Transform(1), -1,
                    "Final transformation on the resulting uvw coordinates, after mirror, crop etc");
  addParamInt("wrap_u", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
  addParamInt("wrap_v", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
  addParamInt("wrap_w", 0, -1, "0 - no wrapping, 1 - wrap, 2 - mirror tile");
  addParamInt("crop_u", 0, -1, "1 to crop in the u-direction");
  addParamInt("crop_v", 0, -1, "1 to crop in the v-direction");
  addParamInt("crop_w", 0, -1, "1 to crop in the w-direction");
  addParamVector("coverage", Vector(1.0f, 1.0f, 1.0f), -1, "Coverage");
  addOutputParamTextureVector("uvw_coords",
                              "The uvw coordinates for the specified channel at the current shading point");
  addParamInt("wrap_mode", 0, -1, "Wrap mode (0 - wrap on 0.5 boundary; 1 - wrap on integer boundary");
}

} // namespace LumoTextures
