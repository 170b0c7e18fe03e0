// Light arithmetic against closed forms: the units table, the transform
// inverse, distance attenuation, the soft-shadow box, beam factors, areas,
// the projector mappings and the open divisions that must stay finite.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/lights/base/light_math.h"
#include "plugins/textures/TexMax/max_light_shapes.h"
#include "tests/support/light_fixtures.h"

using namespace LightFixtures;
using namespace LumoTextures;
using LUtils::Color;
using LUtils::Matrix;

namespace {

// Each row checks one units code against a product worked out by hand. Units 4 gives 0.683 * 2 /
// 0.5 = 2.732, and units 3 gives 683 * 0.001 * 2 / 0.5 / 4 = 0.683. Codes outside the table, 7 and
// -1 here, must return the plain intensity.
TEST(LightUnits, MultiplierTable) {
  const PhotometricScales none;
  PhotometricScales small;
  small.p = 0.001f;
  small.q = float(0.001 / (0.01 * 0.01)); // 10
  struct Row {
    int units;
    float intensity;
    Color color;
    PhotometricScales scales;
    float area;
    float want;
  };
  const float a = 0.5f; // the average of (0.5, 0.25, 0.75)
  const Color c(0.5f, 0.25f, 0.75f);
  const Row rows[] = {
      {0, 3.0f, Color(2.0f, 1.0f, 0.0f), none, 1.0f, 3.0f},
      {2, 3.0f, Color(2.0f, 1.0f, 0.0f), none, 1.0f, 3.0f}, // a = 1: colour (6, 3, 0)
      {4, 2.0f, c, small, 1.0f, 0.683f * 2.0f / a},
      {2, 2.0f, c, small, 1.0f, 10.0f * 2.0f / a},
      {1, 2.0f, c, none, 39.47842f, 2.0f / a / 39.47842f},
      {3, 2.0f, c, small, 4.0f, 683.0f * 0.001f * 2.0f / a / 4.0f},
      {7, 5.0f, c, small, 1.0f, 5.0f},
      {-1, 5.0f, c, small, 1.0f, 5.0f},
      // A black colour or a light of no area: a finite black light.
      {1, 2.0f, Color(0.0f, 0.0f, 0.0f), none, 1.0f, 0.0f},
      {4, 2.0f, Color(0.0f, 0.0f, 0.0f), none, 1.0f, 0.0f},
      {3, 2.0f, c, none, 0.0f, 0.0f},
  };
  for (const Row &r : rows) {
    // Counts calls of the area callback: it must run exactly once for units 1 and 3 with a
    // non-black colour, and otherwise not at all.
    int areaCalls = 0;
    const float k = intensityMultiplier(r.units, r.intensity, r.color, r.scales, [&] {
      ++areaCalls;
      return r.area;
    });
    // The relative part scales with the expected value; the absolute part keeps some tolerance for
    // rows that want 0.
    EXPECT_NEAR(k, r.want, 1e-5f * std::fabs(r.want) + 1e-7f) << "units " << r.units;
    const bool areaUsed = (r.units == 1 || r.units == 3) && colorAverage(r.color) != 0.0f;
    EXPECT_EQ(areaCalls, areaUsed ? 1 : 0) << "units " << r.units;
  }
}

TEST(LightTransform, InverseAndSingular) {
  // The axes are swapped, scaled unequally and one is negated, so a transpose used as the inverse
  // would fail the round trip. The non-zero offset makes the inverse's own offset count too.
  const Transform t(Matrix(Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 4.0f), Vector(0.0f, -1.0f, 0.0f)),
                    Vector(1.0f, 2.0f, 3.0f));
  const Transform inv = t.inverse();
  const Vector p(0.3f, -2.0f, 5.0f);
  const Vector back = inv * (t * p);
  EXPECT_NEAR(back.x, p.x, 1e-5f);
  EXPECT_NEAR(back.y, p.y, 1e-5f);
  EXPECT_NEAR(back.z, p.z, 1e-5f);

  // The second vector is twice the first, so the determinant is 0 and dividing by it would give
  // infinities or NaN.
  const Transform singular(Matrix(Vector(1.0f, 2.0f, 3.0f), Vector(2.0f, 4.0f, 6.0f), Vector(0.0f, 0.0f, 1.0f)),
                           Vector(1.0f, 1.0f, 1.0f));
  const Transform z = singular.inverse();
  EXPECT_TRUE(finite(z));
  EXPECT_EQ(z * Vector(5.0f, 6.0f, 7.0f), Vector(0.0f, 0.0f, 0.0f));
}

