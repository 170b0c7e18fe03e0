// RectangleLight and the area-light base by direct calls: irradiance against
// the rectangle's form factor, the back face and the light's own plane, the
// units, the pooled samplers over two frames, the records by which the light
// knows its own shadow rays, the shading of hits on its surface, densities,
// photons and the irradiance-map words.
#include <gtest/gtest.h>

#include <cmath>

#include "lumo/shading/irradiance_map.h"
#include "lumo/shading/shade_data.h"
#include "plugins/lights/LightRectangle/rectangle_light.h"
#include "plugins/lights/LightRectangle/spherical_triangle.h"
#include "plugins/lights/LightRectangle/spherical_trig.h"
#include "tests/support/light_fixtures.h"
#include "tests/support/loaded_light.h"
#include "tests/support/shading_fixtures.h"
#include "utils/params/texture_interfaces.h"

using namespace LightFixtures;
using LumoTextures::RectangleLight;
using Rect = HeldLight<RectangleLight>;

namespace {

// Form factor from a point to a parallel a × b rectangle at height h with one
// corner straight above the point.
double rectCornerFactor(double a, double b, double h) {
  const double x = a / h, y = b / h;
  const double sx = std::sqrt(1.0 + x * x), sy = std::sqrt(1.0 + y * y);
  return (x / sx * std::atan(y / sx) + y / sy * std::atan(x / sy)) / (2.0 * M_PI);
}

// The solid angle of the rectangle [x0, x1] x [y0, y1] at height h over the
// origin, from the corner rectangles' closed form atan(x y / (h r)).
double rectSolidAngle(double x0, double x1, double y0, double y1, double h) {
  auto corner = [h](double x, double y) { return std::atan2(x * y, h * std::sqrt(x * x + y * y + h * h)); };
  return corner(x1, y1) - corner(x0, y1) - corner(x1, y0) + corner(x0, y0);
}

// The two spherical triangles' solid angle, from above and from behind,
// against the closed form: near, far (a small light, where an angle sum less
// pi would cancel away its digits), off the axis and seen edge-on.
TEST(RectangleSolidAngle, TheTwoTrianglesGiveTheRectanglesSolidAngle) {
  struct Case {
    double x0, x1, y0, y1, h, tolerance;
  } cases[] = {
      {-0.5, 0.5, -0.5, 0.5, 1.0, 1e-6},   {-1.0, 2.0, 0.5, 1.5, 0.3, 1e-6},   {-0.05, 0.05, -0.02, 0.02, 20.0, 1e-4},
      {3.0, 3.5, -0.2, 0.2, 0.05, 1e-5},   {-4.0, 4.0, -3.0, 3.0, 0.01, 1e-5}, {0.1, 0.2, 0.1, 0.2, 100.0, 1e-3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << " " << c.x1 << " " << c.y0 << " " << c.y1 << " at " << c.h);
    const double expect = rectSolidAngle(c.x0, c.x1, c.y0, c.y1, c.h);
    for (bool behind : {false, true}) {
      // Seen from the origin; from behind, the point lies on the other side.
      const float z = float(behind ? -c.h : c.h);
      const Vector p[4] = {Vector(float(c.x0), float(c.y0), z), Vector(float(c.x1), float(c.y0), z),
                           Vector(float(c.x1), float(c.y1), z), Vector(float(c.x0), float(c.y1), z)};
      LumoTextures::SphericalTriangle tri[2];
      float minCos = 0.0f;
      const double got = LumoTextures::rectangleSolidAngle(p, Vector(0.0f, 0.0f, 0.0f), behind, tri, minCos);
      EXPECT_NEAR(got / expect, 1.0, c.tolerance) << (behind ? "behind" : "in front");
      EXPECT_NEAR(tri[0].area + tri[1].area, got, 1e-12);
    }
  }
}

// The light's own arc tangent and sine and cosine against the library's:
// the arc tangent over the half turn, the sine and cosine over [0, π],
// relative where the sample reads a small angle.
TEST(SphericalTrig, AgreesWithTheLibrary) {
  for (int i = 0; i <= 4000; ++i) {
    const double phi = M_PI * i / 4000.0;
    for (double r : {1e-7, 1.0, 3e4}) {
      const double y = r * std::sin(phi), x = r * std::cos(phi);
      const double want = std::atan2(y, x);
      ASSERT_NEAR(LumoTextures::arcTangentUpper(y, x), want, 2e-7 * want + 1e-12) << phi << " at " << r;
    }
    double s, c;
    LumoTextures::sinCosHalfTurn(phi, s, c);
    ASSERT_NEAR(s, std::sin(phi), 1e-11) << phi;
    ASSERT_NEAR(c, std::cos(phi), 1e-11) << phi;
  }
  // The small angles of a small triangle's sample, and the tiny ones of a
  // solid angle seen from far away.
  for (double x = 1e-9; x < 1e-2; x *= 3.7) {
    double s, c;
    LumoTextures::sinCosHalfTurn(x, s, c);
    EXPECT_NEAR(s / std::sin(x), 1.0, 1e-14) << x;
    EXPECT_NEAR(LumoTextures::arcTangentUpper(x, 1.0) / std::atan(x), 1.0, 1e-9) << x;
    EXPECT_NEAR(LumoTextures::arcTangentUpper(x, -1.0), M_PI - std::atan(x), 2e-7 * x) << x;
  }
  EXPECT_EQ(LumoTextures::arcTangentUpper(0.0, 0.0), 0.0);
  EXPECT_TRUE(std::isnan(LumoTextures::arcTangentUpper(std::nan(""), 1.0)));
  EXPECT_TRUE(std::isnan(LumoTextures::arcTangentUpper(1.0, std::nan(""))));
  EXPECT_NEAR(LumoTextures::arcTangentUpper(1.0, 0.0), M_PI / 2, 1e-15);
}

// A default rectangle light at height h over the point at the origin (which
// faces +z), sampled with the grid sampler through a white Lambert BRDF.
class RectLightTest : public ::testing::Test {
protected:
  RectLightTest() {
    renderer.sequence.dmcSampler = &grid;
    brdf.rho = Color(1.0f);
  }
  void start(float h = 1.0f) {
    light.setTransform(at(Vector(0.0f, 0.0f, h))).setInt("subdivs", 32);
    light.start(&renderer);
  }
  Color illuminate() { return light->sampleIllumination(rc, brdf, nullptr); }

