// TexFalloff: the falloff types against their geometric meaning, Fresnel
// against Snell's law, the distance blend with and without extrapolation,
// the float output beside blend_input, and finite answers where the
// formulas divide by zero.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/textures/TexMax/tex_falloff.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "tests/support/mesh_render_fixture.h"

using namespace TexFixtures;

namespace {

// Reflectance of unpolarised light entering a medium of index eta at the
// angle theta from the normal: the mean of the s and p parts.
double snellFresnel(double theta, double eta) {
  // Snell's law gives the transmitted sine as sin(theta) / eta, so the root is real only while
  // that is at most 1. For eta 1.6 this holds at every angle; for eta below 1 it fails past the
  // critical angle.
  const double ci = std::cos(theta), st = std::sin(theta) / eta, ct = std::sqrt(1.0 - st * st);
  const double rs = (ci - eta * ct) / (ci + eta * ct), rp = (ct - eta * ci) / (ct + eta * ci);
  return 0.5 * (rs * rs + rp * rp);
}

// A context seen along -view at a surface of normal (0, 0, 1).
FixtureContext falloffContext(const Vector &view) {
  FixtureContext rc;
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  // The view vector points from the surface to the eye and the ray travels the other way. A view
  // of (0, 0, 1) gives a ray along (0, 0, -1), which meets the surface head on.
  rc.unitDirection = -view;
  return rc;
}

TEST(TexFalloff, FresnelMatchesSnellsLaw) {
  TexHarness<TexFalloff> t;
  // Only the type is set, so the comparison with 1.6 below also pins the default of fresnel_ior.
  t.setInt("type", 2);
  t.start();
  for (double deg : {0.0, 30.0, 60.0, 80.0}) {
    SCOPED_TRACE(deg);
    const double th = deg * M_PI / 180.0;
    // The view is tilted by th in the xz plane, so its dot product with the normal is cos(th), or
    // 0.5 at 60 degrees.
    FixtureContext rc = falloffContext(Vector(float(std::sin(th)), 0.0f, float(std::cos(th))));
    EXPECT_NEAR(t->falloff.getTexFloat(rc), snellFresnel(th, 1.6), 1e-5);
  }
  FixtureContext rc = falloffContext(Vector(0.0f, 0.0f, 1.0f));
  // A fixed number checks the head-on case independently of the helper: (0.6 / 2.6)² = 0.053254.
  EXPECT_NEAR(t->falloff.getTexFloat(rc), 0.053254, 1e-6);
}

TEST(TexFalloff, FresnelFromTheDenserSideKeepsTheFixedAngle) {
  // Index 0.5 past the critical angle (30 degrees): the transmitted sine is
  // held at 0.95 instead of reflecting totally.
  TexHarness<TexFalloff> t;
  t.setInt("type", 2);
  t.setFloat("fresnel_ior", 0.5);
  t.start();
  const double th = 60.0 * M_PI / 180.0;
  FixtureContext rc = falloffContext(Vector(float(std::sin(th)), 0.0f, float(std::cos(th))));
  // Here sin 60° / 0.5 is about 1.73, for which snellFresnel would take the root of a negative
  // number. The constant ct is sqrt(1 - 0.95²), the cosine that belongs to the held sine.
  const double ci = std::cos(th), ct = 0.31224992871284485, eta = 0.5;
  // These are the s and p terms of snellFresnel written as ratios; squaring removes the difference
  // in sign. With a = 0.312 and b = 0.801 the result is about 0.143.
  const double a = ct / ci * eta, b = ci / ct * eta;
  const double expect = 0.5 * (std::pow((a - 1) / (a + 1), 2) + std::pow((b - 1) / (b + 1), 2));
  EXPECT_NEAR(t->falloff.getTexFloat(rc), expect, 1e-5);
  // Total reflection would give exactly 1, so this separates the held angle from it.
  EXPECT_LT(t->falloff.getTexFloat(rc), 1.0f);
}

TEST(TexFalloff, AngularTypesAtFacingEdgeOnAndBack) {
  struct Row {
    int type;
    Vector view;
    float value;
  };
  // With c the cosine between view and normal, type 0 gives 0.5 - 0.5c, which is 0, 0.5 and 1 for
  // facing, edge-on and back. Type 1 gives 1 - |c|, so facing and back are both 0. Types 3 and 7
  // are pinned for the facing view only.
  const Row rows[] = {
      {0, Vector(0.0f, 0.0f, 1.0f), 0.0f}, {0, Vector(1.0f, 0.0f, 0.0f), 0.5f}, {0, Vector(0.0f, 0.0f, -1.0f), 1.0f},
      {1, Vector(0.0f, 0.0f, 1.0f), 0.0f}, {1, Vector(1.0f, 0.0f, 0.0f), 1.0f}, {1, Vector(0.0f, 0.0f, -1.0f), 0.0f},
      {3, Vector(0.0f, 0.0f, 1.0f), 0.0f}, {7, Vector(0.0f, 0.0f, 1.0f), 0.0f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.type);
    TexHarness<TexFalloff> t;
    t.setInt("type", row.type);
    t.start();
    FixtureContext rc = falloffContext(row.view);
    EXPECT_NEAR(t->falloff.getTexFloat(rc), row.value, 1e-6f);
  }
}

TEST(TexFalloff, WorldAndExplicitDirections) {
  struct Row {
    int directionType;
    float value;
  };
  // Towards/away against the normal (0, 0, 1): 0.5 − 0.5·(d·N).
  for (const Row &row : {Row{7, 0.5f}, Row{8, 0.5f}, Row{9, 0.0f}, Row{3, 0.0f}, Row{11, 0.5f}}) {
    SCOPED_TRACE(row.directionType);
    TexHarness<TexFalloff> t;
    t.setInt("direction_type", row.directionType);
    // The length of 5 shows that the direction is normalised: type 3 must give 0.5 - 0.5 · 1 = 0,
    // while the raw vector would give 0.5 - 0.5 · 5 = -2.
    t.set(new DefVectorParam("explicit_dir", Vector(0.0f, 0.0f, 5.0f)));
    t.start();
    // The view is at right angles to the normal, so using it in place of the chosen direction
    // would give 0.5 and fail the rows that expect 0.
    FixtureContext rc = falloffContext(Vector(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(t->falloff.getTexFloat(rc), row.value, 1e-6f);
  }
}

TEST(TexFalloff, DistanceBlendRunsLinearlyPastItsEnds) {
  InputTexture c1(AColor(1.0f, 0.0f, 0.0f, 1.0f)), c2(AColor(0.0f, 1.0f, 0.0f, 1.0f));
  for (int extrapolate : {0, 1}) {
    SCOPED_TRACE(extrapolate);
    TexHarness<TexFalloff> t;
    t.setInt("type", 4);
    t.setInt("dist_extrapolate", extrapolate);
    t.setLink("color1", &c1);
    t.setLink("color2", &c2);
    t.start();
    // Without frame data the camera stands at the origin.
    FixtureContext near(0), far(1);
    near.hitPoint = Vector(0.0f, 25.0f, 0.0f);
    far.hitPoint = Vector(90.0f, 0.0f, 120.0f);
    // The distances are 25 and sqrt(90² + 120²) = 150, and the default range is 100 long, so 1 -
    // 25/100 = 0.75 and 1 - 150/100 = -0.5. The float output goes below zero whether or not
    // dist_extrapolate is set.
    EXPECT_NEAR(t->falloff.getTexFloat(near), 0.75f, 1e-6f);
    EXPECT_NEAR(t->falloff.getTexFloat(far), -0.5f, 1e-6f);
    const AColor a = t->getTexColor(near), b = t->getTexColor(far);
    // The float value is the weight of color2, so 0.75 leaves a quarter of the red color1.
    EXPECT_NEAR(a.color.r, 0.25f, 1e-6f);
    EXPECT_NEAR(a.color.g, 0.75f, 1e-6f);
    // Past the far end: color1, or c1·1.5 − c2·0.5 when extrapolated.
    EXPECT_NEAR(b.color.r, extrapolate ? 1.5f : 1.0f, 1e-6f);
    EXPECT_NEAR(b.color.g, extrapolate ? -0.5f : 0.0f, 1e-6f);
    float lo, hi;
    // The distance has no upper limit, so the bounds are a huge fixed range and not 0 to 1.
    t->falloff.getTexFloatBounds(lo, hi);
    EXPECT_EQ(lo, -1e18f);
    EXPECT_EQ(hi, 1e18f);
  }
}

TEST(TexFalloff, BlendInputDrivesTheBlendWhileTheOutputStaysUnclamped) {
  InputFloatTexture input(0.25f);
  TexHarness<TexFalloff> t;
  t.setInt("type", 4);
  t.setLink("blend_input", &input);
  t.start();
  FixtureContext rc;
  rc.hitPoint = Vector(150.0f, 0.0f, 0.0f);
  // At distance 150 the float output follows the distance alone and ignores blend_input, while the
  // colour below takes its 0.25 from that input.
  EXPECT_NEAR(t->falloff.getTexFloat(rc), -0.5f, 1e-6f);
  EXPECT_NEAR(t->getTexColor(rc).color.r, 0.25f, 1e-6f);
  // The two queries together evaluate blend_input once.
  EXPECT_EQ(input.calls, 1);
  // This texture keeps its default type, whose value comes from an angle and so has the bounds 0
  // and 1.
  TexHarness<TexFalloff> angular;
  angular.start();
  float lo, hi;
  angular->falloff.getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, 0.0f);
  EXPECT_EQ(hi, 1.0f);
}

TEST(TexFalloff, DivisionsByZeroGiveFiniteValues) {
  struct Row {
    const char *what;
    int type, directionType;
    Vector view;
    double distNear, distFar;
    float value;
  };
  // A direction that cannot be formed acts as a zero cosine: type 0 then gives 0.5, type 1 gives 1
  // and Fresnel gives 1, the same as at grazing incidence.
  const Row rows[] = {
      {"equal distances", 4, 0, Vector(0.0f, 0.0f, 1.0f), 50.0, 50.0, 0.0f},
      {"local axis without object", 0, 5, Vector(0.0f, 0.0f, 1.0f), 0.0, 100.0, 0.5f},
      {"perpendicular without object", 1, 6, Vector(0.0f, 0.0f, 1.0f), 0.0, 100.0, 1.0f},
      {"zero explicit direction", 0, 3, Vector(0.0f, 0.0f, 1.0f), 0.0, 100.0, 0.5f},
      {"grazing Fresnel", 2, 0, Vector(1.0f, 0.0f, 0.0f), 0.0, 100.0, 1.0f},
      {"Fresnel without a direction", 2, 4, Vector(0.0f, 0.0f, 1.0f), 0.0, 100.0, 1.0f},
      {"differential without ray differentials", 0, 1, Vector(0.0f, 0.0f, 1.0f), 0.0, 100.0, 0.5f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    TexHarness<TexFalloff> t;
    t.setInt("type", row.type);
    t.setInt("direction_type", row.directionType);
    t.setFloat("dist_near", row.distNear);
    t.setFloat("dist_far", row.distFar);
    t.set(new DefVectorParam("explicit_dir", Vector(0.0f, 0.0f, 0.0f)));
    t.start();
    FixtureContext rc = falloffContext(row.view);
    // The point is 50 from the origin, exactly the near and far distance of the first row, so its
    // blend would be 0 / 0.
    rc.hitPoint = Vector(50.0f, 0.0f, 0.0f);
    const float v = t->falloff.getTexFloat(rc);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, row.value, 1e-6f);
  }
}

TEST(TexFalloff, DistanceIsFromTheCameraOfTheRenderersFrame) {
  meshrender::MeshScene s;
  // The camera is 25 from the hit point used below, which gives 0.75. Measured from the origin the
  // distance would be about 12.2 and the result about 0.88.
  s.fdata.camToWorld = Transform(Matrix(1), Vector(10.0f, -20.0f, 5.0f));
  // If begin() fails the test returns here, so end() runs only after a successful begin().
  ASSERT_EQ(s.begin(), 1);
  TexHarness<TexFalloff> t;
  t.setInt("type", 4);
  t.start();
  LumoContext rc;
  rc.renderer = &s.renderer;
  rc.hitPoint = Vector(10.0f, 5.0f, 5.0f);
  EXPECT_NEAR(t->falloff.getTexFloat(rc), 0.75f, 1e-6f);
  s.end();
}

TEST(TexFalloff, FresnelIsMonotoneInTheAngle) {
  float last = 0.0f;
  for (int deg = 0; deg <= 90; deg += 5) {
    const double th = deg * M_PI / 180.0;
    // Calls the Fresnel function directly with a view vector, so no texture or context is needed.
    const float r =
        falloffFresnel(Vector(float(std::sin(th)), 0.0f, float(std::cos(th))), Vector(0.0f, 0.0f, 1.0f), 1.6f);
    EXPECT_GE(r, last - 1e-6f) << deg;
    EXPECT_LE(r, 1.0f);
    last = r;
  }
}

} // namespace
