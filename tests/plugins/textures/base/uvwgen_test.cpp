// UVWGenBase: the axis wraps, crop and coverage on the offset, the transform
// chain, the per-thread cache and the answers before renderBegin.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugins/textures/base/texture_fixtures.h"
#include "utils/params/def_params.h"

using namespace TexFixtures;

namespace {

// Checks how a UVW generator turns a raw mapping into texture coordinates. The table test feeds
// wrapAxis one axis at a time; the fixture tests set parameters, start a render, then plant a raw
// transform in the counting generator and read back the transform, the uvw and the footprint. Its
// rawCalls counter tells a cached answer from a fresh one, so a test that changes the raw mapping
// must also move the context to a new stamp.
TEST(WrapAxis, CasesFromBothModes) {
  struct Row {
    int wrapMode, wrap, crop;
    float coverage, x, want;
    bool valid;
  };
  // Mode 1 takes 0 to 1 as its tile, mode 0 takes -0.5 to 0.5, so 0.5 itself wraps to -0.5 there.
  // Coverage stretches the tile: in mode 1, 0.75 / 0.5 gives 1.5, in mode 0, (0.1 + 0.5) / 0.5 -
  // 0.5 gives 0.7, and both land outside and are invalid. Coverage 0.9999995 counts as full, or
  // 2.25 would be invalid.
  const Row rows[] = {
      {1, 1, 0, 1.0f, 2.25f, 0.25f, true},       {1, 1, 0, 1.0f, -0.25f, 0.75f, true},
      {1, 2, 0, 1.0f, 0.25f, 0.5f, true},        {1, 2, 0, 1.0f, 0.75f, 0.5f, true},
      {1, 2, 0, 1.0f, 1.25f, 0.5f, true},        {1, 2, 0, 1.0f, 0.5f, 1.0f, true},
      {1, 1, 1, 1.0f, 1.5f, 0.5f, false},        {1, 1, 0, 1.0f, 1.5f, 0.5f, true},
      {1, 0, 0, 0.5f, 0.25f, 0.5f, true},        {1, 0, 0, 0.5f, 0.75f, 1.5f, false},
      {1, 1, 0, 0.9999995f, 2.25f, 0.25f, true}, {0, 1, 0, 1.0f, 0.75f, -0.25f, true},
      {0, 1, 0, 1.0f, 0.5f, -0.5f, true},        {0, 0, 1, 1.0f, 0.6f, 0.6f, false},
      {0, 0, 0, 0.5f, 0.1f, 0.7f, false},        {0, 0, 0, 1.0f, 7.5f, 7.5f, true},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.wrapMode << " " << r.wrap << " " << r.crop << " " << r.coverage << " " << r.x);
    bool valid = true;
    EXPECT_NEAR(wrapAxis(r.x, r.coverage, r.crop, r.wrap, valid, r.wrapMode), r.want, 1e-6f);
    EXPECT_EQ(valid, r.valid);
  }
}

struct GenDesc : UserPluginDesc<CountingUVWGen> {
  // The base receives the address of params before that member is constructed, so the base
  // constructor must not read through it.
  GenDesc() : UserPluginDesc("CountingUVWGen", 0x77F10021, &params, {EXT_LUMO_PLUGIN, EXT_UVWGEN}) {}
  CountingUVWGenParams params;
};

class UVWGenTest : public ::testing::Test {
protected:
  void SetUp() override { gen = make<CountingUVWGen>(desc); }
  void set(LumoPluginParameter *p) {
    held.emplace_back(p);
    ASSERT_EQ(gen->setParameter(p), 1) << p->getName();
  }
  // Parameters are set before this call in the tests; the scope holds plain pointers to the
  // renderer and the generator, so both must outlive it.
  void start() { scope = std::make_unique<RenderScope>(&renderer, std::vector<LumoPluginInterface *>{gen.get()}); }
  void TearDown() override { scope.reset(); }
  Vector offset(float x, bool &valid) {
    gen->raw.offs = Vector(x, 0.0f, 0.0f);
    // Without a new stamp the cache would answer with the transform of the previous offset.
    rc.nextStamp();
    return gen->getUVWTransform(rc, valid).offs;
  }

  // Members are destroyed in reverse order, so the generator goes before the descriptor it was
  // made from.
  GenDesc desc;
  FixtureRenderer renderer;
  std::unique_ptr<CountingUVWGen> gen;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  std::unique_ptr<RenderScope> scope;
  FixtureContext rc;
};

