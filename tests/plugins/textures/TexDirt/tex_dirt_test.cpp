// TexDirt by direct calls on real plane geometry through the core's ray
// server: the library and its table, occlusion under a large parallel
// occluder against the analytic fractions h/R (uniform) and (h/R)² (cosine),
// the exclusion lists, the same-object rule, falloff, the inverted normal,
// the degenerate normal, global-illumination rays, the bounds, the sorted
// id tables and their build from many threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "lumo/plugin_host.h"
#include "plugins/textures/TexDirt/dirt_sampler.h"
#include "plugins/textures/TexDirt/node_id_table.h"
#include "tests/plugins/textures/TexDirt/dirt_scene.h"
#include "tests/support/param_rows.h"

using namespace dirtscene;
using LightFixtures::GridDMC;

namespace {

constexpr int kOccluderId = 7002, kSecondId = 7003;

TEST(TexDirtLibrary, DescriptorAndTable) {
  DirtScene scene;
  ASSERT_NE(scene.dirt, nullptr);
  PluginDesc *desc = scene.dirt->getPluginDesc();
  EXPECT_EQ(desc->getPluginID(), 200602170u);
  EXPECT_STREQ(desc->getName(), "TexDirt");
  EXPECT_EQ(desc->supportsInterface(EXT_TEXTURE), 1);
  EXPECT_EQ(desc->supportsInterface(EXT_LUMO_PLUGIN), 1);
  EXPECT_EQ(desc->supportsInterface(EXT_LIGHT), 0);
  using param_rows::Row;
  const std::vector<Row> rows = {
      {"white_color", paramtype_texture, -1, {}, nullptr, nullptr, nullptr},
      {"black_color", paramtype_texture, -1, {}, nullptr, nullptr, nullptr},
      {"radius", paramtype_float, -1, {10}, nullptr, nullptr, nullptr},
      {"distribution", paramtype_float, -1, {0}, nullptr, nullptr, nullptr},
      {"falloff", paramtype_float, -1, {0}, nullptr, nullptr, nullptr},
      {"subdivs", paramtype_int, -1, {8}, nullptr, nullptr, nullptr},
      {"bias_x", paramtype_float, -1, {0}, nullptr, nullptr, nullptr},
      {"bias_y", paramtype_float, -1, {0}, nullptr, nullptr, nullptr},
      {"bias_z", paramtype_float, -1, {0}, nullptr, nullptr, nullptr},
      {"ignore_for_gi", paramtype_bool, -1, {1}, nullptr, nullptr, nullptr},
      {"consider_same_object_only", paramtype_bool, -1, {0}, nullptr, nullptr, nullptr},
      {"invert_normal", paramtype_bool, -1, {0}, nullptr, nullptr, nullptr},
      {"render_nodes", paramtype_object, 0, {}, nullptr, nullptr, nullptr},
      {"affect_result_nodes", paramtype_object, 0, {}, nullptr, nullptr, nullptr},
  };
  param_rows::expectRows(scene.lit.s.host, 200602170u, rows);
}

// The receiver is the scene's plane at z = −4, shaded below the camera;
// occluders are 40 × 40 planes, R = 4 unless a case says otherwise.
class TexDirtTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(scene.dirt, nullptr);
    scene.setFloat("radius", 4.0);
    scene.setInt("subdivs", 32);
  }
  // The dirt's colour at the receiver's point below the camera.
  AColor shade(DMCSampler *dmc = nullptr) {
    DirtProbe probe(scene, dmc ? dmc : &grid);
    if (!probe.aim(Vector(0.0f, 0.0f, 0.0f))) {
      ADD_FAILURE() << "no receiver";
      return AColor(-1.0f, -1.0f, -1.0f, -1.0f);
    }
    // Aiming from above the occluders would meet them first.
    if (probe.rc.hit.faceIndex < 0) ADD_FAILURE();
    const AColor c = probe.color();
    taken = probe.thread.taken;
    released = probe.thread.released;
    return c;
  }
  static float gray(const AColor &c) { return (c.color.r + c.color.g + c.color.b) / 3.0f; }

  DirtScene scene;
  GridDMC grid;
  int taken = 0, released = 0;
};

