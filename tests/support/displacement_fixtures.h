// Stand-ins for the displacement tests: textures of exact bounds and a
// renderer that is only its sequence and frame data with one shading context
// for thread 0.
#pragma once

#include <cmath>

#include "lumo/plugin_renderer.h"
#include "tests/support/mesh_render_fixture.h"
#include "utils/params/texture_interfaces.h"

namespace meshrender {

// A colour texture of one value; its bounds are that value. Also a plug-in
// object that a texture parameter takes.
class DispConstColorTex : public PluginBase, public TextureInterface {
public:
  explicit DispConstColorTex(AColor c) : c(c) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE ? static_cast<TextureInterface *>(this) : PluginBase::newInterface(id);
  }
  AColor getTexColor(const LumoContext &) override { return c; }
  void getTexColorBounds(AColor &lo, AColor &hi) override { lo = hi = c; }
  AColor c;
};

// h = a + g . P + wave sin(2 pi P.x) (P the shading point in world space),
// with the bounds given; also a plug-in object that a texture parameter takes.
class DispLinearFloatTex : public PluginBase, public TextureFloatInterface {
public:
  DispLinearFloatTex(float a, Vector g, float lo, float hi, float wave = 0.0f)
      : a(a), g(g), lo(lo), hi(hi), wave(wave) {}
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE_FLOAT ? static_cast<TextureFloatInterface *>(this) : PluginBase::newInterface(id);
  }
  float getTexFloat(const LumoContext &rc) override {
    reads++;
    lastPoint = rc.hitPoint;
    lastFlags = rc.rayFlags;
    lastTime = rc.rayTime;
    const float twoPi = 6.28318530717958647f;
    return a + dotf(g, rc.hitPoint) + (wave != 0.0f ? wave * std::sin(twoPi * rc.hitPoint.x) : 0.0f);
  }
  void getTexFloatBounds(float &l, float &h) override { l = lo, h = hi; }
  float a;
  Vector g;
  float lo, hi, wave;
  int reads = 0;
  Vector lastPoint{0.0f, 0.0f, 0.0f};
  int lastFlags = 0;
  double lastTime = -1.0;
};

// One shading context for thread 0 of a renderer that is only its sequence
// and frame data.
class DispContextRenderer : public LumoPluginRenderer, public LumoThreadContextSource {
public:
  DispContextRenderer() { context.renderer = this; }
  LumoSequenceData *getSequenceData() override { return &sd; }
  LumoFrameData *getFrameData() override { return &fd; }
  LumoThreadContextSource *getThreadContextSource(int thread) override { return thread == 0 ? this : nullptr; }
  LumoContext *newShadeContext() override {
    taken++;
    return &context;
  }
  void releaseShadeContext(LumoContext *) override { released++; }
  LumoSequenceData sd;
  LumoFrameData fd;
  LumoContext context;
  int taken = 0, released = 0;
};

} // namespace meshrender
