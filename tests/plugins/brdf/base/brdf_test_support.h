// Test support for the BRDF tests: contexts bound to a render-thread index
// that can spawn children, shading points on a plane, and constant textures
// that record the filter they were asked with.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "lumo/bitmap_buffer_interface.h"
#include "lumo/lumo_context.h"
#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "lumo/shading/volume.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/sdk/chamfered_edges.h"
#include "utils/params/texture_interfaces.h"
#include "utils/plugin/enum_callbacks.h"
#include "utils/pluginmanager/plugin_manager.h"

namespace brdftest {

using namespace LUtils;

constexpr double testPi = 3.14159265358979323846;

// A render thread whose spawned contexts come from a small list of its own.
class TestThread : public LumoThreadData, public LumoThreadContextSource {
public:
  explicit TestThread(int index) { threadIndex = index; }
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &) override { return 0; }
  LumoThreadContextSource *getContextSource() override { return this; }
  LumoContext *newShadeContext() override {
    spare.push_back(std::make_unique<LumoContext>());
    return spare.back().get();
  }
  void releaseShadeContext(LumoContext *) override {}

private:
  std::vector<std::unique_ptr<LumoContext>> spare;
};

// A medium of a given index of refraction that absorbs nothing.
class ClearMedium : public LumoVolume {
public:
  explicit ClearMedium(float i) : index(i) {}
  void shade(LumoContext &child) override { child.resultTransparency() = Color(1.0f); }
  float getIOR() override { return index; }
  float index;
};

// A context of render thread `index`.
struct ThreadContext {
  explicit ThreadContext(int index) : thread(index) { rc.threadData = &thread; }
  TestThread thread;
  LumoContext rc;
};

// A hit at the origin of the plane z = 0 (normal +z), seen along a ray at
// viewDeg degrees from the normal in the x-z plane.
inline void setPlaneHit(LumoContext &rc, float viewDeg, bool backSide = false) {
  const float t = viewDeg * 3.14159265f / 180.0f;
  rc.unitDirection = rc.rawDirection = Vector(std::sin(t), 0.0f, backSide ? std::cos(t) : -std::cos(t));
  rc.rayOrigin = rc.unitDirection * -1.0f;
  rc.hitPoint = Vector(0.0f, 0.0f, 0.0f);
  rc.normal = rc.gnormal = rc.diffuseNormal = rc.bumpedNormal = Vector(0.0f, 0.0f, 1.0f);
  rc.backSide = backSide ? 1 : 0;
  rc.hitType = 1;
}

// How many plug-ins the manager holds.
inline int pluginCount(PluginManager *m) {
  struct Count : EnumPluginCallback {
    int call(Plugin *) override { return ++n, 1; }
    int n = 0;
  } c;
  m->enumPlugins(&c);
  return c.n;
}

// Shade data answering EXT_CHAMFERED_EDGES with a fixed rounded normal.
class EdgeShadeData : public PluginBase, public ChamferedEdgesInterface {
public:
  explicit EdgeShadeData(const Vector &e) : edge(e) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_CHAMFERED_EDGES) return static_cast<ChamferedEdgesInterface *>(this);
    return PluginBase::newInterface(id);
  }
  Vector &getChamferedNormal(Vector &out, const LumoContext &, float r) override {
    radius = r;
    out = edge;
    return out;
  }
  Vector edge;
  float radius = -1.0f;
};

// A bitmap buffer of a given size whose every colour is one grey.
class GreyBitmapBuffer : public PluginBase, public BitmapBufferInterface {
public:
  GreyBitmapBuffer(int w, int h, float v) : width(w), height(h), value(v) {}
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_BITMAP_BUFFER) return static_cast<BitmapBufferInterface *>(this);
    return PluginBase::newInterface(id);
  }
  PluginBase *getPlugin() override { return this; }
  AColor &getPixelColor(AColor &out, int, int) override { return out = AColor(Color(value), 1.0f); }
  AColor &getBitmapColor(AColor &out, float, float, int) override { return out = AColor(Color(value), 1.0f); }
  AColor &getFilteredBitmapColor(AColor &out, float, float, float, float, int) override {
    return out = AColor(Color(value), 1.0f);
  }
  void getBitmapColorBounds(AColor &mn, AColor &mx) override { mn = mx = AColor(Color(value), 1.0f); }
  void getBitmapSize(int &w, int &h) override { w = width, h = height; }
  int width, height;
  float value;
};

