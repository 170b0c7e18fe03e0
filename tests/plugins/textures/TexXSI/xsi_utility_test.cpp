// The XSI scalar and colour utilities and the incidence and falloff
// textures on known inputs: arithmetic with its divide guard and limit, the
// remap, the channel mean, the material-id pick, gamma, contrast and the HLS
// shift, the colour mix, the luminance, and the orientation textures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/textures/TexXSI/xsi_color_textures.h"
#include "plugins/textures/TexXSI/xsi_incidence.h"
#include "plugins/textures/TexXSI/xsi_scalar_textures.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// Checks the channels one by one, so a failure names the channel and the others are still
// compared. The default tolerance suits plain arithmetic; callers whose values pass through powers
// or the HLS conversion may widen it.
void expectUtilityColor(const AColor &c, float r, float g, float b, float a, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, r, tol);
  EXPECT_NEAR(c.color.g, g, tol);
  EXPECT_NEAR(c.color.b, b, tol);
  EXPECT_NEAR(c.alpha, a, tol);
}

// One case for the arithmetic texture: the operation's number, its two inputs, the limit and the
// result.
struct MathRow {
  int op;
  // A limit of -1 means no limit: the sum 1 + 2 then comes out as 3.
  float a, b, limit, expected;
};

TEST(TexScalarMathBasic, OperationsGuardAndLimit) {
  // Operations 0 to 3 add, subtract, multiply and divide; 4 gives the smaller input and 5 the
  // larger. A divisor of 4e-7 gives 0 instead of 2.5 million. The limit works only from above: 0.3
  // + 0.4 is cut to 0.5, while -1 - 2 = -3 passes. The numbers 6 and -1 lie just outside the valid
  // range and give 0.
  const MathRow rows[] = {
      {0, 1.0f, 2.0f, -1.0f, 3.0f},  {1, 1.0f, 2.0f, -1.0f, -1.0f}, {2, 3.0f, 2.0f, -1.0f, 6.0f},
      {3, 1.0f, 4.0f, -1.0f, 0.25f}, {3, 1.0f, 4e-7f, -1.0f, 0.0f}, {4, 1.0f, 2.0f, -1.0f, 1.0f},
      {5, 1.0f, 2.0f, -1.0f, 2.0f},  {0, 0.3f, 0.4f, 0.5f, 0.5f},   {0, -1.0f, -2.0f, 0.5f, -3.0f},
      {6, 1.0f, 2.0f, -1.0f, 0.0f},  {-1, 1.0f, 2.0f, -1.0f, 0.0f},
  };
  for (const MathRow &r : rows) {
    SCOPED_TRACE(r.op);
    InputFloatTexture a(r.a), b(r.b);
    TexHarness<TexScalarMathBasic> t;
    t.setInt("op", r.op);
    t.setLink("input1", &a);
    t.setLink("input2", &b);
    t.setFloat("max_displacement", r.limit);
    t.start();
    FixtureContext rc;
    EXPECT_FLOAT_EQ(t->getTexFloat(rc), r.expected);
  }
  // Unconnected, every op gives 0 (the quotient by its guard).
  for (int op = 0; op <= 5; op++) {
    TexHarness<TexScalarMathBasic> t;
    t.setInt("op", op);
    t.start();
    FixtureContext rc;
    EXPECT_EQ(t->getTexFloat(rc), 0.0f) << op;
  }
}

// The same harness is started twice, so a value or bounds kept from the first, valid operation
// would show up in the second half.
TEST(TexScalarMathBasic, AnOpWithoutOperationGivesZeroAfterAValidOne) {
  InputFloatTexture a(1.0f), b(2.0f);
  // The bounds are set apart from the value. The sum's bounds must then be built from the inputs'
  // bounds, -1 + 2 = 1 and 1 + 2 = 3, and not from the value 3 alone.
  a.lo = -1.0f, a.hi = 1.0f;
  TexHarness<TexScalarMathBasic> t;
  t.setLink("input1", &a);
  t.setLink("input2", &b);
  t.start();
  FixtureContext rc;
  EXPECT_EQ(t->getTexFloat(rc), 3.0f);
  float lo, hi;
  t->getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, 1.0f);
  EXPECT_EQ(hi, 3.0f);
  t.setInt("op", 9);
  t.start();
  EXPECT_EQ(t->getTexFloat(rc), 0.0f);
  t->getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 0.0f);
}

