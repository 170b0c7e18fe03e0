// The bump computation and the bump sampler against a recording base BSDF:
// pass-through amounts, normal maps, the rotation of a normal, the shift of
// the shading point, the bump-normal channel and the pool when the base
// gives nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lumo/shading/shade_instance.h"
#include "plugins/brdf/base/bump_sampler.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// A base sampler that keeps the shading normal and hit point it was made
// with and those it is traced with; it emits light of its own.
class NormalRecordingSampler final : public BRDFSampler, public BSDFSampler {
public:
  Vector madeNormal, madePoint, tracedNormal, tracedPoint, evalNormal;
  Color getDiffuseColor(Color &) override { return Color(0.5f); }
  Color getLightMult(Color &) override { return Color(0.5f); }
  Color eval(const LumoContext &rc, const Vector &, Color &, Color &, float, int) override {
    evalNormal = rc.normal;
    return Color(1.0f);
  }
  void traceForward(LumoContext &rc, int) override {
    tracedNormal = rc.normal;
    tracedPoint = rc.hitPoint;
  }
  Color getSelfIllumination(const LumoContext &) override { return Color(3.0f); }
  BRDFSampler *getBRDF(BSDFSide) override { return this; }
};

// Hands out recording samplers, or none with `refuse`; counts what is out.
class RecordingBase : public BSDFInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  BSDFSampler *newBSDF(LumoContext &rc, int) override {
    ++asked;
    if (refuse) return nullptr;
    made.emplace_back(new NormalRecordingSampler);
    made.back()->madeNormal = rc.normal;
    made.back()->madePoint = rc.hitPoint;
    ++out;
    return made.back().get();
  }
  void deleteBSDF(LumoContext &, BSDFSampler *s) override {
    if (s) --out;
  }
  std::vector<std::unique_ptr<NormalRecordingSampler>> made;
  bool refuse = false;
  int asked = 0, out = 0;
};

