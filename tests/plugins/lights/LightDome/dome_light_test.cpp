// LightDome by direct calls and as its library loads: the parameter table,
// the uniform densities, the white furnace of a Lambert point, a texture that
// lights half the sky, the photons and their densities, and which rays meet
// the dome.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/geometry/ray_hit.h"
#include "plugins/lights/LightDome/dome_light.h"
#include "tests/support/light_fixtures.h"
#include "tests/support/loaded_light.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/texture_interfaces.h"

using namespace LightFixtures;
using LumoTextures::DomeLight;
using Dome = HeldLight<DomeLight>;

namespace {

class DomeLibraryTest : public LoadedLight {
protected:
  void SetUp() override { load(LIGHT_DOME_LIBRARY, "LightDome"); }
};

TEST_F(DomeLibraryTest, LibraryAndRows) {
  // The dome has a surface: the plug-in answers for geometry all the same.
  expectLibrary("LightDome", "Dome light plugin for Lumo", 2006092800u, true);
  std::vector<ParamRow> rows = areaLightRows();
  rows.insert(rows.end(), {{"dome_tex", paramtype_texture, "none", nullptr},
                           {"use_dome_tex", paramtype_bool, "0", nullptr},
                           {"tex_resolution", paramtype_int, "512", nullptr},
                           {"dome_targetRadius", paramtype_float, "100", nullptr},
                           {"dome_emitRadius", paramtype_float, "150", nullptr},
                           {"dome_spherical", paramtype_bool, "0", nullptr},
                           {"tex_adaptive", paramtype_float, "1", nullptr}});
  expectParamRows(paramDesc(), rows);
  // Names a caller may try that the dome does not have.
  for (const char *name : {"texResolution", "texAdaptive", "dome_emitDistance", "noDecay", "doubleSided"}) {
    DefIntParam p(name, 7);
    EXPECT_EQ(hooks->setParameter(&p), 0) << name;
  }
}

// A point at the origin facing +z under the dome, sampled on a grid through
// a white Lambert BRDF.
class DomeLightTest : public ::testing::Test {
protected:
  DomeLightTest() {
    renderer.sequence.dmcSampler = &grid;
    brdf.rho = Color(1.0f);
  }
  void start(int spherical) {
    light.setInt("dome_spherical", spherical).setInt("subdivs", 48).setColor("color", Color(0.8f));
    light.start(&renderer);
  }
  Color illuminate() { return light->sampleIllumination(rc, brdf, nullptr); }

  LightRenderer renderer;
  GridDMC grid;
  Dome light;
  LightContext rc{&renderer.sequence};
  shading_test::LambertSampler brdf;
};

TEST_F(DomeLightTest, UniformDensitiesAndArea) {
  for (int spherical : {0, 1}) {
    SCOPED_TRACE(spherical);
    light.stop();
    start(spherical);
    EXPECT_EQ(light->getLightArea(), spherical ? 2.0f : 1.0f);
    // The horizon is not tested: straight down has the same density.
    for (const Vector &d : {Vector(0.0f, 0.0f, 1.0f), Vector(0.6f, 0.0f, 0.8f), Vector(0.0f, 0.0f, -1.0f)})
      EXPECT_EQ(light->getDirectionPdf(Vector(1.0f, 2.0f, 3.0f), d), spherical ? 0.5f : 1.0f);
  }
}

// The white furnace: the point reflects the dome's colour, whichever its
// extent, and a point facing straight down gets light only from a sphere.
TEST_F(DomeLightTest, WhiteFurnace) {
  for (int spherical : {0, 1}) {
    SCOPED_TRACE(spherical);
    light.stop();
    start(spherical);
    rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(illuminate().r, 0.8f, 0.002f);
    rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, -1.0f);
    EXPECT_NEAR(illuminate().r, spherical ? 0.8f : 0.0f, 0.002f);
  }
  EXPECT_EQ(grid.requested.back(), 48 * 48);
}