  LightRenderer renderer;
  GridDMC grid;
  Rect light;
  LightContext rc{&renderer.sequence};
  shading_test::LambertSampler brdf;
};

TEST_F(RectLightTest, IrradianceIsTheFormFactor) {
  struct Row {
    float h;
    Vector point;
    double want;
  };
  const Row rows[] = {
      {1.0f, Vector(0.0f, 0.0f, 0.0f), 4.0 * rectCornerFactor(1.0, 1.0, 1.0)},
      {2.0f, Vector(0.0f, 0.0f, 0.0f), 4.0 * rectCornerFactor(1.0, 1.0, 2.0)},
      {2.0f, Vector(2.0f, 0.0f, 0.0f), 2.0 * (rectCornerFactor(3.0, 1.0, 2.0) - rectCornerFactor(1.0, 1.0, 2.0))},
      {1.0f, Vector(0.5f, 0.25f, 0.0f),
       rectCornerFactor(1.5, 1.25, 1.0) + rectCornerFactor(0.5, 1.25, 1.0) + rectCornerFactor(1.5, 0.75, 1.0) +
           rectCornerFactor(0.5, 0.75, 1.0)},
  };
  EXPECT_NEAR(rows[0].want, 0.55413, 5e-5);
  EXPECT_NEAR(rows[1].want, 0.23946, 5e-5);
  EXPECT_NEAR(rows[2].want, 0.08435, 5e-5);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.h);
    light.stop();
    start(r.h);
    rc.hitPoint = r.point;
    const Color c = illuminate();
    EXPECT_NEAR(c.r, r.want, 0.005 * r.want) << r.point.x;
    EXPECT_EQ(c.r, c.g);
  }
  EXPECT_EQ(grid.requested.back(), 32 * 32);
}

