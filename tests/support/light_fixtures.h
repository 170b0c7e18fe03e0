// Fixtures of the light tests: a BRDF that records what each light sample
// hands it, a DMC sampler that takes the requested count at stratified
// values, a shading context whose spawned shadow contexts record their rays
// and report a chosen opacity, and a light held with its parameters.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "lumo/lumo_context.h"
#include "lumo/renderer.h"
#include "lumo/sequence_data.h"
#include "lumo/sequence_interfaces.h"
#include "lumo/shading/brdf_sampler.h"
#include "lumo/shading/dmc_sampler.h"
#include "plugins/lights/base/lumo_light.h"
#include "plugins/sdk/lib_desc.h"
#include "utils/params/def_params.h"

namespace LightFixtures {

using namespace LUtils;
using LumoSDK::UserPluginDesc;

// Answers with the light colour it was given.
class RecordingBRDF : public BRDFSampler {
public:
  struct Call {
    Vector dir;
    Color lit, unshadowed;
    float density;
    int flags;
  };
  Color getDiffuseColor(Color &) override { return Color(1.0f); }
  Color getLightMult(Color &) override { return Color(1.0f); }
  Color eval(const LumoContext &, const Vector &dir, Color &lc, Color &uc, float density, int flags) override {
    calls.push_back({dir, lc, uc, density, flags});
    return lc;
  }
  void multiplyLight(float k) override { mults.push_back(k); }
  std::vector<Call> calls;
  std::vector<float> mults;
};

// count n > 0: n samples at u = (i + 0.5) / n; 0: one at u = 0. The second
// value of every sample is `second`.
class FixtureDMC : public DMCSampler {
public:
  Color &sampleColor(Color &out, AdaptiveColorSampler *s, LumoContext &rc, LumoContext *child, int count,
                     uint32_t id) override {
    if (record) {
      requested.push_back(count);
      ids.push_back(id);
    }
    const int n = count > 0 ? count : 1;
    Color sum(0.0f);
    for (int i = 0; i < n; ++i) {
      Color c(0.0f);
      s->sample(c, rc, child, count > 0 ? (float(i) + 0.5f) / float(n) : 0.0f, 0);
      sum += c;
    }
    s->multResult(1.0f / float(n));
    out = sum / float(n);
    return out;
  }
  float getNext(const LumoContext &, int) override { return second; }
  std::vector<int> requested;
  std::vector<uint32_t> ids;
  float second = 0.5f;
  bool record = true; // off while several threads sample at once
};

struct TraceRecord {
  LumoRay ray;
  double start, end;
  uint64_t tag;
  Vector dDdx, dDdy;
};

// A spawned shadow context: records its traces; afterwards its opacity is
// the chosen one.
class ShadowChild : public LumoContext {
public:
  Color traceUnitRay(const LumoRay &ray, double start, double end, uint64_t tag) override {
    traces.push_back({ray, start, end, tag, directionDifferentials()[0], directionDifferentials()[1]});
    opacity = opacityAfterTrace;
    return Color(0.0f);
  }
  Color opacityAfterTrace{0.0f};
  std::vector<TraceRecord> traces;
};

struct SpawnRecord {
  int dims;
  Color weight;
  int flags;
  Vector dir;
};

class FixtureThread : public LumoThreadData {
public:
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &) override { return 0; }
};

// A surface point at the origin facing +z on the given render thread.
class LightContext : public LumoContext {
public:
  explicit LightContext(LumoSequenceData *sd, int thread = 0) {
    td.threadIndex = thread;
    threadData = &td;
    sequenceData = sd;
    hitType = 1;
    hitPoint = Vector(0.0f, 0.0f, 0.0f);
    normal = bumpedNormal = Vector(0.0f, 0.0f, 1.0f);
    hit.hitTag = 0x1234;
  }
  LumoContext *spawnRay(int dims, const Color *w, int flags, const Vector *dir) override {
    spawns.push_back({dims, w ? *w : Color(1.0f), flags, dir ? *dir : Vector(0.0f, 0.0f, 0.0f)});
    children.push_back(std::make_unique<ShadowChild>());
    ShadowChild *c = children.back().get();
    initSpawn(c, dims, w, flags, dir);
    c->opacityAfterTrace = childOpacity;
    return c;
  }
  // Values of the photon draws; 0.5 when none is queued.
  float getDMCValue() override {
    if (next < values.size()) return values[next++];
    return 0.5f;
  }
  ShadowChild *lastChild() { return children.empty() ? nullptr : children.back().get(); }