void expectVectorNear(const Vector &a, const Vector &b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

struct BumpFixture {
  BumpFixture() {
    pool.init(1);
    params.baseBSDF = &base;
    setPlaneHit(t.rc, 0.0f);
  }
  ThreadContext t{0};
  RecordingBase base;
  BumpParams params;
  BumpPool pool;
};

TEST(BumpSampler, RotatingANormalKeepsItsLengthAndTurnsTheOtherWayOnTheBackSide) {
  struct Case {
    Vector n, b;
    int back;
    Vector expected;
  };
  const float s = 1.0f / std::sqrt(1.01f);
  for (const Case &c : std::vector<Case>{
           {Vector(0, 0, 1), Vector(0.1f, 0, 0), 0, Vector(0, 0.1f * s, s)},
           {Vector(0, 0, 1), Vector(0.1f, 0, 0), 1, Vector(0, -0.1f * s, s)},
           {Vector(0, 0, 2), Vector(0.1f, 0, 0), 0, Vector(0, 0.2f * s, 2 * s)},
           // n x b vanishes: along n, nothing turns.
           {Vector(0, 0, 1), Vector(0, 0, 5), 0, Vector(0, 0, 1)},
           // The turned normal nearly vanishes: n stays.
           {Vector(0, 0, 1e-7f), Vector(0.1f, 0, 0), 0, Vector(0, 0, 1e-7f)},
       })
    expectVectorNear(rotateByBump(c.n, c.b, c.back), c.expected, 1e-6f);
}

TEST(BumpSampler, TinyAndNegativeAmountsHandOutTheBaseSamplerItself) {
  ConstFloatTexture height(0.5f);
  for (float amount : {0.5e-12f, -1.0f}) {
    BumpFixture f;
    f.params.floatTex = &height;
    f.params.mult = amount;
    BSDFSampler *s = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
    ASSERT_EQ(f.base.made.size(), 1u) << amount;
    EXPECT_EQ(s, static_cast<BSDFSampler *>(f.base.made[0].get())) << amount;
    deleteBumpedBSDF(f.t.rc, s, f.params, f.pool);
    EXPECT_EQ(f.base.out, 0);
  }
  // Without any texture the base passes through whatever the amount.
  BumpFixture f;
  BSDFSampler *s = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
  EXPECT_EQ(s, static_cast<BSDFSampler *>(f.base.made[0].get()));
  deleteBumpedBSDF(f.t.rc, s, f.params, f.pool);
}

TEST(BumpSampler, ATangentMapWithoutGeneratorIsTheTextureColourUnnormalised) {
  BumpFixture f;
  ConstColorTexture map(AColor(Color(1.0f, 1.0f, 0.5f), 1.0f));
  f.params.colorTex = &map;
  f.params.mapType = bumpMapTangent;
  BSDFSampler *s = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(f.base.made.size(), 1u);
  expectVectorNear(f.base.made[0]->madeNormal, Vector(1.0f, 1.0f, 0.0f), 0.0f);
  BRDFSampler *b = s->getBRDF(BSDFSideFront);
  ASSERT_NE(b, nullptr);
  expectVectorNear(b->getDiffuseNormal(f.t.rc), Vector(1.0f, 1.0f, 0.0f), 0.0f);
  b->traceForward(f.t.rc, 0);
  expectVectorNear(f.base.made[0]->tracedNormal, Vector(1.0f, 1.0f, 0.0f), 0.0f);
  // Everything the sampler changed is back.
  expectVectorNear(f.t.rc.normal, Vector(0, 0, 1), 0.0f);
  deleteBumpedBSDF(f.t.rc, s, f.params, f.pool);
  EXPECT_EQ(f.base.out, 0);
}

TEST(BumpSampler, AWorldNormalMapIsWhatDirectLightSees) {
  BumpFixture f;
  ConstColorTexture map(AColor(Color(0.8f, 0.5f, 0.9f), 1.0f));
  f.params.colorTex = &map;
  f.params.mapType = bumpMapWorld;
  BSDFSampler *s = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
  ASSERT_NE(s, nullptr);
  BRDFSampler *b = s->getBRDF(BSDFSideFront);
  Color lc(1.0f), uc(1.0f);
  b->eval(f.t.rc, Vector(0, 0, 1), lc, uc, 1e18f, brdfEvalDiffuse);
  expectVectorNear(f.base.made[0]->evalNormal, Vector(0.6f, 0.0f, 0.8f), 1e-6f);
  expectVectorNear(f.t.rc.normal, Vector(0, 0, 1), 0.0f);
  // Light of the bumped BRDF's own does not pass the bump sampler.
  EXPECT_EQ(b->getSelfIllumination(f.t.rc), Color(0.0f));
  deleteBumpedBSDF(f.t.rc, s, f.params, f.pool);
}

// The shade instance of a hit whose object is turned a quarter about z.
class QuarterTurnInstance : public PluginBase, public LumoSDK::ObjectShadeInstance {
public:
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_OBJECT_SHADE_INSTANCE) return static_cast<LumoSDK::ObjectShadeInstance *>(this);
    return PluginBase::newInterface(id);
  }
  Vector &objectToWorldVector(Vector &out, const LumoContext &, const Vector &v) override {
    return out = Vector(-v.y, v.x, v.z);
  }
  Vector &getObjectPoint(Vector &out, const LumoContext &) override { return out; }
  Vector &worldToObjectVector(Vector &out, const LumoContext &, const Vector &) override { return out; }
  Vector &worldToObjectPoint(Vector &out, const LumoContext &, const Vector &) override { return out; }
  Vector &objectToWorldPoint(Vector &out, const LumoContext &, const Vector &) override { return out; }
  Vector &getVelocity(Vector &out, const LumoContext &) override { return out; }
  Vector &getWorldPoint(Vector &out, const LumoContext &) override { return out; }
};