// The sample's density against a histogram: the light's samples on a 4 x 4
// grid over a stratified 512 x 512 set of numbers fall into each cell as the
// cell's share of the solid angle (the closed form; within 2%, the strata's
// edges give 1.3%), from a point near the light under its corner, one off to
// its side, one far away (a small light, whose sample missed cells by 13%
// and the light by 2e-4 of its samples while the triangle's vectors were
// single precision) and one behind a double-sided light.
TEST_F(RectLightTest, SamplesFollowTheSolidAngle) {
  struct Case {
    float h;
    Vector point;
    bool behind;
  } cases[] = {{0.5f, Vector(0.8f, -0.6f, 0.0f), false},
               {0.3f, Vector(2.5f, 0.2f, 0.0f), false},
               {200.0f, Vector(0.3f, 0.1f, 0.0f), false},
               {-0.7f, Vector(-0.4f, 0.5f, 0.0f), true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "at " << k.h << " over " << k.point.x << " " << k.point.y);
    light.stop();
    light.setInt("doubleSided", k.behind ? 1 : 0);
    start(k.h);
    rc.hitPoint = k.point;
    rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, k.behind ? -1.0f : 1.0f);
    LumoTextures::RectSampler s;
    float c = 1.0f;
    ASSERT_GT(light->prepareSampler(rc, brdf, nullptr, s, c), 0.0f);
    // The cells' solid angles from the sampler's start, the light at z = h.
    const double hz = std::fabs(double(k.h) - s.start.z), sx = s.start.x, sy = s.start.y;
    double want[16], total = 0.0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        want[4 * j + i] = rectSolidAngle(-1.0 + 0.5 * i - sx, -0.5 + 0.5 * i - sx, -1.0 + 0.5 * j - sy,
                                         -0.5 + 0.5 * j - sy, hz);
        total += want[4 * j + i];
      }
    EXPECT_NEAR(s.solidAngle / total, 1.0, 1e-5);
    const int n = 512;
    int counts[16] = {0}, lost = 0;
    double pdfError = 0.0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        LumoTextures::AreaLightSample r;
        if (!s.sampleLight(rc, (a + 0.5f) / n, (b + 0.5f) / n, r)) {
          ++lost;
          continue;
        }
        pdfError = std::max(pdfError, std::fabs(r.pdf * s.solidAngle / (2.0 * M_PI) - 1.0));
        const int i = std::min(3, std::max(0, int((r.lightPoint.x + 1.0f) * 2.0f)));
        const int j = std::min(3, std::max(0, int((r.lightPoint.y + 1.0f) * 2.0f)));
        ++counts[4 * j + i];
      }
    EXPECT_EQ(lost, 0);
    EXPECT_LT(pdfError, 1e-6);
    for (int q = 0; q < 16; ++q)
      EXPECT_NEAR(counts[q] / double(n * n), want[q] / total, 0.02 * want[q] / total)
          << "cell " << q;
  }
  light.setInt("doubleSided", 0);
}

// The shadow segment ends on the light (t in [0, 1] along the vector to the
// light point); an occlusion of one half leaves half the light; a portal
// traces a ray to 1e18 instead. The prepass without its light-sample flag
// asks the sampler for no samples.
TEST_F(RectLightTest, ShadowRaysOcclusionAndPrepass) {
  start(1.0f);
  rc.childOpacity = Color(0.5f, 0.5f, 0.5f);
  const Color c = illuminate();
  EXPECT_NEAR(c.r, 0.5 * 4.0 * rectCornerFactor(1.0, 1.0, 1.0), 0.003);
  ShadowChild *child = rc.lastChild();
  ASSERT_NE(child, nullptr);
  ASSERT_FALSE(child->traces.empty());
  EXPECT_EQ(child->traces[0].start, 0.0);
  EXPECT_EQ(child->traces[0].end, 1.0);
  EXPECT_NEAR(child->traces[0].ray.origin.z + child->traces[0].ray.direction.z, 1.0f, 1e-5f);
  light->lightPortal = 1;
  illuminate();
  EXPECT_EQ(rc.lastChild()->traces[0].end, 1e18);
  light->lightPortal = 0;
  rc.samplingMode = LumoContext::samplingPrepass;
  illuminate();
  EXPECT_EQ(grid.requested.back(), 0);
  rc.rayFlags = LumoContext::flagPrepassLightSamples;
  illuminate();
  EXPECT_EQ(grid.requested.back(), 32 * 32);
  // The surface is hidden from the ids' visibility query when invisible.
  EXPECT_EQ(light->geomGen.isVisible(0), 1);
  light->invisible = 1;
  EXPECT_EQ(light->geomGen.isVisible(0), 0);
}

