// Camera rays through an installed camera and camera sampler: ray times with
// motion blur, the camera's colour weight, the sampler's ray transform and
// the packet form of ray generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "lumo/lumo_context.h"
#include "tests/support/render_fixtures.h"

namespace {

using namespace render_fixtures;

// The environment of a ray is its unit direction, so a pixel shows where
// its camera ray went.
class DirectionRenderer : public LumoPluginRenderer {
public:
  void shadeEnvironment(LumoContext &rc) override {
    rc.shadeResult.reset(1);
    rc.shadeResult.color = Color(rc.unitDirection.x, rc.unitDirection.y, rc.unitDirection.z);
    std::lock_guard<std::mutex> lock(m);
    times.push_back(rc.rayTime);
    ranges.push_back({rc.nearT, rc.farT});
  }
  std::mutex m;
  std::vector<double> times;
  std::vector<std::pair<double, double>> ranges;
};

// Looks along +x from the origin; rays left of column 1 have none. Halves
// the sample through its colour and multiplies by (1, 2, 1).
class FixtureCamera : public LumoCamera {
public:
  int getScreenRay(double x, double, double time, float, float, CameraRay &ray, double &mn, double &mx, Vector *,
                   Color &colour) override {
    {
      std::lock_guard<std::mutex> lock(m);
      times.push_back(time);
    }
    if (x < 1.0) return 0;
    ray.origin = Vector(0.0f, 0.0f, 0.0f);
    ray.direction = Vector(1.0f, 0.0f, 0.0f);
    mn = 2.0, mx = 50.0;
    colour = colour * 0.5f;
    return 1;
  }
  int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *u, const float *v,
                    int d) override {
    return fillScreenRays(*this, packet, xs, ys, u, v, d);
  }
  Color getColorMultiplier() override { return Color(1.0f, 2.0f, 1.0f); }
  std::mutex m;
  std::vector<double> times;
};

// Turns rays a quarter turn about z (x -> y) and keeps the times it saw.
class FixtureSampler : public LumoCameraSampler {
public:
  Vector transformDirection(const Vector &d, double time) override {
    std::lock_guard<std::mutex> lock(m);
    times.push_back(time);
    return Vector(-d.y, d.x, d.z);
  }
  void initRayContext(LumoContext &) override { ++contexts; }
  std::mutex m;
  std::vector<double> times;
  std::atomic<int> contexts{0};
};

struct CameraCase {
  int moblur;
  bool withSampler;
  Color expected; // columns 1.. of the image
};

TEST(CameraPath, CameraSamplerAndTimes) {
  const CameraCase cases[] = {
      // (1, 0, 0) × 0.5 × (1, 2, 1).
      {0, false, {0.5f, 0.0f, 0.0f}},
      // Without motion blur the sampler leaves the ray where it is.
      {0, true, {0.5f, 0.0f, 0.0f}},
      // With it the direction becomes (0, 1, 0): green, doubled.
      {1, true, {0.0f, 1.0f, 0.0f}},
  };
  for (const CameraCase &c : cases) {
    RenderSetup s(3, 2, 4, 2);
    DirectionRenderer r;
    r.init(s.manager);
    FixtureCamera camera;
    FixtureSampler sampler;
    s.sdata.camera = &camera;
    if (c.withSampler) s.sdata.cameraSampler = &sampler;
    s.sdata.params.moblur.on = c.moblur;
    s.sdata.params.image_sampler.fixed_subdivs = 2;
    s.fdata.frameStart = 10.0;
    s.fdata.frameEnd = 10.5;
    ASSERT_EQ(s.renderOneFrame(r), std::vector<int>({1, 1, 1, 1, 1}));

    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        Color p;
        ASSERT_TRUE(s.vfb->getPixel(126, x, y, p));
        // Column 0 has no rays: black.
        const Color want = x == 0 ? Color(0.0f) : c.expected;
        EXPECT_NEAR(p.r, want.r, 1e-6f) << c.moblur << c.withSampler << x;
        EXPECT_NEAR(p.g, want.g, 1e-6f) << c.moblur << c.withSampler << x;
        EXPECT_NEAR(p.b, want.b, 1e-6f) << c.moblur << c.withSampler << x;
      }

    // The camera's valid range reaches the ray.
    ASSERT_FALSE(r.ranges.empty());
    for (const auto &range : r.ranges) {
      EXPECT_EQ(range.first, 2.0);
      EXPECT_EQ(range.second, 50.0);
    }
    // Samples are spread over the shutter [10, 10.5] in frames; the context,
    // the camera and the sampler all carry the fraction of the shutter, which
    // moving geometry and keyframed parameters read. Without motion blur
    // everything is at 0.
    ASSERT_EQ(camera.times.size(), size_t(6 * 4));
    for (double t : r.times) {
      if (c.moblur) {
        EXPECT_GE(t, 0.0);
        EXPECT_LT(t, 1.0);
      } else {
        EXPECT_EQ(t, 0.0);
      }
    }
    std::vector<double> shutter = camera.times;
    for (double t : shutter) {
      EXPECT_GE(t, 0.0);
      EXPECT_LE(t, c.moblur ? 1.0 : 0.0);
    }
    if (c.moblur) {
      // The pixel's four samples spread over the shutter.
      double lo = 1.0, hi = 0.0;
      for (double t : shutter) lo = std::min(lo, t), hi = std::max(hi, t);
      EXPECT_LT(lo, 0.3);
      EXPECT_GT(hi, 0.7);
      // The sampler moves each traced ray at its shutter time.
      std::vector<double> rayShutter;
      for (double t : r.times) rayShutter.push_back(t);
      std::sort(rayShutter.begin(), rayShutter.end());
      std::vector<double> seen = sampler.times;
      std::sort(seen.begin(), seen.end());
      ASSERT_EQ(seen.size(), rayShutter.size());
      for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], rayShutter[i], 1e-12);
    } else {
      EXPECT_TRUE(sampler.times.empty());
    }
    EXPECT_EQ(sampler.contexts.load(), c.withSampler ? int(r.times.size()) : 0);
  }
}

