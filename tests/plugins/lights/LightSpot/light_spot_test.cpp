// LightSpot as the plug-in manager loads it: its library and parameters, the
// cone with its linear and smooth penumbra, the barn doors, the decay, the
// units area from the whole angles, the shadow disc and the cone photons.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/loaded_light.h"

using namespace LightFixtures;

namespace {

class LightSpotTest : public LoadedLight {
protected:
  void SetUp() override { load(LIGHT_SPOT_LIBRARY, "LightSpot"); }
  void setFloat(const char *name, double v) { set(new DefRealParam(name, v)); }
  void setInt(const char *name, int v) { set(new DefIntParam(name, v)); }
  // The light at (0, 0, 1) looking down; the shading point on the plane z = 0
  // at angle `alpha` from the axis, towards +x (azimuth 0) or +y (90°).
  static Vector pointAt(float alpha, bool alongY = false) {
    const float t = std::tan(alpha);
    return alongY ? Vector(0.0f, t, 0.0f) : Vector(t, 0.0f, 0.0f);
  }
};

TEST_F(LightSpotTest, LibraryTypeAndParameters) {
  expectLibrary("LightSpot", "Spot light plugin for Lumo", 2005040411u);
  std::vector<ParamRow> rows = pointLightRows();
  rows.insert(
      rows.end(),
      {{"coneAngle", paramtype_float, "1", "The entire spot cone, in radians"},
       {"penumbraAngle", paramtype_float, "0",
        "The penumbra region, in radians; positive is outside the spot cone; negative is inside"},
       {"falloffType", paramtype_int, "0",
        "The type of transition in the penumbra region; 0 - linear; 1 - smooth cubic"},
       {"decay", paramtype_float, "2", nullptr},
       {"barnDoor", paramtype_bool, "0", "true to produce a barn door effect."},
       {"barnDoorLeft", paramtype_float, "20", "angle between the light direction and the left barn door"},
       {"barnDoorRight", paramtype_float, "20", "angle between the light direction and the right barn door"},
       {"barnDoorTop", paramtype_float, "20", "angle between the light direction and the top barn door"},
       {"barnDoorBottom", paramtype_float, "20", "angle between the light direction and the bottom barn door"}});
  expectParamRows(paramDesc(), rows);
}

// Beam factors without falloff: decay 0, no cut-off.
TEST_F(LightSpotTest, ConeAndPenumbraTable) {
  struct Row {
    float cone, penumbra;
    int falloff;
    float alpha;
    float want;
  };
  auto smooth = [](float alpha, float inner, float outer) {
    const float t = (std::cos(alpha) - std::cos(outer)) / (std::cos(inner) - std::cos(outer));
    return t * t * (3.0f - 2.0f * t);
  };
  const Row rows[] = {
      {1.0f, 0.2f, 0, 0.45f, 1.0f}, // inside: band (0.5, 0.7)
      {1.0f, 0.2f, 0, 0.6f, 0.5f},  // linear in angle across the band
      {1.0f, 0.2f, 0, 0.65f, 0.25f},
      {1.0f, 0.2f, 0, 0.72f, 0.0f},
      {1.0f, -0.2f, 0, 0.35f, 0.75f}, // inside the cone: band (0.3, 0.5)
      {1.0f, 0.2f, 1, 0.45f, 1.0f},
      {1.0f, 0.2f, 1, 0.6f, smooth(0.6f, 0.5f, 0.7f)},
      {1.0f, 0.2f, 1, 0.52f, smooth(0.52f, 0.5f, 0.7f)},
      {1.0f, 0.2f, 1, 0.72f, 0.0f},
      {1.0f, 0.0f, 0, 0.49f, 1.0f}, // a hard edge
      {1.0f, 0.0f, 0, 0.51f, 0.0f},
      {1.0f, 0.0f, 1, 0.49f, 1.0f},
      {1.0f, 0.0f, 1, 0.51f, 0.0f},
      // A negative penumbra wider than the cone is cut to −coneAngle: the
      // band (−0.5, 0.5), so the axis gets half.
      {1.0f, -3.0f, 0, 0.0f, 0.5f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.cone << " " << r.penumbra << " " << r.falloff << " " << r.alpha);
    unload();
    SetUp();
    placeAt(1.0f);
    setFloat("decay", 0.0);
    setFloat("cutoffThreshold", 0.0);
    setFloat("coneAngle", r.cone);
    setFloat("penumbraAngle", r.penumbra);
    setInt("falloffType", r.falloff);
    start();
    LightContext rc(&renderer.sequence);
    rc.hitPoint = pointAt(r.alpha);
    EXPECT_NEAR(attenuated(rc).r, r.want, 2e-5f);
    // The same beam towards +y and −x: a cone has no azimuth.
    rc.hitPoint = pointAt(r.alpha, true);
    EXPECT_NEAR(attenuated(rc).r, r.want, 2e-5f);
    rc.hitPoint = -pointAt(r.alpha);
    EXPECT_NEAR(attenuated(rc).r, r.want, 2e-5f);
  }
}

// Faults of the beam's arithmetic: a band of no width (cone or door) met
// exactly at its bound, and a shading point at the light itself, stay finite.
TEST_F(LightSpotTest, EdgeAndLightPositionStayFinite) {
  enum Where { coneEdge, doorEdge, atLight };
  struct Row {
    int falloff;
    float penumbra;
    Where where;
  };
  const Row rows[] = {{0, 0.0f, coneEdge}, {1, 0.0f, coneEdge}, {0, 0.0f, doorEdge},
                      {1, 0.0f, doorEdge}, {0, 0.0f, atLight},  {1, 0.2f, atLight}};
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.falloff << " " << r.penumbra << " " << int(r.where));
    unload();
    SetUp();
    placeAt(1.0f);
    setFloat("cutoffThreshold", 0.0);
    setFloat("penumbraAngle", r.penumbra);
    setInt("falloffType", r.falloff);
    // The direction to the point as the light computes it, and a cone (or a
    // right door) whose bound is exactly its angle.
    const Vector p(-0.5f, 0.0f, 0.0f);
    Vector l = Vector(0.0f, 0.0f, 1.0f) - p;
    l = l / l.length();
    const float alpha = std::acos(l.z), beta = std::atan2(l.x, l.z);
    // At the light the direction is zero, at 90° to the axis: a cone wider
    // than π holds it, so the distance alone decides.
    setFloat("coneAngle", r.where == atLight ? 3.2 : r.where == doorEdge ? 3.0 : double(2.0f * alpha));
    if (r.where == doorEdge) {
      setInt("barnDoor", 1);
      setFloat("barnDoorRight", double(beta));
    }
    start();
    LightContext rc(&renderer.sequence);
    rc.hitPoint = r.where == atLight ? Vector(0.0f, 0.0f, 1.0f) : p;
    const Color c = attenuated(rc);
    EXPECT_TRUE(finite(c)) << c.r;
    if (r.where == doorEdge || (r.where == coneEdge && r.falloff == 0)) {
      EXPECT_EQ(c.r, 0.0f); // from the bound on, nothing
    }
    if (r.where == atLight) {
      EXPECT_NEAR(c.r, 1e12f, 1e6f); // the squared distance held at 1e-12
    }
  }
}