TEST_F(DomeLightTest, SampleCoordinates) {
  start(1);
  // a = 0.5 on the sphere is the horizon; b = 0 and b = 1 share an azimuth.
  EXPECT_NEAR(light->directionOf(0.5f, 0.25f).z, 0.0f, 1e-6f);
  const Vector d0 = light->directionOf(0.3f, 0.0f), d1 = light->directionOf(0.3f, 1.0f);
  EXPECT_NEAR(d0.x, d1.x, 1e-5f);
  EXPECT_NEAR(d0.y, d1.y, 1e-5f);
  float a = 0.0f, b = 0.0f;
  light->coordinatesOf(Vector(0.0f, -3.0f, 4.0f), a, b);
  EXPECT_NEAR(a, 0.9f, 1e-6f);
  EXPECT_NEAR(b, 0.75f, 1e-6f);
  light.stop();
  start(0);
  // The hemisphere's a is its cosine, negative below the horizon.
  light->coordinatesOf(Vector(0.0f, -3.0f, -4.0f), a, b);
  EXPECT_NEAR(a, -0.8f, 1e-6f);
}

// A dome texture white where b < 0.5 (azimuth 0 to π, y > 0) and black
// elsewhere, read from the direction of the ray that left the scene.
class DomeHalfTexture : public PluginBase, public TextureInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE ? static_cast<TextureInterface *>(this) : nullptr;
  }
  PluginBase *getPlugin() override { return this; }
  AColor getTexColor(const LumoContext &rc) override {
    ++calls;
    const float g = rc.unitDirection.y > 0.0f ? 1.0f : 0.0f;
    return AColor(Color(g, g, g), 1.0f);
  }
  void getTexColorBounds(AColor &lo, AColor &hi) override {
    lo = AColor(Color(0.0f), 0.0f);
    hi = AColor(Color(1.0f), 1.0f);
  }
  int calls = 0;
};

TEST_F(DomeLightTest, HalfTexturedDomeGivesHalf) {
  for (float adaptivity : {0.0f, 1.0f}) {
    SCOPED_TRACE(adaptivity);
    DomeHalfTexture tex;
    Dome lit;
    lit.set(new DefPluginParam("dome_tex", &tex)).setInt("use_dome_tex", 1).setInt("tex_resolution", 16);
    lit.setFloat("tex_adaptive", adaptivity).setInt("subdivs", 64);
    lit.start(&renderer);
    ASSERT_TRUE(lit->textured());
    EXPECT_EQ(tex.calls, 16 * 16);
    EXPECT_NEAR(lit->color.r, 0.5f, 1e-6f); // the map's average
    const Color c = lit->sampleIllumination(rc, brdf, nullptr);
    EXPECT_NEAR(c.r, 0.5f, 0.01f);
    // The density follows the map: none where it is black, twice the
    // uniform one where it is white (under full adaptivity).
    const float white = lit->getDirectionPdf(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.6f, 0.8f));
    EXPECT_NEAR(white, adaptivity == 1.0f ? 2.0f : 1.0f, 1e-5f);
    // The colour of a hit is the texture's there.
    LightContext hit(&renderer.sequence);
    hit.unitDirection = Vector(0.0f, 0.6f, 0.8f);
    Color col, t(1.0f);
    lit->getLightColor(col, hit, t);
    EXPECT_EQ(col.r, 1.0f);
    EXPECT_EQ(t.r, 0.0f);
  }
  // use_dome_tex off: the constant colour, no map.
  DomeHalfTexture tex;
  Dome plain;
  plain.set(new DefPluginParam("dome_tex", &tex));
  plain.start(&renderer);
  EXPECT_FALSE(plain->textured());
  EXPECT_EQ(tex.calls, 0);
  EXPECT_EQ(plain->color.r, 1.0f);
}

