// The MaxTex lights: parameter lists, the spot and directional beams, their
// areas and photons, the soft-shadow shapes and their distributions, the
// projector part and the open divisions that must stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plugins/textures/TexMax/max_lights.h"
#include "tests/support/light_fixtures.h"

using namespace LightFixtures;
using namespace LumoTextures;
using Omni = HeldLight<OmniLightMax>;
using Spot = HeldLight<SpotLightMax>;
using Direct = HeldLight<DirectLightMax>;

namespace {

const float pi = float(M_PI);

// A cheap uniform stream for the distribution checks.
struct Uniform {
  uint64_t state = 88172645463325252ull;
  float operator()() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return float(double(state >> 40) / double(1ull << 24));
  }
};

constexpr size_t draws = 100000;

// An omni light whose table has neither units nor a shadow size.
struct BareMaxLight : OmniLightMax {
  using OmniLightMax::OmniLightMax;
  static void params(LumoSDK::Params<BareMaxLight> p) {
    CommonLight::params(p);
    PhotoPointLight::shadowSampleParams(p);
  }
};

TEST(MaxLightParams, NamesInRegistrationOrder) {
  const std::vector<std::string> base = {"enabled",
                                         "transform",
                                         "color",
                                         "shadows",
                                         "shadowColor",
                                         "shadowBias",
                                         "photonSubdivs",
                                         "causticSubdivs",
                                         "cutoffThreshold",
                                         "affectDiffuse",
                                         "affectSpecular",
                                         "bumped_below_surface_check",
                                         "units",
                                         "intensity",
                                         "shadowRadius",
                                         "areaSpeculars",
                                         "shadowSubdivs",
                                         "projector_map",
                                         "decay_type",
                                         "decay_start",
                                         "near_attenuation",
                                         "near_attenuation_start",
                                         "near_attenuation_end",
                                         "far_attenuation",
                                         "far_attenuation_start",
                                         "far_attenuation_end",
                                         "shadowShape",
                                         "shadowRadius1",
                                         "shadowRadius2"};
  LumoSDK::TableOf<OmniLightMax> atten;
  LumoSDK::TableOf<SpotLightMax> shaped;
  ASSERT_EQ(atten.getNumParams(), 29);
  ASSERT_EQ(shaped.getNumParams(), 34);
  for (int i = 0; i < 29; ++i) {
    EXPECT_EQ(atten.getParamName(i), base[size_t(i)]);
    EXPECT_EQ(shaped.getParamName(i), base[size_t(i)]);
  }
  const char *beam[] = {"fallsize", "hotspot", "shape_type", "rect_aspect", "overshoot"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(shaped.getParamName(29 + i), beam[i]);
  EXPECT_STREQ(atten.getParamHelp(atten.findParam("affectSpecular")),
               "true if the light produces specular hilights and false otherwise");
  EXPECT_EQ(atten.getParamHelp(atten.findParam("decay_start")), nullptr);

  // A light without units and shadow size leaves those tables out, and its
  // members keep the values of the bases.
  HeldLight<BareMaxLight> bare;
  EXPECT_EQ(bare.params.getNumParams(), 13);
  EXPECT_EQ(bare.params.findParam("units"), -1);
  EXPECT_EQ(bare.params.findParam("shadowRadius"), -1);
  EXPECT_NE(bare.params.findParam("shadowSubdivs"), -1);
  EXPECT_EQ(bare->units, 0);
  EXPECT_EQ(bare->intensity, 1.0f);
  EXPECT_EQ(bare->shadowRadius, 0.0f);
  EXPECT_EQ(bare->areaSpeculars, 1);
  EXPECT_EQ(bare->shadowSubdivs, 8);
}

TEST(SpotLightMax, CircularBeamTable) {
  LightRenderer renderer;
  Spot spot;
  // Shining down −z from height 1 (the default transform looks along −z).
  spot.setTransform(at(Vector(0.0f, 0.0f, 1.0f))).setFloat("fallsize", pi / 2.0f).setFloat("hotspot", pi / 4.0f);
  spot.start(&renderer);
  EXPECT_FLOAT_EQ(spot->fallsize, pi / 4.0f); // halved in place
  EXPECT_FLOAT_EQ(spot->cosFall, std::cos(pi / 4.0f));
  struct Row {
    float degrees;
    float want;
  };
  LightContext rc(&renderer.sequence);
  for (const Row &r : {Row{0.0f, 1.0f}, Row{45.0f, 0.0f}, Row{60.0f, 0.0f}, Row{22.5f, 1.0f}}) {
    const float a = r.degrees * pi / 180.0f;
    rc.hitPoint = Vector(std::tan(a), 0.0f, 0.0f);
    EXPECT_NEAR(spot->getAttenuation(rc).r, r.want, 1e-5f) << r.degrees;
  }
  // Behind the spot: black even with overshoot.
  spot->overshoot = 1;
  rc.hitPoint = Vector(0.0f, 0.0f, 2.0f);
  EXPECT_EQ(spot->getAttenuation(rc).r, 0.0f);
  rc.hitPoint = Vector(5.0f, 0.0f, 0.0f);
  EXPECT_EQ(spot->getAttenuation(rc).r, 1.0f);
}

TEST(SpotLightMax, RectangleAspectAreaAndEmissionDensity) {
  LightRenderer renderer;
  {
    Spot spot;
    spot.setInt("shape_type", 1).setFloat("rect_aspect", 4.0);
    spot.start(&renderer);
    EXPECT_NEAR(spot->beamU, std::tan(0.5f) * 2.0f, 1e-6f);
    EXPECT_NEAR(spot->beamV, std::tan(0.5f) / 2.0f, 1e-6f);
    float area = 0.0f, dir = 0.0f;
    LightContext rc(&renderer.sequence);
    spot->getEmissionPdf(rc, area, dir);
    EXPECT_EQ(area, 1.0f);
    EXPECT_NEAR(dir, 1.0f - std::cos(0.5f), 1e-6f);
  }
  {
    // shape_type 2: a rectangle without aspect.
    Spot spot;
    spot.setInt("shape_type", 2).setFloat("rect_aspect", 4.0);
    spot.start(&renderer);
    EXPECT_EQ(spot->beamU, spot->beamV);
  }
  {
    // The units step sees the whole angles: area 2π² for (π, π).
    Spot spot;
    spot.setInt("units", 1).setFloat("fallsize", pi).setFloat("hotspot", pi);
    spot.start(&renderer);
    EXPECT_NEAR(spot->intensityMult, 1.0f / (2.0f * pi * pi), 1e-6f);
  }
  {
    // A spot of no area under lumens: a black light, not NaN.
    Spot spot;
    spot.setInt("units", 1).setFloat("fallsize", 0.0).setFloat("hotspot", 0.0);
    spot.start(&renderer);
    EXPECT_EQ(spot->intensityMult, 0.0f);
    EXPECT_EQ(spot->color, Color(0.0f));
  }
}

TEST(DirectLightMax, BeamAxisRangeAndArea) {
  LightRenderer renderer;
  Direct d;
  d.setFloat("fallsize", 2.0).setFloat("hotspot", 1.0).setInt("decay_type", 1).setFloat("decay_start", 2.5);
  d.start(&renderer);
  LightContext rc(&renderer.sequence);
  struct Row {
    Vector p;
    float want;
  };
  // decay 1 from 2.5: distance 5 along the beam halves the light.
  for (const Row &r : {Row{Vector(1.5f, 0.0f, -1.0f), 0.5f}, Row{Vector(2.5f, 0.0f, -1.0f), 0.0f},
                       Row{Vector(0.5f, 0.0f, -5.0f), 0.5f}, Row{Vector(0.0f, 0.0f, 0.1f), 0.0f}}) {
    rc.hitPoint = r.p;
    EXPECT_NEAR(d->getAttenuation(rc).r, r.want, 1e-5f) << r.p.x << " " << r.p.z;
  }
  EXPECT_EQ(d->getLightVector(rc), Vector(0.0f, 0.0f, 1.0f));
  EXPECT_NEAR(d->getLightArea(), 4.0f * 9.869605f, 1e-5f);
  // Hard shadows aim at the origin; the range is 1 for a beam with a size.
  float t = 0.0f;
  rc.hitPoint = Vector(1.0f, 0.0f, -3.0f);
  EXPECT_EQ(d->samplePoint(rc, rc.hitPoint, 0.5f, 0.5f, t, nullptr), Vector(-1.0f, 0.0f, 3.0f));
  EXPECT_EQ(t, 1.0f);
  // Emission density along the axis only.
  float area = 0.0f, dir = 0.0f;
  rc.unitDirection = Vector(0.0f, 0.0f, 1.0f);
  d->getEmissionPdf(rc, area, dir);
  EXPECT_NEAR(area, 1.0f / (4.0f * pi), 1e-6f);
  EXPECT_EQ(dir, 1.0f);
  rc.unitDirection = normalize(Vector(0.1f, 0.0f, 1.0f));
  d->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(dir, 1e18f);

  Direct zero;
  zero.setFloat("fallsize", 0.0).setInt("shape_type", 2);
  zero.start(&renderer);
  zero->samplePoint(rc, rc.hitPoint, 0.5f, 0.5f, t, nullptr);
  EXPECT_EQ(t, 1e18f);
  EXPECT_EQ(zero->getLightArea(), 1.0f);
  EXPECT_EQ(zero->beamU, zero->beamV);
}

TEST(MaxLights, ProjectorPart) {
  LightRenderer renderer;
  Omni omni;
  omni.setTransform(at(Vector(0.0f, 0.0f, 1.0f)));
  omni.start(&renderer);
  auto *uvw = static_cast<UVWGenInterface *>(omni->newInterface(EXT_UVWGEN));
  ASSERT_NE(uvw, nullptr);
  EXPECT_STREQ(uvw->getInterfaceName(), "EXT_UVWGEN");
  EXPECT_EQ(uvw->getPlugin(), static_cast<PluginBase *>(&*omni));
  LightContext rc(&renderer.sequence);
  rc.hitPoint = Vector(2.0f, 1.0f, 1.5f); // q = (2, 1, 0.5)
  bool valid = false;
  const Vector p = uvw->getUVW(rc, valid);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(p.x, 0.625f, 1e-6f);
  EXPECT_NEAR(p.y, 0.75f, 1e-6f);
  valid = false;
  EXPECT_EQ(uvw->getUVWFootprint(rc, valid), Vector(0.0f, 0.0f, 0.0f));
  EXPECT_FALSE(valid);
  EXPECT_EQ(omni->getLightArea(), 39.47842f);
}

// The projector texture colours the light; the directional light's sphere
// sits on the light's axis level with the start point; the spot's box follows
// the light's orientation.
TEST(MaxLights, ProjectorColourAndSoftShapes) {
  LightRenderer renderer;
  LightContext rc(&renderer.sequence);
  {
    Omni omni;
    omni.setTransform(at(Vector(0.0f, 0.0f, 2.0f)));
    omni.set(new DefColorParam("projector_map", Color(0.5f, 0.25f, 1.0f)));
    omni.start(&renderer);
    ASSERT_NE(omni->projectorMap, nullptr);
    const Color a = omni->getAttenuation(rc);
    EXPECT_EQ(a, Color(0.5f, 0.25f, 1.0f));
  }
  {
    Direct d;
    d.setTransform(at(Vector(0.0f, 0.0f, 10.0f))).setFloat("shadowRadius", 0.5).setInt("shadowShape", 1);
    d.start(&renderer);
    const Vector start(3.0f, 1.0f, 0.0f);
    for (float u : {0.0f, 0.3f, 1.0f}) {
      float t = 0.0f;
      const Vector p = start + d->samplePoint(rc, start, u, 0.25f, t, nullptr);
      EXPECT_NEAR((p - Vector(3.0f, 1.0f, 10.0f)).length(), 0.5f, 1e-5f) << u;
    }
  }
  {
    // Turned a quarter about z: the box's x size runs along world y.
    Spot spot;
    const Transform turned(Matrix(Vector(0.0f, 1.0f, 0.0f), Vector(-1.0f, 0.0f, 0.0f), Vector(0.0f, 0.0f, 1.0f)),
                           Vector(0.0f, 0.0f, 5.0f));
    spot.setTransform(turned).setFloat("shadowRadius", 2.0).setFloat("shadowRadius1", 1.0);
    spot.setFloat("shadowRadius2", 1.0);
    spot.start(&renderer);
    ASSERT_TRUE(spot->usesBox());
    float t = 7.0f;
    // u = 1 picks face 5 (x = +size/2) at s = 0: light space (1, −0.5, 0),
    // turned into world (0.5, 1, 0) and lifted by the light's offset.
    const Vector p = spot->samplePoint(rc, Vector(0.0f, 0.0f, 0.0f), 1.0f, 0.5f, t, nullptr);
    EXPECT_NEAR(p.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 5.0f, 1e-5f);
    EXPECT_EQ(t, 7.0f); // the spot leaves the range alone
  }
}

// Soft-shadow points of the sphere are uniform: z of the point uniform.
TEST(MaxLightDistributions, SphereShadowPointsHaveUniformZ) {
  LightRenderer renderer;
  Omni omni;
  omni.setTransform(at(Vector(0.0f, 0.0f, 3.0f))).setFloat("shadowRadius", 0.5).setInt("shadowShape", 1);
  omni.start(&renderer);
  LightContext rc(&renderer.sequence);
  Uniform uni;
  std::vector<double> z, phi;
  for (size_t i = 0; i < draws; ++i) {
    float t = 0.0f;
    const Vector d = omni->samplePoint(rc, Vector(0.0f, 0.0f, 0.0f), uni(), uni(), t, nullptr) - Vector(0, 0, 3.0f);
    z.push_back((double(d.z) / 0.5 + 1.0) * 0.5);
    phi.push_back((std::atan2(double(d.y), double(d.x)) + M_PI) / (2.0 * M_PI));
  }
  EXPECT_LT(ksUniform(z), ksCritical01(draws));
  EXPECT_LT(ksUniform(phi), ksCritical01(draws));
}

// Box faces are hit in proportion to their area (χ², 5 degrees of freedom).
TEST(MaxLightDistributions, BoxFacesInProportionToArea) {
  LightRenderer renderer;
  Omni omni;
  omni.setFloat("shadowRadius", 2.0).setFloat("shadowRadius1", 1.0).setFloat("shadowRadius2", 1.0);
  omni.start(&renderer);
  LightContext rc(&renderer.sequence);
  Uniform uni;
  double counts[6] = {0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < draws; ++i) {
    float t = 0.0f;
    const Vector p = omni->samplePoint(rc, Vector(0.0f, 0.0f, 0.0f), uni(), uni(), t, nullptr);
    // Which face the point lies on: its coordinate at ± half the size.
    const int face = std::fabs(std::fabs(p.z) - 0.5f) < 1e-5f   ? (p.z < 0 ? 0 : 1)
                     : std::fabs(std::fabs(p.y) - 0.5f) < 1e-5f ? (p.y < 0 ? 2 : 3)
                                                                : (p.x < 0 ? 4 : 5);
    counts[face] += 1.0;
  }
  const double share[6] = {0.2, 0.2, 0.2, 0.2, 0.1, 0.1};
  double chi2 = 0.0;
  for (int i = 0; i < 6; ++i) {
    const double e = share[i] * double(draws);
    chi2 += (counts[i] - e) * (counts[i] - e) / e;
  }
  EXPECT_LT(chi2, 15.086);
}

TEST(MaxLightDistributions, SpotPhotonsUniformOverTheCone) {
  LightRenderer renderer;
  Spot spot;
  spot.setTransform(at(Vector(1.0f, 0.0f, 0.0f))).setColor("color", Color(2.0f));
  spot.start(&renderer);
  const float cosFall = spot->cosFall;
  LightContext rc(&renderer.sequence);
  rc.rayFlags = LumoContext::flagEmissionDensities;
  Uniform uni;
  std::vector<double> c;
  for (size_t i = 0; i < draws; ++i) {
    rc.values = {uni(), uni()};
    rc.next = 0;
    spot->emitPhoton(rc, 0.5f);
    // Down −z: cos θ = −dir.z.
    c.push_back((-double(rc.rawDirection.z) - cosFall) / (1.0 - cosFall));
  }
  EXPECT_LT(ksUniform(c), ksCritical01(draws));
  EXPECT_EQ(rc.rayOrigin, Vector(1.0f, 0.0f, 0.0f));
  EXPECT_NEAR(rc.photonPower.r, 2.0f * (1.0f - cosFall) * 0.5f, 1e-6f);
  EXPECT_NEAR(rc.emissionDirectionDensity, 1.0f - cosFall, 1e-6f);
  EXPECT_EQ(rc.emissionAreaDensity, 1.0f);
}

TEST(MaxLightDistributions, DirectionalPhotonStartsUniformOverTheDisc) {
  LightRenderer renderer;
  Direct d;
  d.setFloat("fallsize", 3.0);
  d.start(&renderer);
  LightContext rc(&renderer.sequence);
  Uniform uni;
  std::vector<double> r2;
  for (size_t i = 0; i < draws; ++i) {
    rc.values = {uni(), uni()};
    rc.next = 0;
    d->emitPhoton(rc, 1.0f);
    const Vector o = rc.rayOrigin;
    r2.push_back((double(o.x) * o.x + double(o.y) * o.y) / 9.0);
  }
  EXPECT_LT(ksUniform(r2), ksCritical01(draws));
  EXPECT_EQ(rc.rawDirection, Vector(0.0f, 0.0f, -1.0f));
  EXPECT_NEAR(rc.photonPower.r, 9.0f * 0.5f * std::sqrt(2.0f), 1e-5f);
}

// The default box sizes with a soft-shadow size: a box of no area, sampled as
// the sphere instead of dividing by a total of 0.
TEST(MaxLights, BoxOfNoAreaSamplesTheSphere) {
  LightRenderer renderer;
  Omni omni;
  omni.setTransform(at(Vector(0.0f, 0.0f, 2.0f))).setFloat("shadowRadius", 1.0);
  omni.start(&renderer);
  EXPECT_FALSE(omni->usesBox());
  LightContext rc(&renderer.sequence);
  Uniform uni;
  for (int i = 0; i < 100; ++i) {
    float t = 0.0f;
    const Vector p = omni->samplePoint(rc, Vector(0.0f, 0.0f, 0.0f), uni(), uni(), t, nullptr);
    ASSERT_TRUE(finite(p));
    EXPECT_NEAR((p - Vector(0.0f, 0.0f, 2.0f)).length(), 1.0f, 1e-5f);
  }
  RecordingBRDF brdf;
  EXPECT_TRUE(finite(omni->sampleIllumination(rc, brdf, nullptr)));
}

// The divisions the formulas leave open give finite values.
TEST(MaxLights, OpenDivisionsTable) {
  LightRenderer renderer;
  RecordingBRDF brdf;
  Omni omni; // light at the shading point, soft shadows on
  omni.setFloat("shadowRadius", 0.5).setInt("shadowShape", 1);
  omni.start(&renderer);
  LightContext rc(&renderer.sequence);
  EXPECT_TRUE(finite(omni->sampleIllumination(rc, brdf, nullptr))) << "omni frame at P";
  bool valid = false;
  EXPECT_TRUE(finite(omni->getProjectorTransform(rc, valid))) << "cube projection at the origin";

  Spot rect;                                             // L.z = 0 in the rectangular shape, projector at q.z = 0
  rect.setInt("shape_type", 1).setFloat("hotspot", 1.0); // hotspot = fallsize
  rect.start(&renderer);
  rc.hitPoint = Vector(1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(finite(rect->getAttenuation(rc))) << "spot at L.z = 0";
  EXPECT_TRUE(finite(rect->getProjectorTransform(rc, valid))) << "projector at q.z = 0";
  rc.hitPoint = Vector(0.05f, 0.05f, -1.0f);
  EXPECT_TRUE(finite(rect->getAttenuation(rc))) << "rectangle with hotspot = fallsize";

  Direct singular; // a transform that cannot be inverted
  singular.setTransform(Transform(0));
  singular.start(&renderer);
  EXPECT_TRUE(finite(singular->invTransform)) << "singular transform";
  EXPECT_TRUE(finite(singular->getAttenuation(rc)));
  EXPECT_TRUE(finite(singular->getProjectorTransform(rc, valid)));
}

} // namespace
