// The packet shading kernel on hand-made packets: what a ray delivers to its
// sample (a miss, an unblocked light sample, a hit without a shade object),
// the continuation behind a transparent blocker, the choice of one light of
// several, and the first bounce that the albedo never cuts.
#include <gtest/gtest.h>

#include <vector>

#include "lumo/shading/engine_services.h"
#include "lumo/shading/light_interface.h"
#include "lumo/shading/shadeable.h"
#include "plugins/misc/base/low_discrepancy.h"
#include "plugins/rtengine/RTEngine/hub/work_order.h"
#include "plugins/rtengine/RTEngine/image/sample_record.h"
#include "plugins/rtengine/RTEngine/packets/reflection_packet_ray_callback.h"
#include "plugins/rtengine/RTEngine/tasks/packet_shader_task.h"
#include "plugins/rtengine/RTEngine/tasks/task_runner.h"
#include "tests/support/fake_renderer.h"

using namespace LUtils;

namespace {

// Runs the packet shader on packets of one hand-set ray and checks two results: the colour added
// to the ray's sample and the rays left waiting in the cache. ShadeStages wires the shader to a
// real queue, pool and cache, while the sky, blocker, BRDF and lights are fakes with constant
// answers, so each expected value is a short product. A test calls ray() first, adjusts the fields
// its case needs, and then calls shade() or one shader method directly.
class SkyCore : public LumoTest::FakeRenderer {
public:
  Color getEnvironment(LumoContext &) override { return Color(0.25f, 0.5f, 1.0f); }
};

// Lets through the given fraction of what reaches it.
class SeeThrough : public Shadeable {
public:
  explicit SeeThrough(float t) : t(t) {}
  void shade(LumoContext &rc) override {
    rc.resultColor() = Color(0.0f);
    rc.resultTransparency() = Color(t);
  }
  float t;
};

// A BRDF of constant response and diffuse colour.
class FlatBRDF : public BRDFSampler {
public:
  Color diffuse{0.1f};
  Color getDiffuseColor(Color &) override { return diffuse; }
  Color getLightMult(Color &) override { return diffuse; }
  Color eval(const LumoContext &, const Vector &, Color &, Color &, float, int) override { return Color(1.0f); }
};

// A light whose one sample needs no shadow ray and delivers its light.
class CountedLight : public LightInterface {
  class Sampler : public LightSampler {
  public:
    // The light's context comes from the callback of the shaded ray, so a test must set that
    // callback before it samples lights. A context that is not an RTRay, or has no callback, gets
    // null.
    LumoContext *sample(LumoContext &rc, BRDFSampler &, int &, int &flags) override {
      flags = 0;
      auto *r = dynamic_cast<RTRay *>(&rc);
      return r && r->callback ? r->callback->reserve() : nullptr;
    }
    float sampleDMC(LumoContext &, LumoContext &, float) override { return 1.0f; }
    void shadowFactor(LumoContext &, LightSampleRecord &out) override { out.shadowed = Color(1.0f); }
    float getDirectionPdf(const LumoContext &, const Vector &) override { return 1.0f; }
  };

public:
  PluginBase *getPlugin() override { return nullptr; }
  Color sampleIllumination(LumoContext &, BRDFSampler &, IrradSample *) override { return Color(0.0f); }
  LightSampler *newLightSampler(LumoContext &) override {
    ++asked;
    return &sampler;
  }
  // Counts the samplers handed out, which shows which light the shader chose.
  int asked = 0;
  Sampler sampler;
};

class ThreeLights : public DirectLightManager {
public:
  int getNumLights() override { return 3; }
  // The index is used as given and must lie in 0 to 2. The pointer stays owned by this manager.
  LightInterface *getLight(int i) override { return &lights[i]; }
  void rebuild(LumoRenderer *) override {}
  void clear(LumoRenderer *) override {}
  CountedLight lights[3];
};

// The order of the members matters: the queue takes the runner's address, the cache takes those of
// the queue and the pool, and the packet is drawn from the pool. Each must be declared after what
// it uses.
struct ShadeStages {
  TaskRunner runner;
  PacketAllocator pool;
  PacketRaysQueueTask<kPacketRays> queue{&runner};
  PacketRaysCacheTask<kPacketRays> cache{&queue, &pool};
  PacketShaderTask shader;
  SkyCore core;
  WorkOrder order;
  SampleRecord sample;
  PacketHandle packet = pool.get();

