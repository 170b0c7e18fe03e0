// Test support for the BRDF tests: contexts bound to a render-thread index and
// constant textures that record the ray weight they were asked with.
#pragma once

#include "core/include/lumo/lumo_context.h"
#include "utils/params/texture_interfaces.h"

namespace brdftest {

using namespace LUtils;

class TestThread : public LumoThreadData {
public:
  explicit TestThread(int index) { threadIndex = index; }
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &) override { return 0; }
};

// A context of render thread `index`.
struct ThreadContext {
  explicit ThreadContext(int index) : thread(index) { rc.threadData = &thread; }
  TestThread thread;
  LumoContext rc;
};

class ConstColorTexture : public TextureInterface {
public:
  explicit ConstColorTexture(const AColor &c) : value(c) {}
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override {
    seenWeight = rc.rayWeight;
    return value;
  }
  void getTexColorBounds(AColor &mn, AColor &mx) override { mn = mx = value; }
  AColor value;
  float seenWeight = -1.0f;
};

class ConstFloatTexture : public TextureFloatInterface {
public:
  explicit ConstFloatTexture(float v) : value(v) {}
  PluginBase *getPlugin() override { return nullptr; }
  float getTexFloat(const LumoContext &rc) override {
    seenWeight = rc.rayWeight;
    return value;
  }
  void getTexFloatBounds(float &mn, float &mx) override { mn = mx = value; }
  float value;
  float seenWeight = -1.0f;
};

} // namespace brdftest