// A point under a parallel plane at h meets it within R along directions of
// cos θ ≥ h/R: uniformly (cos θ = u1) a fraction 1 − h/R of them, cosine
// weighted (cos θ = √u1) 1 − (h/R)². White 1 and black 0 leave what is open.
TEST_F(TexDirtTest, ParallelOccluderLeavesTheAnalyticFraction) {
  struct Row {
    float distribution, h, radius, want;
  };
  const Row rows[] = {
      {0.0f, 1.0f, 4.0f, 0.25f}, {1.0f, 1.0f, 4.0f, 0.0625f}, {0.0f, 2.0f, 4.0f, 0.5f},
      {1.0f, 2.0f, 4.0f, 0.25f}, {0.0f, 5.0f, 4.0f, 1.0f}, // out of reach
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.distribution << " " << r.h);
    DirtScene s;
    s.setFloat("radius", r.radius);
    s.setInt("subdivs", 32);
    s.setFloat("distribution", r.distribution);
    s.addPlane(-LitPlaneScene::depth + r.h, kOccluderId);
    DirtProbe probe(s, &grid);
    ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -LitPlaneScene::depth + 0.5f)));
    const AColor c = probe.color();
    EXPECT_NEAR(gray(c), r.want, 0.02f * r.want);
    EXPECT_NEAR(c.alpha, r.want, 0.02f * r.want); // alpha 1 open, 0 occluded
    EXPECT_EQ(probe.thread.taken, probe.thread.released);
  }
  EXPECT_EQ(grid.requested.back(), 32 * 32);
}

// The two colours blend by the occlusion on all four channels: 3/4 of the
// rays meet the occluder.
TEST_F(TexDirtTest, ColoursBlendByTheOcclusion) {
  scene.set(new DefAColorParam("white_color", AColor(1.0f, 0.5f, 0.0f, 1.0f)));
  scene.set(new DefAColorParam("black_color", AColor(0.0f, 0.0f, 1.0f, 0.5f)));
  scene.addPlane(-3.0f, kOccluderId);
  DirtProbe probe(scene, &grid);
  ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
  const AColor c = probe.color();
  EXPECT_NEAR(c.color.r, 0.25f, 1e-5f);
  EXPECT_NEAR(c.color.g, 0.125f, 1e-5f);
  EXPECT_NEAR(c.color.b, 0.75f, 1e-5f);
  EXPECT_NEAR(c.alpha, 0.625f, 1e-5f);
}

// Occluders listed in affect_result_nodes cast no dirt yet still stop the
// rays: a second plane behind the first stays hidden. A receiver listed in
// render_nodes gets none. A list of nodes without geometry excludes nothing.
TEST_F(TexDirtTest, ExclusionLists) {
  enum Listed { none, firstCasts, receiverListed, geometryless };
  struct Row {
    Listed listed;
    float want;
  };
  for (const Row &r : {Row{none, 0.25f}, Row{firstCasts, 1.0f}, Row{receiverListed, 1.0f}, Row{geometryless, 0.25f}}) {
    SCOPED_TRACE(int(r.listed));
    DirtScene s;
    s.setFloat("radius", 4.0);
    s.setInt("subdivs", 32);
    LitNode *first = s.addPlane(-3.0f, kOccluderId);
    s.addPlane(-2.5f, kSecondId);
    if (r.listed == firstCasts) s.setNodes("affect_result_nodes", {first});
    if (r.listed == receiverListed) s.setNodes("render_nodes", {s.receiver()});
    if (r.listed == geometryless) {
      s.setNodes("render_nodes", {s.lit.diffuse});
      s.setNodes("affect_result_nodes", {s.lit.diffuse, nullptr});
    }
    DirtProbe probe(s, &grid);
    ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
    EXPECT_NEAR(gray(probe.color()), r.want, 0.02f * r.want);
  }
}

// consider_same_object_only: another object never occludes, listed or not;
// the shaded object's own surface would.
TEST_F(TexDirtTest, SameObjectOnly) {
  scene.setInt("consider_same_object_only", 1);
  scene.addPlane(-3.0f, kOccluderId);
  DirtProbe probe(scene, &grid);
  ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
  EXPECT_EQ(gray(probe.color()), 1.0f);
}

// Falloff 2 and every ray along the normal meeting the occluder at half the
// radius: each hit weighs (1 − 1/2)² = 1/4, so 3/4 stays open.
TEST_F(TexDirtTest, FalloffWeighsTheDistance) {
  scene.setFloat("radius", 2.0);
  scene.setFloat("falloff", 2.0);
  scene.setFloat("distribution", 1e6);
  scene.addPlane(-3.0f, kOccluderId);
  DirtProbe probe(scene, &grid);
  ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
  EXPECT_NEAR(gray(probe.color()), 0.75f, 1e-4f);
}

