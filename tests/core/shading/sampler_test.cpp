// The deterministic sampler, the BRDF base defaults, LayeredBSDF and the bump
// vectors, on contexts without a render.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "lumo/shading/bump.h"
#include "lumo/shading/layered_bsdf.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/texture_interfaces.h"

using namespace shading_test;

namespace {

TEST(DMCSampler, ValuesLieInTheUnitIntervalAndOneKeyGivesOneValue) {
  for (uint32_t key : {0u, 1u, 0xDEADBEEFu})
    for (uint32_t dim = 0; dim < 8; ++dim)
      for (uint32_t i = 0; i < 300; ++i) {
        // The upper bound is strict because other tests turn a value into a stratum with int(v *
        // n). A value of exactly 1 would land in stratum n, one past the last.
        const float v = dmcValue(key, i, dim);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        // Asking again with the same three arguments has to give the same bits, so the value may
        // not depend on how many were drawn before.
        ASSERT_EQ(v, dmcValue(key, i, dim));
      }
  EXPECT_NE(dmcValue(1, 3, 0), dmcValue(2, 3, 0)) << "keys scramble";
  EXPECT_NE(dmcValue(1, 3, 0), dmcValue(1, 3, 1)) << "dimensions differ";
}

TEST(DMCSampler, TheFirstNValuesOfADimensionFillNStrata) {
  // The counts are all powers of two, and each is checked as a prefix of the same sequence. The
  // first 4 values already fill quarters, the first 16 fill sixteenths, and so on.
  for (uint32_t n : {4u, 16u, 64u, 256u})
    for (uint32_t dim : {0u, 1u, 2u, 5u})
      for (uint32_t key : {7u, 12345u}) {
        std::set<int> strata;
        // Stratum k of n is [k / n, (k + 1) / n). With n = 4, a value of 0.6 gives int(2.4) = 2.
        // As n values can give at most n different strata, a set of size n means that each stratum
        // was hit exactly once.
        for (uint32_t i = 0; i < n; ++i) strata.insert(int(dmcValue(key, i, dim) * float(n)));
        EXPECT_EQ(strata.size(), size_t(n)) << "n " << n << " dim " << dim << " key " << key;
      }
}

TEST(DMCSampler, DimensionsZeroAndOneFormAStratifiedPlane) {
  // Sixteen samples: one in each 4 x 4 cell.
  std::set<int> cells;
  // The cell number is column * 4 + row, from 0 to 15. The point (0.3, 0.8) gives int(1.2) * 4 +
  // int(3.2) = 1 * 4 + 3 = 7.
  for (uint32_t i = 0; i < 16; ++i) cells.insert(int(dmcValue(99, i, 0) * 4.0f) * 4 + int(dmcValue(99, i, 1) * 4.0f));
  EXPECT_EQ(cells.size(), 16u);
}

// A pair made at once is its two dimensions' values, bit for bit.
TEST(DMCSampler, APairAtOnceIsItsTwoDimensions) {
  for (uint32_t key : {0u, 99u, 0xFFFFFFFFu})
    for (uint32_t index : {0u, 5u, 1u << 31, 0xFFFFFFFFu})
      for (uint32_t pair : {0u, 3u, 0x7FFFFFFFu}) {
        // Both start outside [0, 1), so an output that the call leaves unwritten cannot pass for a
        // value.
        float even = -1.0f, odd = -1.0f;
        dmcPairValues(key, index, pair, even, odd);
        EXPECT_EQ(even, dmcValue(key, index, 2 * pair)) << key << " " << index << " " << pair;
        EXPECT_EQ(odd, dmcValue(key, index, 2 * pair + 1)) << key << " " << index << " " << pair;
      }
}

// A context keeps the other value of the pair it drew last: whatever the
// order of dimensions, streams and indices asked, each value is dmcValue's,
// bit for bit (the last dimension included, which marks "none kept").
TEST(DMCSampler, AContextsValuesAreTheStreamsInAnyOrderOfDimensions) {
  struct Ask {
    uint32_t key, index, dim;
  };
  // The orders cover pairs asked forwards, backwards and repeatedly. The third changes the key and
  // then the index while the dimension stays 1, which would expose a kept value matched by
  // dimension alone. The fourth starts on a fresh context with key 0 and index 0 at the last
  // dimension, where a marker for "none kept" could be mistaken for a match.
  const std::vector<std::vector<Ask>> orders = {
      {{5, 3, 0}, {5, 3, 1}, {5, 3, 2}, {5, 3, 3}},
      {{5, 3, 1}, {5, 3, 0}, {5, 3, 0}, {5, 3, 1}, {5, 3, 1}},
      {{5, 3, 0}, {6, 3, 1}, {6, 4, 1}, {5, 3, 1}, {5, 3, 3}, {5, 3, 2}},
      {{0, 0, ~0u}, {0, 0, ~1u}, {0, 0, ~0u}, {0, 0, ~0u}, {0, 0, 7}, {0, 0, 6}},
  };
  for (size_t o = 0; o < orders.size(); ++o) {
    // One context serves a whole order, so that what it kept from one ask is still there at the
    // next. A new one for each ask would test nothing beyond dmcValue.
    LumoContext ctx;
    for (const Ask &a : orders[o]) {
      ctx.dmcKey = a.key;
      ctx.dmcIndex = a.index;
      EXPECT_EQ(ctx.dmcValueOf(a.dim), dmcValue(a.key, a.index, a.dim))
          << "order " << o << ": key " << a.key << " index " << a.index << " dim " << a.dim;
    }
  }
}

// Records the values it was given and returns a fixed colour, or u itself.
struct Probe : AdaptiveColorSampler {
  std::vector<float> us;
  std::vector<float> vs;
  // Minus one means that multResult has not been called.
  float k = -1.0f;
  bool returnU = false;
  void sample(Color &out, LumoContext &, LumoContext *child, float u, int) override {
    us.push_back(u);
    // The sampler made here is a throwaway. The value comes from the child's own stream, at its
    // second dimension, and together with u it forms the sample's point in the plane. Without a
    // child, vs stays shorter than us.
    if (child) vs.push_back(DMCSampler().getNext(*child, 1));
    out = returnU ? Color(u) : Color(0.25f, 0.5f, 1.0f);
  }
  // The factor is only recorded and not applied to anything, so any averaging seen in the result
  // is the sampler's own work.
  void multResult(float m) override { k = m; }
};

TEST(DMCSampler, CountZeroWithNoSamplingGivesBlackWithoutSampling) {
  DMCSampler s;
  LumoContext rc, child;
  rc.rayFlags = LumoContext::flagNoSampling;
  Probe p;
  // It starts white, so the black expected below must have been written by the call.
  Color out(1.0f);
  s.sampleColor(out, &p, rc, &child, 0, 0x894032AC);
  EXPECT_EQ(out, Color(0.0f));
  EXPECT_TRUE(p.us.empty());
}

TEST(DMCSampler, CountZeroOtherwiseTakesOneSampleAtZero) {
  DMCSampler s;
  LumoContext rc, child;
  Probe p;
  Color out;
  s.sampleColor(out, &p, rc, &child, 0, 5);
  ASSERT_EQ(p.us.size(), 1u);
  EXPECT_EQ(p.us[0], 0.0f);
  EXPECT_EQ(out, Color(0.25f, 0.5f, 1.0f));
  // A single sample is its own average: the factor is 1 and the probe's colour comes back
  // unscaled.
  EXPECT_EQ(p.k, 1.0f);
}

TEST(DMCSampler, ConstantSamplesStopAtTheMinimumAndGiveTheirValue) {
  DMCSampler s;
  // This minimum is not what decides the count here: 0.15 * 256 = 38.4 rounds up to 64, which is
  // above 8. The probe's constant colour then gives no reason to go on past 64.
  s.adaptiveMinSamples = 8;
  LumoContext rc, child;
  Probe p;
  Color out;
  s.sampleColor(out, &p, rc, &child, 256, 16409922);
  EXPECT_EQ(p.us.size(), 64u) << "the share 1 - 0.85 of 256 rounded up to the next power of two";
  EXPECT_NEAR(out.g, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(p.k, 1.0f / 64.0f);
}

TEST(DMCSampler, VaryingSamplesTakeTheWholeCountAndAverage) {
  DMCSampler s;
  // With so small a threshold, samples that differ keep the loop going to the full count. The
  // probe returns u itself, so they do differ.
  s.adaptiveThreshold = 1e-6f;
  LumoContext rc, child;
  Probe p;
  p.returnU = true;
  Color out;
  s.sampleColor(out, &p, rc, &child, 256, 13075266);
  ASSERT_EQ(p.us.size(), 256u);
  // With one value in each interval of width 1/256, the mean lies between 255/512 and 257/512. The
  // tolerance of 2/256 is therefore wider than stratified values need, with room for rounding.
  EXPECT_NEAR(out.r, 0.5f, 2.0f / 256.0f) << "stratified values average to the middle";
  std::set<int> strata;
  for (float v : p.vs) strata.insert(int(v * 256.0f));
  EXPECT_EQ(strata.size(), 256u) << "the child's second dimension is stratified too";
}

TEST(DMCSampler, TheSameKeysGiveTheSameValuesOnEveryThread) {
  // Each run has its own sampler, contexts and probe, so the path key is the one input that varies
  // between runs. The result is the u values followed by the children's second values.
  auto run = [](uint32_t pathKey, std::vector<float> &out) {
    DMCSampler s;
    s.adaptiveThreshold = 0.0f;
    LumoContext rc, child;
    rc.pathKey = pathKey;
    rc.rayLevel = 1;
    Probe p;
    Color c;
    s.sampleColor(c, &p, rc, &child, 32, 0x35E6F3FFu);
    out = p.us;
    out.insert(out.end(), p.vs.begin(), p.vs.end());
  };
  std::vector<float> base;
  run(42, base);
  // All four slots exist before the threads start. Each thread writes to its own slot, the vector
  // does not reallocate, and the slots are read only after the joins.
  std::vector<std::vector<float>> got(4);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while the threads run.
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { run(42, got[size_t(i)]); });
  for (auto &t : threads) t.join();
  for (auto &g : got) EXPECT_EQ(g, base);
  std::vector<float> other;
  run(43, other);
  EXPECT_NE(other, base);
}

// Whether n = 2^m points fill every elementary cell of area 1 / n (all the
// shapes 2^a x 2^(m - a)) once: a (0, m, 2)-net.
bool isNet(const std::vector<float> &us, const std::vector<float> &vs) {
  // Sizes that are not a power of two give false, and so do empty lists: n = 0 leaves m at 0, and
  // 1 != 0. A probe that was not sampled therefore cannot pass as a net.
  const size_t n = us.size();
  int m = 0;
  while ((size_t(1) << m) < n) ++m;
  if ((size_t(1) << m) != n || vs.size() != n) return false;
  // For n = 16 the shapes are 1 x 16, 2 x 8, 4 x 4, 8 x 2 and 16 x 1. The first and last check
  // each coordinate alone, those between check the two jointly.
  for (int a = 0; a <= m; ++a) {
    std::set<long> cells;
    // With a = 1 and m = 4, the point (0.6, 0.3) gives int(1.2) * 8 + int(2.4) = 8 + 2 = 10. There
    // are n cells, so n different numbers mean one point in each.
    for (size_t i = 0; i < n; ++i)
      cells.insert(long(us[i] * float(1 << a)) * (1L << (m - a)) + long(vs[i] * float(1 << (m - a))));
    if (cells.size() != n) return false;
  }
  return true;
}

// A pixel's camera samples (its paths, one context each, told apart by their
// index) sampled at two depths of their paths, by two samplers at the first:
// each step's values over all the pixel's paths are stratified in the plane
// of a sample's first two values, not only the samples of one path's step.
TEST(DMCSampler, APixelsPathsDrawOneStratifiedStreamAtEachStep) {
  struct Case {
    int paths, count; // camera samples, samples a step takes at each
  } cases[] = {{64, 1}, {16, 4}, {4, 16}, {256, 1}};
  // The ids tell the samplers apart. The light step and the GI step share the path's context and
  // count, so the id is all that separates their streams.
  const uint32_t giId = 0x4B1D5EEDu, lightId = 0x9E3779B1u;
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.paths << " paths, " << c.count << " samples a step");
    DMCSampler s;
    // These settings are there to make a step take its whole count. The net check needs paths *
    // count points, which is 64 or 256 in the cases above, and a step that stopped early would
    // leave the lists short.
    s.adaptiveThreshold = 0.0f;
    s.adaptiveMinSamples = 1;
    s.adaptiveAmount = 0.0f;
    // The probes live outside the loop over paths and gather the points of the whole pixel, while
    // the contexts inside the loop are new for each path.
    Probe gi, light, second;
    std::vector<float> firstU;
    for (int p = 0; p < c.paths; ++p) {
      LumoContext rc, child, grandChild;
      // The key is the same for all paths of the pixel, and the index tells them apart. With a key
      // for each path, the points of different paths would have no reason to fit together into one
      // net.
      rc.pathKey = 0xC0FFEEu;
      rc.pathIndex = uint32_t(p);
      Color out;
      s.sampleColor(out, &light, rc, &child, c.count, lightId);
      // Each of the step's samples goes on as a path one level down.
      struct Deeper : AdaptiveColorSampler {
        DMCSampler *s;
        Probe *second;
        LumoContext *grandChild;
        int count;
        uint32_t id;
        void sample(Color &out, LumoContext &, LumoContext *child, float, int) override {
          // The level is raised on a copy, so the context that the outer sampling loop is still
          // using keeps its own.
          LumoContext next = *child;
          next.rayLevel = 1;
          // This runs inside the same sampler's outer loop, so sampleColor has to cope with being
          // entered again before it returns.
          s->sampleColor(out, second, next, grandChild, count, id);
        }
      } deeper;
      // The nested count is 1, so the second probe gets one point for each outer sample, again
      // paths * count in all. It uses the same id as the GI step above it, so the depth of the
      // path has to change the stream.
      deeper.s = &s, deeper.second = &second, deeper.grandChild = &grandChild, deeper.count = 1, deeper.id = giId;
      s.sampleColor(out, &gi, rc, &child, c.count, giId);
      // This repeats the GI step with the same id and context, so the deeper paths continue from
      // the samples that the gi probe recorded.
      s.sampleColor(out, &deeper, rc, &child, c.count, giId);
    }
    EXPECT_TRUE(isNet(light.us, light.vs)) << "the light's samples";
    EXPECT_TRUE(isNet(gi.us, gi.vs)) << "the GI samples";
    EXPECT_TRUE(isNet(second.us, second.vs)) << "the GI samples one bounce down";
    EXPECT_NE(gi.us, light.us) << "two samplers draw apart";
    EXPECT_NE(gi.us, second.us) << "two depths draw apart";
  }
}