TEST(LightFrame, FixedVectorsAndFallback) {
  // The second direction is parallel to the first fixed vector, where a cross product with that
  // vector vanishes.
  for (const Vector &w : {Vector(0.0f, 0.0f, 1.0f), normalize(Vector(0.643782f, 0.98432f, 0.324632f)),
                          normalize(Vector(-1.0f, 2.0f, 0.5f))}) {
    Vector u, v;
    fixedVectorFrame(w, u, v);
    EXPECT_NEAR(u.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(v.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(dotf(u, w), 0.0f, 1e-5f);
    EXPECT_NEAR(dotf(v, w), 0.0f, 1e-5f);
    EXPECT_NEAR(dotf(u, v), 0.0f, 1e-5f);
  }
  // Along the first fixed vector the second one takes its place.
  Vector u, v;
  const Vector k1 = normalize(Vector(0.643782f, 0.98432f, 0.324632f));
  fixedVectorFrame(k1, u, v);
  const Vector want = normalize(crossf(k1, Vector(0.432902f, 0.43223f, 0.908953f)));
  // Both vectors have unit length, so a dot product of 1 also fixes the sign; swapping the cross
  // product's operands would give -1.
  EXPECT_NEAR(dotf(u, want), 1.0f, 1e-5f);
}

TEST(LightShapes, DistanceAttenuationTable) {
  struct Row {
    DistanceFalloff f{};
    float d;
    float want;
  };
  auto decay = [](int type, float start) {
    DistanceFalloff f{};
    f.decayType = type;
    f.decayStart = start;
    return f;
  };
  auto nearFar = [](int nearOn, float ns, float ne, int farOn, float fs, float fe, int type) {
    DistanceFalloff f{};
    f.nearAtten = nearOn;
    f.nearStart = ns;
    f.nearEnd = ne;
    f.farAtten = farOn;
    f.farStart = fs;
    f.farEnd = fe;
    f.decayType = type;
    f.decayStart = 0.1f;
    return f;
  };
  // Worked values: decay 2 from 1 at distance 2 gives (1 / 2)² = 0.25; near 1 to 3 at distance 2
  // gives (2 - 1) / (3 - 1) = 0.5; far 5 to 10 at 7.5 gives (10 - 7.5) / 5 = 0.5. The near range 2
  // to 2 has no width and must give full light from its start on.
  const Row rows[] = {
      {decay(2, 1.0f), 2.0f, 0.25f},
      {decay(2, 1.0f), 0.5f, 1.0f}, // no gain inside decay_start
      {decay(1, 10.0f), 20.0f, 0.5f},
      {decay(5, 10.0f), 20.0f, 0.5f}, // any other type decays like 1
      {decay(0, 10.0f), 20.0f, 1.0f},
      {decay(2, 1.0f), 0.0f, 1.0f}, // no decay below 1e-6
      {nearFar(1, 1.0f, 3.0f, 0, 0.0f, 0.0f, 0), 2.0f, 0.5f},
      {nearFar(1, 1.0f, 3.0f, 0, 0.0f, 0.0f, 0), 1.0f, 0.0f},
      {nearFar(1, 1.0f, 3.0f, 0, 0.0f, 0.0f, 0), 3.0f, 1.0f},
      // Nearer than the near start: 0 and neither far nor decay is looked at.
      {nearFar(1, 1.0f, 3.0f, 1, 0.0f, 0.0f, 2), 0.5f, 0.0f},
      {nearFar(1, 2.0f, 2.0f, 0, 0.0f, 0.0f, 0), 2.0f, 1.0f},
      {nearFar(1, 2.0f, 2.0f, 0, 0.0f, 0.0f, 0), 7.0f, 1.0f},
      {nearFar(0, 0.0f, 0.0f, 1, 5.0f, 10.0f, 0), 7.5f, 0.5f},
      {nearFar(0, 0.0f, 0.0f, 1, 5.0f, 10.0f, 0), 10.0f, 0.0f},
      {nearFar(0, 0.0f, 0.0f, 1, 5.0f, 10.0f, 0), 10.5f, 0.0f},
      {nearFar(0, 0.0f, 0.0f, 1, 5.0f, 10.0f, 0), 4.0f, 1.0f},
  };
  for (const Row &r : rows) EXPECT_NEAR(distAtten(r.f, r.d), r.want, 1e-6f) << "d " << r.d;
}

TEST(LightShapes, BoxFaceWeights) {
  float w[6], c[6];
  ASSERT_TRUE(boxFaceWeights(Vector(2.0f, 1.0f, 1.0f), w, c));
  // Opposite faces share an area: 2 * 1 for the z and y pairs, 1 * 1 for the x pair. The total is
  // 10, hence 0.2 four times and 0.1 twice.
  const float want[6] = {0.2f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(w[i], want[i], 1e-6f) << i;
  // The cumulative table must end at 1 so that u = 1 still falls on the last face.
  EXPECT_FLOAT_EQ(c[5], 1.0f);
  float s = -1.0f;
  EXPECT_EQ(chooseBoxFace(w, c, 0.0f, s), 0); // u = 0: face 0 at its far U edge
  EXPECT_FLOAT_EQ(s, 1.0f);
  // Face 2 covers u from 0.4 to 0.6, and s runs backwards over it: (0.6 - 0.5) / 0.2 = 0.5.
  EXPECT_EQ(chooseBoxFace(w, c, 0.5f, s), 2);
  EXPECT_NEAR(s, 0.5f, 1e-5f);
  EXPECT_EQ(chooseBoxFace(w, c, 1.0f, s), 5);
  EXPECT_NEAR(s, 0.0f, 1e-5f);
  // Face 5 is x = +2 / 2; the other two coordinates are (0.5 - 0.5) * 1 and (0.25 - 0.5) * 1.
  const Vector p = boxPoint(5, 0.5f, 0.25f, Vector(2.0f, 1.0f, 1.0f));
  EXPECT_EQ(p, Vector(1.0f, 0.0f, -0.25f));

  // The default sizes (only shadowRadius set) give no box: zero tables, false,
  // and a face choice that stays finite.
  EXPECT_FALSE(boxFaceWeights(Vector(2.0f, 0.0f, 0.0f), w, c));
  // The arrays still hold the weights of the first box, so the failing call has to overwrite them.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w[i], 0.0f);
  EXPECT_EQ(chooseBoxFace(w, c, 0.0f, s), 0);
  EXPECT_TRUE(std::isfinite(s));
}

TEST(LightShapes, CubeProjection) {
  const Matrix id(1);
  // Cube faces are numbered differently from box faces: face 0 lies on x here, while box face 5 is
  // the one at +x. The largest component is m = 2, so u = 0.5 + 0.5 * 0.5 / 2 = 0.625 and v = 0.5
  // + 0.5 * 1 / 2 = 0.75.
  Transform t = cubeProjection(Vector(2.0f, 1.0f, 0.5f), id);
  EXPECT_NEAR(t.offs.x, 0.625f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 0.75f, 1e-6f);
  EXPECT_EQ(t.offs.z, 0.0f);
  // du/dz = 0.5 / m, du/dx = 0.5 q.z / m²; dw/dx = s2 = −1 on face 0.
  EXPECT_NEAR(t.m.f[2].x, 0.25f, 1e-6f);
  EXPECT_NEAR(t.m.f[0].x, 0.0625f, 1e-6f);
  EXPECT_EQ(t.m.f[0].z, -1.0f);
  // A tie keeps the earlier axis: x, face 0.
  t = cubeProjection(Vector(1.0f, 1.0f, 0.0f), id);
  EXPECT_NEAR(t.offs.x, 0.5f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 1.0f, 1e-6f);
  // Face 5 (−z): u = 0.5 + 0.5 x / m, v = 0.5 + 0.5 y / m.
  t = cubeProjection(Vector(0.5f, -1.0f, -2.0f), id);
  EXPECT_NEAR(t.offs.x, 0.625f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 0.25f, 1e-6f);
}

TEST(LightShapes, BeamFactorsAndAreas) {
  EXPECT_FLOAT_EQ(rectBeamFactor(0.2f, 0.1f, 0.5f, 1.0f), 1.0f);
  EXPECT_FLOAT_EQ(rectBeamFactor(1.1f, 0.0f, 0.5f, 1.0f), 0.0f);
  EXPECT_NEAR(rectBeamFactor(0.75f, 0.0f, 0.5f, 1.0f), 0.5f, 1e-6f);
  // Each axis is halfway through its edge, so f = 0.5 * 0.5, and the smooth step is applied once
  // to the product: 3 * 0.25² - 2 * 0.25³ = 0.15625. Smoothing each axis first would give 0.25.
  EXPECT_NEAR(rectBeamFactor(0.75f, 0.75f, 0.5f, 1.0f), 0.15625f, 1e-6f); // f = 0.25

  const float pi = float(M_PI);
  EXPECT_NEAR(spotLightArea(pi, pi), 2.0f * pi * pi, 1e-4f);
  EXPECT_EQ(spotLightArea(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(directLightArea(1.0f), 9.869605f);
  // A beam of no size reports area 1, unlike the spot's 0 above, so dividing by it stays finite.
  EXPECT_EQ(directLightArea(0.0f), 1.0f);
  EXPECT_NEAR(directLightArea(2.0f), 4.0f * 9.869605f, 1e-5f);
}

TEST(LightShapes, ProjectorMappings) {
  const Matrix id(1);
  // A spot looking down −z: the axis maps to the centre.
  Transform t = spotProjection(Vector(0.0f, 0.0f, -2.0f), 0.5f, 0.5f, id);
  EXPECT_NEAR(t.offs.x, 0.5f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 0.5f, 1e-6f);
  // x / -z = 0.5 equals the beam's half-width, so the point lands on the map's edge at u = 1.
  t = spotProjection(Vector(1.0f, 0.0f, -2.0f), 0.5f, 0.5f, id);
  EXPECT_NEAR(t.offs.x, 1.0f, 1e-6f);
  // A parallel beam ignores depth: u = 0.5 + 0.5 * 1 / 2 and v = 0.5 - 0.5 * 2 / 4, whatever z is.
  // The derivatives below are 0.5 / 2 and 0.5 / 4.
  t = directProjection(Vector(1.0f, -2.0f, -7.0f), 2.0f, 4.0f, id);
  EXPECT_NEAR(t.offs.x, 0.75f, 1e-6f);
  EXPECT_NEAR(t.offs.y, 0.25f, 1e-6f);
  EXPECT_NEAR(t.m.f[0].x, 0.25f, 1e-6f);
  EXPECT_NEAR(t.m.f[1].y, 0.125f, 1e-6f);
}

// The divisions the formulas leave open all give finite values.
TEST(LightShapes, OpenDivisionsStayFinite) {
  const Matrix id(1);
  EXPECT_TRUE(finite(cubeProjection(Vector(0.0f, 0.0f, 0.0f), id)));
  EXPECT_TRUE(finite(spotProjection(Vector(1.0f, 1.0f, 0.0f), 0.5f, 0.5f, id)));
  EXPECT_TRUE(finite(spotProjection(Vector(0.0f, 0.0f, 0.0f), 0.5f, 0.5f, id)));
  EXPECT_TRUE(finite(directProjection(Vector(1.0f, 1.0f, -1.0f), 0.0f, 0.0f, id)));
  // Hotspot equals fall-off, so the edge has zero width.
  EXPECT_TRUE(std::isfinite(rectBeamFactor(0.9f, 0.95f, 1.0f, 1.0f)));
  EXPECT_TRUE(std::isfinite(rectBeamFactor(0.0f, 0.0f, 0.0f, 0.0f)));
  // The ratio is a huge finite number; cubing it in the smooth step without clamping would
  // overflow a float.
  EXPECT_TRUE(std::isfinite(rectBeamFactor(finiteRatio(1.0f, 0.0f), 0.0f, 0.5f, 1.0f)));
  EXPECT_TRUE(finite(Transform(0).inverse()));
  Vector u, v;
  // A zero direction makes the cross products with both fixed vectors vanish, so the fallback
  // cannot help either.
  fixedVectorFrame(Vector(0.0f, 0.0f, 0.0f), u, v);
  EXPECT_TRUE(finite(u) && finite(v));
  // 0 / 0 counts as 0, while a non-zero numerator over 0 keeps its sign and becomes a large finite
  // value.
  EXPECT_EQ(finiteRatio(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(finiteRatio(-1.0f, 0.0f), -1e18f);
}

} // namespace
