// CommonTexture: the adjustments in each compatibility order, the raw-colour
// and no-cache flags, the cache, the outputs, the bounds and the bump rule.
#include <gtest/gtest.h>

#include "tests/plugins/textures/base/texture_fixtures.h"
#include "utils/params/def_params.h"

using namespace TexFixtures;

namespace {

// Gives the constant texture its parameter table and the interface ids it names. CommonTextureTest
// builds an instance from it, sets parameters, opens a render and ends it, and tests with rows
// repeat that cycle for a fresh instance. Expected colours follow from the raw colour (0.2, 0.4,
// 0.6, 1) unless a test replaces it, and the evaluations counter tells a cached answer from a new
// one.
struct ConstantDesc : UserPluginDesc<ConstantTexture> {
  ConstantDesc() : UserPluginDesc("ConstantFixture", 0x77F10011, &params, {EXT_LUMO_PLUGIN, EXT_TEXTURE}) {}
  LumoSDK::TableOf<ConstantTexture> params;
};

void expectColor(const AColor &c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.color.r, r, 1e-6f);
  EXPECT_NEAR(c.color.g, g, 1e-6f);
  EXPECT_NEAR(c.color.b, b, 1e-6f);
  EXPECT_NEAR(c.alpha, a, 1e-6f);
}

class CommonTextureTest : public ::testing::Test {
protected:
  // Replaces the previous instance, so a render scope that refers to it must be gone first; that
  // is why repeated rows call TearDown before SetUp.
  void SetUp() override { tex = make<ConstantTexture>(desc); }
  // Sets the parameters (kept alive here) and starts a render.
  void start(std::vector<LumoPluginParameter *> params) {
    for (LumoPluginParameter *p : params) {
      // held owns the parameter from here until the next held.clear() or the end of the test, so
      // it stays alive throughout the render.
      held.emplace_back(p);
      ASSERT_EQ(tex->setParameter(p), 1) << p->getName();
    }
    scope = std::make_unique<RenderScope>(&renderer, std::vector<LumoPluginInterface *>{tex.get()});
  }
  void TearDown() override { scope.reset(); }

  ConstantDesc desc;
  FixtureRenderer renderer;
  std::unique_ptr<ConstantTexture> tex;
  std::vector<std::unique_ptr<LumoPluginParameter>> held;
  // Declared after the renderer, the texture and the parameters, so it is destroyed before them.
  std::unique_ptr<RenderScope> scope;
  FixtureContext rc;
};

TEST_F(CommonTextureTest, AdjustmentOrderTable) {
  struct Row {
    int compatibility;
    int invertAlpha;
    int alphaFromIntensity;
    AColor want;
  };
  // With invert on and a multiplier of 0.5, red 0.2 gives 1 - 0.2 * 0.5 = 0.9 in order 0, (1 -
  // 0.2) * 0.5 = 0.4 in order 1 and 0.2 * 0.5 = 0.1 in order 2. Alpha from intensity is the mean:
  // (0.9 + 0.8 + 0.7) / 3 = 0.8 in order 0, but (0.8 + 0.6 + 0.4) / 3 = 0.6 in order 1. Order 2
  // ignores both alpha switches.
  const Row rows[] = {
      {0, 1, 0, {0.9f, 0.8f, 0.7f, 0.0f}},                                      // multiplier, then inversion
      {0, 0, 0, {0.9f, 0.8f, 0.7f, 1.0f}}, {1, 1, 0, {0.4f, 0.3f, 0.2f, 0.0f}}, // inversion, then multiplier
      {2, 1, 1, {0.1f, 0.2f, 0.3f, 1.0f}},                                      // multiplier only
      {0, 1, 1, {0.9f, 0.8f, 0.7f, 0.8f}},                                      // alpha from the final colour
      {1, 1, 1, {0.4f, 0.3f, 0.2f, 0.6f}},                                      // alpha before the multiplier
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.compatibility * 100 + r.invertAlpha * 10 + r.alphaFromIntensity);
    // The old render must end before its parameters and texture are replaced. The new instance
    // also starts with an empty cache, so rc can keep its stamp from row to row.
    TearDown();
    held.clear();
    SetUp();
    start({new DefIntParam("compatibility_with", r.compatibility), new DefIntParam("invert", 1),
           new DefIntParam("invert_alpha", r.invertAlpha),
           new DefIntParam("alpha_from_intensity", r.alphaFromIntensity),
           new DefAColorParam("color_mult", AColor(0.5f, 0.5f, 0.5f, 1.0f))});
    const AColor c = tex->getTexColor(rc);
    expectColor(c, r.want.color.r, r.want.color.g, r.want.color.b, r.want.alpha);
  }
}