// A constant sphere dome sends its photons with the sphere's weight 2, as a
// uniform texture's do; without it a constant dome emitted half the power.
TEST_F(DomeLightTest, PhotonsCarryTheDomeWeight) {
  for (int spherical : {0, 1}) {
    SCOPED_TRACE(spherical);
    light.stop();
    light.setFloat("dome_targetRadius", 10.0).setFloat("dome_emitRadius", 20.0);
    start(spherical);
    rc.values = {0.75f, 0.25f, 0.0f, 0.0f};
    rc.next = 0;
    rc.rayFlags = LumoContext::flagEmissionDensities;
    light->emitPhoton(rc, 2.0f);
    const float f = spherical ? 2.0f : 1.0f;
    EXPECT_NEAR(rc.photonPower.r, 0.8f * f * 2.0f * 100.0f, 1e-3f);
    // b = 0.25: azimuth 90°; a = 0.75: cos θ 0.75 (hemisphere) or 0.5 (sphere).
    const float z = spherical ? 0.5f : 0.75f;
    EXPECT_NEAR(rc.unitDirection.z, -z, 1e-5f);
    EXPECT_NEAR(rc.unitDirection.x, 0.0f, 1e-5f);
    // r1 = 0: the disc's centre, emitRadius out along the direction.
    EXPECT_NEAR(rc.rayOrigin.z, 20.0f * z, 1e-4f);
    EXPECT_NEAR(rc.emissionDirectionDensity, 1.0f / f, 1e-7f);
    EXPECT_NEAR(rc.emissionAreaDensity, 0.01f, 1e-9f);
    EXPECT_NEAR(rc.emissionNormal.z, -z, 1e-5f);
  }
  // The photon of a half-white texture: cell colour × k × 2 × inverse density,
  // so the power it carries matches the whole sphere's.
  DomeHalfTexture tex;
  Dome lit;
  lit.set(new DefPluginParam("dome_tex", &tex)).setInt("use_dome_tex", 1).setInt("tex_resolution", 8);
  lit.setInt("dome_spherical", 1).setFloat("dome_targetRadius", 1.0);
  lit.start(&renderer);
  rc.values = {0.3f, 0.3f, 0.0f, 0.0f};
  rc.next = 0;
  lit->emitPhoton(rc, 1.0f);
  EXPECT_NEAR(rc.photonPower.r, 1.0f * 2.0f * 0.5f, 1e-5f);
}

// d is the direction from the path's previous point towards the light.
TEST_F(DomeLightTest, EmissionDensities) {
  light.setFloat("dome_targetRadius", 10.0);
  start(0);
  float area = -1.0f, dir = -1.0f;
  rc.unitDirection = Vector(0.0f, 0.0f, 1.0f);
  rc.rayOrigin = Vector(3.0f, 4.0f, -50.0f); // 5 from the axis through the centre
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 0.01f);
  EXPECT_EQ(dir, 1.0f);
  rc.rayOrigin = Vector(5.94f, 7.92f, -50.0f); // 9.9: near the rim, inside
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 0.01f);
  rc.rayOrigin = Vector(6.0f, 8.1f, -50.0f);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 0.0f);
  EXPECT_EQ(dir, 0.0f);
  // Going down, the path would have come from below the hemisphere's horizon.
  rc.rayOrigin = Vector(0.0f, 0.0f, 0.0f);
  rc.unitDirection = Vector(0.0f, 0.0f, -1.0f);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 0.0f);
  EXPECT_EQ(dir, 0.0f);
  light.stop();
  start(1);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 0.01f);
  EXPECT_EQ(dir, 0.5f);
}