TEST_F(RectLightTest, BackFaceAndOwnPlane) {
  start(1.0f);
  // The point above the light, facing it: behind a single-sided light.
  rc.hitPoint = Vector(0.0f, 0.0f, 2.0f);
  rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, -1.0f);
  EXPECT_EQ(illuminate().r, 0.0f);
  light.stop();
  light.setInt("doubleSided", 1);
  start(1.0f);
  EXPECT_NEAR(illuminate().r, 4.0 * rectCornerFactor(1.0, 1.0, 1.0), 0.005);
  // A point in the light's plane sees no solid angle.
  rc.hitPoint = Vector(3.0f, 0.0f, 1.0f);
  rc.normal = rc.bumpedNormal = Vector(-1.0f, 0.0f, 0.0f);
  EXPECT_EQ(illuminate().r, 0.0f);
}

// noDecay: every sample carries the full colour times the cosine at the
// point, the mean cosine over the solid angle (more than the form factor).
// ignoreLightNormals off: straight below, the cosine at the light equals the
// one at the point, so it enters twice (less than the form factor).
TEST_F(RectLightTest, NoDecayAndLightNormals) {
  const struct {
    const char *param;
    int value;
    float h, low, high;
  } rows[] = {{"noDecay", 1, 2.0f, 0.9f, 1.0f}, {"ignoreLightNormals", 0, 1.0f, 0.3f, 0.55f}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.param);
    light.stop();
    light.setInt(r.param, r.value);
    start(r.h);
    const float c = illuminate().r;
    EXPECT_GT(c, r.low);
    EXPECT_LE(c, r.high);
    light.setInt(r.param, 1 - r.value);
  }
}

// An area sampler of fixed weight whose one sample comes straight down.
class RectFixedWeightSampler : public LumoTextures::PhotoAreaLightSampler {
public:
  explicit RectFixedWeightSampler(float w) : w(w) {}
  float prepare(LumoContext &, float &) override { return w; }
  bool sampleLight(LumoContext &, float, float, LumoTextures::AreaLightSample &r) override {
    ++samples;
    r.dir = Vector(0.0f, 0.0f, 1.0f);
    r.toLight = Vector(0.0f, 0.0f, 1.0f);
    r.cosine = 1.0f;
    r.color = Color(1.0f);
    return true;
  }
  float w;
  int samples = 0;
};

// A weight of exactly 0 is no light and no sample; a NaN weight is sampled on.
TEST_F(RectLightTest, ZeroWeightStopsNaNGoesOn) {
  start();
  RectFixedWeightSampler zero(0.0f), nan(std::nanf(""));
  EXPECT_EQ(light->sampleIlluminationWith(rc, brdf, nullptr, zero).r, 0.0f);
  EXPECT_EQ(zero.samples, 0);
  light->sampleIlluminationWith(rc, brdf, nullptr, nan);
  EXPECT_GT(nan.samples, 0);
}

// The cut-off is decided before the set-up where no solid angle could pass it
// (a BRDF that takes no direct light, as glass), after it where the solid
// angle decides (a far point), and a NaN point is sampled on whatever its
// BRDF; the light's record is left as a cut-off leaves it.
TEST_F(RectLightTest, CutOffBeforeOrAfterTheSetUp) {
  struct Case {
    float rho, h, x;
    bool setUp, sampled;
  } cases[] = {{0.0f, 1.0f, 0.0f, false, false},
               {0.8f, 50.0f, 0.0f, true, false},
               {0.8f, 1.0f, 0.0f, true, true},
               {0.0f, 1.0f, std::nanf(""), true, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.rho << " at " << k.h << " over " << k.x);
    light.stop();
    light.setFloat("cutoffThreshold", 0.01f);
    start(k.h);
    brdf.rho = Color(k.rho);
    rc.hitPoint = Vector(k.x, 0.0f, 0.0f);
    grid.requested.clear();
    LumoTextures::RectSampler s;
    s.solidAngle = -1.0;
    light->markSampling(rc, 1); // a sampling of the point left unfinished
    const Color c = light->sampleIlluminationWith(rc, brdf, nullptr, s);
    EXPECT_EQ(s.solidAngle != -1.0, k.setUp);
    EXPECT_EQ(!grid.requested.empty(), k.sampled);
    if (!k.sampled) EXPECT_EQ(c.r, 0.0f);
    LumoContext *shadow = rc.newSampleContext(2, Color(1.0f), LumoContext::flagShadow, nullptr);
    ASSERT_NE(shadow, nullptr);
    EXPECT_FALSE(light->castByThisLight(*shadow));
  }
  brdf.rho = Color(1.0f);
}