  ShadeStages() {
    initLowDiscrepancyTables();
    shader.setup(nullptr, &cache, nullptr, &core, nullptr);
    // The bounce cases rest on this depth: a ray at level 2 is expected to spawn nothing, even
    // with a random number of 0.
    order.traceDepth = 2;
    order.useGI = 1;
    sample.workOrder = &order;
  }
  // Ray 0 of the packet, with unit throughput and the given packet flags.
  RTRay &ray(int flags, bool hit) {
    packet->count = 1;
    packet->flags[0] = flags;
    packet->hit[0] = hit ? 1 : 0;
    for (int c = 0; c < 3; ++c) {
      packet->throughput[c][0] = 1.0f;
      // Differs from the throughput of 1 on purpose of the checks: the sky's blue of 1.0 must
      // arrive whole, while an unblocked light sample must arrive as 0.5.
      packet->contribution[c][0] = 0.5f;
    }
    RTRay &r = packet->rays[0];
    r.sample = &sample;
    // The flags are kept both in the packet and in the ray, so both copies are set to the same
    // value.
    r.rayFlags = flags;
    return r;
  }
  void shade() {
    ReflectionPacketRayCallback callback(&cache);
    shader.shadePacket(*packet, callback);
  }
  // The class picks the packet in the cache: the tests below find light continuations in 2 and
  // diffuse bounces in 0.
  int cachedRays(int cls) const { return int(cache.packets[cls]->count); }
};

TEST(PacketShader, WhatARayDeliversToItsSample) {
  {
    ShadeStages s;
    s.ray(0, false);
    s.shade();
    EXPECT_FLOAT_EQ(s.sample.colourSum.b, 1.0f);
    EXPECT_FLOAT_EQ(s.sample.colourSum.r, 0.25f);
  }
  {
    // A hit whose context carries no shade object delivers nothing.
    ShadeStages s;
    s.ray(0, true).hit.shadeData = nullptr;
    s.shade();
    EXPECT_FLOAT_EQ(s.sample.colourSum.r, 0.0f);
    EXPECT_FALSE(s.cache.holdsRays());
  }
  {
    // A light sample that stops at its far end within 1e-6 is unblocked.
    ShadeStages s;
    RTRay &r = s.ray(rtRayLightContinuation, true);
    r.farT = 10.0;
    // The gap to the far end is 5e-7, half the tolerance, so the hit does not count as a blocker
    // and the contribution of 0.5 is delivered.
    r.hitDistance = 10.0 - 5e-7;
    s.shade();
    EXPECT_FLOAT_EQ(s.sample.colourSum.g, 0.5f);
  }
}

TEST(PacketShader, ABlockedLightSampleContinuesThroughTransparency) {
  SeeThrough half(0.5f);
  // The two cases stand on either side of the limit: a ray at dimension 49 may still continue, one
  // at 50 may not.
  const struct {
    int dimension;
    int spawned;
  } cases[] = {{49, 1}, {50, 0}};
  for (const auto &c : cases) {
    ShadeStages s;
    RTRay &r = s.ray(rtRayLightContinuation, true);
    r.farT = 10.0;
    r.hitDistance = 5.0;
    r.hit.shadeData = &half;
    r.dimension = c.dimension;
    s.shade();
    EXPECT_FLOAT_EQ(s.sample.colourSum.r, 0.0f);
    // Fatal on a mismatch, because the child ray read below exists only if one was spawned.
    ASSERT_EQ(s.cachedRays(2), c.spawned) << c.dimension;
    if (c.spawned) {
      const RTRay &child = s.cache.packets[2]->rays[0];
      // The blocker's transparency scales the throughput, 1.0 * 0.5, while the contribution is
      // handed on unchanged at 0.5.
      EXPECT_FLOAT_EQ(child.throughput.r, 0.5f);
      EXPECT_FLOAT_EQ(child.contribution.g, 0.5f);
      // The child starts just behind the blocker, at 5.0005 instead of 5.0, so that it does not
      // meet the same surface again.
      EXPECT_DOUBLE_EQ(child.nearT, 5.0 * 1.0001);
    }
  }
}

TEST(PacketShader, OneLightOfSeveralIsChosenAndScaledByTheirNumber) {
  // With three lights, 0.5 gives 1.5 and so light 1, and 0.999 gives 2.997 and so light 2. A
  // number of exactly 1.0 gives 3, one past the end, and must be held to light 2.
  const struct {
    float u;
    int light;
  } cases[] = {{0.999f, 2}, {1.0f, 2}, {0.0f, 0}, {0.5f, 1}};
  for (const auto &c : cases) {
    ShadeStages s;
    ThreeLights lights;
    s.shader.lights = &lights;
    RTRay &r = s.ray(0, true);
    ReflectionPacketRayCallback callback(&s.cache);
    callback.key = RayKey{rtRayLightSample, 1};
    r.callback = &callback;
    FlatBRDF brdf;
    s.shader.sampleLights(r, brdf, callback, c.u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lights.lights[i].asked, i == c.light ? 1 : 0) << c.u;
    // One light stands in for three, so its unit light is multiplied by 3.
    EXPECT_FLOAT_EQ(s.sample.colourSum.r, 3.0f) << c.u;
    EXPECT_FALSE(s.cache.holdsRays());
  }
}

TEST(PacketShader, TheFirstBounceIsNeverCutByTheAlbedo) {
  // The albedo is 0.1. At level 0 a random number of 0.5 still spawns a ray; at level 1 the same
  // number cuts it, and 0.05 lets it through. Level 2 has reached the trace depth.
  const struct {
    int level;
    float rr;
    int spawned;
  } cases[] = {{0, 0.5f, 1}, {1, 0.5f, 0}, {1, 0.05f, 1}, {2, 0.0f, 0}};
  for (const auto &c : cases) {
    ShadeStages s;
    RTRay &r = s.ray(0, true);
    r.rayLevel = c.level;
    r.normal = Vector(0.0f, 0.0f, 1.0f);
    FlatBRDF brdf;
    s.shader.diffuseBounce(r, brdf, c.rr);
    EXPECT_EQ(s.cachedRays(0), c.spawned) << c.level << " " << c.rr;
  }
}

} // namespace
