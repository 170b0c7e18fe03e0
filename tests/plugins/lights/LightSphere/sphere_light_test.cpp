// LightSphere by direct calls and as its library loads: the parameter table,
// irradiance against the sphere's exact r² cos θ / d², a point inside, no
// decay, the 800 triangles of its surface and their hit records, photons
// that leave outwards and the emission densities they carry.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "lumo/geometry/ray_hit.h"
#include "lumo/geometry/ray_server.h"
#include "lumo/plugin_renderer.h"
#include "plugins/lights/LightSphere/sphere_light.h"
#include "tests/support/light_fixtures.h"
#include "tests/support/recording_ray_server.h"
#include "tests/support/loaded_light.h"
#include "tests/support/shading_fixtures.h"

using namespace LightFixtures;
using LumoTextures::SphereLight;
using LumoTextures::SphereSampler;
using Sphere = HeldLight<SphereLight>;

namespace {

class SphereLibraryTest : public LoadedLight {
protected:
  void SetUp() override { load(LIGHT_SPHERE_LIBRARY, "LightSphere"); }
};

TEST_F(SphereLibraryTest, LibraryAndRows) {
  expectLibrary("LightSphere", "Sphere light plugin for Lumo", 2006092700u, true);
  std::vector<ParamRow> rows = areaLightRows();
  rows.insert(rows.end(), {{"noDecay", paramtype_bool, "0", nullptr}, {"radius", paramtype_float, "1", nullptr}});
  expectParamRows(paramDesc(), rows);
  for (const char *name : {"doubleSided", "lightPortal"}) {
    DefIntParam p(name, 1);
    EXPECT_EQ(hooks->setParameter(&p), 0) << name;
  }
}

// A white Lambert point at the origin facing +z, the sphere's centre at c,
// sampled on a grid.
class SphereLightTest : public ::testing::Test {
protected:
  SphereLightTest() {
    renderer.sequence.dmcSampler = &grid;
    brdf.rho = Color(1.0f);
  }
  void start(const Vector &c, float r = 1.0f) {
    light.setTransform(Transform(Matrix(1), c)).setFloat("radius", r).setInt("subdivs", 32);
    light.start(&renderer);
  }
  Color illuminate() { return light->sampleIllumination(rc, brdf, nullptr); }

  LightRenderer renderer;
  GridDMC grid;
  Sphere light;
  LightContext rc{&renderer.sequence};
  shading_test::LambertSampler brdf;
};

// A sphere wholly above the point's horizon gives the irradiance of a point
// source of its power: L π r² cos θ / d², so the Lambert point reflects
// r² cos θ / d².
TEST_F(SphereLightTest, IrradianceOfTheWholeSphere) {
  struct Row {
    Vector centre;
    float r;
  };
  const Row rows[] = {
      {Vector(0.0f, 0.0f, 4.0f), 1.0f}, // facing: 1/16
      {Vector(0.0f, 0.0f, 2.0f), 1.0f},
      {Vector(2.0f, 0.0f, 2.0f), 1.0f}, // 45°
      {Vector(0.0f, -3.0f, 1.0f), 0.5f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.centre.x << " " << r.centre.y << " " << r.centre.z);
    light.stop();
    start(r.centre, r.r);
    const float d = r.centre.length();
    const float want = r.r * r.r * (r.centre.z / d) / (d * d);
    const Color c = illuminate();
    EXPECT_NEAR(c.r, want, 0.01f * want);
    EXPECT_EQ(c.r, c.b);
  }
  EXPECT_EQ(grid.requested.back(), 32 * 32);
}

// Inside the sphere the cone is the whole sphere of directions: density 1,
// weight 2, and every sample reaches as far as the centre.
TEST_F(SphereLightTest, PointInside) {
  start(Vector(0.3f, 0.0f, 0.4f), 2.0f);
  EXPECT_EQ(light->getDirectionPdf(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)), 1.0f);
  SphereSampler s;
  s.light = &*light;
  s.start = rc.hitPoint;
  float cut = 1.0f;
  EXPECT_EQ(s.prepare(rc, cut), 2.0f);
  EXPECT_EQ(cut, 2.0f);
  EXPECT_EQ(s.cosMax, 0.0);
  for (float u : {0.1f, 0.5f, 0.9f}) {
    LumoTextures::AreaLightSample r;
    ASSERT_TRUE(s.sampleLight(rc, u, 0.3f, r));
    EXPECT_NEAR(r.toLight.length(), 0.5f, 1e-6f);
    EXPECT_EQ(r.pdf, 1.0f);
  }
}

