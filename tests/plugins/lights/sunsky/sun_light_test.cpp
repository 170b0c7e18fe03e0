// SunLight as the plug-in manager loads it from the "SunSky" library: the
// library, the parameter table, the sun record it offers through EXT_SUN,
// direct light on a Lambert point against the model's irradiance, the
// sampling count, densities and flags, shadows, photons and the pooled light
// samplers, driven through its interfaces with fixture contexts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/lights/sunsky/sun_interface.h"
#include "plugins/lights/sunsky/sun_sky_model.h"
#include "tests/support/loaded_light.h"
#include "tests/support/shading_fixtures.h"

using namespace LightFixtures;
using LumoTextures::LumoSunInterface;
using LumoTextures::SunParams;
using LumoTextures::SunSkyModel;

namespace {

constexpr uint32_t sunTestSamplerId = 0x35E6F3FFu;

// count k² > 0: a k × k grid of (u, v) at cell centres, so that the samples
// lie symmetrically around the disc's centre; 0: one at u = 0.
class SunGridDMC : public FixtureDMC {
public:
  Color &sampleColor(Color &out, AdaptiveColorSampler *s, LumoContext &rc, LumoContext *child, int count,
                     uint32_t id) override {
    requested.push_back(count);
    ids.push_back(id);
    const int k = count > 0 ? int(std::lround(std::sqrt(double(count)))) : 1;
    Color sum(0.0f);
    for (int i = 0; i < k; ++i)
      for (int j = 0; j < k; ++j) {
        second = (float(j) + 0.5f) / float(k);
        Color c(0.0f);
        s->sample(c, rc, child, count > 0 ? (float(i) + 0.5f) / float(k) : 0.0f, 0);
        sum += c;
      }
    s->multResult(1.0f / float(k * k));
    out = sum / float(k * k);
    return out;
  }
};

// The sun the light should build for its direction and up vector (both
// normalised here) with everything else at its default.
SunSkyModel sunModelFor(const Vector &towardsSun, const Vector &up = Vector(0.0f, 0.0f, 1.0f)) {
  SunParams p;
  p.sunDirection = normalize(towardsSun);
  p.upDirection = normalize(up);
  p.photonEmitDistance = 150.0f;
  SunSkyModel m;
  m.build(p, 1);
  return m;
}

// A transform whose Z axis is z (the direction towards the sun).
Transform sunTowards(const Vector &z, const Vector &at = Vector(0.0f, 0.0f, 0.0f)) {
  return Transform(Matrix(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f), z), at);
}

double relDiff(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

class SunLightTest : public LoadedLight {
protected:
  void SetUp() override {
    load(LIGHT_SUNSKY_LIBRARY, "SunLight");
    renderer.sequence.dmcSampler = &grid;
    grid.requested.clear();
    grid.ids.clear();
  }
  void aim(const Vector &z, const Vector &at = Vector(0.0f, 0.0f, 0.0f)) {
    set(new DefTransformParam("transform", sunTowards(z, at)));
  }
  LumoSunInterface *sunInterface() { return static_cast<LumoSunInterface *>(plugin->newInterface(EXT_SUN)); }
  SunGridDMC grid;
};

TEST_F(SunLightTest, LibraryListsTexSkyThenSunLight) {
  EXPECT_STREQ(lib->getName(), "SunSky");
  EXPECT_STREQ(lib->getDescription(), "Lumo Sun and Sky plugins");
  EXPECT_EQ(lib->enumPluginDescs(nullptr), 2);
  struct Names : EnumPluginDescCallback {
    int call(PluginDesc *d) override {
      names.push_back(d->getName());
      ids.push_back(d->getPluginID());
      return 1;
    }
    std::vector<std::string> names;
    std::vector<uint64_t> ids;
  } seen;
  EXPECT_EQ(lib->enumPluginDescs(&seen), 2);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"TexSky", "SunLight"}));
  EXPECT_EQ(seen.ids, (std::vector<uint64_t>{200603080u, 2006030100u}));

  EXPECT_EQ(desc->supportsInterface(EXT_LIGHT), 1);
  EXPECT_EQ(desc->supportsInterface(EXT_LUMO_PLUGIN), 1);
  EXPECT_EQ(desc->supportsInterface(EXT_GEOM_GEN), 0);
  EXPECT_EQ(desc->supportsInterface(EXT_SUN), 0);
  EXPECT_EQ(plugin->newInterface(EXT_GEOM_GEN), nullptr);
  LumoSunInterface *sun = sunInterface();
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->getInterfaceID(), 0x77919761u);
  EXPECT_STREQ(sun->getInterfaceName(), "EXT_SUN");
  EXPECT_EQ(sun->getPlugin(), plugin);
}