// Only getTransparency overridden.
struct TransparentOnly : BRDFSampler {
  Color getDiffuseColor(Color &) override { return Color(0.0f); }
  Color getLightMult(Color &) override { return Color(0.0f); }
  Color eval(const LumoContext &, const Vector &, Color &, Color &, float, int) override { return Color(0.0f); }
  Color getTransparency(const LumoContext &) override { return Color(0.25f, 1.5f, 0.5f); }
};

TEST(BRDFSampler, BaseDefaults) {
  TransparentOnly b;
  LumoContext rc;
  // Opacity is 1 - transparency, held at 0 from below: 1 - 0.25 = 0.75, 1 - 1.5 = -0.5 becomes 0,
  // and 1 - 0.5 = 0.5.
  EXPECT_EQ(b.getOpacity(rc, 0), Color(0.75f, 0.0f, 0.5f));
  struct Neg : TransparentOnly {
    Color getTransparency(const LumoContext &) override { return Color(-0.5f, 0.0f, 1.0f); }
  } neg;
  EXPECT_EQ(neg.getOpacity(rc, 0), Color(1.5f, 1.0f, 0.0f)) << "not clamped above";
  EXPECT_EQ(b.passColor(rc, Color(0.1f, 0.2f, 0.3f)), Color(0.1f, 0.2f, 0.3f));
  Color w;
  EXPECT_EQ(b.getSubBRDF(0, w), nullptr);
  EXPECT_EQ(b.getNumSubBRDFs(), 0);
  EXPECT_EQ(b.getNumSamples(rc, 0), 0);
  int id = 7;
  EXPECT_EQ(b.getNewContext(rc, id, 0), nullptr);
  EXPECT_EQ(b.getSelfIllumination(rc), Color(0.0f));
  EXPECT_EQ(b.getRenderChannels(), nullptr);
  rc.diffuseNormal = Vector(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(b.getDiffuseNormal(rc), Vector(0.0f, 1.0f, 0.0f));
}

// 0.3 red over green: the red layer lets 0.7 through to the green one.
TEST(LayeredBSDF, NormalModeWeightsALayerByWhatTheOnesAboveLetThrough) {
  LambertSampler red, green;
  red.rho = Color(1.0f, 0.0f, 0.0f);
  green.rho = Color(0.0f, 1.0f, 0.0f);
  LumoContext rc;
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  struct Case {
    int additive;
    Color expect;
  } cases[] = {{0, Color(0.3f, 0.7f, 0.0f)}, {1, Color(0.3f, 1.0f, 0.0f)}};
  for (const Case &c : cases) {
    LayeredBSDF stack;
    stack.setNumBSDFs(rc, 2, c.additive);
    stack.setTransparency(Color(0.0f));
    stack.setBSDF(0, &red, Color(0.7f), 0);
    stack.setBSDF(1, &green, Color(0.0f), 0);
    ASSERT_EQ(stack.getNumBSDFs(), 2);
    EXPECT_EQ(stack.getBSDF(1), static_cast<BSDFSampler *>(&green));
    Color light(1.0f), orig(1.0f);
    // The light comes straight along the normal with strength 1, so the result is each layer's rho
    // times its weight, and the same numbers must come back from getDiffuseColor.
    const Color e = stack.eval(rc, Vector(0.0f, 0.0f, 1.0f), light, orig, 1e18f, brdfEvalDiffuse);
    EXPECT_NEAR(e.r, c.expect.r, 1e-6f) << c.additive;
    EXPECT_NEAR(e.g, c.expect.g, 1e-6f) << c.additive;
    EXPECT_NEAR(e.b, 0.0f, 1e-6f);
    Color mult(1.0f);
    const Color d = stack.getDiffuseColor(mult);
    EXPECT_NEAR(d.r, c.expect.r, 1e-6f);
    EXPECT_NEAR(d.g, c.expect.g, 1e-6f);
    EXPECT_EQ(stack.getBRDF(BSDFSideFront), static_cast<BRDFSampler *>(&stack));
    EXPECT_EQ(stack.getBRDF(BSDFSideBack), nullptr);
  }
}

TEST(LayeredBSDF, OverallTransparencyPassesLightPastTheStack) {
  LambertSampler grey;
  grey.rho = Color(0.5f);
  LumoContext rc;
  LayeredBSDF stack;
  stack.setNumBSDFs(rc, 1, 0);
  stack.setTransparency(Color(0.25f));
  stack.setBSDF(0, &grey, Color(0.0f), 0);
  Color w;
  EXPECT_EQ(stack.getSubBRDF(0, w), static_cast<BRDFSampler *>(&grey));
  // The layer itself is opaque, so its weight is what the overall transparency leaves: 1 - 0.25 =
  // 0.75.
  EXPECT_EQ(w, Color(0.75f));
  EXPECT_EQ(stack.getTransparency(rc), Color(0.25f));
  LayeredBSDF empty;
  empty.setNumBSDFs(rc, 0, 0);
  // With no layers this 0.4 does not count: the stack reports full transparency.
  empty.setTransparency(Color(0.4f));
  EXPECT_EQ(empty.getTransparency(rc), Color(1.0f)) << "no layer reflects; everything passes";
  Color m(1.0f);
  EXPECT_EQ(empty.getDiffuseColor(m), Color(0.0f));
}

// h = 3x + 2y - z on the plane z = 0 (normal +z, tangents x and y).
struct Ramp : TextureFloatInterface {
  PluginBase *getPlugin() override { return nullptr; }
  // The height depends on the context's hit point, so a bump routine finds the slope by moving
  // that point and evaluating again. That is why the test later checks that the point was put
  // back.
  float getTexFloat(const LumoContext &rc) override { return 3.0f * rc.hitPoint.x + 2.0f * rc.hitPoint.y; }
  void getTexFloatBounds(float &a, float &b) override { a = -1e9f, b = 1e9f; }
};
struct ColorRamp : TextureInterface {
  PluginBase *getPlugin() override { return nullptr; }
  AColor getTexColor(const LumoContext &rc) override {
    const float h = 3.0f * rc.hitPoint.x + 2.0f * rc.hitPoint.y;
    // All three channels are equal, so the colour version must lead to the same bump vector as the
    // float one.
    return AColor(h, h, h, 1.0f);
  }
  void getTexColorBounds(AColor &, AColor &) override {}
};

TEST(Bump, AutoBumpOfALinearRampIsNormalCrossItsGradient) {
  LumoContext rc;
  rc.hitPoint = Vector(0.3f, -0.2f, 0.0f);
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  // The tangents have different lengths, 2 and 0.5, yet the expected vector is made from the
  // slopes 3 and 2 in space. A result scaled by the tangent lengths would fail.
  rc.dPdu = Vector(2.0f, 0.0f, 0.0f);
  rc.dPdv = Vector(0.0f, 0.5f, 0.0f);
  rc.hitDiff[0] = Vector(0.01f, 0.0f, 0.0f);
  rc.hitDiff[1] = Vector(0.0f, 0.01f, 0.0f);
  Ramp ramp;
  ColorRamp cramp;
  for (const Vector &b : {getAutoBump(rc, &ramp, 0), getAutoBump(rc, &cramp, 0)}) {
    // n x (3, 2, 0) = (-2, 3, 0).
    EXPECT_NEAR(b.x, -2.0f, 1e-3f);
    EXPECT_NEAR(b.y, 3.0f, 1e-3f);
    EXPECT_NEAR(b.z, 0.0f, 1e-6f);
  }
  EXPECT_EQ(rc.hitPoint, Vector(0.3f, -0.2f, 0.0f)) << "the point is restored";
  // The bumped normal tilts against the gradient.
  const Vector n = applyBumpVector(rc.normal, getAutoBump(rc, &ramp, 0));
  // For b = (-2, 3, 0), n x b = (-3, -2, 0), which is minus the gradient (3, 2, 0). Both
  // components of the tilted normal must therefore be negative.
  EXPECT_LT(n.x, 0.0f);
  EXPECT_LT(n.y, 0.0f);
  // The cast picks the float overload, since a bare nullptr would fit the colour one as well. No
  // texture means no bump.
  EXPECT_EQ(getAutoBump(rc, static_cast<TextureFloatInterface *>(nullptr), 0), Vector(0.0f, 0.0f, 0.0f));
}

TEST(Bump, TheNegatedBumpVectorTurnsTheNormalTowardsTheTarget) {
  // The normal has length 2 on purpose: a missing division by |n|^2 would give 2 instead of 0.5 in
  // y.
  const Vector n(0.0f, 0.0f, 2.0f), target(1.0f, 0.0f, 1.0f);
  const Vector b = getBumpVector(n, target);
  // (n x target) / |n|^2 = (0, 2, 0) / 4.
  EXPECT_NEAR(b.x, 0.0f, 1e-6f);
  EXPECT_NEAR(b.y, 0.5f, 1e-6f);
  EXPECT_NEAR(b.z, 0.0f, 1e-6f);
  const Vector turned = applyBumpVector(n, -b);
  const Vector want = normalize(target);
  // n + t - n (n.t) / |n|^2 = (1, 0, 2): turned towards the target, in its plane.
  EXPECT_NEAR(turned.x, 1.0f / std::sqrt(5.0f), 1e-5f);
  EXPECT_NEAR(turned.y, 0.0f, 1e-6f);
  // The turned normal (1, 0, 2) / sqrt(5) has a cosine of 3 / sqrt(10), about 0.95, with the
  // target, against about 0.71 for the normal before. It moves closer without reaching it.
  EXPECT_GT(dotf(turned, want), dotf(normalize(n), want));
  // A normal of zero length gives the zero vector, where the division by |n|^2 would have no
  // value.
  EXPECT_EQ(getBumpVector(Vector(0.0f, 0.0f, 0.0f), target), Vector(0.0f, 0.0f, 0.0f));
}

TEST(SpawnedContexts, TakeThePointTheFilterAndTheKindOfRay) {
  LumoContext parent, child;
  parent.hitPoint = Vector(1.0f, 2.0f, 3.0f);
  parent.normal = Vector(0.0f, 0.0f, 1.0f);
  parent.filter = Color(0.5f);
  parent.rayLevel = 2;
  parent.diffuseDepth = 1;
  const Color w(0.5f, 1.0f, 0.25f);
  const Vector dir(0.0f, 0.0f, -2.0f);
  struct Case {
    int dims, flags, mode, diffuse;
  } cases[] = {
      {2, LumoContext::childDiffuseGI, LumoContext::samplingFinal, 2},
      {2, LumoContext::childGlossyReflection, LumoContext::samplingFinal, 1},
      {3, LumoContext::childVolumeSample, LumoContext::samplingPrepass, 1},
      {2, LumoContext::childVolumeSample, LumoContext::samplingFinal, 1},
  };
  for (const Case &c : cases) {
    // The same child is used for every case, so values left from the case before have to be
    // overwritten. The diffuse depth shows it: 2 after the first case, then 1 again.
    parent.initSpawn(&child, c.dims, &w, c.flags, &dir);
    EXPECT_EQ(child.parent, &parent);
    EXPECT_EQ(child.rayLevel, 3);
    EXPECT_EQ(child.rayFlags, c.flags);
    EXPECT_EQ(child.samplingMode, c.mode) << c.dims << " " << c.flags;
    EXPECT_EQ(child.diffuseDepth, c.diffuse);
    // The child's filter is the parent's times the weight: 0.5 * (0.5, 1, 0.25).
    EXPECT_EQ(child.filter, Color(0.25f, 0.5f, 0.125f));
    EXPECT_EQ(child.rayOrigin, parent.hitPoint);
    // The direction was given with length 2 and is stored normalized.
    EXPECT_EQ(child.unitDirection, Vector(0.0f, 0.0f, -1.0f));
    // The pointer must lead to the child's own array, not to the parent's.
    EXPECT_EQ(child.rayDifferentials, child.ownDiff);
    EXPECT_EQ(child.brdfDensity, 1e18f);
  }
  LumoContext lone;
  EXPECT_EQ(lone.spawnRay(2, nullptr, LumoContext::childDiffuseGI, nullptr), nullptr) << "no thread pool";
}

// A thread whose pool hands out one spare context at a time.
struct OneSpareThread : LumoThreadData, LumoThreadContextSource {
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &) override { return 0; }
  LumoThreadContextSource *getContextSource() override { return this; }
  // The same object is handed out each time and its release does nothing, so it comes back with
  // the contents of its last use. A caller that skips a field would see the stale value.
  LumoContext *newShadeContext() override { return &spare; }
  void releaseShadeContext(LumoContext *) override {}
  LumoContext spare;
};