TEST_F(UVWGenTest, InvalidBeforeRenderBeginAndNothingCached) {
  // Starts as true so that a false afterwards proves the call wrote it; start() is left out on
  // purpose.
  bool valid = true;
  gen->getUVW(rc, valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(gen->rawCalls, 0);
}

TEST_F(UVWGenTest, WrapOnTheOffsetOnlyAndMirrorAfterTheTexTransform) {
  set(new DefIntParam("wrap_u", 2));
  start();
  gen->raw.m = Matrix(Vector(-2.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
  bool valid = true;
  // The wrap mode keeps its default here. The expected 0.3 is the distance from the nearest
  // integer; mirroring in mode 1 would give 0.6 instead.
  EXPECT_NEAR(offset(-0.3f, valid).x, 0.3f, 1e-6f);
  EXPECT_TRUE(valid);
  // The folded offset had its sign flipped, but the matrix keeps its -2: wrapping must not touch
  // the derivatives.
  EXPECT_EQ(gen->getUVWTransform(rc, valid).m[0].x, -2.0f);
  EXPECT_NEAR(offset(1.3f, valid).x, 0.3f, 1e-6f);
}

TEST_F(UVWGenTest, TransformsApplyAroundTheWrap) {
  Transform shift(Matrix(1), Vector(0.5f, 0.0f, 0.0f));
  Transform scale(Matrix(Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)),
                  Vector(0.0f, 1.0f, 0.0f));
  set(new DefTransformParam("uvw_transform", shift));
  set(new DefTransformParam("tex_transform", scale));
  set(new DefIntParam("wrap_u", 1));
  set(new DefIntParam("wrap_mode", 1));
  start();
  bool valid = true;
  // 0.75 + 0.5 wraps to 0.25, then doubles to 0.5; v gains the offset 1.
  gen->raw.offs = Vector(0.75f, 0.0f, 0.0f);
  const Transform t = gen->getUVWTransform(rc, valid);
  EXPECT_NEAR(t.offs.x, 0.5f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 1.0f, 1e-6f);
  // The factor 2 comes from tex_transform, as the raw matrix and uvw_transform bring no scale.
  EXPECT_EQ(t.m[0].x, 2.0f);

  // uvw(P) = T.m (P - P_hit) + T.offs; the footprint spans the differentials.
  rc.hitPoint = Vector(1.0f, 2.0f, 0.0f);
  // The stamp is still that of the transform read above, yet the new points count below: 2 * (1 -
  // 0.5) + 0.5 = 1.5.
  rc.hit.point = Vector(0.5f, 2.0f, 0.0f);
  rc.hitDiff[0] = Vector(0.1f, 0.0f, 0.0f);
  rc.hitDiff[1] = Vector(-0.2f, 0.3f, 0.0f);
  const Vector uvw = gen->getUVW(rc, valid);
  EXPECT_NEAR(uvw.x, 1.5f, 1e-6f);
  const Vector fp = gen->getUVWFootprint(rc, valid);
  // Scaled by 2, the differentials are 0.2 and -0.4 in u; they give 0.6 because opposite signs
  // must not cancel out.
  EXPECT_NEAR(fp.x, 0.6f, 1e-6f);
  EXPECT_NEAR(fp.y, 0.3f, 1e-6f);
  EXPECT_NEAR(gen->uvwTex.getTexVector(rc).x, 1.5f, 1e-6f);
}

TEST_F(UVWGenTest, CropTestsBeforeWrappingAndInvalidResultsAreCached) {
  set(new DefIntParam("wrap_u", 1));
  set(new DefIntParam("crop_u", 1));
  set(new DefIntParam("wrap_mode", 1));
  start();
  bool valid = true;
  // The value still wraps to 0.5, but crop looks at the unwrapped 1.5 and clears valid.
  EXPECT_NEAR(offset(1.5f, valid).x, 0.5f, 1e-6f);
  EXPECT_FALSE(valid);
  const int calls = gen->rawCalls;
  gen->getUVW(rc, valid);
  EXPECT_FALSE(valid);
  // An unchanged count shows that the false came from the cache, so a failed lookup is not
  // computed again for the same stamp.
  EXPECT_EQ(gen->rawCalls, calls);

  // A raw mapping that fails is cached as it came.
  gen->mappable = false;
  gen->raw.offs = Vector(3.0f, 0.0f, 0.0f);
  rc.nextStamp();
  // With wrap_u at 1 an offset of 3 would wrap to 0; getting 3 back shows that a failed mapping
  // skips the wrap.
  EXPECT_EQ(gen->getUVWTransform(rc, valid).offs.x, 3.0f);
  EXPECT_FALSE(valid);
  gen->getUVWFootprint(rc, valid);
  EXPECT_EQ(gen->rawCalls, calls + 1);
}

TEST_F(UVWGenTest, CacheIsPerStampAndEmptiedEachFrame) {
  start();
  bool valid = true;
  rc.rayLevel = 3;
  gen->getUVW(rc, valid);
  gen->getUVWTransform(rc, valid);
  gen->getUVWFootprint(rc, valid);
  // The three getters share one cache entry, whichever is called first.
  EXPECT_EQ(gen->rawCalls, 1);
  // The stamp and ray level stay the same, so the second raw call can only come from the emptied
  // cache.
  gen->frameBegin(&renderer);
  gen->getUVW(rc, valid);
  EXPECT_EQ(gen->rawCalls, 2);
  // The ray level is part of what identifies an entry: a change of level alone forces a new raw
  // call.
  rc.rayLevel = 4;
  gen->getUVW(rc, valid);
  EXPECT_EQ(gen->rawCalls, 3);
}

// A core context after finishHit: the shading point is the hit point, so
// uvw is the offset; the footprint spans the differentials the context moved
// to the hit (dP/dx + t dD/dx with t = 4 · |(0, 0, 2)|).
TEST_F(UVWGenTest, FinishedCoreContextGivesOffsetAndFootprint) {
  start();
  gen->raw.offs = Vector(0.25f, 0.5f, 0.0f);
  const Vector diff[4] = {Vector(0.1f, 0.0f, 0.0f), Vector(0.0f, 0.2f, 0.0f), Vector(0.01f, 0.0f, 0.0f),
                          Vector(0.0f, -0.01f, 0.0f)};
  LumoContext core;
  // The ray starts at z = -8 and runs 4 times (0, 0, 2), so it hits at the origin after a distance
  // of 8. The footprint is then 0.1 + 8 * 0.01 = 0.18 in u and 0.2 - 8 * 0.01 = 0.12 in v.
  ASSERT_EQ(finishCoreHit(core, Vector(0.0f, 0.0f, -8.0f), Vector(0.0f, 0.0f, 2.0f), 4.0, nullptr, diff), 1);
  bool valid = true;
  const Vector uvw = gen->getUVW(core, valid);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(uvw.x, 0.25f, 1e-6f);
  EXPECT_NEAR(uvw.y, 0.5f, 1e-6f);
  const Vector fp = gen->getUVWFootprint(core, valid);
  EXPECT_NEAR(fp.x, 0.18f, 1e-6f);
  EXPECT_NEAR(fp.y, 0.12f, 1e-6f);
  EXPECT_NEAR(fp.z, 0.0f, 1e-6f);
}

TEST_F(UVWGenTest, InterfacesDescriptionAndBounds) {
  EXPECT_EQ(gen->newInterface(EXT_UVWGEN), static_cast<UVWGenInterface *>(gen.get()));
  EXPECT_STREQ(gen->newInterface(EXT_UVWGEN)->getInterfaceName(), "EXT_UVWGEN");
  // The extra bit lies above the low 32, so an id cut to 32 bits before comparing would wrongly
  // match.
  EXPECT_EQ(gen->newInterface(EXT_UVWGEN | (uint64_t(1) << 32)), nullptr);
  EXPECT_EQ(gen->getParameterList()->getOutputParam("uvw_coords"), &gen->uvwTex);
  Vector lo, hi;
  gen->uvwTex.getTexVectorBounds(lo, hi);
  EXPECT_EQ(lo.y, -1e18f);
  EXPECT_EQ(hi.z, 1e18f);
  LumoSDK::TableOf<CountingUVWGen> p;
  // The count and the indices below pin the order of the parameter table, so inserting a parameter
  // breaks them.
  ASSERT_EQ(p.getNumParams(), 11);
  EXPECT_STREQ(p.getParamName(10), "wrap_mode");
  EXPECT_STREQ(p.getParamHelp(10), "Wrap mode (0 - wrap on 0.5 boundary; 1 - wrap on integer boundary");
  EXPECT_STREQ(p.getParamName(9), "uvw_coords");
}

} // namespace