// noDecay: every sample carries the colour alone; the cut-off weight stays.
TEST_F(SphereLightTest, NoDecayAndDensities) {
  light.setInt("noDecay", 1);
  start(Vector(0.0f, 0.0f, 4.0f));
  SphereSampler s;
  s.light = &*light;
  s.start = rc.hitPoint;
  float cut = 0.75f;
  EXPECT_EQ(s.prepare(rc, cut), 1.0f);
  EXPECT_EQ(cut, 0.75f);
  // 1 / (1 − cos θmax) with cos θmax = √15 / 4, for the samples and the density.
  const double a = 1.0 - std::sqrt(15.0) / 4.0;
  LumoTextures::AreaLightSample r;
  ASSERT_TRUE(s.sampleLight(rc, 0.5f, 0.5f, r));
  EXPECT_NEAR(r.pdf, 1.0 / a, 1e-3 / a);
  EXPECT_NEAR(light->getDirectionPdf(Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f)), 1.0 / a, 1e-3 / a);
  // The sample ends on the sphere, its normal pointing back at the point.
  EXPECT_NEAR((r.lightPoint - Vector(0.0f, 0.0f, 4.0f)).length(), 1.0f, 1e-5f);
  EXPECT_LT(dotf(r.lightNormal, r.dir), 0.0f);
  EXPECT_NEAR(light->getLightArea(), 4.0f * 9.869605f, 1e-4f);
}

// Photons leave a uniform point of the surface, cosine-distributed about its
// outward normal; the direction density getEmissionPdf gives for the same
// ray, arriving at that point, equals what the photon carried.
TEST_F(SphereLightTest, PhotonsLeaveOutwardsWithTheirDensity) {
  light.setColor("color", Color(1.0f, 2.0f, 3.0f));
  const Vector c(1.0f, -2.0f, 3.0f);
  start(c, 0.5f);
  for (int i = 0; i < 32; ++i) {
    LightContext p(&renderer.sequence);
    p.rayFlags = LumoContext::flagEmissionDensities;
    const float r1 = (float(i % 8) + 0.5f) / 8.0f;
    p.values = {(float(i) + 0.5f) / 32.0f, float(i % 5) / 5.0f, r1, float(i % 3) / 3.0f};
    light->emitPhoton(p, 0.5f);
    const Vector n = (p.rayOrigin - c) / 0.5f;
    EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(dotf(p.emissionNormal, n), 1.0f, 1e-5f);
    const float cosA = dotf(p.rawDirection, n);
    EXPECT_GE(cosA, 0.0f);
    EXPECT_NEAR(cosA, std::sqrt(r1), 1e-5f);
    EXPECT_NEAR(p.emissionDirectionDensity, 2.0f * std::sqrt(r1), 1e-5f);
    EXPECT_EQ(p.emissionAreaDensity, 2.0f);
    EXPECT_NEAR(p.photonPower.b, 3.0f * 0.5f * 2.0f * 0.25f, 1e-6f);
    // The same ray met from the other end: from its far point back to the light.
    LightContext hit(&renderer.sequence);
    hit.hitPoint = p.rayOrigin;
    hit.unitDirection = -p.rawDirection;
    float area = 0.0f, dir = 0.0f;
    light->getEmissionPdf(hit, area, dir);
    EXPECT_NEAR(dir, p.emissionDirectionDensity, 1e-5f);
    EXPECT_EQ(area, p.emissionAreaDensity);
  }
}

// A sphere of radius 0 gives no light and sends no photons.
TEST_F(SphereLightTest, SphereOfNoSizeIsDark) {
  start(Vector(0.0f, 0.0f, 4.0f), 0.0f);
  EXPECT_EQ(illuminate().r, 0.0f);
  EXPECT_EQ(light->getNumPhotons(), 0);
  EXPECT_EQ(light->getNumCausticPhotons(), 0);
  light.stop();
  start(Vector(0.0f, 0.0f, 4.0f), 0.5f);
  EXPECT_EQ(light->getNumPhotons(), 500 * 500);
  EXPECT_EQ(light->getNumCausticPhotons(), 1000 * 1000);
}