TEST_F(SunLightTest, ParameterTable) {
  const char *enabledHelp =
      "true if the light is casting light (turned on) and false otherwise; it only makes sense to use this parameter "
      "if it is animated, or if another object depends on this node but it must not be rendered";
  expectParamRows(paramDesc(), {
                                   {"transform", paramtype_transform, "identity", nullptr},
                                   {"shadowBias", paramtype_float, "0", nullptr},
                                   {"turbidity", paramtype_float, "3", nullptr},
                                   {"ozone", paramtype_float, "0.35", nullptr},
                                   {"water_vapour", paramtype_float, "2", nullptr},
                                   {"intensity_multiplier", paramtype_float, "1", nullptr},
                                   {"size_multiplier", paramtype_float, "1", nullptr},
                                   {"shadow_subdivs", paramtype_int, "8", nullptr},
                                   {"photon_radius", paramtype_float, "50", nullptr},
                                   {"photon_emit_distance", paramtype_float, "150", nullptr},
                                   {"up_vector", paramtype_vector, "(0, 0, 1)", nullptr},
                                   {"photonSubdivs", paramtype_int, "500", nullptr},
                                   {"causticSubdivs", paramtype_int, "1000", nullptr},
                                   {"shadows", paramtype_bool, "1", nullptr},
                                   {"invisible", paramtype_bool, "0", nullptr},
                                   {"enabled", paramtype_bool, "1", enabledHelp},
                               });
}

// The sampler id is a threshold's bit pattern, handed on as it is: the
// float of those bits is 1.7207347e-06 to eight digits.
TEST(SunLightSamplerId, IsTheBitsOfTheThreshold) {
  float threshold;
  std::memcpy(&threshold, &sunTestSamplerId, sizeof threshold);
  EXPECT_NEAR(double(threshold), 1.7207347e-06, 1e-13);
}

