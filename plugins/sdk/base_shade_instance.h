// BaseShadeInstance<k>: the shade instance of a render instance, static
// (k = 0, sample 0 alone) or moving (k = 1, blending two samples).
#pragma once

#include <cstdint>

#include "lumo/shading/shade_instance.h"
#include "plugins/sdk/base_instance.h"

namespace LumoSDK {

// Reads the matrices that the render instance's compileGeometry prepared;
// called from many render threads at once between compileGeometry and
// clearGeometry, without locks. The render instance owns the shade instance.
//
// The moving form blends the two samples around the context's ray time,
// weighted by the real sample times (sampleTimeOf), so shading agrees with
// geometry built from unevenly spaced samples; with a single sample it uses
// sample 0. The normal operations divide without a zero-length test.
template <int k>
class BaseShadeInstance : public LumoShadeInstance, public ObjectShadeInstance, public DefaultLumoShadeInstance {
public:
  BaseShadeInstance(int segment, BaseInstance *instance) : segment(segment), instance(instance) {}

  LUtils::PluginInterface *newInterface(uint64_t id) override {
    if (id == LUtils::EXT_DEFAULT_LUMO_SHADE_INSTANCE) return static_cast<DefaultLumoShadeInstance *>(this);
    if (id == LUtils::EXT_OBJECT_SHADE_INSTANCE) return static_cast<ObjectShadeInstance *>(this);
    return LumoShadeInstance::newInterface(id);
  }

  Vector &getObjectPoint(Vector &out, const LumoContext &rc) override {
    return worldToObjectPoint(out, rc, rc.hitPoint);
  }
  Vector &worldToObjectVector(Vector &out, const LumoContext &rc, const Vector &v) override {
    return out = blend(rc, instance->itm, [&](const Transform &t) { return t.m * v; });
  }
  Vector &worldToObjectPoint(Vector &out, const LumoContext &rc, const Vector &p) override {
    return out = blend(rc, instance->itm, [&](const Transform &t) { return t * p; });
  }
  Vector &objectToWorldVector(Vector &out, const LumoContext &rc, const Vector &v) override {
    return out = blend(rc, instance->tm, [&](const Transform &t) { return t.m * v; });
  }
  Vector &objectToWorldPoint(Vector &out, const LumoContext &rc, const Vector &p) override {
    return out = blend(rc, instance->tm, [&](const Transform &t) { return t * p; });
  }
  Vector &getVelocity(Vector &out, const LumoContext &) override { return out = Vector(0.0f, 0.0f, 0.0f); }
  Vector &getWorldPoint(Vector &out, const LumoContext &rc) override { return out = rc.hitPoint; }

  Vector &getPoint(Vector &out, const LumoContext &rc, int space) override {
    Vector p;
    getObjectPoint(p, rc);
    return out = spaceTransform(space) * p;
  }
  Vector &getDirection(Vector &out, const LumoContext &rc, int space) override {
    Vector d;
    worldToObjectVector(d, rc, rc.unitDirection);
    d = spaceTransform(space).m * d;
    return out = d / d.length();
  }
  Vector &getNormal(Vector &out, const LumoContext &rc, int space) override {
    return out = spaceNormal(rc, rc.normal, space);
  }
  Vector &getGeomNormal(Vector &out, const LumoContext &rc, int space) override {
    return out = spaceNormal(rc, rc.gnormal, space);
  }

  // The segment the instance was made for; the moving blend takes the ray
  // time's own segment.
  int segment;
  BaseInstance *instance;

protected:
  // apply(sample) for this form: sample 0, or the ray time's two samples
  // weighted (1 - t) and t.
  template <class F> Vector blend(const LumoContext &rc, const Transform *samples, F apply) const {
    if (k == 0 || instance->numSamples < 2) return apply(samples[0]);
    const SampleTime st = instance->sampleTime(rc.rayTime);
    const float t = st.fraction;
    return apply(samples[st.segment]) * (1.0f - t) + apply(samples[st.segment + 1]) * t;
  }
  const Transform &spaceTransform(int space) const { return space != 0 ? instance->tm[0] : instance->refTM; }
  const Matrix &spaceNormalMatrix(int space) const { return space != 0 ? instance->nm[0] : instance->refNM; }
  Vector spaceNormal(const LumoContext &rc, const Vector &n, int space) {
    Vector o;
    worldToObjectVector(o, rc, n);
    o = spaceNormalMatrix(space) * o;
    o = o / o.length();
    return rc.backSide ? -o : o;
  }
};

} // namespace LumoSDK