// However high the cut-off threshold, a portal is sampled; another light is cut off.
TEST_F(RectLightTest, PortalsAreNeverCutOff) {
  light.setFloat("cutoffThreshold", 1e9);
  start();
  EXPECT_EQ(illuminate().r, 0.0f);
  EXPECT_TRUE(grid.requested.empty());
  light->lightPortal = 1;
  illuminate();
  EXPECT_FALSE(grid.requested.empty());
}

// A texture on the light reading its uvw from the hit's mapped surface:
// white, or black for u below 0.5.
class RectFixtureTexture : public PluginBase, public TextureInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE ? static_cast<TextureInterface *>(this) : nullptr;
  }
  PluginBase *getPlugin() override { return this; }
  AColor getTexColor(const LumoContext &rc) override {
    ++calls;
    auto *data = static_cast<LumoSDK::LumoShadeData *>(rc.hit.lumoShadeData);
    auto *surface = data ? static_cast<LumoSDK::MappedSurface *>(data->newInterface(EXT_MAPPED_SURFACE)) : nullptr;
    if (!surface) return AColor(Color(0.0f), 1.0f);
    Transform t(1);
    surface->getMapping(t, rc, 0);
    const float g = halfBlack && t.offs.x < 0.5f ? 0.0f : 1.0f;
    return AColor(Color(g, g, g), alpha);
  }
  void getTexColorBounds(AColor &lo, AColor &hi) override {
    lo = AColor(Color(0.0f), 0.0f);
    hi = AColor(Color(1.0f), 1.0f);
  }
  bool halfBlack = false;
  float alpha = 1.0f;
  int calls = 0;
};

// A uniform texture lights as the constant colour; one black on half the
// rectangle gives half the light below the centre, with or without
// importance sampling.
TEST_F(RectLightTest, TexturedLightFollowsTheTexture) {
  const double full = 4.0 * rectCornerFactor(1.0, 1.0, 1.0);
  for (bool half : {false, true})
    for (float adaptivity : {0.0f, 1.0f}) {
      SCOPED_TRACE(::testing::Message() << half << " " << adaptivity);
      RectFixtureTexture tex;
      tex.halfBlack = half;
      Rect lit;
      lit.set(new DefPluginParam("rect_tex", &tex)).setInt("use_rect_tex", 1).setInt("tex_resolution", 16);
      lit.setFloat("tex_adaptive", adaptivity).setInt("subdivs", 48).setTransform(at(Vector(0.0f, 0.0f, 1.0f)));
      lit.start(&renderer);
      ASSERT_TRUE(lit->textured());
      EXPECT_EQ(tex.calls, 16 * 16);
      EXPECT_NEAR(lit->color.r, half ? 0.5f : 1.0f, 1e-6f); // the map's average
      const Color c = lit->sampleIllumination(rc, brdf, nullptr);
      EXPECT_NEAR(c.r, (half ? 0.5 : 1.0) * full, 0.01 * full);
      // The density of a direction is the map's there: 2π over the solid angle
      // of the element for a uniform map.
      const float pdf = lit->getDirectionPdf(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
      const float inv = lit->presampler.map.lookup(0.5f, 0.5f);
      EXPECT_NEAR(pdf, 2.0 * M_PI / (4.0 * inv), 1e-4 * pdf);
      lit->frameBegin(&renderer); // a later frame reuses the map
      EXPECT_EQ(tex.calls, 16 * 16);
    }
  // use_rect_tex off: the constant colour, no map.
  RectFixtureTexture tex;
  Rect plain;
  plain.set(new DefPluginParam("rect_tex", &tex)).setTransform(at(Vector(0.0f, 0.0f, 1.0f)));
  plain.start(&renderer);
  EXPECT_FALSE(plain->textured());
  EXPECT_EQ(tex.calls, 0);
}

TEST_F(RectLightTest, TextureAlphaIsTransparency) {
  RectFixtureTexture tex;
  tex.alpha = 0.25f;
  light.set(new DefPluginParam("rect_tex", &tex)).setInt("use_rect_tex", 1).setInt("tex_resolution", 4);
  start(1.0f);
  LightContext hit(&renderer.sequence);
  hit.hitPoint = Vector(0.5f, 0.0f, 1.0f);
  hit.hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(&light->geomGen);
  Color c, t;
  light->getLightColor(c, hit, t);
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(t.r, 0.75f);
  // The surface's mapping: u from 0 at −u_size to 1 at +u_size.
  Transform m(1);
  light->geomGen.getMapping(m, hit, 0);
  EXPECT_NEAR(m.offs.x, 0.75f, 1e-6f);
  EXPECT_NEAR(m.offs.y, 0.5f, 1e-6f);
}

TEST(RectLightUnits, IntensityFactor) {
  const float a = 4.0f * 3.1415927f;
  const struct {
    int units;
    float k;
  } rows[] = {{1, 1000.0f / a}, {2, 1000.0f}, {3, 68.3f / a}, {4, 68.3f}, {5, 100.0f}, {0, 100.0f}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.units);
    LightRenderer renderer;
    renderer.addUnits(0.01, 0.001);
    Rect light;
    light.setInt("units", r.units).setFloat("intensity", 100.0);
    light.start(&renderer);
    EXPECT_NEAR(light->getLightArea(), a, 1e-6f);
    EXPECT_NEAR(light->intensityMult, r.k, 1e-4f * r.k);
    EXPECT_NEAR(light->color.r, r.k, 1e-4f * r.k);
  }
  LightRenderer renderer;
  Rect black;
  black.setInt("units", 1).setColor("color", Color(0.0f));
  black.start(&renderer);
  EXPECT_EQ(black->intensityMult, 0.0f);
  EXPECT_TRUE(finite(black->color));
  // Double-sided: twice the area, half the radiance per side.
  Rect two;
  two.setInt("units", 1).setInt("doubleSided", 1);
  two.start(&renderer);
  EXPECT_NEAR(two->getLightArea(), 2.0f * a, 1e-5f);
}