TEST(TexInterpLinear, RemapsWithoutClampAndGuardsAnEmptyRange) {
  FixtureContext rc;
  {
    TexHarness<TexInterpLinear> t;
    t.start();
    EXPECT_FLOAT_EQ(t->getTexFloat(rc), 0.5f);
    float lo, hi;
    t->getTexFloatBounds(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
  }
  // The narrow range is about 1e-6 wide but not empty, so the guard has to compare the width with
  // a small threshold; a test for equal ends would let the division through.
  InputFloatTexture two(2.0f), narrowLo(0.3f), narrowHi(0.300001f);
  {
    TexHarness<TexInterpLinear> t;
    t.setLink("input", &two);
    t.start();
    // The result lies above 1, the upper bound the unconnected texture reports, which shows that
    // an input outside the old range is extrapolated.
    EXPECT_FLOAT_EQ(t->getTexFloat(rc), 1.4f);
  }
  {
    TexHarness<TexInterpLinear> t;
    t.setLink("oldrange_min", &narrowLo);
    t.setLink("oldrange_max", &narrowHi);
    t.start();
    EXPECT_EQ(t->getTexFloat(rc), 0.0f);
  }
}

TEST(TexDisplacacementRestrict, ClipsOnlyAboveTheLimit) {
  FixtureContext rc;
  for (float in : {0.7f, -3.0f}) {
    InputFloatTexture input(in);
    TexHarness<TexDisplacacementRestrict> t;
    t.setLink("input_tex", &input);
    t.setFloat("max_displacement", 0.5);
    t.start();
    // 0.7 is cut to the limit 0.5, while -3 stays as it is although its size is larger than the
    // limit.
    EXPECT_EQ(t->getTexFloat(rc), in > 0.5f ? 0.5f : in);
  }
  TexHarness<TexDisplacacementRestrict> t;
  t.start();
  float lo, hi;
  t->getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 2.0f);
}

TEST(TexColor2Scalar, MeanWithAndWithoutAlpha) {
  // With alpha the mean is (0.3 + 0.6 + 0.9 + 1.0) / 4 = 0.7, without it (0.3 + 0.6 + 0.9) / 3 =
  // 0.6.
  InputTexture c(AColor(0.3f, 0.6f, 0.9f, 1.0f));
  FixtureContext rc;
  for (int useAlpha : {1, 0}) {
    TexHarness<TexColor2Scalar> t;
    t.setLink("clr_txt", &c);
    t.setInt("use_alpha", useAlpha);
    t.start();
    EXPECT_NEAR(t->getTexFloat(rc), useAlpha ? 0.7f : 0.6f, 1e-6f);
  }
  TexHarness<TexColor2Scalar> none;
  none.start();
  EXPECT_EQ(none->getTexFloat(rc), 0.0f);
}

// Holds one multi texture and two float inputs with different values, so a result tells which
// entry was picked and 0 means none was.
class TexXSIMultiTest : public ::testing::Test {
protected:
  // GoogleTest's own hook is spelled SetUp, so this one does not run by itself: each test calls it
  // with its entries and ids. Ids belong to entries by position, and the two lists may differ in
  // length.
  void setUp(const std::vector<PluginBase *> &entries, const std::vector<int> &ids) {
    auto *list = new DefPluginListParam("textures");
    for (PluginBase *p : entries) list->addPlugin(p);
    t.set(list);
    auto *idList = new DefIntListParam("ids_list");
    // The count has to be set before the items are written. An empty id list skips the loop and
    // leaves a list with no ids.
    idList->setCount(int(ids.size()));
    for (size_t i = 0; i < ids.size(); i++) *idList->item(int(i)) = ids[i];
    t.set(idList);
    // Starting comes last, so the texture sees both lists complete.
    t.start();
  }
  // Evaluates the texture for a hit with the given shade data; a null pointer stands for a hit
  // that has none.
  float at(SurfaceIdShadeData *data) {
    FixtureContext rc;
    rc.hitSurfaceData = data;
    return t->getTexFloat(rc);
  }
  TexHarness<TexXSIMulti> t;
  InputFloatTexture first{0.25f}, second{0.75f};
};