TEST_F(LightSpotTest, DecayAndHardShadowRay) {
  struct Row {
    float decay, want;
  };
  for (const Row &r : {Row{2.0f, 0.25f}, Row{1.0f, 0.5f}, Row{0.0f, 1.0f}}) {
    SCOPED_TRACE(r.decay);
    unload();
    SetUp();
    placeAt(2.0f);
    setFloat("decay", r.decay);
    start();
    LightContext rc(&renderer.sequence);
    RecordingBRDF brdf;
    EXPECT_NEAR(illuminate(rc, brdf).r, r.want, 1e-6f);
    ASSERT_EQ(rc.lastChild()->traces.size(), 1u);
    EXPECT_EQ(rc.lastChild()->traces[0].ray.direction, Vector(0.0f, 0.0f, 2.0f));
  }
}

// Doors at 0.3 with a penumbra of 0.2 ramp over (0.3, 0.5) on their own
// side only; default doors (20 rad) cut nothing; a direction in a door
// pair's hinge plane gets nothing.
TEST_F(LightSpotTest, BarnDoorTable) {
  struct Row {
    const char *door;
    float alpha;
    bool alongY, negative;
    float want;
  };
  const Row rows[] = {
      {"barnDoorLeft", 0.4f, false, false, 0.5f}, // β = atan2(lx, lz) = −0.4: the left ramp on 0.4
      {"barnDoorLeft", 0.4f, false, true, 1.0f},
      {"barnDoorRight", 0.4f, false, true, 0.5f},
      {"barnDoorRight", 0.45f, false, true, 0.25f},
      {"barnDoorRight", 0.4f, false, false, 1.0f},
      {"barnDoorTop", 0.4f, true, false, 0.5f},
      {"barnDoorTop", 0.4f, true, true, 1.0f},
      {"barnDoorBottom", 0.4f, true, true, 0.5f},
      {"barnDoorBottom", 0.6f, true, true, 0.0f},
      {nullptr, 1.2f, false, false, 1.0f}, // default doors
      {nullptr, 1.2f, true, true, 1.0f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << (r.door ? r.door : "defaults") << " " << r.alpha << " " << r.alongY << " "
                                    << r.negative);
    unload();
    SetUp();
    placeAt(1.0f);
    setFloat("decay", 0.0);
    setFloat("cutoffThreshold", 0.0);
    setFloat("coneAngle", 3.0);
    setFloat("penumbraAngle", 0.2);
    setInt("barnDoor", 1);
    if (r.door) setFloat(r.door, 0.3);
    start();
    LightContext rc(&renderer.sequence);
    rc.hitPoint = pointAt(r.alpha, r.alongY) * (r.negative ? -1.0f : 1.0f);
    EXPECT_NEAR(attenuated(rc).r, r.want, 2e-5f);
  }
  // Straight along +y (lx² + lz² = 0) or +x (ly² + lz² = 0) from a light at
  // the origin.
  for (const Vector &p : {Vector(0.0f, 1.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f)}) {
    for (int doors : {0, 1}) {
      unload();
      SetUp();
      setFloat("decay", 0.0);
      setFloat("cutoffThreshold", 0.0);
      setFloat("coneAngle", 3.2);
      setInt("barnDoor", doors);
      start();
      LightContext rc(&renderer.sequence);
      rc.hitPoint = p;
      rc.normal = rc.bumpedNormal = -p;
      EXPECT_EQ(attenuated(rc).r, doors ? 0.0f : 1.0f) << doors << " " << p.x;
    }
  }
}