// invert_normal samples the hemisphere below the surface, and its side test
// looks there too: an occluder below darkens, one above does not.
TEST_F(TexDirtTest, InvertedNormalLooksBelow) {
  struct Row {
    int invert;
    float occluderZ, want;
  };
  for (const Row &r : {Row{0, -3.0f, 0.25f}, Row{1, -3.0f, 1.0f}, Row{1, -5.0f, 0.25f}, Row{0, -5.0f, 1.0f}}) {
    SCOPED_TRACE(testing::Message() << r.invert << " " << r.occluderZ);
    DirtScene s;
    s.setFloat("radius", 4.0);
    s.setInt("subdivs", 32);
    s.setInt("invert_normal", r.invert);
    s.addPlane(r.occluderZ, kOccluderId);
    DirtProbe probe(s, &grid);
    ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
    EXPECT_NEAR(gray(probe.color()), r.want, 0.02f * r.want);
  }
}

// A bias that cancels the normal leaves no hemisphere: transparent black,
// not black_color, and nothing traced.
TEST_F(TexDirtTest, CancelledNormalIsTransparentBlack) {
  scene.setFloat("bias_z", -1.0);
  scene.set(new DefAColorParam("black_color", AColor(0.2f, 0.3f, 0.4f, 1.0f)));
  scene.addPlane(-3.0f, kOccluderId);
  DirtProbe probe(scene, &grid);
  ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
  const AColor c = probe.color();
  EXPECT_EQ(c.color.r, 0.0f);
  EXPECT_EQ(c.color.g, 0.0f);
  EXPECT_EQ(c.alpha, 0.0f);
  EXPECT_TRUE(grid.requested.empty());
}

// Prepass rays under ignore_for_gi are white and trace nothing; so are rays
// without sampling (0x20), for which the core's sampler, asked for 0 samples
// once ignore_for_gi is off, gives no occlusion either. The core's
// brute-force GI rays (flag 0x10, class 2) are not counted as GI rays: they
// are traced.
TEST_F(TexDirtTest, GlobalIlluminationRays) {
  enum Ray { prepass, noSampling, bruteForceGI };
  struct Row {
    Ray ray;
    int ignore;
    bool traced;
    float want;
  };
  const Row rows[] = {{prepass, 1, false, 1.0f},
                      {noSampling, 1, false, 1.0f},
                      {noSampling, 0, true, 1.0f},
                      {bruteForceGI, 1, true, 0.25f},
                      {prepass, 0, true, 0.25f}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.ray) << " " << r.ignore);
    DirtScene s;
    s.setFloat("radius", 4.0);
    s.setInt("subdivs", 32);
    s.setInt("ignore_for_gi", r.ignore);
    s.addPlane(-3.0f, kOccluderId);
    DMCSampler core;
    GridDMC local;
    DirtProbe probe(s, r.ray == noSampling ? static_cast<DMCSampler *>(&core) : &local);
    ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
    if (r.ray == prepass) probe.rc.samplingMode = LumoContext::samplingPrepass;
    if (r.ray == noSampling) probe.rc.rayFlags = LumoContext::flagNoSampling;
    if (r.ray == bruteForceGI) {
      probe.rc.rayFlags = LumoContext::flagGI;
      probe.rc.rayClass = LumoContext::rayClassSample;
    }
    EXPECT_NEAR(gray(probe.color()), r.want, 0.02f * r.want);
    EXPECT_EQ(probe.thread.taken > 0, r.traced);
    if (r.ray != noSampling) {
      EXPECT_EQ(local.requested.size(), r.traced ? 1u : 0u);
    }
  }
}

// Unset colours bound as white (1, 1, 1, 1) and opaque black (0, 0, 0, 1).
TEST_F(TexDirtTest, BoundsOfTheUnsetColours) {
  AColor lo, hi;
  scene.texture->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo.color.r, 0.0f);
  EXPECT_EQ(lo.alpha, 1.0f);
  EXPECT_EQ(hi.color.b, 1.0f);
  EXPECT_EQ(hi.alpha, 1.0f);
  EXPECT_EQ(scene.texture->getTexColorBumpGradient(LumoContext()), Vector(0.0f, 0.0f, 0.0f));
}