TEST_F(TexXSIMultiTest, PicksByTheHitsSurfaceId) {
  setUp({&first, &second}, {3, 5});
  // Id 4 lies between the two listed ids, so it also shows that only an exact match counts, not
  // the nearest one.
  SurfaceIdShadeData five(true, 5), four(true, 4), three(true, 3);
  EXPECT_EQ(at(&five), 0.75f);
  EXPECT_EQ(at(&four), 0.0f);
  EXPECT_EQ(at(&three), 0.25f);
  // No shade data, or shade data without an id: id -1, matching nothing here.
  SurfaceIdShadeData silent(false, 5);
  EXPECT_EQ(at(nullptr), 0.0f);
  EXPECT_EQ(at(&silent), 0.0f);
}

TEST_F(TexXSIMultiTest, MissingIdsAreMinusOneAndMatchHitsWithoutId) {
  // Only the first entry has an id. The second gets -1, the same id as a hit without shade data,
  // and is therefore the one picked there.
  setUp({&first, &second}, {7});
  EXPECT_FALSE(t->isDisabled());
  EXPECT_EQ(at(nullptr), 0.75f);
  SurfaceIdShadeData seven(true, 7);
  EXPECT_EQ(at(&seven), 0.25f);
}

TEST_F(TexXSIMultiTest, AllIdsMinusOneDisables) {
  // Without ids both entries have -1. A hit without an id would match them, but the disabled
  // texture returns 0 instead.
  setUp({&first, &second}, {});
  EXPECT_TRUE(t->isDisabled());
  EXPECT_EQ(at(nullptr), 0.0f);
}