// A sampling loop's child is the spawn's in everything the loop and its
// trace do not set themselves; a context of a type of its own spawns it
// through its own spawnRay.
TEST(SpawnedContexts, ALoopsChildKeepsWhatTheLoopAndTheTraceDoNotSet) {
  OneSpareThread thread;
  struct Parent : LumoContext {
    LumoContext *spawnRay(int dims, const Color *w, int flags, const Vector *dir) override {
      // Counting here shows whether the loop's child was made through this override; the work
      // itself is left to the base.
      ++spawns;
      return LumoContext::spawnRay(dims, w, flags, dir);
    }
    int spawns = 0;
  } own;
  LumoContext parent;
  for (LumoContext *p : {static_cast<LumoContext *>(&parent), static_cast<LumoContext *>(&own)}) {
    p->threadData = &thread;
    p->hitPoint = Vector(1.0f, 2.0f, 3.0f);
    p->normal = Vector(0.0f, 0.0f, 1.0f);
    p->filter = Color(0.5f);
    p->rayLevel = 2;
    p->diffuseDepth = 1;
    p->hitObjectId = 7;
    p->hit.hitTag = 0x500000003ull;
    p->hitDiff[0] = Vector(0.25f, 0.0f, 0.0f);
    p->hitDiff[1] = Vector(0.0f, 0.5f, 0.0f);
  }
  const Color w(0.5f, 1.0f, 0.25f);
  const Vector dir(0.0f, 0.0f, -2.0f);
  const int cases[] = {LumoContext::flagShadow, LumoContext::childDiffuseGI, LumoContext::flagShadow | LumoContext::flagGI};
  for (const int flags : cases) {
    LumoContext spawned;
    // This context is the reference: it is fully initialized from the same arguments, and the
    // loop's child is compared with it field by field.
    parent.initSpawn(&spawned, LumoContext::rayClassSample, &w, flags, &dir);
    LumoContext *c = parent.newLoopContext(LumoContext::rayClassSample, w, flags, &dir);
    ASSERT_EQ(c, &thread.spare);
    EXPECT_EQ(c->pooled, 1);
    EXPECT_EQ(c->parent, &parent);
    EXPECT_EQ(c->rayLevel, spawned.rayLevel);
    EXPECT_EQ(c->rayFlags, flags);
    EXPECT_EQ(c->rayClass, spawned.rayClass);
    EXPECT_EQ(c->diffuseDepth, spawned.diffuseDepth) << flags;
    EXPECT_EQ(c->giBounce, spawned.giBounce) << flags;
    EXPECT_EQ(c->weight, spawned.weight);
    EXPECT_EQ(c->filter, spawned.filter);
    EXPECT_EQ(c->hitObjectId, 7) << "a ray leaving the object may be excluded by it";
    EXPECT_EQ(c->skipTag, spawned.skipTag);
    EXPECT_EQ(c->skipTargetID, -1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c->ownDiff[k], spawned.ownDiff[k]) << k;
    EXPECT_EQ(c->rayDifferentials, c->ownDiff);
    // The light vector keeps the direction as given, with its length of 2.
    EXPECT_EQ(c->lightVector, dir);
    // A new child starts with everything transmitted and nothing opaque, also when the spare
    // context was used before.
    EXPECT_EQ(c->transmitted, Color(1.0f));
    EXPECT_EQ(c->opacity, Color(0.0f));
    c->release();
  }
  LumoContext *c = own.newLoopContext(LumoContext::rayClassSample, w, LumoContext::flagShadow, &dir);
  EXPECT_EQ(own.spawns, 1);
  ASSERT_EQ(c, &thread.spare);
  EXPECT_EQ(c->rayOrigin, own.hitPoint) << "spawned whole";
  // The thread still has its spare context to give, so the null result comes from the level alone.
  // Callers must be ready for it.
  parent.rayLevel = 1000;
  EXPECT_EQ(parent.newLoopContext(LumoContext::rayClassSample, w, LumoContext::flagShadow, &dir), nullptr)
      << "the depth limit";
}

} // namespace

