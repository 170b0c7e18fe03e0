// LightDirect by direct calls and as its library loads: the parameter table,
// the plane and beam tests, the shadow targets, the area and the photons of a
// beam, and the beam of no width that sends none.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/lights/LightDirect/direct_light.h"
#include "tests/support/light_fixtures.h"
#include "tests/support/loaded_light.h"

using namespace LightFixtures;
using LumoTextures::DirectLight;
using Direct = HeldLight<DirectLight>;

namespace {

class DirectLibraryTest : public LoadedLight {
protected:
  void SetUp() override { load(LIGHT_DIRECT_LIBRARY, "LightDirect"); }
};

TEST_F(DirectLibraryTest, LibraryTypeAndParameters) {
  expectLibrary("LightDirect", "Direct light plugin for Lumo", 2004102100u);
  std::vector<ParamRow> rows = pointLightRows();
  rows.push_back({"beamRadius", paramtype_float, "0", "0.0 if the light has no beam radius"});
  expectParamRows(paramDesc(), rows);
}

// The light's frame: turned 90° about x (its Z is world −y, Y is world z)
// and placed at (0, 0, 1); light-space coordinates (qx, qy, qz) are world
// (x, z − 1, −y).
class DirectLightTest : public ::testing::Test {
protected:
  void start(float beam, float shadowRadius = 0.0f) {
    const Matrix m(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f), Vector(0.0f, -1.0f, 0.0f));
    light.setTransform(Transform(m, Vector(0.0f, 0.0f, 1.0f)))
        .setFloat("beamRadius", beam)
        .setFloat("shadowRadius", shadowRadius)
        .setFloat("cutoffThreshold", 0.0);
    light.start(&renderer);
  }
  float attenuationAt(const Vector &p) {
    rc.hitPoint = p;
    return light->getAttenuation(rc).r;
  }

  LightRenderer renderer;
  Direct light;
  LightContext rc{&renderer.sequence};
};

TEST_F(DirectLightTest, PlaneAndBeamTable) {
  struct Row {
    float beam;
    Vector p;
    float want;
  };
  const Row rows[] = {
      {0.0f, Vector(50.0f, 3.0f, -40.0f), 1.0f}, // anywhere on the −Z side
      {0.0f, Vector(0.3f, 0.0f, 7.0f), 1.0f},    // on the light's plane: lit
      {0.0f, Vector(0.0f, -0.001f, 0.0f), 0.0f}, // qz > 0
      {1.0f, Vector(0.5f, 2.0f, 1.5f), 1.0f},    // inside the beam
      {1.0f, Vector(1.0f, 2.0f, 1.0f), 1.0f},    // on its boundary: qx² + qy² = 1
      {1.0f, Vector(0.0f, 2.0f, 2.01f), 0.0f},   // outside
      {1.0f, Vector(0.0f, -2.0f, 1.0f), 0.0f},   // behind, on the axis
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.beam << " " << r.p.x << " " << r.p.y << " " << r.p.z);
    light.stop();
    start(r.beam);
    EXPECT_EQ(attenuationAt(r.p), r.want);
    EXPECT_EQ(light->getLightVector(rc), Vector(0.0f, -1.0f, 0.0f));
  }
}

// The shadow ray aims at the point's foot on the light's plane (jittered over
// shadowRadius); it ends there with a beam and runs on without one. On the
// +Z side the vector is zero and the point stays unlit.
TEST_F(DirectLightTest, ShadowTargets) {
  struct Row {
    float beam, shadowRadius;
    Vector p;
    float u, v;
    Vector want;
    float range;
  };
  const Row rows[] = {
      {0.0f, 0.0f, Vector(0.25f, 3.0f, 0.5f), 0.7f, 0.2f, Vector(0.0f, -3.0f, 0.0f), 1e18f},
      {2.0f, 0.0f, Vector(0.25f, 3.0f, 0.5f), 0.7f, 0.2f, Vector(0.0f, -3.0f, 0.0f), 1.0f},
      // ρ = √0.25 · 0.5 = 0.25 at ψ = π/2: light-space qy + 0.25, world z + 0.25.
      {0.0f, 0.5f, Vector(0.25f, 3.0f, 0.5f), 0.25f, 0.25f, Vector(0.0f, -3.0f, 0.25f), 1e18f},
      {0.0f, 0.0f, Vector(0.0f, -1.0f, 0.0f), 0.5f, 0.5f, Vector(0.0f, 0.0f, 0.0f), 1e18f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.beam << " " << r.shadowRadius << " " << r.p.y);
    light.stop();
    start(r.beam, r.shadowRadius);
    float range = 0.0f;
    const Vector d = light->samplePoint(rc, r.p, r.u, r.v, range, nullptr);
    EXPECT_NEAR(d.x, r.want.x, 1e-6f);
    EXPECT_NEAR(d.y, r.want.y, 1e-6f);
    EXPECT_NEAR(d.z, r.want.z, 1e-6f);
    EXPECT_EQ(range, r.range);
  }
  // Through the sampling: a point behind the light gets nothing and no ray.
  light.stop();
  start(0.0f);
  rc.hitPoint = Vector(0.0f, -1.0f, 0.0f);
  rc.normal = rc.bumpedNormal = Vector(0.0f, -1.0f, 0.0f);
  RecordingBRDF brdf;
  EXPECT_EQ(light->sampleIllumination(rc, brdf, nullptr).r, 0.0f);
  EXPECT_TRUE(rc.children.empty() || rc.lastChild()->traces.empty());
  // A lit point facing the light: one unbounded shadow ray towards the plane.
  rc.hitPoint = Vector(0.0f, 2.0f, 0.0f);
  EXPECT_EQ(light->sampleIllumination(rc, brdf, nullptr).r, 1.0f);
  ASSERT_NE(rc.lastChild(), nullptr);
  ASSERT_EQ(rc.lastChild()->traces.size(), 1u);
  EXPECT_EQ(rc.lastChild()->traces[0].end, double(1e18f));
  EXPECT_EQ(rc.lastChild()->traces[0].ray.direction, Vector(0.0f, -2.0f, 0.0f));
}