TEST_F(CommonTextureTest, DefaultsPassTheRawColourAndInversionClampsAtZero) {
  start({});
  expectColor(tex->getTexColor(rc), 0.2f, 0.4f, 0.6f, 1.0f);
  TearDown();
  held.clear();
  SetUp();
  // Set after SetUp, which makes a new instance with the fixture's own raw colour. Inversion gives
  // 1 - 1.5 = -0.5, clamped to 0, and 1 - (-0.5) = 1.5, which stays because there is no upper
  // clamp. Alpha 2 becomes -1 and then 0, as invert_alpha is on by default.
  tex->raw = AColor(1.5f, -0.5f, 0.25f, 2.0f);
  start({new DefIntParam("invert", 1)});
  expectColor(tex->getTexColor(rc), 0.0f, 1.5f, 0.75f, 0.0f);
}

TEST_F(CommonTextureTest, RawColourFlagSkipsAdjustmentsAndCache) {
  start({new DefIntParam("invert", 1), new DefAColorParam("color_mult", AColor(0.5f, 0.5f, 0.5f, 1.0f))});
  rc.rayFlags = LumoContext::flagRawColor;
  // Invert still shows under this flag, as a plain change of sign: the answer is -0.2 and not 1 -
  // 0.2, the multiplier has no effect and alpha stays 1.
  expectColor(tex->getTexColor(rc), -0.2f, -0.4f, -0.6f, 1.0f);
  expectColor(tex->getTexColor(rc), -0.2f, -0.4f, -0.6f, 1.0f);
  EXPECT_EQ(tex->evaluations, 2);
}

TEST_F(CommonTextureTest, CacheGrowsToDepthPlusTwoAndAnswersRepeats) {
  start({});
  rc.rayLevel = 40;
  tex->getTexColor(rc);
  const Table<TexShadeCacheEntry> *t = tex->shadeCache().table(0);
  ASSERT_NE(t, nullptr);
  // The table is indexed by ray level: level 40 asks for 40 + 2 = 42 entries. The entry at 40
  // takes the context's stamp and the others keep stamp 0.
  EXPECT_EQ(t->count(), 42);
  EXPECT_EQ(t->capacity(), 60);
  for (int i = 0; i < t->count(); i++) EXPECT_EQ((*t)[i].stamp, i == 40 ? rc.shadeStamp : 0u) << i;

  tex->getTexColor(rc);
  EXPECT_EQ(tex->evaluations, 1);
  rc.nextStamp();
  tex->getTexColor(rc);
  EXPECT_EQ(tex->evaluations, 2);
  // The stamp still matches the stored entry, so the extra evaluation comes from the flag alone.
  rc.rayFlags = LumoContext::flagNoCaching;
  tex->getTexColor(rc);
  EXPECT_EQ(tex->evaluations, 3);

  // Each render thread has a table of its own; a new frame empties them.
  rc.rayFlags = 0;
  FixtureContext other(1);
  // Stamp and level are copied so that the thread index is the one difference; a cache shared
  // between threads would answer here and leave the count at 3.
  other.shadeStamp = rc.shadeStamp;
  other.rayLevel = rc.rayLevel;
  tex->getTexColor(other);
  EXPECT_EQ(tex->evaluations, 4);
  // The entry stored for rc still has its stamp and level, so without the emptying the next lookup
  // would be a cache hit.
  tex->frameBegin(&renderer);
  tex->getTexColor(rc);
  EXPECT_EQ(tex->evaluations, 5);
}

TEST_F(CommonTextureTest, NoUVWAnswerIsNeverCached) {
  tex->hasUVW = false;
  start({new DefIntParam("invert", 1)});
  // Inverting 0.5 gives 0.5 again, so the colour alone would not show whether the adjustments ran.
  // Alpha does: inverted it would be 0, and it stays 1.
  expectColor(tex->getTexColor(rc), 0.5f, 0.5f, 0.5f, 1.0f);
  expectColor(tex->getTexColor(rc), 0.5f, 0.5f, 0.5f, 1.0f);
  EXPECT_EQ(tex->evaluations, 2);
  EXPECT_EQ(tex->shadeCache().table(0)->count(), 0);
}

TEST_F(CommonTextureTest, OutputsReadTheAdjustedColour) {
  tex->raw = AColor(0.3f, 0.6f, 0.9f, 0.5f);
  start({new DefRealParam("alpha_mult", 0.5)});
  // The adjusted alpha is 0.5 * 0.5 = 0.25, so transparency is a grey of 1 - 0.25 = 0.75 with
  // alpha 1. The three outputs share one cached colour, hence the single evaluation below.
  AColor t = tex->outTransparency.getTexColor(rc);
  expectColor(t, 0.75f, 0.75f, 0.75f, 1.0f);
  EXPECT_NEAR(tex->outAlpha.getTexFloat(rc), 0.25f, 1e-6f);
  EXPECT_NEAR(tex->outIntensity.getTexFloat(rc), 0.6f, 1e-6f);
  EXPECT_EQ(tex->evaluations, 1);
  EXPECT_EQ(tex->outAlpha.getPlugin(), nullptr);
  EXPECT_EQ(tex->getParameterList()->getOutputParam("out_alpha"), &tex->outAlpha);
  EXPECT_EQ(tex->getParameterList()->getOutputParam("color"), static_cast<TextureInterface *>(tex.get()));
}