TEST_F(SunLightTest, SunRecordThroughExtSun) {
  aim(Vector(0.0f, 0.0f, 2.0f), Vector(1.0f, 2.0f, 3.0f));
  set(new DefVectorParam("up_vector", Vector(0.0f, 3.0f, 0.0f)));
  set(new DefRealParam("turbidity", 4.5));
  set(new DefRealParam("size_multiplier", 2.0));
  set(new DefRealParam("photon_radius", 7.0));
  set(new DefIntParam("shadow_subdivs", 5));
  SunParams p;
  sunInterface()->getSunParams(0.0, p, 1);
  EXPECT_EQ(p.sunDirection, Vector(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(p.upDirection, Vector(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(p.position, Vector(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(p.turbidity, 4.5f);
  EXPECT_EQ(p.sizeMultiplier, 2.0f);
  EXPECT_EQ(p.photonRadius, 7.0f);
  EXPECT_EQ(p.photonEmitDistance, 150.0f);
  EXPECT_EQ(p.shadowSubdivs, 5);
  EXPECT_EQ(p.ozone, 0.35f);
  EXPECT_EQ(p.waterVapour, 2.0f);
  EXPECT_EQ(p.invisible, 0);
  EXPECT_EQ(p.reserved0, 0);
  EXPECT_EQ(p.reserved1, 1);

  // Without the refresh the record keeps the values last cached.
  set(new DefRealParam("turbidity", 6.0));
  sunInterface()->getSunParams(0.0, p, 0);
  EXPECT_EQ(p.turbidity, 4.5f);
  sunInterface()->getSunParams(0.0, p, 1);
  EXPECT_EQ(p.turbidity, 6.0f);

  for (const char *name : {"invisible", "enabled"}) {
    SCOPED_TRACE(name);
    set(new DefIntParam("invisible", std::string(name) == "invisible"));
    set(new DefIntParam("enabled", std::string(name) != "enabled"));
    sunInterface()->getSunParams(0.0, p, 1);
    EXPECT_EQ(p.invisible, 1);
  }
}

// A Lambert point tilted θ from the sun gets 2ρ·sunIrradiance·cos θ; the
// sun's direction is normalised from a longer Z axis.
TEST_F(SunLightTest, LambertPointGetsTwiceRhoIrradianceCosTheta) {
  aim(Vector(0.0f, 0.0f, 3.0f));
  start();
  const SunSkyModel want = sunModelFor(Vector(0.0f, 0.0f, 1.0f));
  for (float deg : {0.0f, 30.0f, 60.0f, 80.0f}) {
    SCOPED_TRACE(deg);
    const float t = deg * float(M_PI) / 180.0f;
    LightContext rc(&renderer.sequence);
    rc.normal = rc.bumpedNormal = Vector(std::sin(t), 0.0f, std::cos(t));
    shading_test::LambertSampler brdf;
    brdf.rho = Color(0.8f);
    const Color c = light->sampleIllumination(rc, brdf, nullptr);
    for (int i = 0; i < 3; ++i)
      EXPECT_LT(relDiff(c[i], 2.0 * 0.8 * want.sunIrradiance[i] * std::cos(double(t))), 0.005) << i;
  }
  EXPECT_EQ(grid.ids, std::vector<uint32_t>(4, sunTestSamplerId));
  EXPECT_EQ(grid.requested, std::vector<int>(4, 64));
}

// The disc of radius α: a point facing away from the sun by less than α
// still sees part of it, one by more sees none.
TEST_F(SunLightTest, HorizonCutsTheDisc) {
  start();
  const SunSkyModel m = sunModelFor(Vector(0.0f, 0.0f, 1.0f));
  const float sinA = std::sqrt(1.0f - m.cosSunRadius * m.cosSunRadius);
  struct Row {
    float nd; // N · D
    bool lit;
  };
  for (const Row &r : {Row{-1.5f * sinA, false}, Row{-0.5f * sinA, true}, Row{0.5f * sinA, true}}) {
    SCOPED_TRACE(r.nd);
    LightContext rc(&renderer.sequence);
    rc.normal = rc.bumpedNormal = Vector(std::sqrt(1.0f - r.nd * r.nd), 0.0f, r.nd);
    RecordingBRDF brdf;
    const Color c = light->sampleIllumination(rc, brdf, nullptr);
    EXPECT_EQ(c.r > 0.0f, r.lit);
    if (!r.lit) {
      EXPECT_TRUE(brdf.calls.empty());
    }
  }
}

// A sun below the horizon (its zenith angle past 0.999 π/2) lights nothing,
// even a surface facing it.
TEST_F(SunLightTest, SetSunLightsNothing) {
  const Vector d = normalize(Vector(0.0f, 1.0f, -0.01f));
  aim(d);
  start();
  LightContext rc(&renderer.sequence);
  rc.normal = rc.bumpedNormal = d;
  RecordingBRDF brdf;
  EXPECT_EQ(light->sampleIllumination(rc, brdf, nullptr), Color(0.0f));
  rc.values = {0.5f, 0.5f, 0.5f, 0.5f};
  light->emitPhoton(rc, 1.0f);
  EXPECT_EQ(rc.photonPower, Color(0.0f));
}

// Sample counts: shadow_subdivs², none for a point-sized sun and in a
// prepass unless the ray asks lights for their samples.
TEST_F(SunLightTest, SampleCounts) {
  struct Row {
    const char *what;
    float size;
    int subdivs;
    int samplingMode;
    int rayFlags;
    int want;
  };
  const Row rows[] = {
      {"default", 1.0f, 8, LumoContext::samplingFinal, 0, 64},
      {"subdivs 3", 1.0f, 3, LumoContext::samplingFinal, 0, 9},
      {"point sun", 1e-3f, 8, LumoContext::samplingFinal, 0, 0},
      {"prepass", 1.0f, 8, LumoContext::samplingPrepass, 0, 0},
      {"prepass asking", 1.0f, 8, LumoContext::samplingPrepass, LumoContext::flagPrepassLightSamples, 64},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    unload();
    SetUp();
    set(new DefRealParam("size_multiplier", r.size));
    set(new DefIntParam("shadow_subdivs", r.subdivs));
    start();
    LightContext rc(&renderer.sequence);
    rc.samplingMode = r.samplingMode;
    rc.rayFlags = r.rayFlags;
    RecordingBRDF brdf;
    light->sampleIllumination(rc, brdf, nullptr);
    EXPECT_EQ(grid.requested, std::vector<int>{r.want});
    ASSERT_FALSE(brdf.calls.empty());
    // A point sun is a delta direction for the BRDF.
    if (r.size < 1.0f) {
      EXPECT_EQ(brdf.calls[0].density, 1e18f);
    }
  }
}

// The density the BRDF weighs against, and its flags: 1/(1 − cos α) where
// rays may see the disc; diffuse only on GI rays when the sequence takes
// reflective caustics elsewhere.
TEST_F(SunLightTest, DensityAndFlags) {
  struct Row {
    const char *what;
    bool invisible;
    int rayFlags;
    int reflectCaustics;
    int causticsOn;
    bool delta;
    int flags;
  };
  const Row rows[] = {
      {"camera", false, 0, 0, 0, false, 3},
      {"invisible", true, 0, 0, 0, true, 3},
      {"gi, caustics off", false, LumoContext::flagGI, 0, 0, true, 1},
      {"gi, reflective caustics", false, LumoContext::flagGI, 1, 0, true, 3},
      {"gi, caustics engine", false, LumoContext::flagGI, 1, 1, true, 1},
  };
  const SunSkyModel m = sunModelFor(Vector(0.0f, 0.0f, 1.0f));
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    unload();
    SetUp();
    set(new DefIntParam("invisible", r.invisible));
    renderer.sequence.params.gi.reflect_caustics = r.reflectCaustics;
    renderer.sequence.params.caustics.on = r.causticsOn;
    start();
    LightContext rc(&renderer.sequence);
    rc.rayFlags = r.rayFlags;
    RecordingBRDF brdf;
    light->sampleIllumination(rc, brdf, nullptr);
    ASSERT_EQ(brdf.calls.size(), 64u);
    EXPECT_EQ(brdf.calls[0].density, r.delta ? 1e18f : 1.0f / (1.0f - m.cosSunRadius));
    EXPECT_EQ(brdf.calls[0].flags, r.flags);
  }
}

// Shadow rays start at the point (moved by shadowBias unless the hit kind
// says not), run towards the disc without end, skip the point's face, and
// the occlusion they report dims each channel.
TEST_F(SunLightTest, ShadowRaysAndOcclusion) {
  struct Row {
    const char *what;
    float bias;
    int hitKind;
    bool shadows;
    int renderShadows;
    Vector start;
  };
  const Row rows[] = {
      {"no bias", 0.0f, 0, true, 1, Vector(0.0f, 0.0f, 0.0f)},
      {"bias", 0.5f, 0, true, 1, Vector(0.0f, 0.0f, 0.5f)},
      {"bias, hit kind 2", 0.5f, 2, true, 1, Vector(0.0f, 0.0f, 0.0f)},
      {"shadows off", 0.0f, 0, false, 1, Vector(0.0f, 0.0f, 0.0f)},
      {"render's shadows off", 0.0f, 0, true, 0, Vector(0.0f, 0.0f, 0.0f)},
  };
  const SunSkyModel m = sunModelFor(Vector(0.0f, 0.0f, 1.0f));
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    unload();
    SetUp();
    set(new DefRealParam("shadowBias", r.bias));
    set(new DefIntParam("shadows", r.shadows));
    renderer.sequence.params.options.light_doShadows = r.renderShadows;
    start();
    LightContext rc(&renderer.sequence);
    rc.hitKind = r.hitKind;
    rc.childOpacity = Color(0.25f, 0.5f, 1.5f);
    RecordingBRDF brdf;
    const Color c = light->sampleIllumination(rc, brdf, nullptr);
    const Color full = m.sunIrradiance * 2.0f;
    const bool traced = r.shadows && r.renderShadows;
    const Color want = traced ? full * Color(0.75f, 0.5f, 0.0f) : full;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], want[i], 1e-5f * full[i]) << i;
    ASSERT_EQ(rc.spawns.size(), 1u);
    EXPECT_EQ(rc.spawns[0].dims, 2);
    EXPECT_EQ(rc.spawns[0].flags, LumoContext::flagShadow);
    EXPECT_EQ(rc.spawns[0].dir, Vector(0.0f, 0.0f, 1.0f));
    const ShadowChild *child = rc.lastChild();
    ASSERT_EQ(child->traces.size(), traced ? 64u : 0u);
    for (const TraceRecord &t : child->traces) {
      EXPECT_EQ(t.ray.origin, r.start);
      EXPECT_GE(t.ray.direction.z, m.cosSunRadius - 1e-6f);
      EXPECT_NEAR(t.ray.direction.length(), 1.0f, 1e-6f);
      EXPECT_EQ(t.start, 0.0);
      EXPECT_EQ(t.end, 1e18);
      EXPECT_EQ(t.tag, 0x1234u);
    }
  }
}

// The photometric scale of the units record scales the sun; a disabled sun
// gives no light, photons or samplers.
TEST_F(SunLightTest, UnitsAndEnabled) {
  start();
  LightContext plain(&renderer.sequence);
  RecordingBRDF brdf;
  const Color unscaled = light->sampleIllumination(plain, brdf, nullptr);
  EXPECT_EQ(light->getNumPhotons(), 500 * 500);
  EXPECT_EQ(light->getNumCausticPhotons(), 1000 * 1000);
  float a = 0.0f, b = 0.0f;
  light->getEmissionPdf(plain, a, b);
  EXPECT_EQ(a, 1e18f);
  EXPECT_EQ(b, 1e18f);

  renderer.addUnits(2.0, 0.001);
  hooks->frameBegin(&renderer);
  LightContext scaled(&renderer.sequence);
  const Color c = light->sampleIllumination(scaled, brdf, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], unscaled[i] * 0.001f, 1e-5f * unscaled[i] * 0.001f) << i;

  set(new DefIntParam("enabled", 0));
  hooks->frameBegin(&renderer);
  LightContext off(&renderer.sequence);
  EXPECT_EQ(light->sampleIllumination(off, brdf, nullptr), Color(0.0f));
  EXPECT_EQ(light->getNumPhotons(), 0);
  EXPECT_EQ(light->getNumCausticPhotons(), 0);
  EXPECT_EQ(light->newLightSampler(off), nullptr);
  off.values = {0.1f, 0.2f, 0.3f, 0.4f};
  light->emitPhoton(off, 1.0f);
  EXPECT_EQ(off.next, 0u);
}

// Photons of one disc point (the same third and fourth numbers) all pass
// through that point moved photon_emit_distance towards the ground, whatever
// their direction in the cap; the point lies within photon_radius of the
// offset, at √r3 · R.
TEST_F(SunLightTest, PhotonsOfOneDiscPointMeet) {
  const Vector d = normalize(Vector(0.3f, -0.4f, 0.8f));
  const Vector offset(10.0f, -5.0f, 20.0f);
  aim(d, offset);
  set(new DefRealParam("photon_radius", 8.0));
  set(new DefRealParam("photon_emit_distance", 120.0));
  start();
  const SunSkyModel m = sunModelFor(d);
  const float k = 120.0f, r = 8.0f;
  const Vector centre = offset - d * k;
  for (const float r3 : {0.0f, 0.36f, 0.95f}) {
    Vector meet(0.0f, 0.0f, 0.0f);
    bool first = true;
    for (const float r1 : {0.0f, 0.5f, 0.999f})
      for (const float r2 : {0.1f, 0.6f}) {
        SCOPED_TRACE(r1 + 10.0f * r2 + 100.0f * r3);
        LightContext rc(&renderer.sequence);
        rc.values = {r1, r2, r3, 0.3f};
        light->emitPhoton(rc, 2.0f);
        EXPECT_EQ(rc.next, 4u);
        const Vector dir = rc.rawDirection;
        // −L lies in the sun's cap.
        EXPECT_GE(dotf(-dir, d), m.cosSunRadius - 1e-6f);
        EXPECT_EQ(rc.nearT, 0.0);
        EXPECT_EQ(rc.farT, 1e18);
        EXPECT_EQ(rc.rayTime, 0.0);
        const Vector at = rc.rayOrigin + dir * k;
        if (first) meet = at;
        first = false;
        EXPECT_LT((at - meet).length(), 1e-5f * k);
        EXPECT_NEAR(dotf(at - centre, d), 0.0f, 1e-5f * k);
        EXPECT_NEAR((at - centre).length(), std::sqrt(r3) * r, 1e-5f * k);
        const Color power = m.sunRadiance * (r * r * 2.0f * (1.0f - m.cosSunRadius));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rc.photonPower[i], power[i], 1e-5f * power[i]) << i;
      }
  }
}