TEST(BumpSampler, AnObjectSpaceMapTurnsWithTheObject) {
  // (0.8, 0.5, 0.9) is the object normal (0.6, 0, 0.8); turned, (0, 0.6, 0.8).
  ConstColorTexture map(AColor(Color(0.8f, 0.5f, 0.9f), 1.0f));
  QuarterTurnInstance turned;
  struct Case {
    void *instance;
    Vector expected;
  };
  for (const Case &c : std::vector<Case>{{&turned, Vector(0.0f, 0.6f, 0.8f)}, {nullptr, Vector(0.6f, 0.0f, 0.8f)}}) {
    BumpFixture f;
    f.params.colorTex = &map;
    f.params.mapType = bumpMapObject;
    f.t.rc.shadeInstance = c.instance ? static_cast<PluginBase *>(&turned) : nullptr;
    BSDFSampler *s = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
    ASSERT_NE(s, nullptr);
    expectVectorNear(f.base.made[0]->madeNormal, c.expected, 1e-6f);
    deleteBumpedBSDF(f.t.rc, s, f.params, f.pool);
  }
}

TEST(BumpSampler, TheShadingPointMovesByTheClampedHeightAndBackWhenTheSideChanges) {
  struct Case {
    float height;
    int backAtTrace;
    float expectedZ;
  };
  // The ray comes straight down (-z): minus its direction is +z.
  for (const Case &c : std::vector<Case>{{0.5f, 0, 0.5f}, {0.5f, 1, -0.5f}, {-1.0f, 0, 0.0f}}) {
    BumpFixture f;
    ConstFloatTexture height(c.height);
    f.params.floatTex = &height;
    f.params.shadows = 1;
    BSDFSampler *s = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(f.base.made[0]->madePoint.z, std::max(0.0f, c.height), 1e-7f);
    BRDFSampler *b = s->getBRDF(BSDFSideFront);
    f.t.rc.backSide = c.backAtTrace;
    b->traceForward(f.t.rc, 0);
    EXPECT_NEAR(f.base.made[0]->tracedPoint.z, c.expectedZ, 1e-7f) << c.height << " " << c.backAtTrace;
    EXPECT_EQ(f.t.rc.hitPoint.z, 0.0f);
    deleteBumpedBSDF(f.t.rc, s, f.params, f.pool);
  }
}

TEST(BumpSampler, NoPooledObjectMeansTheBaseIsNeverLeftWithASampler) {
  BumpFixture f;
  ConstFloatTexture height(0.5f);
  f.params.floatTex = &height;
  f.pool.freeAll();
  EXPECT_EQ(newBumpedBSDF(f.t.rc, 0, f.params, f.pool), nullptr);
  EXPECT_EQ(f.base.out, 0);
  // A base that gives nothing leaves the pooled object in the pool.
  f.pool.init(1);
  f.base.refuse = true;
  EXPECT_EQ(newBumpedBSDF(f.t.rc, 0, f.params, f.pool), nullptr);
  f.base.refuse = false;
  BSDFSampler *a = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
  BSDFSampler *b = newBumpedBSDF(f.t.rc, 0, f.params, f.pool);
  EXPECT_NE(a, b);
  deleteBumpedBSDF(f.t.rc, a, f.params, f.pool);
  deleteBumpedBSDF(f.t.rc, b, f.params, f.pool);
  EXPECT_EQ(f.base.out, 0);
}

TEST(BumpSampler, TheBumpChannelExpressesTheNormalInTheScreenFrame) {
  LumoContext rc;
  rc.unitDirection = Vector(0, 0, -1);
  rc.hitDiff[0] = Vector(2, 0, 0);
  rc.hitDiff[1] = Vector(0, 3, 0);
  struct Case {
    Vector n, expected;
  };
  // n = alpha x + beta y + gamma (-z); the channel holds -(alpha, beta, gamma).
  for (const Case &c : std::vector<Case>{{Vector(0, 0, 1), Vector(0, 0, 1)},
                                         {Vector(1, 0, 0), Vector(-1, 0, 0)},
                                         {Vector(0, 0.6f, 0.8f), Vector(0, -0.6f, 0.8f)}})
    expectVectorNear(bumpChannelVector(rc, c.n), c.expected, 1e-6f);
  rc.hitDiff[0] = rc.hitDiff[1] = Vector(0, 0, 0);
  expectVectorNear(bumpChannelVector(rc, Vector(1, 0, 0)), Vector(0, 0, 1), 0.0f);
}

} // namespace