class ConstColorTexture : public TextureInterface {
public:
  explicit ConstColorTexture(const AColor &c) : value(c) {}
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override {
    seenFilter = rc.filter;
    return value;
  }
  void getTexColorBounds(AColor &mn, AColor &mx) override { mn = mx = value; }
  AColor value;
  Color seenFilter{-1.0f};
};

class ConstFloatTexture : public TextureFloatInterface {
public:
  explicit ConstFloatTexture(float v) : value(v) {}
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override {
    seenFilter = rc.filter;
    return value;
  }
  void getTexFloatBounds(float &mn, float &mx) override { mn = mx = value; }
  float value;
  Color seenFilter{-1.0f};
};

class GatheringLightManager : public LumoGlobalLightManager {
public:
  int isGatheringPoint(LumoContext &) override { return gathering; }
  Color evalDiffuse(LumoContext &) override { return Color(0.5f, 1.0f, 2.0f); }
  int gathering = 1;
};

// A shading point with sequence data whose light manager gathers on demand.
struct ModelScene {
  ModelScene() : t(0) {
    sd.globalLightManager = &lights;
    t.rc.sequenceData = &sd;
    setPlaneHit(t.rc, 0.0f);
  }
  LumoContext &rc() { return t.rc; }
  GatheringLightManager lights;
  LumoSequenceData sd;
  ThreadContext t;
};

// The estimates of a model over a uniform white surround, as the core forms
// them: light samples of uniform hemisphere directions (light colour 2/pl
// with pl = 1, a delta light density so the MIS weight is 1), here summed
// over a fine grid of the hemisphere, and the model's own rays (setupContext
// weights times its filter).
struct Estimates {
  double light = 0.0, rays = 0.0;
};

inline Estimates estimate(BRDFSampler &b, LumoContext &rc, int evalFlags, const Color &filter) {
  Estimates e;
  // The light integral over the upper hemisphere, in polar coordinates about
  // the mirror direction so that narrow lobes are resolved.
  const Vector axis = mirrorDir(rc.unitDirection, Vector(0, 0, 1));
  Vector bu, bv;
  arbitraryFrame(axis, bu, bv);
  const int na = 2048, np = 128;
  double sum = 0.0;
  for (int i = 0; i < na; ++i) {
    const double ang = testPi * (i + 0.5) / na;
    const double w = std::sin(ang) * (testPi / na) * (2 * testPi / np) / (2 * testPi);
    for (int j = 0; j < np; ++j) {
      const double phi = 2 * testPi * (j + 0.5) / np;
      const Vector dir =
          axis * float(std::cos(ang)) + (bu * float(std::cos(phi)) + bv * float(std::sin(phi))) * float(std::sin(ang));
      if (dir.z <= 0.0f) continue;
      Color light(2.0f), orig(2.0f);
      sum += b.eval(rc, dir, light, orig, 1e18f, evalFlags).r * w;
    }
  }
  e.light = sum;
  int id = 0;
  LumoContext *child = b.getNewContext(rc, id, 1);
  if (!child) return e;
  const int n = 1 << 16;
  double rays = 0.0;
  for (int i = 0; i < n; ++i) {
    child->dmcKey = 12345;
    child->dmcIndex = uint32_t(i);
    rays += b.setupContext(rc, *child, dmcValue(12345, uint32_t(i), 0), 0) * filter.r;
  }
  e.rays = rays / n;
  return e;
}

// Chi-square of directions drawn by draw(s1, s2) against density(dir) / 2 pi
// (a probability on the 2 pi scale). Bins: angle from the axis r in units of
// the lobe's width, by azimuth about it; the rest of the sphere is one bin.
// Optimised, alike in every tree (lobe_chi_square.cpp): a call draws and
// bins a million directions.
double lobeChiSquare(const Vector &r, double width, const std::function<Vector(float, float)> &draw,
                     const std::function<double(const Vector &)> &density, int samples, int &bins);

} // namespace brdftest