TEST_F(DirectLightTest, BeamPhotonsAndDensities) {
  light.setColor("color", Color(1.0f, 2.0f, 4.0f));
  start(2.0f);
  EXPECT_NEAR(light->getLightArea(), 4.0f * 9.869605f, 1e-5f);
  EXPECT_EQ(light->getNumPhotons(), 500 * 500);
  EXPECT_EQ(light->getNumCausticPhotons(), 1000 * 1000);
  const float pi = 3.1415927f;
  for (int i = 0; i < 16; ++i) {
    LightContext p(&renderer.sequence);
    p.rayFlags = LumoContext::flagEmissionDensities;
    p.values = {(float(i) + 0.5f) / 16.0f, float(i % 4) / 4.0f};
    light->emitPhoton(p, 0.5f);
    // A point of the beam's disc in the light's plane, leaving along −Z.
    const Vector q = p.rayOrigin - Vector(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_LE(std::sqrt(q.x * q.x + q.z * q.z), 2.0f + 1e-5f);
    EXPECT_NEAR(std::sqrt(q.x * q.x + q.z * q.z), 2.0f * std::sqrt(p.values[0]), 1e-5f);
    EXPECT_EQ(p.rawDirection, Vector(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(p.photonPower.b, 4.0f * (4.0f * 0.5f * 1.4142135f * 0.5f), 1e-5f);
    EXPECT_EQ(p.emissionDirectionDensity, 1.0f);
    EXPECT_NEAR(p.emissionAreaDensity, 1.0f / (pi * 4.0f), 1e-7f);
  }
  // Direction density 1 only within 1e-3 of the light direction.
  float area = 0.0f, dir = 0.0f;
  rc.unitDirection = Vector(0.0f, -1.0f, 0.0f);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(dir, 1.0f);
  EXPECT_NEAR(area, 1.0f / (pi * 4.0f), 1e-7f);
  rc.unitDirection = normalize(Vector(0.002f, -1.0f, 0.0f));
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(dir, 1e18f);
  rc.unitDirection = normalize(Vector(0.0005f, -1.0f, 0.0f));
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(dir, 1.0f);
}

// A beam of no width lights the whole half-space with unbounded shadow
// rays and divides lumens by 1, but sends no photons: they would carry no
// energy at an infinite area density.
TEST_F(DirectLightTest, NoBeamSendsNoPhotons) {
  light.setInt("units", 1).setFloat("intensity", 3.0);
  start(0.0f);
  EXPECT_EQ(light->getLightArea(), 1.0f);
  EXPECT_NEAR(attenuationAt(Vector(0.0f, 1e4f, 0.0f)) * light->color.r, 3.0f, 1e-5f);
  EXPECT_EQ(light->getNumPhotons(), 0);
  EXPECT_EQ(light->getNumCausticPhotons(), 0);
  float area = 0.0f, dir = 0.0f;
  rc.unitDirection = Vector(0.0f, -1.0f, 0.0f);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 1e18f);
  LightContext p(&renderer.sequence);
  p.rayFlags = LumoContext::flagEmissionDensities;
  light->emitPhoton(p, 1.0f);
  EXPECT_EQ(p.emissionAreaDensity, 1e18f);
  EXPECT_TRUE(std::isfinite(p.photonPower.r));
}

} // namespace
