// Hit arithmetic: parameter interpolation, the normal at a pole, and the
// mapping matrix against a known inverse and dependent columns.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/geometry/base/nurbs/nurbs_hit_math.h"

using namespace LUtils;

// The weights and corner values are exact in binary, so the blend can be compared without slack: u
// = 0.5 * 1 + 0.25 * 1 = 0.75 and v = 0.25 * 2 = 0.5.
TEST(NurbsHitMath, ParameterIsTheBarycentricBlendOfTheCorners) {
  const float bary[3] = {0.25f, 0.5f, 0.25f};
  const double cu[3] = {0.0, 1.0, 1.0}, cv[3] = {0.0, 0.0, 2.0};
  double u = -1, v = -1;
  hitParameter(bary, cu, cv, u, v);
  EXPECT_DOUBLE_EQ(u, 0.75);
  EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(NurbsHitMath, ZeroOrNonFiniteEvaluatedNormalFallsBackToTheSignedTriangleNormal) {
  const Vector geo(0.0f, 0.0f, -1.0f);
  const float nan = std::nanf("");
  const Vector degenerate[] = {Vector(0, 0, 0), Vector(nan, 0, 0), Vector(INFINITY, 0, 0)};
  for (const Vector &n : degenerate) {
    // The sign of -1 must leave the fallback alone: geo comes back unchanged, since it already
    // carries its sign.
    const Vector r = hitShadingNormal(n, geo, -1.0f);
    EXPECT_EQ(r.x, geo.x);
    EXPECT_EQ(r.y, geo.y);
    EXPECT_EQ(r.z, geo.z);
  }
  // A usable evaluated normal does take the sign, so y = 1 becomes -1.
  const Vector r = hitShadingNormal(Vector(0.0f, 1.0f, 0.0f), geo, -1.0f);
  EXPECT_EQ(r.y, -1.0f);
}

TEST(NurbsHitMath, MappingMatrixInvertsTheTangentFrameAndScalesTheParameterRows) {
  // Columns (2,0,0), (0,4,0), (0,0,1): the inverse is diag(1/2, 1/4, 1).
  float m[3][3];
  ASSERT_TRUE(nurbsMappingMatrix(Vector(2, 0, 0), Vector(0, 4, 0), Vector(0, 0, 1), 3.0, 0.5, m));
  // The factors 3 and 0.5 scale whole rows of the inverse: 1/2 * 3 = 1.5 and 1/4 * 0.5 = 0.125,
  // while the third row stays unscaled.
  const float expect[3][3] = {{1.5f, 0, 0}, {0, 0.125f, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(m[r][k], expect[r][k]);
  // A sheared frame: T times each column gives the scaled unit vector.
  const Vector a(1, 1, 0), b(0, 2, 1), c(1, 0, 3);
  // The determinant of these columns is 7, so the entries are sevenths that floats only
  // approximate; the product is therefore checked within 1e-6.
  ASSERT_TRUE(nurbsMappingMatrix(a, b, c, 1.0, 1.0, m));
  const Vector cols[3] = {a, b, c};
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(m[r][0] * cols[k].x + m[r][1] * cols[k].y + m[r][2] * cols[k].z, r == k ? 1.0 : 0.0, 1e-6);
}

TEST(NurbsHitMath, DependentColumnsGiveTheZeroMatrix) {
  // Left uninitialised on purpose of the check: the zeros found below must be written by the call
  // even though it returns false.
  float m[3][3];
  EXPECT_FALSE(nurbsMappingMatrix(Vector(1, 0, 0), Vector(2, 0, 0), Vector(0, 0, 1), 1.0, 1.0, m));
  for (auto &row : m)
    for (float e : row) EXPECT_EQ(e, 0.0f);
}