TEST(CameraPath, PacketFillsEverySample) {
  FixtureCamera camera;
  const double xs[] = {2.0, 0.5, 3.0}, ys[] = {0.0, 0.0, 0.0};
  const float u[] = {0.1f, 0.2f, 0.3f}, v[] = {0.1f, 0.2f, 0.3f};
  Vector origins[3], dirs[3];
  double mn[3] = {-1, -1, -1}, mx[3] = {-1, -1, -1};
  float f0[3] = {0, 0, 0}, f1[3] = {0, 0, 0}, f2[3] = {0, 0, 0}, survival[3] = {0, 0, 0};
  CameraRayPacket packet;
  packet.count = 3;
  packet.origins = origins;
  packet.directions = dirs;
  packet.minDistances = mn;
  packet.maxDistances = mx;
  packet.factors[0] = f0, packet.factors[1] = f1, packet.factors[2] = f2;
  packet.survival = survival;
  // The sample at x 0.5 has no ray: the packet answers 0, but the third
  // sample is still filled.
  EXPECT_EQ(camera.getScreenRays(packet, xs, ys, u, v, 0), 0);
  EXPECT_EQ(packet.marker, 1);
  EXPECT_EQ(camera.times.size(), 3u);
  EXPECT_EQ(dirs[2].x, 1.0f);
  EXPECT_EQ(mn[2], 2.0);
  EXPECT_EQ(mx[2], 50.0);
  // The factors are the colour weight the camera made of white (it halves
  // it where it has a ray), the survival scale 1.
  const float weights[3] = {0.5f, 1.0f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(f0[i], weights[i]);
    EXPECT_EQ(f1[i], weights[i]);
    EXPECT_EQ(f2[i], weights[i]);
    EXPECT_EQ(survival[i], 1.0f);
  }

  CameraRayPacket empty;
  EXPECT_EQ(camera.getScreenRays(empty, xs, ys, u, v, 0), 1);
  EXPECT_EQ(empty.marker, 1);
}

} // namespace

namespace {

// Logs the sampler's hooks and the camera's with the frame time each saw,
// into the hook log the render-loop fixtures share.
class HookSampler : public LumoCameraSampler {
public:
  explicit HookSampler(HookLog *l) : log(l) {}
  void renderBegin(LumoRenderer *r) override { add("sampler.renderBegin", r); }
  void renderEnd(LumoRenderer *r) override { add("sampler.renderEnd", r); }
  void frameBegin(LumoRenderer *r) override { add("sampler.frameBegin", r); }
  void frameEnd(LumoRenderer *r) override { add("sampler.frameEnd", r); }
  void add(const char *what, LumoRenderer *r) {
    log->add(std::string(what) + (r && r->getSequenceData() ? "" : " without sequence"));
  }
  HookLog *log;
};

class HookCamera : public LumoCamera {
public:
  explicit HookCamera(HookLog *l) : log(l) {}
  void renderBegin(LumoRenderer *) override { log->add("camera.renderBegin"); }
  void renderEnd(LumoRenderer *) override { log->add("camera.renderEnd"); }
  void frameBegin(LumoRenderer *) override { log->add("camera.frameBegin"); }
  void frameEnd(LumoRenderer *) override { log->add("camera.frameEnd"); }
  int getScreenRay(double, double, double, float, float, CameraRay &, double &, double &, Vector *, Color &) override {
    return 0;
  }
  int getScreenRays(CameraRayPacket &packet, const double *xs, const double *ys, const float *u, const float *v,
                    int d) override {
    return fillScreenRays(*this, packet, xs, ys, u, v, d);
  }
  HookLog *log;
};

// The installed camera sampler gets its own life-cycle calls, each after the
// camera's and after every plug-in's, once per sequence and frame.
TEST(CameraPath, CameraSamplerHooksFollowTheCamera) {
  HookLog log;
  LoggingDesc desc(0x77F20021, "plugin", &log, false);
  RenderSetup s(2, 2, 2, 1);
  s.manager->registerPluginDesc(&desc, nullptr);
  ASSERT_TRUE(s.manager->newPlugin("plugin", nullptr, 0));
  HookCamera camera(&log);
  HookSampler sampler(&log);
  s.sdata.camera = &camera;
  s.sdata.cameraSampler = &sampler;
  EXPECT_EQ(s.renderOneFrame(), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"plugin.renderBegin", "camera.renderBegin", "sampler.renderBegin",
                                                 "plugin.frameBegin", "camera.frameBegin", "sampler.frameBegin",
                                                 "plugin.frameEnd", "camera.frameEnd", "sampler.frameEnd",
                                                 "plugin.renderEnd", "camera.renderEnd", "sampler.renderEnd"}));
  s.manager->deleteAll();
  s.manager->unregisterAllDescs(nullptr);
}

} // namespace
