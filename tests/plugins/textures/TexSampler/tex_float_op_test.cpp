// TexFloatOp: the substitutes of unset inputs, the guarded ratio, powf's
// infinities and NaN, sine and cosine of the single product, and the
// gradients of ties.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/plugins/textures/TexSampler/operator_fixture.h"

using namespace SamplerOps;

namespace {

// Evaluates each output of the float operator by name, with its two inputs unset, constant or
// linked to textures. Links are made once and a frame begun; after that most tests only rewrite
// the fields of the linked textures, because values, gradients and bounds are read from them at
// each call. Expected gradients are written out with the same single-precision steps, which is why
// they can be compared exactly.
class TexFloatOpTest : public OperatorTest {
protected:
  void SetUp() override {
    OperatorTest::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    op = create("TexFloatOp");
    ASSERT_NE(op, nullptr);
  }
  void frame() { op->frameBegin(&renderer); }
  float value(const char *name) { return floatOut(op, name); }
  Vector gradient(const char *name) { return out<TextureFloatInterface>(op, name)->getTexFloatBumpGradient(rc); }
  void bounds(const char *name, float &lo, float &hi) { out<TextureFloatInterface>(op, name)->getTexFloatBounds(lo, hi); }
  LumoPluginInterface *op = nullptr;
};

struct FloatOpRow {
  const char *name;
  float expected;
};

TEST_F(TexFloatOpTest, UnsetInputsTakeEachOutputsSubstitutes) {
  frame();
  // min is 0 and max is 1 because the unset float_a counts as 0 and float_b as 1 in them. cos is
  // 1, the cosine of a product of 0.
  for (const FloatOpRow &r : {FloatOpRow{"product", 0}, {"ratio", 0}, {"sum", 0}, {"difference", 0}, {"power", 0},
                              {"sin", 0}, {"cos", 1}, {"min", 0}, {"max", 1}}) {
    EXPECT_EQ(value(r.name), r.expected) << r.name;
    float lo, hi;
    bounds(r.name, lo, hi);
    EXPECT_LE(lo, r.expected) << r.name;
    EXPECT_GE(hi, r.expected) << r.name;
  }
  // float_a = 3 as a constant: float_b is 0 where it is added or multiplied, 1 elsewhere.
  constant(op, "float_a", 3.0f);
  frame();
  for (const FloatOpRow &r : {FloatOpRow{"product", 0}, {"ratio", 3}, {"sum", 3}, {"difference", 3}, {"power", 3},
                              {"min", 1}, {"max", 3}})
    EXPECT_EQ(value(r.name), r.expected) << r.name;
}

TEST_F(TexFloatOpTest, RatioIsZeroForAZeroDivisorAndDividesANaN) {
  InputFloatTexture a(5.0f), b(0.0f);
  a.gradient = Vector(1.0f, 2.0f, 3.0f);
  b.gradient = Vector(0.5f, 0.0f, 0.0f);
  link(op, "float_a", &a);
  link(op, "float_b", &b);
  frame();
  // Negative zero compares equal to zero, so the guard must catch both; 5 / -0.0 would otherwise
  // be negative infinity.
  for (float zero : {0.0f, -0.0f}) {
    b.value = zero;
    EXPECT_EQ(value("ratio"), 0.0f);
    EXPECT_EQ(gradient("ratio"), Vector(0.0f, 0.0f, 0.0f));
  }
  // NaN is not equal to zero, so it passes the guard and the division carries it into the result.
  b.value = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(value("ratio")));
  // (b grad a - a grad b) / b^2.
  a.value = 2.0f;
  b.value = 4.0f;
  EXPECT_EQ(value("ratio"), 0.5f);
  // By hand: ((4, 8, 12) - (1, 0, 0)) / 16 = (0.1875, 0.5, 0.75).
  EXPECT_EQ(gradient("ratio"), (4.0f * a.gradient - 2.0f * b.gradient) / 16.0f);
}

TEST_F(TexFloatOpTest, RatioGradientIsZeroWhileFloatBIsUnset) {
  InputFloatTexture a(2.0f);
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  link(op, "float_a", &a);
  frame();
  EXPECT_EQ(value("ratio"), 2.0f);
  // The value divides by the substitute 1, but the gradient does not follow it: it is zero, not
  // the gradient of a.
  EXPECT_EQ(gradient("ratio"), Vector(0.0f, 0.0f, 0.0f));
}