// With motion blur the photon's time is the third number drawn.
TEST_F(SunLightTest, PhotonTimeWithMotionBlur) {
  renderer.sequence.params.moblur.on = 1;
  start();
  LightContext rc(&renderer.sequence);
  rc.values = {0.5f, 0.5f, 0.25f, 0.0f, 0.0f};
  light->emitPhoton(rc, 1.0f);
  EXPECT_EQ(rc.next, 5u);
  EXPECT_EQ(rc.rayTime, 0.25);
}

// The pooled light sampler: none before the first frame; sample, the shadow
// ray of each value and the light after it; samplers go back to their
// thread's list.
TEST_F(SunLightTest, PooledLightSampler) {
  LightContext before(&renderer.sequence);
  EXPECT_EQ(light->newLightSampler(before), nullptr);
  set(new DefRealParam("shadowBias", 0.25));
  set(new DefIntParam("invisible", 1));
  start();
  const SunSkyModel m = sunModelFor(Vector(0.0f, 0.0f, 1.0f));

  LightContext rc(&renderer.sequence, 1);
  LightSampler *s = light->newLightSampler(rc);
  ASSERT_NE(s, nullptr);
  RecordingBRDF brdf;
  EXPECT_EQ(s->getSubdivs(rc, brdf), 8);
  EXPECT_EQ(s->getDirectionPdf(rc, Vector(0.0f, 0.0f, 1.0f)), 1e18f);
  int id = 0, flags = 0;
  LumoContext *child = s->sample(rc, brdf, id, flags);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(uint32_t(id), sunTestSamplerId);
  EXPECT_EQ(flags, brdfEvalDiffuse | brdfEvalSpecular | brdfEvalShadows);
  ASSERT_EQ(rc.spawns.size(), 1u);
  EXPECT_EQ(rc.spawns[0].dims, 2);
  EXPECT_EQ(rc.spawns[0].flags, LumoContext::flagShadow);

  EXPECT_EQ(s->sampleDMC(rc, *child, 0.5f), 1.0f);
  EXPECT_EQ(child->rayOrigin, Vector(0.0f, 0.0f, 0.25f));
  EXPECT_GE(child->unitDirection.z, m.cosSunRadius - 1e-6f);
  EXPECT_EQ(child->lightVector, child->unitDirection);
  EXPECT_EQ(child->nearT, 0.0);
  EXPECT_EQ(child->farT, 1e18);

  child->opacity = Color(0.5f, 0.0f, 2.0f);
  LightSampleRecord rec;
  s->shadowFactor(*child, rec);
  const Color full = m.sunIrradiance * 2.0f;
  EXPECT_EQ(rec.unshadowed, full);
  EXPECT_EQ(rec.shadowed, full * Color(0.5f, 1.0f, 0.0f));
  // Invisible or not, the light sampler's density is the disc's.
  EXPECT_EQ(rec.density, 1.0f / (1.0f - m.cosSunRadius));
  EXPECT_EQ(rec.flags, brdfEvalDiffuse | brdfEvalSpecular);
  child->releaseContext();

  // A point whose horizon hides the disc gets no sample context; a value
  // below the point's surface gives no ray.
  LightContext away(&renderer.sequence, 1);
  away.normal = away.bumpedNormal = Vector(0.0f, 0.0f, -1.0f);
  int id2 = 0, flags2 = 0;
  EXPECT_EQ(s->sample(away, brdf, id2, flags2), nullptr);
  // The normal −U: the rim point at φ = 0 (u = 0, v = 0) lies below it.
  LightContext grazing(&renderer.sequence, 1);
  grazing.normal = grazing.bumpedNormal = -m.frame.m.f[0];
  LumoContext *g = s->sample(grazing, brdf, id2, flags2);
  ASSERT_NE(g, nullptr);
  grid.second = 0.0f;
  EXPECT_EQ(s->sampleDMC(grazing, *g, 0.0f), 0.0f);
  grid.second = 0.5f;
  EXPECT_EQ(s->sampleDMC(grazing, *g, 0.0f), 1.0f);
  g->releaseContext();

  light->deleteLightSampler(rc, s);
  EXPECT_EQ(light->newLightSampler(rc), s);
  light->deleteLightSampler(rc, s);
}