// Which rays meet the dome's primitive.
TEST_F(DomeLightTest, RaysThatMeetTheDome) {
  start(0);
  light->primitive.light = &*light;
  light->primitive.id = 9;
  LightContext ctx(&renderer.sequence);
  auto meets = [&](const Vector &dir, double maxDist, int flags) {
    ctx.rayFlags = flags;
    LUtils::RayHit ray;
    ray.init(Vector(0.0f, 0.0f, 0.0f), dir, 0.0, maxDist);
    ray.context = &ctx;
    const int hit = light->primitive.intersect(ray);
    if (hit) {
      EXPECT_EQ(ray.hitPrim, &light->primitive);
      EXPECT_EQ(ray.hitID, 9);
      EXPECT_EQ(ray.hitDist, maxDist); // left as the ray has it
    }
    return hit;
  };
  const Vector up(0.0f, 0.0f, 1.0f), down(0.0f, 0.0f, -1.0f);
  EXPECT_EQ(meets(up, 1e18, 0), 1);
  EXPECT_EQ(meets(Vector(1.0f, 0.0f, 0.0f), 1e18, 0), 1); // the horizon itself
  EXPECT_EQ(meets(down, 1e18, 0), 0);
  EXPECT_EQ(meets(up, 1e15, 0), 0);
  EXPECT_EQ(meets(up, 1e18, LumoContext::flagShadow), 0);
  // A ray that skips the dome, or already hit something.
  LUtils::RayHit ray;
  ray.init(Vector(0.0f, 0.0f, 0.0f), up, 0.0, 1e18);
  ray.skipID = 9;
  EXPECT_EQ(light->primitive.intersect(ray), 0);
  ray.skipID = -1;
  ray.hitPrim = &light->primitive;
  ray.hitID = 4;
  EXPECT_EQ(light->primitive.intersect(ray), 0);
  EXPECT_EQ(ray.hitID, 4);
  // Without a context only the geometry decides.
  ray.init(Vector(0.0f, 0.0f, 0.0f), up, 0.0, 1e18);
  EXPECT_EQ(light->primitive.intersect(ray), 1);
  // Hidden lights and invisibility, except to GI rays (and reflections for
  // an invisible dome).
  renderer.sequence.params.options.light_hideLightSurfaces = 1;
  EXPECT_EQ(meets(up, 1e18, LumoContext::flagCamera), 0);
  EXPECT_EQ(meets(up, 1e18, LumoContext::flagGI), 1);
  renderer.sequence.params.options.light_hideLightSurfaces = 0;
  light->invisible = 1;
  EXPECT_EQ(meets(up, 1e18, LumoContext::flagCamera), 0);
  EXPECT_EQ(meets(up, 1e18, LumoContext::flagReflection), 1);
  EXPECT_EQ(meets(up, 1e18, LumoContext::flagGI), 1);
  light->invisible = 0;
  light.stop();
  start(1);
  EXPECT_EQ(meets(down, 1e18, 0), 1);
}

// The record of a hit: the point along the ray, normals facing back along
// it, the dome's shading object; shading it gives the colour.
TEST_F(DomeLightTest, HitRecordAndShading) {
  start(0);
  LUtils::RayHit ray;
  ray.init(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 2.0f), 0.0, 1e18);
  ray.hitPrim = &light->primitive;
  ray.hitID = 5;
  ray.hitDist = 10.0;
  LUtils::IntersectionData rec;
  EXPECT_EQ(light->geomGen.fillHit(ray, rec), 1);
  EXPECT_EQ(rec.point.z, 20.0f);
  EXPECT_EQ(rec.point.x, 1.0f);
  EXPECT_EQ(rec.normal.z, -2.0f);
  EXPECT_EQ(rec.gnormal.z, -2.0f);
  EXPECT_EQ(rec.primitiveIndex, 5);
  EXPECT_EQ(rec.shadeData, static_cast<void *>(static_cast<LUtils::Shadeable *>(&light->geomGen)));
  EXPECT_EQ(light->geomGen.newInterface(EXT_LIGHT), static_cast<LightInterface *>(&*light));
  EXPECT_EQ(light->geomGen.isVisible(0), 1);
  LightContext hit(&renderer.sequence);
  hit.rayFlags = LumoContext::flagCamera;
  hit.unitDirection = Vector(0.0f, 0.0f, 1.0f);
  hit.brdfDensity = 1e18f;
  light->geomGen.shade(hit);
  EXPECT_FLOAT_EQ(hit.resultColor().r, 0.8f);
}

} // namespace