namespace {

// The render id of the object hit comes from its shade data, is kept by the
// children spawned from the hit, and is 0 without a hit.
TEST(ShadingContext, HitObjectIdIsTheHitsRenderId) {
  Visibility ids;
  IntersectionData rec;
  rec.lumoShadeData = static_cast<PluginBase *>(&ids);
  rec.normal = rec.gnormal = Vector(0.0f, 0.0f, 1.0f);
  LumoContext rc;
  EXPECT_EQ(rc.hitObjectId, 0);
  rc.finishHit(1, &rec);
  EXPECT_EQ(rc.hitObjectId, 5);
  // A hit without shade data must reset the id to 0 and not keep the 5 of the hit before.
  rec.lumoShadeData = nullptr;
  rc.finishHit(1, &rec);
  EXPECT_EQ(rc.hitObjectId, 0);
  // The id is set to 5 again so that the child has something other than the default to inherit.
  rec.lumoShadeData = static_cast<PluginBase *>(&ids);
  rc.finishHit(1, &rec);
  LumoContext child;
  rc.initSpawn(&child, 1, nullptr, LumoContext::flagReflection, nullptr);
  EXPECT_EQ(child.hitObjectId, 5);
  rc.finishHit(0);
  EXPECT_EQ(rc.hitObjectId, 0);
}

} // namespace