TEST_F(RectLightTest, InterfacesAndDisabledLight) {
  EXPECT_EQ(light->newInterface(EXT_GEOM_GEN), static_cast<GeomGenInterface *>(&*light));
  EXPECT_EQ(light->newInterface(EXT_LIGHT), static_cast<LightInterface *>(&*light));
  light.setInt("enabled", 0);
  start();
  EXPECT_EQ(illuminate().r, 0.0f);
  EXPECT_EQ(light->newLightSampler(rc), nullptr);
  EXPECT_EQ(light->getNumPhotons(), 0);
}

// Frame end frees the pooled samplers but keeps the thread lists, so the
// second frame of an animation still gets light samplers; render end drops them.
TEST_F(RectLightTest, LightSamplersOverTwoFrames) {
  start();
  expectSamplersOverTwoFrames(light, renderer, rc);
}

// The core's light-sampler path gives the same light as sampleIllumination.
TEST_F(RectLightTest, LightSamplerProtocol) {
  start(1.0f);
  LightSampler *s = light->newLightSampler(rc);
  ASSERT_NE(s, nullptr);
  int id = -1, flags = 0;
  LumoContext *child = s->sample(rc, brdf, id, flags);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(id, light->samplerId);
  EXPECT_EQ(flags, brdfEvalDiffuse | brdfEvalSpecular);
  const int n = 16;
  double sum = 0.0;
  for (int i = 0; i < n * n; ++i) {
    grid.cells = n;
    grid.current = i;
    child->dmcIndex = uint32_t(i);
    // getDMCParam goes to the sequence's sampler, the grid here.
    if (s->sampleDMC(rc, *child, (float(i / n) + 0.5f) / float(n)) == 0.0f) continue;
    LightSampleRecord rec;
    s->shadowFactor(*child, rec);
    EXPECT_NEAR(rec.point.z, 1.0f, 1e-5f);
    EXPECT_NEAR(rec.normal.z, -1.0f, 1e-6f);
    Color lit = rec.shadowed, un = rec.unshadowed;
    sum += brdf.eval(rc, child->unitDirection, lit, un, rec.density, rec.flags).r;
  }
  child->release();
  light->deleteLightSampler(rc, s);
  EXPECT_NEAR(sum / (n * n), 4.0 * rectCornerFactor(1.0, 1.0, 1.0), 0.01);
}

