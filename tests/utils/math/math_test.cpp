// Math value types: constructors, operators and comparisons.
#include <gtest/gtest.h>

#include <cmath>

#include "utils/math/math.h"

using namespace LUtils;

// Checks the math value types against results worked out by hand. Matrices are built from columns,
// and a transform adds an offset to a matrix. Comparisons are exact except for the inverse, whose
// rounding gets a tolerance of 1e-6.
TEST(Math, TransformIntConstructors) {
  Transform id(1);
  EXPECT_EQ(id.m[0], Vector(1, 0, 0));
  EXPECT_EQ(id.m[1], Vector(0, 1, 0));
  EXPECT_EQ(id.m[2], Vector(0, 0, 1));
  EXPECT_EQ(id.offs, Vector(0, 0, 0));
  Transform zero(0);
  // Walks from the matrix straight into the offset, which relies on the twelve packed floats that
  // the layout test checks.
  const float *p = &zero.m.f[0].x;
  for (int i = 0; i < 12; i++) EXPECT_EQ(p[i], 0.0f) << i;
}

TEST(Math, LayoutHasNoHiddenFields) {
  EXPECT_EQ(sizeof(Vector), 3 * sizeof(float));
  EXPECT_EQ(sizeof(Color), 3 * sizeof(float));
  EXPECT_EQ(sizeof(AColor), 4 * sizeof(float));
  EXPECT_EQ(sizeof(Matrix), 9 * sizeof(float));
  EXPECT_EQ(sizeof(Transform), 12 * sizeof(float));
}

TEST(Math, ScalingAndProducts) {
  AColor a = AColor(0.5f, 0.25f, 1.0f, 0.5f) * 2.0f;
  EXPECT_EQ(a, AColor(1.0f, 0.5f, 2.0f, 1.0f));
  Matrix rot(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1));
  EXPECT_EQ(rot * Vector(1, 0, 0), Vector(0, 1, 0));
  EXPECT_EQ(AColor(Color(0.1f, 0.2f, 0.3f)).alpha, 1.0f);
  Color c(1, 2, 3);
  EXPECT_EQ(c.makeZero(), Color(0, 0, 0));
}

TEST(Math, ExactComparison) {
  Transform a(1), b(1);
  b.offs.z = 1e-7f;
  EXPECT_NE(a, b);
  // Negative zero equals zero as a float though its bits differ, so equality must compare values,
  // not bytes.
  b.offs.z = -0.0f;
  EXPECT_EQ(a, b);
}

TEST(Math, Pi) {
  EXPECT_EQ(pi(), static_cast<float>(M_PI));
  float quarter = 45.0f * pi() / 180.0f;
  EXPECT_EQ(quarter, static_cast<float>(M_PI / 4.0));
}

TEST(Math, TransformInverseComposesToIdentity) {
  Transform t(Matrix(Vector(2, 0, 0), Vector(0, 0, 3), Vector(0, -1, 0)), Vector(1, 2, 3));
  Transform u = t * t.inverse();
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) EXPECT_NEAR(u.m[c][r], c == r ? 1.0f : 0.0f, 1e-6f);
  for (int r = 0; r < 3; r++) EXPECT_NEAR(u.offs[r], 0.0f, 1e-6f);
  Transform s;
  // An all-zero matrix has no inverse, which invert reports by returning false.
  EXPECT_FALSE(Transform(0).invert(s));
}