TEST_F(CommonTextureTest, BoundsInOneFixedOrder) {
  tex->rawMin = AColor(0.2f, 0.0f, 0.5f, 0.25f);
  tex->rawMax = AColor(0.6f, 1.5f, 0.5f, 1.0f);
  start({new DefIntParam("compatibility_with", 1), new DefIntParam("invert", 1),
         new DefAColorParam("color_mult", AColor(-1.0f, 2.0f, 1.0f, 1.0f)),
         new DefAColorParam("color_offset", AColor(0.1f, 0.0f, 0.0f, 0.0f))});
  AColor lo, hi;
  tex->getTexColorBounds(lo, hi);
  // Inverted: r [0.4, 0.8], g [0, 1], b [0.5, 0.5], a [0, 0.75].
  expectColor(lo, -0.8f + 0.1f, 0.0f, 0.5f, 0.0f);
  expectColor(hi, -0.4f + 0.1f, 2.0f, 0.5f, 0.75f);
  float flo, fhi;
  tex->outAlpha.getTexFloatBounds(flo, fhi);
  EXPECT_NEAR(flo, 0.0f, 1e-6f);
  EXPECT_NEAR(fhi, 0.75f, 1e-6f);
}

TEST_F(CommonTextureTest, BumpGradientProductRuleOnlyInMayaOrder) {
  tex->gradient = Vector(1.0f, 2.0f, 0.0f);
  struct Row {
    int compatibility;
    Vector want;
  };
  // Constant multiplier: no gradient of its own, intensity 0.5.
  for (const Row &r :
       {Row{1, Vector(-0.5f, -1.0f, 0.0f)}, Row{0, Vector(-1.0f, -2.0f, 0.0f)}, Row{2, Vector(1.0f, 2.0f, 0.0f)}}) {
    SCOPED_TRACE(r.compatibility);
    TearDown();
    held.clear();
    SetUp();
    // SetUp made a new instance, so the gradient has to be set again. Inversion turns its sign,
    // and order 1 also scales it by the multiplier's intensity: 1 * -1 * 0.5 = -0.5. Order 0 gives
    // -1 and order 2 leaves it at 1.
    tex->gradient = Vector(1.0f, 2.0f, 0.0f);
    start({new DefIntParam("compatibility_with", r.compatibility), new DefIntParam("invert", 1),
           new DefAColorParam("color_mult", AColor(0.5f, 0.5f, 0.5f, 1.0f))});
    const Vector g = tex->getTexColorBumpGradient(rc);
    EXPECT_NEAR(g.x, r.want.x, 1e-6f);
    EXPECT_NEAR(g.y, r.want.y, 1e-6f);
    // The transparency output gives the colour's gradient with the opposite sign, for example 0.5
    // where the colour has -0.5.
    const Vector t = tex->outTransparency.getTexColorBumpGradient(rc);
    EXPECT_NEAR(t.x, -r.want.x, 1e-6f);
  }
}

TEST(CommonTextureTable, DescriptionOrderDefaultsAndTexts) {
  LumoSDK::TableOf<ConstantTexture> p;
  const char *names[] = {
      "compatibility_with", "alpha_from_intensity", "invert",      "invert_alpha", "color_mult",       "color_offset",
      "alpha_mult",         "alpha_offset",         "nouvw_color", "color",        "out_transparency", "out_alpha",
      "out_intensity"};
  // An assertion rather than an expectation, because the loop below indexes the table up to this
  // count. The order of the names is part of the check.
  ASSERT_EQ(p.getNumParams(), 13);
  for (int i = 0; i < 13; i++) {
    EXPECT_STREQ(p.getParamName(i), names[i]);
    EXPECT_EQ(p.getParamHints(i), nullptr);
  }
  EXPECT_EQ(p.getParamDefault(p.findParam("invert_alpha"))->getInt(0, 0.0), 1);
  EXPECT_STREQ(p.getParamHelp(p.findParam("invert_alpha")),
               "If true and invert is on, the resulting texture alpha will be inverted too. If false, just the color "
               "will be inverted");
  EXPECT_STREQ(p.getParamHelp(p.findParam("nouvw_color")), "The color when there are no valid uvw coordinates");
  EXPECT_TRUE(p.isOutputParam(p.findParam("out_intensity")));
}

} // namespace
