// TexVectorOp: scaled vectors and their components, dot and cross products
// and their bounds, and the gradients of the scaled vectors.
#include <cmath>

#include "tests/plugins/textures/TexSampler/operator_fixture.h"

using namespace SamplerOps;

namespace {

// Fixture that gives each test a newly created operator with both vector inputs linked to va and
// vb. A test fills in the inputs, calls frame() and then reads the named outputs. The outputs are
// worked out from the inputs at each read, so a later change to a value or a range of va or vb
// needs no second frame().
class TexVectorOpTest : public OperatorTest {
protected:
  void SetUp() override {
    OperatorTest::SetUp();
    // An ASSERT that fails in the base SetUp only leaves that function, so the failure is looked
    // up here before anything is created on a half-built fixture.
    ASSERT_FALSE(HasFatalFailure());
    op = create("TexVectorOp");
    ASSERT_NE(op, nullptr);
    link(op, "vector_a", &va);
    link(op, "vector_b", &vb);
  }
  void frame() { op->frameBegin(&renderer); }
  void vectorBounds(const char *name, Vector &lo, Vector &hi) {
    out<TextureVectorInterface>(op, name)->getTexVectorBounds(lo, hi);
  }
  LumoPluginInterface *op = nullptr;
  InputVectorTexture va, vb;
};

TEST_F(TexVectorOpTest, FirstVectorScaledByAConstant) {
  va.value = Vector(1.0f, 2.0f, 3.0f);
  // With the second vector unlinked it counts as zero, which is why sum and difference both equal
  // the scaled first vector.
  link(op, "vector_b", nullptr);
  constant(op, "mult_a", 2.0f);
  frame();
  const Vector doubled(2.0f, 4.0f, 6.0f);
  for (const char *name : {"result_a", "sum", "difference"}) EXPECT_EQ(vectorOut(op, name), doubled) << name;
  EXPECT_EQ(vectorOut(op, "result_b"), Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(vectorOut(op, "cross_product"), Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(floatOut(op, "dot_product"), 0.0f);
  EXPECT_EQ(floatOut(op, "x"), 2.0f);
  EXPECT_EQ(floatOut(op, "y"), 4.0f);
  EXPECT_EQ(floatOut(op, "z"), 6.0f);
}

TEST_F(TexVectorOpTest, CrossAndDotProducts) {
  va.value = Vector(1.0f, 0.0f, 0.0f);
  vb.value = Vector(0.0f, 1.0f, 0.0f);
  frame();
  EXPECT_EQ(vectorOut(op, "cross_product"), Vector(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(floatOut(op, "dot_product"), 0.0f);
  va.value = Vector(1.0f, 2.0f, 3.0f);
  vb.value = Vector(4.0f, 5.0f, 6.0f);
  constant(op, "mult_a", 2.0f);
  constant(op, "mult_b", 3.0f);
  frame();
  // 1*4 + 2*5 + 3*6 = 32, and the multipliers add a factor of 2 * 3 = 6. The plain cross product
  // is (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3), scaled by the same 6.
  EXPECT_EQ(floatOut(op, "dot_product"), 32.0f * 6.0f);
  EXPECT_EQ(vectorOut(op, "cross_product"), Vector(-3.0f, 6.0f, -3.0f) * 6.0f);
  // The components ignore the second vector and its multiplier.
  EXPECT_EQ(floatOut(op, "x"), 2.0f);
  EXPECT_EQ(floatOut(op, "z"), 6.0f);
}

// Inputs whose single-precision arithmetic cancels to 0: the dot product
// summed in double keeps the 1 of 1e8 + 1 - 1e8, and a cross component
// formed in double keeps (1 + e)(1 - e) - 1 = -e^2 with e = 2^-13, below
// the float spacing at 1.
TEST_F(TexVectorOpTest, DotAndCrossAreFormedInDoublePrecision) {
  // Floats near 1e8 lie 8 apart, so a float sum would drop the 1 before the last term cancels the
  // first.
  va.value = Vector(1e8f, 1.0f, -1e8f);
  vb.value = Vector(1.0f, 1.0f, 1.0f);
  frame();
  EXPECT_EQ(floatOut(op, "dot_product"), 1.0f);
  const float e = std::ldexp(1.0f, -13);
  va.value = Vector(0.0f, 1.0f + e, 1.0f);
  vb.value = Vector(0.0f, 1.0f, 1.0f - e);
  EXPECT_EQ(vectorOut(op, "cross_product"), Vector(-std::ldexp(1.0f, -26), 0.0f, 0.0f));
}

// Values the corner vectors of the input ranges miss: each component's
// range is taken apart.
TEST_F(TexVectorOpTest, ProductBoundsHoldEveryValueOfTheRanges) {
  // Pairing only the corners lo and hi gives dot products of -1 and 1. Taken by component, x and y
  // each span [-1, 1], so the sum spans [-2, 2] and holds the 2 read below.
  va.lo = Vector(-1.0f, 0.0f, 0.0f), va.hi = Vector(0.0f, 1.0f, 0.0f);
  vb.lo = Vector(-1.0f, -1.0f, 0.0f), vb.hi = Vector(1.0f, 1.0f, 0.0f);
  frame();
  va.value = Vector(-1.0f, 1.0f, 0.0f);
  vb.value = Vector(-1.0f, 1.0f, 0.0f);
  float lo, hi;
  out<TextureFloatInterface>(op, "dot_product")->getTexFloatBounds(lo, hi);
  EXPECT_EQ(floatOut(op, "dot_product"), 2.0f);
  EXPECT_EQ(lo, -2.0f);
  EXPECT_EQ(hi, 2.0f);
  // Here the corner vectors have only zero cross products. The z component a.x*b.y - a.y*b.x takes
  // [0, 1] minus [0, 1], hence [-1, 1].
  va.lo = vb.lo = Vector(0.0f, 0.0f, 0.0f);
  va.hi = vb.hi = Vector(1.0f, 1.0f, 0.0f);
  va.value = Vector(0.0f, 1.0f, 0.0f);
  vb.value = Vector(1.0f, 0.0f, 0.0f);
  Vector clo, chi;
  vectorBounds("cross_product", clo, chi);
  EXPECT_EQ(vectorOut(op, "cross_product"), Vector(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(clo, Vector(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(chi, Vector(0.0f, 0.0f, 1.0f));
}

TEST_F(TexVectorOpTest, GradientsOfTheScaledVectors) {
  InputFloatTexture ma(2.0f), mb(0.5f);
  ma.gradient = Vector(0.0f, 0.0f, 1.0f);
  link(op, "mult_a", &ma);
  link(op, "mult_b", &mb);
  va.value = Vector(3.0f, 0.0f, 4.0f);
  va.gradient = Vector(1.0f, 0.0f, 0.0f);
  vb.gradient = Vector(0.0f, 1.0f, 0.0f);
  frame();
  // Product rule with the vector's length standing for its value: (3, 0, 4) has length 5, so ga =
  // 2 * (1, 0, 0) + 5 * (0, 0, 1) = (2, 0, 5).
  const Vector ga = 2.0f * va.gradient + 5.0f * ma.gradient, gb = 0.5f * vb.gradient;
  auto grad = [&](const char *name) { return out<TextureVectorInterface>(op, name)->getTexVectorBumpGradient(rc); };
  EXPECT_EQ(grad("result_a"), ga);
  EXPECT_EQ(grad("result_b"), gb);
  EXPECT_EQ(grad("sum"), ga + gb);
  EXPECT_EQ(grad("difference"), ga - gb);
  // A single component uses its own value, 3, in place of the length 5.
  EXPECT_EQ(out<TextureFloatInterface>(op, "x")->getTexFloatBumpGradient(rc), 2.0f * va.gradient + 3.0f * ma.gradient);
  EXPECT_EQ(out<TextureFloatInterface>(op, "dot_product")->getTexFloatBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
}

} // namespace
