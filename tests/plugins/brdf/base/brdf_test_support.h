// Test support for the BRDF tests: contexts bound to a render-thread index
// that can spawn children, shading points on a plane, and constant textures
// that record the filter they were asked with.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "lumo/lumo_context.h"
#include "utils/params/texture_interfaces.h"

namespace brdftest {

using namespace LUtils;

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

} // namespace brdftest