using LumoTest::RecordingRayServer;

// The light's compile, against a core renderer whose sequence carries the
// recording server.
struct SphereCompile {
  explicit SphereCompile(SphereLight &light) {
    sd.threadCount = 1;
    sd.rayServer = &server;
    if (core.beginSequence(&sd) == 1) {
      light.compileGeometry(&core);
      core.endSequence();
    }
  }
  RecordingRayServer server;
  LumoSequenceData sd;
  LumoPluginRenderer core;
};

TEST_F(SphereLightTest, SurfaceTrianglesAndTheirHits) {
  const Vector c(1.0f, 2.0f, 3.0f);
  // The matrix plays no part: only the offset places the sphere.
  light
      .setTransform(Transform(Matrix(Vector(0.0f, 2.0f, 0.0f), Vector(-2.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 3.0f)), c))
      .setFloat("radius", 2.0f);
  light.start(&renderer);
  SphereCompile compile(*light);
  const RecordingRayServer &rs = compile.server;
  ASSERT_EQ(rs.reserved, std::vector<int>{801});
  ASSERT_EQ(rs.tris.size(), 800u);
  const int first = light->geomGen.firstIndex;
  EXPECT_EQ(first, 5);
  std::set<int> ids;
  int degenerate = 0;
  for (size_t k = 0; k < rs.tris.size(); ++k) {
    const RecordingRayServer::Tri &t = rs.tris[k];
    EXPECT_EQ(t.owner, static_cast<GeometryGenerator *>(&light->geomGen));
    ids.insert(t.index);
    const Vector a(t.c[0], t.c[1], t.c[2]), b(t.c[3], t.c[4], t.c[5]), d(t.c[6], t.c[7], t.c[8]);
    for (const Vector &v : {a, b, d}) EXPECT_NEAR((v - c).length(), 2.0f, 1e-5f);
    // Wound outwards, apart from the slivers at the poles.
    const Vector n = crossf(b - a, d - a);
    if (n.length() < 1e-6f) {
      ++degenerate;
      continue;
    }
    EXPECT_GT(dotf(n, (a + b + d) / 3.0f - c), 0.0f) << k;
    // A hit on it: face index, record filler, hit point from the weights.
    RayHit ray;
    ray.init(c, (a + b + d) / 3.0f - c, 0.0, 1e18);
    ray.hitID = t.index;
    ray.hitDist = 1.0;
    ray.w1 = 0.25f;
    ray.w2 = 0.5f;
    IntersectionData hit;
    ASSERT_EQ(light->geomGen.fillHit(ray, hit), 1);
    EXPECT_EQ(hit.faceIndex, t.index - first - 1);
    EXPECT_EQ(hit.primitiveIndex, hit.faceIndex);
    EXPECT_EQ(hit.lumoShadeData, static_cast<LumoSDK::LumoShadeData *>(&light->geomGen));
    const Vector p = a + (b - a) * 0.25f + (d - a) * 0.5f;
    EXPECT_NEAR((hit.point - p).length(), 0.0f, 1e-5f);
    EXPECT_NEAR(dotf(hit.normal, n / n.length()), 1.0f, 1e-5f);
  }
  // One id each, 1 to 800 after the generator's own; a band at each pole
  // holds a degenerate triangle per quad.
  EXPECT_EQ(ids.size(), 800u);
  EXPECT_EQ(*ids.begin(), first + 1);
  EXPECT_EQ(*ids.rbegin(), first + 800);
  EXPECT_EQ(degenerate, 40);
  // A disabled light registers nothing.
  light.stop();
  light.setInt("enabled", 0);
  light.start(&renderer);
  SphereCompile off(*light);
  EXPECT_TRUE(off.server.tris.empty());
  EXPECT_TRUE(off.server.reserved.empty());
}

// The pooled samplers go at frame end, their thread lists stay for the next
// frame; at render end nothing is handed out.
TEST_F(SphereLightTest, LightSamplersOverTwoFrames) {
  start(Vector(0.0f, 0.0f, 4.0f));
  expectSamplersOverTwoFrames(light, renderer, rc);
}

} // namespace
