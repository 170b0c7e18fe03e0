// The subsurface model and the translucency sampler: light from behind a
// back-side hit, nothing passed below, the entry directions, and a sample of
// scattering inside a medium.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/brdf/base/sss_brdf.h"
#include "plugins/brdf/base/translucent_sampler.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// Transmittance sigma^d over the child's segment from its origin to its hit
// point.
class UnitFog : public LumoVolume {
public:
  explicit UnitFog(float s) : sigma(s) {}
  void shade(LumoContext &child) override {
    const float d = (child.hitPoint - child.rayOrigin).length();
    child.resultTransparency() = Color(std::pow(sigma, d));
    child.resultColor() = Color(0.0f);
  }
  float getMaxTransmittance() override { return sigma; }
  float sigma;
};

TEST(SSSModel, LightPassesOnlyThroughBackSideHits) {
  struct Row {
    bool back;
    Vector dir;
    int flags;
    float expect; // result / (light * translucency)
  };
  // A back-side hit of the plane z = 0 seen from below: the surface's own
  // normal is +z, light from above lies behind it.
  for (const Row &r : {Row{true, Vector(0, 0, 1), 1, 1.0f}, Row{true, normalize(Vector(1, 0, 1)), 1, 0.7071068f},
                       Row{true, Vector(0, 0, -1), 1, 0.0f}, Row{true, Vector(0, 0, 1), 2, 0.0f},
                       Row{false, Vector(0, 0, 1), 1, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "back " << r.back << " flags " << r.flags);
    ModelScene s;
    s.lights.gathering = 0;
    setPlaneHit(s.rc(), 0.0f, r.back);
    SSSInputs in;
    in.translucency = Color(0.5f, 0.25f, 1.0f);
    SSSBRDF m;
    m.setup(s.rc(), in);
    Color light(2.0f), orig(2.0f), mult(1.0f);
    const Color c = m.eval(s.rc(), r.dir, light, orig, 1e18f, r.flags);
    EXPECT_NEAR(c.r, 2.0f * 0.5f * r.expect, 1e-6f);
    EXPECT_NEAR(c.b, 2.0f * 1.0f * r.expect, 1e-6f);
    EXPECT_EQ(light, Color(0.0f));
    EXPECT_EQ(orig, Color(0.0f));
    EXPECT_EQ(m.getDiffuseColor(mult), r.back ? in.translucency : Color(0.0f));
    EXPECT_EQ(mult, Color(0.0f));
    EXPECT_EQ(m.getTransparency(s.rc()), Color(0.0f));
    EXPECT_EQ(m.getOpacity(s.rc(), 0), Color(1.0f));
  }
  // A core that has turned the normals of a back-side hit to the viewer: the
  // surface's own normal is still the one used.
  ModelScene s;
  s.lights.gathering = 0;
  setPlaneHit(s.rc(), 0.0f, true);
  s.rc().flipNormal();
  SSSBRDF m;
  m.setup(s.rc(), SSSInputs());
  Color light(1.0f), orig(1.0f);
  EXPECT_NEAR(m.eval(s.rc(), Vector(0, 0, 1), light, orig, 1e18f, 1).r, 1.0f, 1e-6f);
}

TEST(SSSModel, GatheringPointsWeighLightByThePowerHeuristicWithoutZeroOverZero) {
  ModelScene s;
  ASSERT_EQ(s.lights.gathering, 1);
  setPlaneHit(s.rc(), 0.0f, true);
  SSSBRDF m;
  m.setup(s.rc(), SSSInputs());
  Color light(1.0f), orig(1.0f);
  // Along the normal c = 2; a light density of 2 halves it.
  EXPECT_NEAR(m.eval(s.rc(), Vector(0, 0, 1), light, orig, 2.0f, 1).r, 0.5f, 1e-6f);
  // No light density and a light at the horizon: 0, not 0/0.
  light = orig = Color(1.0f);
  const Color c = m.eval(s.rc(), Vector(1, 0, 0), light, orig, 0.0f, 1);
  EXPECT_EQ(c, Color(0.0f));
}

TEST(SSSModel, ColourIsClampedAndGlossinessMapsToTheLobe) {
  ModelScene s;
  SSSInputs in;
  in.color = Color(1.5f, -0.5f, 0.5f);
  in.glossiness = 0.0f;
  SSSBRDF m;
  m.setup(s.rc(), in);
  EXPECT_EQ(m.color, Color(1.0f, 0.0f, 0.5f));
  EXPECT_EQ(m.params.glossy, 1);
  EXPECT_EQ(m.params.exponent, 0.0f);
  EXPECT_EQ(m.params.lobeSplit, 0.0f);
  EXPECT_EQ(m.params.volume, nullptr);
  in.glossiness = 0.99995f;
  m.setup(s.rc(), in);
  EXPECT_EQ(m.params.glossy, 0);
  EXPECT_EQ(m.params.exponent, -1.0f);
}

// One front-side sample inside a fog of unit transmittance 0.5, nothing hit
// behind within the thickness.
struct ScatterPoint {
  ScatterPoint(float glossiness, float scatterDirection) : fog(0.5f) {
    setPlaneHit(s.rc(), 0.0f);
    params = translucentParams(s.rc(), glossiness, 10.0f, 0.0f, scatterDirection);
    params.volume = &fog;
    child = s.rc().newChildContext(5, Color(1.0f), LumoContext::childTranslucency, Vector(0, 0, -1));
    child->hitType = 0;
    child->rayResult.color = Color(0.25f);
  }
  ModelScene s;
  UnitFog fog;
  TranslucentParams params;
  LumoContext *child = nullptr;
};

TEST(TranslucentSampler, ABackwardProbabilityOfZeroScattersForwards) {
  for (float s : {0.0f, 0.5f}) {
    SCOPED_TRACE(s);
    ScatterPoint p(0.99995f, 0.0f);
    ASSERT_NE(p.child, nullptr);
    TranslucentSampler sampler(p.s.rc(), p.params, Color(0.5f));
    Color out(-1.0f);
    sampler.sample(out, p.s.rc(), p.child, s, 0);
    EXPECT_FALSE(std::isnan(out.r));
    EXPECT_FALSE(std::isnan(sampler.accumulated.r));
    // Straight entry along -N, scattered at t = ln(0.5) / ln(0.5) = 1 and
    // traced onwards into the object.
    EXPECT_NEAR(p.child->rayOrigin.z, -1.0f, 1e-5f);
    EXPECT_LE(p.child->unitDirection.z, 1e-6f);
  }
}

TEST(TranslucentSampler, EntryDirectionsAndVoidSamples) {
  // glossiness 0: a cosine lobe about the negated diffuse normal, all inside.
  ScatterPoint p(0.0f, 1.0f);
  p.params.volume = nullptr;
  TranslucentSampler sampler(p.s.rc(), p.params, Color(0.5f));
  Color out;
  sampler.sample(out, p.s.rc(), p.child, 0.3f, 0);
  EXPECT_LT(p.child->unitDirection.z, 0.0f);
  // Without a medium every sample is the exit colour (none within the
  // thickness here: black), filtered.
  EXPECT_EQ(out, Color(0.0f));
  // An entry direction out of a tilted geometric surface is void.
  ScatterPoint q(0.99995f, 1.0f);
  q.s.rc().gnormal = normalize(Vector(0, 0, -1));
  TranslucentSampler tilted(q.s.rc(), q.params, Color(0.5f));
  Color o2(-1.0f);
  tilted.sample(o2, q.s.rc(), q.child, 0.3f, 0);
  EXPECT_EQ(o2, Color(0.0f));
  EXPECT_EQ(tilted.accumulated, Color(0.0f));
}


// Answers each trace with the next exit of a list: a hit at depth `depth`
// below the plane on `object` with geometric normal `normal`, or a miss
// (null object).
struct Exit {
  const void *object;
  float depth;
  Vector normal;
  float colour;
};
class ExitThread : public LumoThreadData {
public:
  explicit ExitThread(std::vector<Exit> e) : exits(std::move(e)) {}
  LumoContext *getContext() override { return nullptr; }
  int trace(LumoContext &rc) override {
    const Exit e = exits.at(traces++);
    rc.hitType = e.object ? 1 : 0;
    rc.currentObject = const_cast<void *>(e.object);
    rc.hitPoint = rc.rayOrigin + rc.unitDirection * e.depth;
    rc.gnormal = e.normal;
    rc.rayResult.color = Color(e.colour);
    return rc.hitType;
  }
  std::vector<Exit> exits;
  size_t traces = 0;
};

// The sampler keeps where the trace through the object came out: set by a
// hit, kept through misses and through the samples that trace nothing (only
// the first without a glossy lobe), and the exit colour goes with it.
TEST(TranslucentSampler, KeepsTheExitRecordOfTheLastHitThrough) {
  const int slabA = 1, slabB = 2;
  const Vector down(0, 0, -1), tilted = normalize(Vector(0.3f, 0, -1));
  struct Row {
    const char *name;
    float glossiness;
    std::vector<Exit> exits;
    size_t traces;
    const void *object;
    Vector normal;
    float colour;
  };
  const std::vector<Row> rows = {
      {"straight entry: traced once", 0.99995f, {{&slabA, 2.0f, down, 0.25f}, {&slabB, 1.0f, tilted, 0.75f}}, 1,
       &slabA, down, 0.25f},
      {"straight entry, nothing behind", 0.99995f, {{nullptr, 0.0f, down, 0.0f}}, 1, nullptr, Vector(0, 0, 0), 0.0f},
      {"glossy: every sample traces", 0.9f, {{&slabA, 2.0f, down, 0.25f}, {&slabB, 1.0f, tilted, 0.75f}}, 2, &slabB,
       tilted, 0.75f},
      {"glossy: a miss keeps the record", 0.9f, {{&slabB, 1.0f, tilted, 0.75f}, {nullptr, 0.0f, down, 0.0f}}, 2,
       &slabB, tilted, 0.0f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    ScatterPoint p(r.glossiness, 1.0f);
    p.params.volume = nullptr;
    ExitThread thread(r.exits);
    p.child->threadData = &thread;
    TranslucentSampler sampler(p.s.rc(), p.params, Color(0.5f));
    Color out;
    for (float s : {0.2f, 0.7f}) sampler.sample(out, p.s.rc(), p.child, s, 0);
    EXPECT_EQ(thread.traces, r.traces);
    EXPECT_EQ(sampler.exitRecord().object, r.object);
    EXPECT_EQ(sampler.exitRecord().normal, r.normal);
    // Without a medium the sample is the exit colour, filtered.
    EXPECT_EQ(out, Color(r.colour * 0.5f));
  }
}

} // namespace