TEST_F(RectLightTest, DensitiesAndPhotons) {
  start(1.0f);
  // Straight up from the point below the centre the solid angle is 4·F·π-ish:
  // compare with the sampler's own 2π / Ω.
  const float pdf = light->getDirectionPdf(Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f));
  const double omega = 4.0 * std::asin(1.0 / 2.0); // a 2 × 2 square at distance 1
  EXPECT_NEAR(pdf, 2.0 * M_PI / omega, 1e-4);
  EXPECT_EQ(light->getDirectionPdf(Vector(5.0f, 0.0f, 1.0f), Vector(-1.0f, 0.0f, 0.0f)), 1e18f);

  rc.values = {0.25f, 0.75f, 0.64f, 0.0f};
  rc.rayFlags = LumoContext::flagEmissionDensities;
  light->emitPhoton(rc, 2.0f);
  EXPECT_NEAR(rc.rayOrigin.x, -0.5f, 1e-6f);
  EXPECT_NEAR(rc.rayOrigin.y, 0.5f, 1e-6f);
  EXPECT_NEAR(rc.unitDirection.z, -0.8f, 1e-6f);
  EXPECT_NEAR(rc.photonPower.r, 2.0f / 3.1415927f * 2.0f, 1e-5f);
  EXPECT_NEAR(rc.emissionAreaDensity, 0.25f, 1e-7f);
  EXPECT_NEAR(rc.emissionDirectionDensity, 1.6f, 1e-6f);
  EXPECT_NEAR(rc.emissionNormal.z, -1.0f, 1e-7f);

  // A double-sided light sends photons with a first direction number below
  // 0.5 out of its back face; a portal's photons carry what the environment
  // sends in (none here).
  light->doubleSided = 1;
  rc.values = {0.25f, 0.75f, 0.36f, 0.0f};
  rc.next = 0;
  light->emitPhoton(rc, 1.0f);
  EXPECT_NEAR(rc.unitDirection.z, 0.6f, 1e-6f);
  EXPECT_NEAR(rc.emissionNormal.z, 1.0f, 1e-7f);
  light->doubleSided = 0;
  light->lightPortal = 1;
  rc.next = 0;
  light->emitPhoton(rc, 1.0f);
  EXPECT_EQ(rc.photonPower.r, 0.0f);
  EXPECT_NEAR(rc.unitDirection.z, -0.6f, 1e-6f);
  light->lightPortal = 0;

  float area = 0.0f, dir = 0.0f;
  rc.unitDirection = Vector(0.0f, 0.6f, -0.8f);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(dir, 0.0f); // Z · direction < 0: behind a single-sided light
  rc.unitDirection = Vector(0.0f, 0.6f, 0.8f);
  light->getEmissionPdf(rc, area, dir);
  EXPECT_NEAR(dir, 1.6f, 1e-6f);
  EXPECT_NEAR(area, 0.25f, 1e-7f);
}

TEST_F(RectLightTest, IrradianceSampleWords) {
  light.setInt("storeWithIrradianceMap", 1);
  start(1.0f);
  // Irradiance-map samples are taken in the prepass.
  rc.samplingMode = LumoContext::samplingPrepass;
  rc.rayFlags = LumoContext::flagPrepassLightSamples;
  IrradSample sample;
  const Color c = light->sampleIllumination(rc, brdf, &sample);
  rc.samplingMode = LumoContext::samplingFinal;
  rc.rayFlags = 0;
  EXPECT_GT(c.r, 0.5f);
  EXPECT_EQ(sample.light, LUtils::packIrradiance(c));
  // Straight below the centre the gradients cancel to (nearly) nothing.
  const Color g = LUtils::unpackIrradiance(sample.gradient[0]);
  EXPECT_LT(std::fabs(g.r) + std::fabs(g.g) + std::fabs(g.b), 0.01f);
  // At final shading such a light shines only where the context asks for light evaluation.
  EXPECT_EQ(illuminate().r, 0.0f);
  rc.lightEvaluation = 1;
  EXPECT_GT(illuminate().r, 0.5f);
}

// A surface's light list, as the shade data of the hit a reflection left.
class RectListShadeData : public LumoSDK::LumoShadeData, public LumoSDK::LightListInterface {
public:
  PluginInterface *newInterface(uint64_t id) override {
    if (id == EXT_LIGHT_LIST) return static_cast<LumoSDK::LightListInterface *>(this);
    return nullptr;
  }
  Table<LightInterface *> *getLightList() override { return list; }
  Table<LightInterface *> *list = nullptr;
};

struct RectHitResult {
  Color color, transparency, alpha, alphaTransparency;
};