  FixtureThread td;
  Color childOpacity{0.0f};
  std::vector<SpawnRecord> spawns;
  std::vector<std::unique_ptr<ShadowChild>> children;
  std::vector<float> values;
  size_t next = 0;
};

struct FixtureUnits : SequenceDataUnitsInfo {
  PluginBase *getPlugin() override { return nullptr; }
};

// A renderer with a sequence of `threads` render threads, the fixture DMC
// sampler and, once addUnits is called, units information.
class LightRenderer : public LumoRenderer {
public:
  explicit LightRenderer(int threads = 2) {
    sequence.threadCount = threads;
    sequence.dmcSampler = &dmc;
  }
  ~LightRenderer() override {
    if (unitsAdded) sequence.removeInterface(&units);
  }
  LumoSequenceData *getSequenceData() override { return &sequence; }
  LumoFrameData *getFrameData() override { return nullptr; }
  void addUnits(double metersScale, double photometricScale) {
    units.metersScale = metersScale;
    units.photometricScale = photometricScale;
    if (!unitsAdded) sequence.addInterface(&units, 0);
    unitsAdded = true;
  }
  LumoSequenceData sequence;
  FixtureDMC dmc;
  FixtureUnits units;
  bool unitsAdded = false;
};

// count = N²: sample i at the centre of cell (i / N, i mod N) of an N × N grid,
// so a smooth integrand converges quickly and the result repeats exactly.
class GridDMC : public DMCSampler {
public:
  Color &sampleColor(Color &out, AdaptiveColorSampler *s, LumoContext &rc, LumoContext *child, int count,
                     uint32_t) override {
    requested.push_back(count);
    const int n = std::max(1, int(std::lround(std::sqrt(double(std::max(count, 1))))));
    cells = n;
    Color sum(0.0f);
    for (current = 0; current < n * n; ++current) {
      Color c(0.0f);
      s->sample(c, rc, child, (float(current / n) + 0.5f) / float(n), 0);
      sum += c;
    }
    s->multResult(1.0f / float(n * n));
    out = sum / float(n * n);
    return out;
  }
  float getNext(const LumoContext &, int) override { return (float(current % cells) + 0.5f) / float(cells); }
  int current = 0, cells = 1;
  std::vector<int> requested;
};

// A light of type T made by its descriptor over T's parameter table, with
// parameters set before the render starts; render begin and frame begin on
// start, render end on stop.
template <class T> class HeldLight {
public:
  HeldLight() : desc("LightFixture", 0x77F10051, &params, {EXT_LUMO_PLUGIN, EXT_LIGHT}) {
    light.reset(static_cast<T *>(desc.newPlugin(nullptr)));
  }
  ~HeldLight() { stop(); }
  HeldLight &set(LumoPluginParameter *p) {
    held.emplace_back(p);
    light->setParameter(p);
    return *this;
  }
  HeldLight &setInt(const char *name, int v) { return set(new DefIntParam(name, v)); }
  HeldLight &setFloat(const char *name, double v) { return set(new DefRealParam(name, v)); }
  HeldLight &setColor(const char *name, const Color &c) { return set(new DefColorParam(name, c)); }
  HeldLight &setTransform(const Transform &t) { return set(new DefTransformParam("transform", t)); }
  void start(LumoRenderer *r) {
    renderer = r;
    light->renderBegin(r);
    light->frameBegin(r);
  }
  void stop() {
    if (renderer) light->renderEnd(renderer);
    renderer = nullptr;
  }
  T *operator->() { return light.get(); }
  T &operator*() { return *light; }

  LumoSDK::TableOf<T> params;
  UserPluginDesc<T> desc;
  std::unique_ptr<T> light;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  LumoRenderer *renderer = nullptr;
};

// Kolmogorov-Smirnov distance of samples (sorted in place) from the uniform
// distribution on [0, 1].
inline double ksUniform(std::vector<double> &x) {
  std::sort(x.begin(), x.end());
  const double n = double(x.size());
  double d = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    const double f = std::min(1.0, std::max(0.0, x[i]));
    d = std::max(d, std::max(double(i + 1) / n - f, f - double(i) / n));
  }
  return d;
}
// The 1 % critical value for n samples.
inline double ksCritical01(size_t n) { return 1.628 / std::sqrt(double(n)); }

inline bool finite(const Color &c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }
inline bool finite(const Vector &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(const Transform &t) {
  return finite(t.m.f[0]) && finite(t.m.f[1]) && finite(t.m.f[2]) && finite(t.offs);
}

// A frame with no turn placed at p.
inline Transform at(const Vector &p) { return Transform(Matrix(1), p); }

} // namespace LightFixtures