// The colour texture keeps its place in the list, so id 6 still belongs to the second entry. Value
// and gradient follow the same pick: id 2 leads to the colour and gives zero for both, id 6 gives
// the second input's gradient.
TEST_F(TexXSIMultiTest, AnEntryThatIsNoFloatTextureGivesZero) {
  InputTexture colour(AColor(1.0f, 1.0f, 1.0f, 1.0f));
  second.gradient = Vector(1.0f, 2.0f, 3.0f);
  setUp({&colour, &second}, {2, 6});
  SurfaceIdShadeData two(true, 2), six(true, 6);
  EXPECT_EQ(at(&two), 0.0f);
  FixtureContext rc;
  rc.hitSurfaceData = &two;
  EXPECT_EQ(t->getTexFloatBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
  rc.hitSurfaceData = &six;
  EXPECT_EQ(t->getTexFloatBumpGradient(rc), Vector(1.0f, 2.0f, 3.0f));
  float lo, hi;
  t->getTexFloatBounds(lo, hi);
  // Both bounds are the float entry's 0.75; the colour entry does not pull the lower one to 0.
  EXPECT_EQ(lo, 0.75f);
  EXPECT_EQ(hi, 0.75f);
}

// Runs one colour through correct() directly, without linking an input texture. Parameters have to
// be set before start(). Gamma 1, contrast 0.5 and zeros for the rest leave a colour unchanged, so
// each check can move one setting away from these.
AColor corrected(const AColor &in, float gamma, float contrast, float hue, float saturation, float level) {
  TexHarness<TexXSIColorCorrection> t;
  t.setFloat("gamma", gamma);
  t.setFloat("contrast", contrast);
  t.setFloat("hue", hue);
  t.setFloat("saturation", saturation);
  t.setFloat("level", level);
  t.start();
  return t->correct(in);
}

TEST(TexXSIColorCorrection, GammaContrastAndHls) {
  const AColor in(0.2f, 0.4f, 0.7f, 0.3f);
  expectUtilityColor(corrected(in, 1.0f, 0.5f, 0.0f, 0.0f, 0.0f), 0.2f, 0.4f, 0.7f, 0.3f, 1e-5f);
  // Gamma is applied as the power 1 / gamma: 0.25 to the power 1/2 is 0.5.
  expectUtilityColor(corrected(AColor(0.25f, 0.25f, 0.25f, 1.0f), 2.0f, 0.5f, 0.0f, 0.0f, 0.0f), 0.5f, 0.5f, 0.5f,
                     1.0f);
  // Gamma 0 acts as 0.001; a negative channel gives the power of its size.
  const float tiny = std::pow(0.5f, 1.0f / 0.001f);
  // The exponent is about 1000, and 0.5 to that power underflows to 0 in float, while 1 stays 1.
  // Taking the channel's size matters because std::pow gives NaN for a negative base with a
  // non-integer exponent.
  expectUtilityColor(corrected(AColor(0.5f, -0.5f, 1.0f, 1.0f), 0.0f, 0.5f, 0.0f, 0.0f, 0.0f), tiny, tiny, 1.0f, 1.0f);
  // Gamma 50 acts as 20.
  const float twentieth = std::pow(0.25f, 1.0f / 20.0f);
  // The capped gamma gives about 0.933; an uncapped 50 would give about 0.973, far outside the
  // tolerance.
  expectUtilityColor(corrected(AColor(0.25f, 0.25f, 0.25f, 1.0f), 50.0f, 0.5f, 0.0f, 0.0f, 0.0f), twentieth, twentieth,
                     twentieth, 1.0f, 1e-5f);
  // Contrast 1 pushes channels to the ends, 0 pulls them to 0.5.
  const AColor hard = corrected(AColor(0.4f, 0.6f, 0.6f, 1.0f), 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_LT(hard.color.r, 0.01f);
  EXPECT_GT(hard.color.g, 0.99f);
  const AColor soft = corrected(AColor(0.1f, 0.9f, 0.9f, 1.0f), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(soft.color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(soft.color.g, 0.5f, 1e-4f);
  // Level 1 takes every channel to white and -1 to black, whatever the input; the alpha of 0.3 is
  // kept in both cases.
  expectUtilityColor(corrected(in, 1.0f, 0.5f, 0.0f, 0.0f, 1.0f), 1.0f, 1.0f, 1.0f, 0.3f);
  expectUtilityColor(corrected(in, 1.0f, 0.5f, 0.0f, 0.0f, -1.0f), 0.0f, 0.0f, 0.0f, 0.3f);
}

TEST(TexXSIColorCorrection, AGreyWithSaturationTakesHue359) {
  // The achromatic hue -1 shifted by 0 wraps to 359: red, tinted to blue.
  expectUtilityColor(corrected(AColor(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, 0.5f, 0.0f, 0.5f, 0.0f), 0.75f, 0.25f,
                     0.25f + 0.5f / 60.0f, 1.0f);
  // A hue shift of 120 turns red to green.
  expectUtilityColor(corrected(AColor(0.8f, 0.2f, 0.2f, 1.0f), 1.0f, 0.5f, 120.0f, 0.0f, 0.0f), 0.2f, 0.8f, 0.2f, 1.0f,
                     1e-5f);
}

TEST(TexXSIColorMix, InvertUseAlphaScaleAndFix) {
  struct Row {
    int invert, useAlpha, fix;
    float scale;
    AColor expected;
  };
  const AColor in(0.2f, 0.4f, 0.6f, 0.8f);
  // In the first row the channels show the input's alpha of 0.8, while the alpha itself is
  // inverted to 0.2. In the third, 0.6 * 2 = 1.2 is not clamped and the fixed alpha replaces the
  // scaled 1.6. In the last, every channel is 0.8 * 0.5 = 0.4.
  const Row rows[] = {{1, 1, 0, 1.0f, AColor(0.8f, 0.8f, 0.8f, 0.2f)},
                      {1, 0, 0, 1.0f, AColor(0.8f, 0.6f, 0.4f, 0.2f)},
                      {0, 0, 1, 2.0f, AColor(0.4f, 0.8f, 1.2f, 1.0f)},
                      {0, 1, 0, 0.5f, AColor(0.4f, 0.4f, 0.4f, 0.4f)}};
  for (const Row &r : rows) {
    TexHarness<TexXSIColorMix> t;
    t.setInt("xsi_invert", r.invert);
    t.setInt("use_alpha", r.useAlpha);
    t.setInt("fix_alpha_to_1", r.fix);
    t.setFloat("xsi_scale", r.scale);
    t.start();
    const AColor c = t->mix(in);
    expectUtilityColor(c, r.expected.color.r, r.expected.color.g, r.expected.color.b, r.expected.alpha);
  }
}

TEST(TexXSIIntensity, LuminanceScaledWithoutClamp) {
  InputTexture green(AColor(0.0f, 1.0f, 0.0f, 0.6f));
  TexHarness<TexXSIIntensity> t;
  t.setLink("xsi_color", &green);
  t.setFloat("factor", 2.0);
  t.start();
  FixtureContext rc;
  // Green has the luminance weight 0.587, and twice that is 1.174, above 1 and kept. The factor
  // does not touch the alpha of 0.6.
  expectUtilityColor(t->getTexColor(rc), 1.174f, 1.174f, 1.174f, 0.6f);
}

TEST(TexXSIScalar2Color, ScalarOrColourWithTheGivenAlpha) {
  InputFloatTexture f(0.3f);
  InputTexture c(AColor(0.1f, 0.2f, 0.3f, 0.9f));
  FixtureContext rc;
  const Vector uvw(0.0f, 0.0f, 0.0f);
  TexHarness<TexXSIScalar2Color> scalar;
  scalar.setLink("float_txt", &f);
  scalar.setFloat("alpha", 0.5);
  scalar.start();
  // The scalar fills all three channels, and alpha comes from the parameter.
  expectUtilityColor(scalar->evalColorUVW(rc, uvw), 0.3f, 0.3f, 0.3f, 0.5f);
  TexHarness<TexXSIScalar2Color> colour;
  colour.setLink("clr_txt", &c);
  colour.setLink("float_txt", &f);
  colour.start();
  // With both inputs linked the colour wins over the scalar. Its own alpha of 0.9 is replaced by
  // the parameter, which is left at its default of 1 here.
  expectUtilityColor(colour->evalColorUVW(rc, uvw), 0.1f, 0.2f, 0.3f, 1.0f);
}

// Evaluates the whole chain for one normal N and ray direction D: the mode's incidence, the range,
// the curves and the inversion. Bias and gain of 0.5 leave the value as it is, so a check that
// passes them sees the other steps alone.
float incidenceValue(int mode, const Vector &N, const Vector &D, float bias, float gain, int invert, int range,
                     const Vector &custom = Vector(0.0f, 0.0f, 0.0f)) {
  TexHarness<TexSurfIncidence> t;
  t.setInt("inc_mode", mode);
  t.setFloat("bias", bias);
  t.setFloat("gain", gain);
  t.setInt("invert", invert);
  t.setInt("range", range);
  t.set(new DefVectorParam("custom_vector", custom));
  t.start();
  FixtureContext rc;
  rc.normal = N;
  rc.unitDirection = D;
  return t->getTexFloat(rc);
}

TEST(TexSurfIncidence, ModesRangesAndCurves) {
  const Vector up(0.0f, 0.0f, 1.0f), down(0.0f, 0.0f, -1.0f), side(1.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(incidenceValue(4, up, down, 0.5f, 0.5f, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(incidenceValue(4, up, down, 0.5f, 0.5f, 1, 0), 0.0f);
  // Normal and ray are perpendicular, so the incidence is 0, which range 1 moves to 0.5.
  EXPECT_FLOAT_EQ(incidenceValue(6, up, side, 0.5f, 0.5f, 0, 1), 0.5f);
  const Vector leftish(-0.6f, 0.0f, 0.8f);
  // N.x is -0.6 here. Range 0 cuts a negative incidence to 0, while range 1 keeps it as a value
  // below 0.5.
  EXPECT_EQ(incidenceValue(0, leftish, down, 0.5f, 0.5f, 0, 0), 0.0f);
  EXPECT_LT(incidenceValue(0, leftish, down, 0.5f, 0.5f, 0, 1), 0.5f);
  // Mode 1 and modes outside the table give -N.x.
  for (int mode : {1, 12, -3}) EXPECT_FLOAT_EQ(incidenceValue(mode, leftish, down, 0.5f, 0.5f, 0, 0), 0.6f) << mode;
  // The custom vector is normalised: (0, 0, 5) along N gives 1.
  EXPECT_FLOAT_EQ(incidenceValue(7, up, down, 0.5f, 0.5f, 0, 0, Vector(0.0f, 0.0f, 5.0f)), 1.0f);
  // A zero custom vector stays zero, and so does the value.
  EXPECT_EQ(incidenceValue(7, up, down, 0.5f, 0.5f, 0, 0), 0.0f);
  // Gain 0.25 (G = 2) pushes 0.6 away from 0.5.
  const Vector n6(0.0f, 0.0f, 0.6f);
  EXPECT_GT(incidenceValue(4, n6, down, 0.5f, 0.25f, 0, 0), 0.6f);
  // A bias or gain of 0 or below takes the curves' limit instead of 0/0:
  // bias 0 keeps only 1, gain 0 leaves 0.5 where it is.
  const Vector n5(0.0f, 0.0f, 0.5f);
  EXPECT_FLOAT_EQ(incidenceValue(4, up, down, 0.0f, 0.5f, 0, 0), 1.0f);
  EXPECT_NEAR(incidenceValue(4, n6, down, 0.0f, 0.5f, 0, 0), 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(incidenceValue(4, n5, down, 0.5f, 0.0f, 0, 0), 0.5f);
  // Each value is used once as the bias and once as the gain, with the other at its neutral 0.5.
  // The normals give incidences of 1, 0.5, 0.6 and 0, so both ends and the middle of the curves
  // are covered.
  for (float bad : {0.0f, -2.0f})
    for (const Vector &n : {up, n5, n6, Vector(0.0f, 0.0f, 0.0f)}) {
      EXPECT_TRUE(std::isfinite(incidenceValue(4, n, down, bad, 0.5f, 0, 0))) << bad;
      EXPECT_TRUE(std::isfinite(incidenceValue(4, n, down, 0.5f, bad, 0, 0))) << bad;
    }
  // The default bias and gain of 100 are strong.
  EXPECT_GT(std::fabs(incidenceValue(4, n6, down, 100.0f, 100.0f, 0, 0) - 0.6f), 0.1f);
}

// The twelve incidence functions on a unit normal, ray and custom vector.
TEST(TexSurfIncidence, EveryModeOfTheTable) {
  // All three vectors have length 1, and N has three different components, so modes that read
  // different axes give different values.
  const Vector N(0.48f, 0.6f, 0.64f), D(0.0f, 0.6f, -0.8f), c(0.0f, 0.6f, 0.8f);
  struct Row {
    int mode;
    float expected;
  };
  // The static function returns the signed incidence before range, curves and inversion. Modes 0
  // to 5 are the components of N, each followed by its negative. Mode 6 is -N.D = -(0.36 - 0.512)
  // = 0.152 and mode 7 is N.c = 0.36 + 0.512 = 0.872. Modes 10 and 11 have the value of D.c = 0.36
  // - 0.64 = -0.28.
  const Row rows[] = {{0, 0.48f},  {1, -0.48f}, {2, 0.6f},    {3, -0.6f},   {4, 0.64f},   {5, -0.64f},
                      {6, 0.152f}, {7, 0.872f}, {8, -0.872f}, {9, -0.872f}, {10, -0.28f}, {11, -0.28f}};
  for (const Row &r : rows) EXPECT_NEAR(TexSurfIncidence::incidence(r.mode, N, D, c), r.expected, 1e-6f) << r.mode;
}

TEST(TexXSIFalloff, FacingToSide) {
  FixtureContext rc;
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  struct Row {
    Vector D;
    float curve, facing;
    AColor expected;
  };
  const float c45 = std::sqrt(0.5f);
  // A ray straight onto the surface gives white and a grazing one gives black with alpha 0, so
  // alpha follows the colour. A facing value of 0.5 halves the head-on result. At 45 degrees the
  // cosine is the root of 0.5, and the curve exponent 2 squares it to 0.5.
  const Row rows[] = {{Vector(0.0f, 0.0f, -1.0f), 1.0f, 1.0f, AColor(1.0f, 1.0f, 1.0f, 1.0f)},
                      {Vector(1.0f, 0.0f, 0.0f), 1.0f, 1.0f, AColor(0.0f, 0.0f, 0.0f, 0.0f)},
                      {Vector(0.0f, 0.0f, -1.0f), 1.0f, 0.5f, AColor(0.5f, 0.5f, 0.5f, 0.5f)},
                      {Vector(c45, 0.0f, -c45), 2.0f, 1.0f, AColor(0.5f, 0.5f, 0.5f, 0.5f)}};
  for (const Row &r : rows) {
    TexHarness<TexXSIFalloff> t;
    t.setFloat("curve_falloff", r.curve);
    t.setFloat("facing_refl", r.facing);
    t.start();
    rc.unitDirection = r.D;
    const AColor c = t->getTexColor(rc);
    expectUtilityColor(c, r.expected.color.r, r.expected.color.g, r.expected.color.b, r.expected.alpha, 1e-6f);
  }
}

} // namespace