// The tables built at the first lookups of a frame made by 16 threads at
// once: every thread sees the listed receiver, so every result is white.
TEST_F(TexDirtTest, TablesBuiltByManyThreads) {
  scene.addPlane(-3.0f, kOccluderId);
  scene.setNodes("render_nodes", {scene.receiver(), scene.receiver()});
  scene.setInt("subdivs", 2);
  DirtProbe probe(scene, &grid);
  ASSERT_TRUE(probe.aim(Vector(0.0f, 0.0f, -3.5f)));
  constexpr int kThreads = 16;
  std::vector<float> got(kThreads, -1.0f);
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    pool.emplace_back([&, t] {
      DirtProbeThread own;
      own.threadIndex = t;
      LumoContext rc = probe.rc;
      rc.threadData = &own;
      LightFixtures::FixtureDMC dmc;
      dmc.record = false;
      LumoSequenceData sd;
      sd.dmcSampler = &dmc;
      rc.sequenceData = &sd;
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      got[size_t(t)] = scene.texture->getTexColor(rc).color.g;
    });
  }
  for (std::thread &t : pool) t.join();
  for (float g : got) EXPECT_EQ(g, 1.0f);
}

TEST(TexDirtIdTable, SignedOrderDuplicatesAndSearch) {
  LumoTextures::NodeIdTable t;
  t.reset(6);
  EXPECT_FALSE(t.lists(0)); // an empty table lists nothing
  for (int id : {5, -3, 2147483647, 5, -2147483647 - 1, 0}) t.append(id);
  t.sort();
  const int sorted[] = {-2147483647 - 1, -3, 0, 5, 5, 2147483647};
  ASSERT_EQ(t.count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(t[i], sorted[i]);
  struct Row {
    int key;
    bool listed;
  };
  for (const Row &r : {Row{-2147483647 - 1, true}, Row{-4, false}, Row{-3, true}, Row{1, false}, Row{5, true},
                       Row{6, false}, Row{2147483647, true}, Row{2147483646, false}})
    EXPECT_EQ(t.lists(r.key), r.listed) << r.key;
  t.reset(2);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(t.mode, LumoTextures::NodeIdTable::exclusion);
}

// distribution 0 spreads cos θ as u1, 1 as √u1; the frame is orthonormal
// round any normal, the fixed vector's own direction included.
TEST(TexDirtSampler, DirectionsAndFrame) {
  LumoTextures::NodeIdTable none;
  LumoTextures::DirtSampler s(none, none);
  const Vector k1 = normalize(Vector(0.643782f, 0.98432f, 0.324632f));
  for (const Vector &n : {Vector(0.0f, 0.0f, 1.0f), normalize(Vector(1.0f, -2.0f, 0.5f)), k1}) {
    for (float d : {0.0f, 1.0f}) {
      s.setup(n, 4.0f, d, 0, 0.0f, 1.0f, Vector(0.0f, 0.0f, 0.0f));
      EXPECT_NEAR(dotf(s.u, s.v), 0.0f, 1e-6f);
      EXPECT_NEAR(dotf(s.u, n), 0.0f, 1e-6f);
      EXPECT_NEAR(s.u.length(), 1.0f, 1e-6f);
      for (float u1 : {0.04f, 0.36f, 0.81f}) {
        const Vector dir = s.direction(u1, 0.3f);
        EXPECT_NEAR(dir.length(), 1.0f, 1e-6f);
        EXPECT_NEAR(dotf(dir, n), d == 0.0f ? u1 : std::sqrt(u1), 1e-5f);
      }
    }
  }
  // Distributions at or below −1 (no density) still give unit directions in
  // the hemisphere, even for u1 = 0.
  for (float d : {-1.0f, -2.0f, -1e9f}) {
    s.setup(Vector(0.0f, 0.0f, 1.0f), 4.0f, d, 0, 0.0f, 1.0f, Vector(0.0f, 0.0f, 0.0f));
    for (float u1 : {0.0f, 0.5f}) {
      const Vector dir = s.direction(u1, 0.25f);
      EXPECT_NEAR(dir.length(), 1.0f, 1e-6f) << d << " " << u1;
      EXPECT_GE(dir.z, 0.0f);
    }
  }
}

} // namespace
