// LightOmni as the plug-in manager loads it: its library and parameters, the
// d^−decay falloff, the units, the shadow disc and its photons, driven
// through its interfaces with a recording BRDF and shadow context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/loaded_light.h"

using namespace LightFixtures;

namespace {

// Checks the light's output, shadow rays and photons from outside, through its loaded library.
// Each test gets a freshly loaded light, sets the position and parameters it needs, then calls
// start before it illuminates or emits. The recording BRDF returns the light's colour, while the
// context keeps the spawned children and their traced rays for inspection.
class LightOmniTest : public LoadedLight {
protected:
  void SetUp() override { load(LIGHT_OMNI_LIBRARY, "LightOmni"); }
};

TEST_F(LightOmniTest, LibraryTypeAndParameters) {
  expectLibrary("LightOmni", "Omni light plugin for Lumo", 2004102150u);
  std::vector<ParamRow> rows = pointLightRows();
  rows.push_back({"decay", paramtype_float, "2", nullptr});
  expectParamRows(paramDesc(), rows);
}

TEST_F(LightOmniTest, DecayTable) {
  struct Row {
    float decay;
    float height;
    float want;
  };
  for (const Row &r : {Row{2.0f, 2.0f, 0.25f}, Row{0.0f, 2.0f, 1.0f}, Row{1.0f, 2.0f, 0.5f}, Row{2.0f, 0.5f, 4.0f}}) {
    SCOPED_TRACE(r.decay);
    // The fixture has already loaded a light, so each row replaces it and no decay or position
    // carries over from the row before.
    unload();
    SetUp();
    placeAt(r.height);
    set(new DefRealParam("decay", r.decay));
    start();
    LightContext rc(&renderer.sequence);
    RecordingBRDF brdf;
    const Color c = illuminate(rc, brdf);
    // The expected value is height^−decay, as 0.5^−2 = 4: the light grows past 1 at distances
    // below 1. The tolerance scales with it.
    EXPECT_NEAR(c.r, r.want, 1e-5f * r.want);
    // Hard shadows: one ray to the light's position.
    ASSERT_EQ(rc.lastChild()->traces.size(), 1u);
    // The direction is the whole vector to the light, not a unit one.
    EXPECT_EQ(rc.lastChild()->traces[0].ray.direction, Vector(0.0f, 0.0f, r.height));
    EXPECT_EQ(rc.spawns[0].dims, 1);
  }
}

TEST_F(LightOmniTest, LumensDivideByTheSphereArea) {
  placeAt(1.0f);
  set(new DefIntParam("units", 1));
  set(new DefRealParam("intensity", 10.0));
  set(new DefColorParam("color", Color(0.5f, 1.0f, 1.5f)));
  renderer.addUnits(0.5, 2.0); // Q = 2 / 0.25 = 8
  start();
  LightContext rc(&renderer.sequence);
  RecordingBRDF brdf;
  const Color c = illuminate(rc, brdf);
  // Intensity 10 times Q = 8 over 4π² (39.47842) gives k ≈ 2.026, so red is about 1.013 and blue
  // about 3.04.
  const float k = 10.0f * 8.0f / 1.0f / 39.47842f;
  EXPECT_NEAR(c.r, 0.5f * k, 1e-5f);
  EXPECT_NEAR(c.b, 1.5f * k, 1e-5f);
}

TEST_F(LightOmniTest, SoftShadowsSampleTheDiscFacingThePoint) {
  placeAt(2.0f);
  set(new DefRealParam("shadowRadius", 0.5));
  set(new DefIntParam("shadowSubdivs", 4));
  start();
  LightContext rc(&renderer.sequence);
  rc.hitPoint = Vector(1.0f, 0.0f, 0.0f);
  RecordingBRDF brdf;
  illuminate(rc, brdf);
  // The subdivisions are squared: 4 ask for 16 samples.
  EXPECT_EQ(renderer.dmc.requested, std::vector<int>{16});
  EXPECT_EQ(rc.spawns[0].dims, 2);
  const Vector centre(0.0f, 0.0f, 2.0f);
  const Vector w = normalize(centre - rc.hitPoint);
  const ShadowChild *child = rc.lastChild();
  ASSERT_EQ(child->traces.size(), 16u);
  float widest = 0.0f;
  for (const TraceRecord &t : child->traces) {
    // Origin plus direction is the sampled light point, so p is its offset from the disc's centre.
    const Vector p = t.ray.origin + t.ray.direction - centre;
    EXPECT_NEAR(dotf(p, w), 0.0f, 1e-5f); // in the disc's plane
    EXPECT_LE(p.length(), 0.5f + 1e-5f);
    widest = std::fmax(widest, p.length());
  }
  // Samples bunched at the centre would pass the checks above; this one needs some near the rim.
  EXPECT_GT(widest, 0.4f);
}

TEST_F(LightOmniTest, AtTheLightAndPhotons) {
  set(new DefColorParam("color", Color(1.0f, 2.0f, 3.0f)));
  start();
  // The shading point at the light's position: finite light.
  LightContext rc(&renderer.sequence);
  rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, 1.0f);
  RecordingBRDF brdf;
  const Color c = illuminate(rc, brdf);
  EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));

  rc.rayFlags = LumoContext::flagEmissionDensities;
  rc.values = {0.0f, 0.0f};
  light->emitPhoton(rc, 0.25f);
  EXPECT_EQ(rc.rawDirection, Vector(0.0f, 0.0f, 1.0f));
  // Each channel is colour × 0.25 × 2, so red is 0.5.
  EXPECT_EQ(rc.photonPower, Color(0.5f, 1.0f, 1.5f));
  EXPECT_EQ(rc.emissionDirectionDensity, 2.0f);
  float area = 0.0f, dir = 0.0f;
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 1.0f);
  EXPECT_EQ(dir, 2.0f);
  EXPECT_EQ(light->getNumPhotons(), 250000);
}

} // namespace