// Without shadows the core is not asked to trace the light sampler's rays,
// unless the caller forces them.
TEST_F(SunLightTest, LightSamplerAsksForShadowRaysOnlyWithShadows) {
  set(new DefIntParam("shadows", 0));
  start();
  LightContext rc(&renderer.sequence);
  LightSampler *s = light->newLightSampler(rc);
  ASSERT_NE(s, nullptr);
  RecordingBRDF brdf;
  for (const int in : {0, int(brdfEvalShadows)}) {
    int id = 0, flags = in;
    LumoContext *child = s->sample(rc, brdf, id, flags);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(flags, brdfEvalDiffuse | brdfEvalSpecular | in);
    child->releaseContext();
  }
  light->deleteLightSampler(rc, s);
}

// On a GI ray that loses speculars the light sampler's samples reach the
// BRDF diffuse only, as sampleIllumination's do.
TEST_F(SunLightTest, LightSamplerOnGIRays) {
  start();
  LightContext rc(&renderer.sequence);
  rc.rayFlags = LumoContext::flagGI;
  LightSampler *s = light->newLightSampler(rc);
  ASSERT_NE(s, nullptr);
  RecordingBRDF brdf;
  int id = 0, flags = 0;
  LumoContext *child = s->sample(rc, brdf, id, flags);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(flags, brdfEvalDiffuse | brdfEvalShadows);
  LightSampleRecord rec;
  s->shadowFactor(*child, rec);
  EXPECT_EQ(rec.flags, brdfEvalDiffuse);
  child->releaseContext();
  light->deleteLightSampler(rc, s);
}

} // namespace