// Lumens divide by the area of the whole angles as set (before the cone is
// halved): (1 − (cos((a + b) / 2) + cos((a − b) / 2)) / 2) · 2π².
TEST_F(LightSpotTest, LumensDivideByTheWholeAngleArea) {
  placeAt(1.0f);
  setInt("units", 1);
  setFloat("intensity", 10.0);
  setFloat("coneAngle", 1.0);
  setFloat("penumbraAngle", 0.4);
  setFloat("decay", 0.0);
  start();
  LightContext rc(&renderer.sequence);
  const double pi = 3.14159265358979;
  const double area = (1.0 - (std::cos(1.4 / 2.0) + std::cos(0.6 / 2.0)) / 2.0) * 2.0 * pi * pi;
  EXPECT_NEAR(attenuated(rc).r, 10.0 / area, 1e-4 * 10.0 / area);
}

TEST_F(LightSpotTest, ShadowDiscInTheLightsPlane) {
  // The light turned so its X axis is world y and Y is world −x, scaled 2.
  const Matrix m(Vector(0.0f, 2.0f, 0.0f), Vector(-2.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 2.0f));
  set(new DefTransformParam("transform", Transform(m, Vector(0.0f, 0.0f, 3.0f))));
  setFloat("shadowRadius", 0.25);
  setInt("shadowSubdivs", 3);
  setFloat("coneAngle", 3.0);
  start();
  LightContext rc(&renderer.sequence);
  RecordingBRDF brdf;
  illuminate(rc, brdf);
  const ShadowChild *child = rc.lastChild();
  ASSERT_EQ(child->traces.size(), 9u);
  for (const TraceRecord &t : child->traces) {
    const Vector q = t.ray.origin + t.ray.direction - Vector(0.0f, 0.0f, 3.0f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_LE(q.length(), 0.5f + 1e-5f); // radius 0.25 on axes of length 2
  }
}

TEST_F(LightSpotTest, PhotonsFillTheHalfCone) {
  setFloat("coneAngle", 1.2);
  setFloat("penumbraAngle", 0.3);
  set(new DefColorParam("color", Color(1.0f, 2.0f, 3.0f)));
  start();
  const float cosHalf = std::cos(0.6f);
  std::vector<double> cosines;
  for (int i = 0; i < 64; ++i) {
    LightContext rc(&renderer.sequence);
    rc.rayFlags = LumoContext::flagEmissionDensities;
    rc.values = {(float(i) + 0.5f) / 64.0f, float(i % 8) / 8.0f};
    light->emitPhoton(rc, 0.5f);
    const Vector d = rc.rawDirection;
    EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
    // Uniform in solid angle: cos θ uniform on [cos h, 1].
    cosines.push_back((-double(d.z) - cosHalf) / (1.0 - cosHalf));
    EXPECT_NEAR(rc.photonPower.g, 2.0f * (1.0f - cosHalf) * 0.5f, 1e-6f);
    EXPECT_NEAR(rc.emissionDirectionDensity, 1.0f - cosHalf, 1e-6f);
    EXPECT_EQ(rc.emissionAreaDensity, 1.0f);
  }
  EXPECT_LT(ksUniform(cosines), ksCritical01(cosines.size()));
  LightContext rc(&renderer.sequence);
  float area = 0.0f, dir = 0.0f;
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 1.0f);
  EXPECT_NEAR(dir, 1.0f - cosHalf, 1e-6f);
}

} // namespace