class RectHitTest : public RectLightTest {
protected:
  void SetUp() override {
    start(1.0f);
    hit.rayOrigin = Vector(0.0f, 0.0f, 0.0f);
    hit.unitDirection = hit.rawDirection = Vector(0.0f, 0.0f, 1.0f);
    hit.hitDistance = 1.0;
    hit.parent = &rc;
  }
  RectHitResult shade(int flags, int level = 0) {
    hit.rayFlags = flags;
    hit.rayLevel = level;
    light->shadeHit(hit);
    return {hit.resultColor(), hit.resultTransparency(), hit.resultAlpha(), hit.resultAlphaTransparency()};
  }
  static bool passes(const RectHitResult &r) {
    return r.color.r == 0.0f && r.transparency.r == 1.0f && r.alpha.r == 0.0f && r.alphaTransparency.r == 1.0f;
  }
  static bool opaque(const RectHitResult &r) {
    return r.color.r == 0.0f && r.transparency.r == 0.0f && r.alpha.r == 1.0f && r.alphaTransparency.r == 0.0f;
  }
  LightContext hit{&renderer.sequence};
};

TEST_F(RectHitTest, CameraBrdfAndHiddenRays) {
  RectHitResult r = shade(LumoContext::flagCamera);
  EXPECT_EQ(r.color.r, 1.0f); // brdfDensity 1e18: weight 1
  EXPECT_EQ(r.alpha.r, 1.0f);
  EXPECT_EQ(r.transparency.r, 0.0f);
  hit.brdfDensity = light->getDirectionPdf(hit.rayOrigin, hit.unitDirection);
  EXPECT_NEAR(shade(LumoContext::flagReflection).color.r, 0.5f, 1e-6f);
  EXPECT_TRUE(passes(shade(LumoContext::flagNoSampling)));

  light->invisible = 1;
  EXPECT_TRUE(passes(shade(LumoContext::flagCamera)));
  EXPECT_NEAR(shade(LumoContext::flagReflection).color.r, 0.5f, 1e-6f);
  light->invisible = 0;

  light->affectReflections = 0;
  EXPECT_TRUE(passes(shade(LumoContext::flagReflection)));
  EXPECT_TRUE(opaque(shade(LumoContext::flagReflection, renderer.sequence.params.options.mtl_transpMaxLevels)));
  light->affectReflections = 1;

  // The core's switch that hides light surfaces, off by default.
  renderer.sequence.params.options.light_hideLightSurfaces = 1;
  EXPECT_TRUE(passes(shade(LumoContext::flagCamera)));
  EXPECT_GT(shade(LumoContext::flagGI).color.r, 0.0f);
  renderer.sequence.params.options.light_hideLightSurfaces = 0;

  // From behind a single-sided light: an unlit opaque surface.
  hit.unitDirection = Vector(0.0f, 0.0f, -1.0f);
  r = shade(LumoContext::flagCamera);
  EXPECT_EQ(r.color.r, 0.0f);
  EXPECT_EQ(r.alpha.r, 1.0f);
}

TEST_F(RectHitTest, ReflectionsHonourTheLightList) {
  RectListShadeData data;
  rc.hit.lumoShadeData = static_cast<LumoSDK::LumoShadeData *>(&data);
  hit.brdfDensity = 1e18f;
  EXPECT_EQ(shade(LumoContext::flagReflection).color.r, 1.0f); // no list: every light
  Table<LightInterface *> lights;
  data.list = &lights;
  EXPECT_TRUE(passes(shade(LumoContext::flagReflection))); // an empty list: none
  lights.append(static_cast<LightInterface *>(&*light));
  EXPECT_EQ(shade(LumoContext::flagReflection).color.r, 1.0f);
}

TEST_F(RectHitTest, OwnShadowRaysPass) {
  // Another light's shadow ray meets an opaque black surface.
  RectHitResult r = shade(LumoContext::flagShadow);
  EXPECT_EQ(r.transparency.r, 0.0f);
  EXPECT_EQ(r.alpha.r, 1.0f);
  // While the light samples the parent point, its shadow rays pass.
  light->markSampling(rc, 1);
  EXPECT_TRUE(passes(shade(LumoContext::flagShadow)));
  rc.shadeStamp++; // another shading of the parent
  EXPECT_FALSE(passes(shade(LumoContext::flagShadow)));
  rc.shadeStamp--;
  light->markSampling(rc, 0);
  EXPECT_FALSE(passes(shade(LumoContext::flagShadow)));
  // Records grow to the depth asked for.
  rc.rayLevel = 7;
  light->markSampling(rc, 1);
  EXPECT_TRUE(passes(shade(LumoContext::flagShadow)));
  EXPECT_GE(light->marks[0].count(), 8);
  // Invisible lights let every shadow ray through.
  rc.rayLevel = 0;
  light->invisible = 1;
  EXPECT_TRUE(passes(shade(LumoContext::flagShadow)));
}

} // namespace