// A divisor range that holds zero leaves the quotient unbounded; a negative
// base range the power.
TEST_F(TexFloatOpTest, BoundsOfRatioAndPower) {
  struct Row {
    const char *name;
    float alo, ahi, blo, bhi, lo, hi;
  };
  InputFloatTexture a, b;
  link(op, "float_a", &a);
  link(op, "float_b", &b);
  frame();
  // With a divisor range clear of 0 the extreme quotients of the ends decide: for [-2, 1] / [-4,
  // -2] they are 1 / -2 = -0.5 and -2 / -2 = 1. The last row reaches infinity because 0 to the
  // power -1 does.
  for (const Row &r : {Row{"ratio", 1, 2, 2, 4, 0.25f, 1}, Row{"ratio", 1, 2, -1, 4, -1e18f, 1e18f},
                       Row{"ratio", 1, 2, 0, 0, -1e18f, 1e18f}, Row{"ratio", -2, 1, -4, -2, -0.5f, 1},
                       Row{"power", 1, 2, 2, 3, 1, 8}, Row{"power", -1, 2, 2, 2, -1e18f, 1e18f},
                       Row{"power", 0, 2, -1, 1, 0, INFINITY}}) {
    SCOPED_TRACE(testing::Message() << r.name << " [" << r.alo << ", " << r.ahi << "] [" << r.blo << ", " << r.bhi
                                    << "]");
    a.lo = r.alo, a.hi = r.ahi, b.lo = r.blo, b.hi = r.bhi;
    float lo, hi;
    bounds(r.name, lo, hi);
    EXPECT_EQ(lo, r.lo);
    EXPECT_EQ(hi, r.hi);
  }
}

TEST_F(TexFloatOpTest, PowerKeepsTheInfinitiesAndNaNOfPowf) {
  InputFloatTexture a, b;
  link(op, "float_a", &a);
  link(op, "float_b", &b);
  frame();
  // A negative base has no real power for a fractional exponent, hence NaN, whereas the whole
  // exponent 3 further down gives -8.
  a.value = -8.0f, b.value = 0.5f;
  EXPECT_TRUE(std::isnan(value("power")));
  a.value = 0.0f, b.value = -1.0f;
  EXPECT_TRUE(std::isinf(value("power")));
  a.value = -2.0f, b.value = 3.0f;
  EXPECT_EQ(value("power"), -8.0f);
}

TEST_F(TexFloatOpTest, SineAndCosineOfTheSingleProductInDouble) {
  InputFloatTexture a(0.1f), b(3.0f);
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  b.gradient = Vector(0.0f, 1.0f, 0.0f);
  link(op, "float_a", &a);
  link(op, "float_b", &b);
  frame();
  // The product is rounded to float before it is widened for the sine. Multiplying in double would
  // give a slightly different argument, and the exact comparisons could fail.
  const float p = 0.1f * 3.0f;
  const float s = float(std::sin(double(p))), c = float(std::cos(double(p)));
  EXPECT_EQ(value("sin"), s);
  EXPECT_EQ(value("cos"), c);
  // The product rule, b grad a + a grad b, here (3, 0.1, 0); sine and cosine scale it by c and -s.
  const Vector dp = 3.0f * a.gradient + 0.1f * b.gradient;
  EXPECT_EQ(gradient("sin"), c * dp);
  EXPECT_EQ(gradient("cos"), -s * dp);
  EXPECT_EQ(gradient("product"), dp);
}

TEST_F(TexFloatOpTest, MinAndMaxShareBoundsAndTiesTakeFloatB) {
  InputFloatTexture a(2.0f), b(2.0f);
  // The gradients point along different axes, so a tie shows which input was taken.
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  b.gradient = Vector(0.0f, 1.0f, 0.0f);
  // Both outputs report the hull of the two ranges, [-1, 5]. It is wider than need be: the minimum
  // alone could not exceed 3, nor the maximum fall below 0.
  a.lo = -1.0f, a.hi = 3.0f, b.lo = 0.0f, b.hi = 5.0f;
  link(op, "float_a", &a);
  link(op, "float_b", &b);
  frame();
  EXPECT_EQ(gradient("min"), b.gradient);
  EXPECT_EQ(gradient("max"), b.gradient);
  a.value = 1.0f;
  EXPECT_EQ(value("min"), 1.0f);
  EXPECT_EQ(value("max"), 2.0f);
  EXPECT_EQ(gradient("min"), a.gradient);
  EXPECT_EQ(gradient("max"), b.gradient);
  for (const char *name : {"min", "max"}) {
    float lo, hi;
    bounds(name, lo, hi);
    EXPECT_EQ(lo, -1.0f) << name;
    EXPECT_EQ(hi, 5.0f) << name;
  }
}

} // namespace
