// TexAColorOp and Float3ToAColor: substitutes of unset inputs, alphas with and
// without result_alpha, the main colour by mode, the unguarded division and
// its guarded gradient, the gradients by unscaled intensity, and inversion.
#include <cmath>
#include <string>
#include <vector>

#include "tests/plugins/textures/TexSampler/operator_fixture.h"
#include "tests/plugins/textures/base/loaded_texture_test.h"

using namespace SamplerOps;

namespace {

// Sets inputs of the two colour-making operators by name, begins a frame and compares the outputs
// with values worked out by hand. Constants serve where only the value matters, while linked input
// textures also supply bounds and gradients. Parameters and links are set before the frame begin,
// but a linked texture's own fields may change afterwards and are seen at the next evaluation.
// Both fixtures keep the main colour's interface beside the operator, because the main colour is
// read from the instance and not from a named output. The final test puts a real checker texture
// in place of the artificial inputs.
class TexAColorOpTest : public OperatorTest {
protected:
  void SetUp() override {
    OperatorTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    op = create("TexAColorOp");
    ASSERT_NE(op, nullptr);
    main = LoadedTextures::texture(op);
    ASSERT_NE(main, nullptr);
  }
  void frame() { op->frameBegin(&renderer); }
  void colorBounds(TextureInterface *t, AColor &lo, AColor &hi) { t->getTexColorBounds(lo, hi); }
  Vector gradient(const char *name) { return out<TextureInterface>(op, name)->getTexColorBumpGradient(rc); }
  LumoPluginInterface *op = nullptr;
  TextureInterface *main = nullptr;
};

// Used for checks that hold for all colour outputs alike. The order is not that of the mode
// values; byMode below has that one.
const char *const colorOutputs[] = {"product", "division", "minimum", "maximum", "sum",
                                    "difference", "result_a", "result_b", "power"};

TEST_F(TexAColorOpTest, NothingConnected) {
  frame();
  const AColor zero(0.0f, 0.0f, 0.0f, 0.0f);
  for (const char *name : colorOutputs) {
    const AColor c = colorOut(op, name);
    // Unset colours are black, so each channel is 0 / 0. NaN is unequal even to itself, so it
    // needs isnan, while the alpha is a product and stays 0.
    if (std::string(name) == "division") {
      EXPECT_TRUE(std::isnan(c.color.r) && std::isnan(c.color.g) && std::isnan(c.color.b));
      EXPECT_EQ(c.alpha, 0.0f);
    } else {
      EXPECT_EQ(c, zero) << name;
    }
  }
  for (const char *name : {"red", "green", "blue", "alpha", "intensity"}) EXPECT_EQ(floatOut(op, name), 0.0f) << name;
  EXPECT_EQ(main->getTexColor(rc), zero);
}

TEST_F(TexAColorOpTest, FirstColorScaledKeepsItsAlpha) {
  constant(op, "color_a", AColor(0.25f, 0.5f, 0.75f, 0.5f));
  constant(op, "mult_a", 2.0f);
  frame();
  // mult_a scales the three channels, 0.25 * 2 = 0.5 and so on, but not the alpha of result_a.
  EXPECT_EQ(colorOut(op, "result_a"), AColor(0.5f, 1.0f, 1.5f, 0.5f));
  // The separate alpha output is 1 where result_a keeps 0.5: here 0.5 times mult_a is 1.
  EXPECT_EQ(floatOut(op, "alpha"), 1.0f);
  EXPECT_EQ(floatOut(op, "red"), 0.5f);
  // The mean of the scaled channels: (0.5 + 1 + 1.5) / 3 = 1.
  EXPECT_EQ(floatOut(op, "intensity"), 1.0f);
  EXPECT_EQ(colorOut(op, "product"), AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(TexAColorOpTest, ResultAlphaReplacesEveryAlpha) {
  constant(op, "color_a", AColor(0.25f, 0.5f, 0.75f, 0.5f));
  constant(op, "color_b", AColor(0.5f, 0.5f, 0.5f, 0.25f));
  // Negative, so that an alpha passed through as it is can be told from one made absolute.
  constant(op, "result_alpha", -0.25f);
  frame();
  for (const char *name : colorOutputs) EXPECT_EQ(colorOut(op, name).alpha, -0.25f) << name;
  setInt(op, "mode", 9);
  frame();
  // Mode 9 is |a - b| in each channel: |0.25 - 0.5|, |0.5 - 0.5| and |0.75 - 0.5|. The alpha is
  // |-0.25|.
  EXPECT_EQ(main->getTexColor(rc), AColor(0.25f, 0.0f, 0.25f, 0.25f));
}

TEST_F(TexAColorOpTest, MainColourFollowsTheMode) {
  // No channel of b is 0, which keeps the division finite; a NaN would fail the equality below
  // even when both sides agree.
  InputTexture a(AColor(0.25f, 0.5f, 0.75f, 1.0f)), b(AColor(0.5f, 0.5f, 1.0f, 0.5f));
  link(op, "color_a", &a);
  link(op, "color_b", &b);
  // The index is the mode value, so the order of these names matters.
  const char *byMode[] = {"result_a", "result_b", "product", "sum", "difference", "power", "division", "minimum",
                          "maximum"};
  // 12 and -1 lie outside the modes and must fall back to result_a. Mode 9 is tested apart, as no
  // named output carries the absolute difference.
  for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, -1}) {
    SCOPED_TRACE(mode);
    setInt(op, "mode", mode);
    frame();
    EXPECT_EQ(main->getTexColor(rc), colorOut(op, byMode[mode >= 0 && mode <= 8 ? mode : 0]));
  }
  setInt(op, "mode", 9);
  frame();
  // The alpha is 1, not the 0.5 that subtracting the two alphas would give.
  EXPECT_EQ(main->getTexColor(rc), AColor(0.25f, 0.0f, 0.25f, 1.0f));
}

TEST_F(TexAColorOpTest, AbsoluteDifferenceFoldsTheDifferenceBounds) {
  InputTexture a;
  // With color_b unset the difference has the range of a. Red, [-0.5, 0.2], holds 0 and folds to
  // [0, 0.5]; blue, [-1, 0.5], folds to [0, 1]; green, [0.25, 0.5], is positive and stays.
  a.lo = AColor(-0.5f, 0.25f, -1.0f, 1.0f);
  a.hi = AColor(0.2f, 0.5f, 0.5f, 1.0f);
  link(op, "color_a", &a);
  setInt(op, "mode", 9);
  frame();
  AColor lo, hi;
  colorBounds(main, lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.25f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(0.5f, 0.5f, 1.0f, 1.0f));
}

// The absolute difference takes its alpha absolute too, so its alpha range
// folds at 0 as the colour's does.
TEST_F(TexAColorOpTest, AbsoluteDifferenceFoldsTheAlphaRangeToo) {
  // A linked texture and not a constant, so that the range can differ from the value: -0.4 becomes
  // 0.4, and [-0.5, 0.2] folds to [0, 0.5].
  InputFloatTexture alpha(-0.4f);
  alpha.lo = -0.5f, alpha.hi = 0.2f;
  link(op, "result_alpha", &alpha);
  setInt(op, "mode", 9);
  frame();
  EXPECT_FLOAT_EQ(main->getTexColor(rc).alpha, 0.4f);
  AColor lo, hi;
  colorBounds(main, lo, hi);
  EXPECT_EQ(lo.alpha, 0.0f);
  EXPECT_EQ(hi.alpha, 0.5f);
}

TEST_F(TexAColorOpTest, DivisionIsUnguardedWhileItsGradientIsGuarded) {
  // One case for each channel: 1 / 0 is infinite, 0 / 0 is NaN and 1 / 2 is 0.5.
  InputTexture a(AColor(1.0f, 0.0f, 1.0f, 1.0f)), b(AColor(0.0f, 0.0f, 2.0f, 1.0f));
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  b.gradient = Vector(0.0f, 1.0f, 0.0f);
  link(op, "color_a", &a);
  link(op, "color_b", &b);
  frame();
  const AColor d = colorOut(op, "division");
  EXPECT_TRUE(std::isinf(d.color.r));
  EXPECT_TRUE(std::isnan(d.color.g));
  EXPECT_EQ(d.color.b, 0.5f);
  // P = 2/3, Q = 2/3: (GA Q - GB P) / Q^2.
  const float p = (1.0f + 0.0f + 1.0f) / 3.0f, q = (0.0f + 0.0f + 2.0f) / 3.0f;
  const Vector g = gradient("division");
  // The quotient rule works on the mean intensities, so the zero channels of b do no harm while
  // its mean is 2/3. By hand: (2/3, -2/3, 0) / (4/9) = (1.5, -1.5, 0).
  EXPECT_EQ(g, (a.gradient * q - b.gradient * p) / (q * q));
  // Now the mean of b is 0 and the guard returns a zero gradient. No new frame is needed, since
  // the link reads the texture's current colour.
  b.color = AColor(0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(gradient("division"), Vector(0.0f, 0.0f, 0.0f));
}

// The alpha of the division is a product, bounded as one; a divisor range
// that holds zero leaves the colour unbounded.
TEST_F(TexAColorOpTest, DivisionBounds) {
  InputTexture a, b;
  // Red is [1, 2] / [2, 4], from 1/4 to 2/2. The divisor of green only touches 0 and that of blue
  // spans it, and both give the full range of 1e18. Alpha runs from 0.5 * 0.5 to 1 * 1.
  a.lo = AColor(1.0f, 1.0f, 1.0f, 0.5f), a.hi = AColor(2.0f, 2.0f, 2.0f, 1.0f);
  b.lo = AColor(2.0f, 0.0f, -1.0f, 0.5f), b.hi = AColor(4.0f, 1.0f, 1.0f, 1.0f);
  link(op, "color_a", &a);
  link(op, "color_b", &b);
  frame();
  AColor lo, hi;
  colorBounds(out<TextureInterface>(op, "division"), lo, hi);
  EXPECT_EQ(lo, AColor(0.25f, -1e18f, -1e18f, 0.25f));
  EXPECT_EQ(hi, AColor(1.0f, 1e18f, 1e18f, 1.0f));
}

TEST_F(TexAColorOpTest, GradientsFollowTheUnscaledIntensities) {
  InputTexture a(AColor(0.25f, 0.25f, 0.25f, 1.0f)), b(AColor(0.5f, 0.5f, 0.5f, 1.0f));
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  b.gradient = Vector(0.0f, 1.0f, 0.0f);
  link(op, "color_a", &a);
  link(op, "color_b", &b);
  // The scaled a is 2.5 and the unscaled one 0.25, with b at 0.5 between them. So the minimum
  // takes its value from b but its gradient from a, and the maximum the reverse.
  constant(op, "mult_a", 10.0f);
  frame();
  const Vector ga = 10.0f * a.gradient, gb = b.gradient;
  // The multiplier makes A the greater colour, yet Ia < Ib decides.
  EXPECT_EQ(colorOut(op, "minimum").color.r, 0.5f);
  EXPECT_EQ(colorOut(op, "maximum").color.r, 2.5f);
  EXPECT_EQ(gradient("minimum"), ga);
  EXPECT_EQ(gradient("maximum"), gb);
  EXPECT_EQ(gradient("difference"), ga - gb);
  // The product rule uses the scaled intensity of a: (10, 0, 0) * 0.5 + (0, 1, 0) * 2.5 = (5, 2.5,
  // 0).
  EXPECT_EQ(gradient("product"), ga * 0.5f + gb * 2.5f);
  // The single channels share the gradient of the scaled first colour's intensity; they have none
  // of their own. The alpha output has a zero gradient.
  for (const char *name : {"red", "green", "blue", "intensity"})
    EXPECT_EQ(out<TextureFloatInterface>(op, name)->getTexFloatBumpGradient(rc), ga) << name;
  EXPECT_EQ(out<TextureFloatInterface>(op, "alpha")->getTexFloatBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
}

class Float3ToAColorTest : public OperatorTest {
protected:
  void SetUp() override {
    OperatorTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    op = create("Float3ToAColor");
    ASSERT_NE(op, nullptr);
    main = LoadedTextures::texture(op);
    ASSERT_NE(main, nullptr);
  }
  void frame() { op->frameBegin(&renderer); }
  LumoPluginInterface *op = nullptr;
  TextureInterface *main = nullptr;
};

TEST_F(Float3ToAColorTest, WhiteUnlessInverted) {
  // Unset floats count as 1 here, and as 0 once inverted. The alpha is 1 both times, as inversion
  // leaves it alone.
  frame();
  EXPECT_EQ(main->getTexColor(rc), AColor(1.0f, 1.0f, 1.0f, 1.0f));
  EXPECT_EQ(colorOut(op, "color"), AColor(1.0f, 1.0f, 1.0f, 1.0f));
  setInt(op, "invert", 1);
  frame();
  EXPECT_EQ(main->getTexColor(rc), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  constant(op, "float1", 1.5f);
  constant(op, "float2", 0.25f);
  constant(op, "alpha", 0.5f);
  frame();
  // invert is still on: 1 - 1.5 is clamped to 0, 1 - 0.25 is 0.75, and the unset third float gives
  // 0. The alpha passes as it was set.
  EXPECT_EQ(main->getTexColor(rc), AColor(0.0f, 0.75f, 0.0f, 0.5f));
}

TEST_F(Float3ToAColorTest, InvertedBoundsAndGradient) {
  InputFloatTexture f1(0.5f), f2(1.75f);
  f1.lo = 0.2f, f1.hi = 1.5f;
  f2.lo = 1.5f, f2.hi = 2.0f;
  f1.gradient = Vector(3.0f, 0.0f, 0.0f);
  f2.gradient = Vector(0.0f, 3.0f, 0.0f);
  link(op, "float1", &f1);
  link(op, "float2", &f2);
  frame();
  // The mean of the three input gradients, with nothing from the unset float3: (3, 0, 0) / 3 + (0,
  // 3, 0) / 3.
  EXPECT_EQ(main->getTexColorBumpGradient(rc), Vector(1.0f, 1.0f, 0.0f));
  setInt(op, "invert", 1);
  frame();
  // Inversion only changes the sign. f2 still counts in full, although its value of 1.75 is
  // clamped to 0 in the colour.
  EXPECT_EQ(main->getTexColorBumpGradient(rc), Vector(-1.0f, -1.0f, 0.0f));
  AColor lo, hi;
  main->getTexColorBounds(lo, hi);
  // The lower bound is not clamped at 0; where every input exceeds 1 the
  // value is 0, so the upper bound is 0.
  EXPECT_FLOAT_EQ(lo.color.r, -0.5f);
  EXPECT_FLOAT_EQ(hi.color.r, 0.8f);
  EXPECT_EQ(lo.color.g, -1.0f);
  EXPECT_EQ(hi.color.g, 0.0f);
  EXPECT_EQ(main->getTexColor(rc).color.g, 0.0f);
}

// A TexChecker, mapped by a point generator, as color_a: the operator sees
// the board's cells through the core's binding of the link.
class TexAColorOpOverCheckerTest : public LoadedTextureTest {};

TEST_F(TexAColorOpOverCheckerTest, ProductOfTheBoardAndAConstant) {
  open(TEXCHECKER_LIBRARY, "TexChecker");
  ASSERT_FALSE(HasFatalFailure());
  // Loaded into the same manager as the checker, whose plug-in the operator is then linked to.
  ASSERT_NE(libs.load(LumoTest::inBuild(TEXSAMPLER_LIBRARY)), nullptr);
  LumoPluginInterface *op = libs.create("TexAColorOp");
  ASSERT_NE(op, nullptr);
  ASSERT_EQ(libs.set(op, new DefPluginParam("color_a", hooks->getPlugin())), 1);
  ASSERT_EQ(libs.set(op, new DefAColorParam("color_b", AColor(0.5f, 0.25f, 1.0f, 1.0f))), 1);
  ASSERT_EQ(libs.set(op, new DefIntParam("mode", 2)), 1);
  start();
  op->frameBegin(&renderer);
  TextureInterface *main = LoadedTextures::texture(op);
  ASSERT_NE(main, nullptr);
  struct Row {
    float u, v, cell;
  };
  // Two neighbouring cells along u, one white and one black, so the product must follow the board
  // and not just repeat color_b.
  for (const Row &r : {Row{0.1f, 0.1f, 1.0f}, Row{0.6f, 0.1f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << r.u << " " << r.v);
    const AColor board = at(Vector(r.u, r.v, 0.0f));
    EXPECT_EQ(board.color.r, r.cell);
    rc.nextStamp();
    EXPECT_EQ(main->getTexColor(rc), AColor(0.5f * r.cell, 0.25f * r.cell, r.cell, board.alpha));
  }
}

} // namespace
