// The light bases through LightOmniMax: units, frame set-up, photon counts,
// interface lookup, the sampler pool, point-light sampling with a recording
// BRDF and shadow context, the light sampler and omnidirectional photons.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "plugins/lights/base/point_light_sampler.h"
#include "plugins/textures/TexMax/max_lights.h"
#include "tests/support/light_fixtures.h"

using namespace LightFixtures;
using LumoTextures::OmniLightMax;
using Omni = HeldLight<OmniLightMax>;

namespace {

// The tolerance is absolute and holds for each channel on its own, so a caller that expects values
// well above 1 has to pass a larger one.
void expectColor(const Color &c, float r, float g, float b, float tol = 1e-6f) {
  EXPECT_NEAR(c.r, r, tol);
  EXPECT_NEAR(c.g, g, tol);
  EXPECT_NEAR(c.b, b, tol);
}

// Each row gets its own renderer and light, so a units record added for one row can't scale the
// next.
TEST(LightUnitsFrame, ColoursScaledOnceAFrame) {
  struct Row {
    int units;
    Color color;
    float intensity;
    bool withUnits; // photometric_scale 0.001, meters_scale 0.01
    Color want;
  };
  // The divisor is the channel value of the grey 0.5 used in the rows below. Where it appears, the
  // light's own brightness cancels out: units 4 gives 0.5 · (0.683 · 2 / 0.5) = 1.366 and units 1
  // gives 2 / 39.47842 ≈ 0.0507.
  const float a = 0.5f;
  // Units 2 without a units record is plain colour times intensity, 2 · 3 = 6 in red. Units 7
  // stays the plain product even with a record, 0.5 · 2 = 1. The black colour covers the case
  // where dividing by the colour's own brightness would divide by zero.
  const Row rows[] = {
      {2, Color(2.0f, 1.0f, 0.0f), 3.0f, false, Color(6.0f, 3.0f, 0.0f)},
      {4, Color(0.5f, 0.5f, 0.5f), 2.0f, true, Color(0.5f, 0.5f, 0.5f) * (0.683f * 2.0f / a)},
      {2, Color(0.5f, 0.5f, 0.5f), 2.0f, true, Color(0.5f, 0.5f, 0.5f) * (10.0f * 2.0f / a)},
      {1, Color(0.5f, 0.5f, 0.5f), 2.0f, false, Color(0.5f, 0.5f, 0.5f) * (2.0f / a / 39.47842f)},
      {7, Color(0.5f, 0.5f, 0.5f), 2.0f, true, Color(1.0f, 1.0f, 1.0f)},
      {1, Color(0.0f, 0.0f, 0.0f), 2.0f, false, Color(0.0f, 0.0f, 0.0f)}, // a finite black light
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.units);
    LightRenderer renderer;
    if (r.withUnits) renderer.addUnits(0.01, 0.001);
    Omni omni;
    omni.setInt("units", r.units).setColor("color", r.color).setFloat("intensity", r.intensity);
    omni.start(&renderer);
    // Relative above 1 and absolute below it: the row that expects 0.5 · (10 · 2 / 0.5) = 20 is
    // allowed 2e-4, the small ones 1e-5.
    const float tol = 1e-5f * std::fmax(1.0f, r.want.r);
    expectColor(omni->color, r.want.r, r.want.g, r.want.b, tol);
    EXPECT_TRUE(std::isfinite(omni->intensityMult));
    // A second frame starts again from the parameter values.
    omni->frameBegin(&renderer);
    // If the frame set-up scaled the colour already scaled, the first row would now show 6 · 3 =
    // 18 instead of 6 in red.
    expectColor(omni->color, r.want.r, r.want.g, r.want.b, tol);
  }
  LightRenderer renderer;
  Omni omni;
  // The shadow colour takes the intensity as well: 0.5 · 2 = 1.
  omni.setColor("shadowColor", Color(0.5f, 0.5f, 0.5f)).setFloat("intensity", 2.0);
  omni.start(&renderer);
  expectColor(omni->shadowColor, 1.0f, 1.0f, 1.0f);
}

// The option value 2 switches a disabled light on during frame set-up, while 1 leaves it off. The
// photon counts follow the resulting state, not the parameter: 500² and 1000² when on, 0 when off.
TEST(LightUnitsFrame, HiddenLightsFlagsAndCounts) {
  for (int hidden : {1, 2}) {
    LightRenderer renderer;
    renderer.sequence.params.options.light_doHiddenLights = hidden;
    Omni omni;
    omni.setInt("enabled", 0);
    omni.start(&renderer);
    EXPECT_EQ(omni->enabled, hidden == 2 ? 1 : 0) << hidden;
    EXPECT_EQ(omni->getNumPhotons(), hidden == 2 ? 250000 : 0);
    EXPECT_EQ(omni->getNumCausticPhotons(), hidden == 2 ? 1000000 : 0);
  }
  LightRenderer renderer;
  Omni omni;
  omni.setInt("affectDiffuse", 0).setFloat("shadowRadius", 1e-6);
  omni.start(&renderer);
  // Bit 1 is diffuse and bit 2 specular, so dropping diffuse from 3 leaves 2. A shadow radius of
  // 1e-6 counts as a point, which turns off both soft shadows and area speculars.
  EXPECT_EQ(omni->shadeFlags, 2);
  EXPECT_EQ(omni->softShadows, 0);
  EXPECT_EQ(omni->areaSpeculars, 0);
}

TEST(LightInterfaces, LookupAndSamplerPool) {
  // Two threads, because the second context below runs as thread 1 and needs a sampler list of its
  // own.
  LightRenderer renderer(2);
  Omni omni;
  EXPECT_EQ(omni->newInterface(EXT_LIGHT), static_cast<LightInterface *>(&*omni));
  EXPECT_EQ(omni->newInterface(EXT_LUMO_PLUGIN), static_cast<LumoPluginInterface *>(&*omni));
  EXPECT_EQ(omni->newInterface(EXT_GEOM_GEN), nullptr);
  EXPECT_NE(omni->newInterface(EXT_UVWGEN), nullptr);

  LightContext rc(&renderer.sequence, 0), other(&renderer.sequence, 1);
  EXPECT_EQ(omni->newLightSampler(rc), nullptr); // no pool before renderBegin
  omni.start(&renderer);
  LightSampler *s = omni->newLightSampler(rc);
  ASSERT_NE(s, nullptr);
  // The downcast relies on this being the sampler type the omni light hands out; other tests here
  // use the same cast to read its fields.
  EXPECT_EQ(static_cast<LumoTextures::PhotoPointLightSampler *>(s)->light, &*omni);
  omni->deleteLightSampler(rc, s);
  // Thread 0 has just given s back, so it lies free on that thread's list. Thread 1 must still get
  // a different sampler, and the next request from thread 0 must get s again.
  LightSampler *t = omni->newLightSampler(other);
  EXPECT_NE(t, s); // another thread's list
  EXPECT_EQ(omni->newLightSampler(rc), s);
  omni->deleteLightSampler(rc, s);
  omni->deleteLightSampler(other, t);
  // Giving back a null sampler has to be harmless, since newLightSampler returns null for a
  // disabled light.
  omni->deleteLightSampler(rc, nullptr);
  // The field is set directly, without a new frame, to show that the pool checks the current state
  // on each request.
  omni->enabled = 0;
  EXPECT_EQ(omni->newLightSampler(rc), nullptr);
  omni->enabled = 1;
  // The light goes without renderEnd: the destructor frees the pool and the
  // samplers on its lists, LSan sees no leak.
  omni.renderer = nullptr;
}

// A light at height 2 over the point at the origin, inverse-square decay
// from 1: atten 0.25.
class PointSamplingTest : public ::testing::Test {
protected:
  // Call it after a test has set its own parameters, because the frame set-up reads them here. A
  // test that wants no decay sets up the light itself instead.
  void start() {
    omni.setTransform(at(Vector(0.0f, 0.0f, 2.0f))).setInt("decay_type", 2);
    omni.start(&renderer);
  }
  Color illuminate() { return omni->sampleIllumination(rc, brdf, nullptr); }

  // The order of the members matters: the light and the context point into the renderer, so it is
  // built before them and destroyed after them.
  LightRenderer renderer;
  Omni omni;
  LightContext rc{&renderer.sequence};
  RecordingBRDF brdf;
};

// Traced through: decay 1 / 2² = 0.25 times the colour gives (0.25, 0.125, 0.5) unshadowed, and an
// opacity of 0.5 halves that to (0.125, 0.0625, 0.25).
TEST_F(PointSamplingTest, HalfTransparentOccluderHalvesTheLight) {
  omni.setColor("color", Color(1.0f, 0.5f, 2.0f)).setFloat("shadowBias", 0.01);
  start();
  rc.childOpacity = Color(0.5f, 0.5f, 0.5f);
  // These offsets of the hit point across a pixel come back in the shadow ray's differentials,
  // negated and divided by the ray length: −0.2 / 1.99 in x and −0.4 / 1.99 in y.
  rc.hitDiff[0] = Vector(0.2f, 0.0f, 0.0f);
  rc.hitDiff[1] = Vector(0.0f, 0.4f, 0.0f);
  const Color c = illuminate();
  expectColor(c, 0.125f, 0.0625f, 0.25f);
  ASSERT_EQ(brdf.calls.size(), 1u);
  const RecordingBRDF::Call &call = brdf.calls[0];
  expectColor(call.unshadowed, 0.25f, 0.125f, 0.5f);
  // 1e18 is the density used for a single direction with no spread. Flags 3 are diffuse plus
  // specular; the shadow bit 8 belongs to the child and does not reach the BRDF.
  EXPECT_EQ(call.density, 1e18f);
  EXPECT_EQ(call.flags, 3);
  EXPECT_EQ(call.dir, Vector(0.0f, 0.0f, 1.0f));
  // One child of one dimension weighted by the light colour, flags 8, along Nb.
  ASSERT_EQ(rc.spawns.size(), 1u);
  EXPECT_EQ(rc.spawns[0].dims, 1);
  EXPECT_EQ(rc.spawns[0].flags, 8);
  expectColor(rc.spawns[0].weight, 1.0f, 0.5f, 2.0f);
  // The shadow ray: the unnormalised vector to the light over [0, 1] from the
  // biased start, skipping the point's face.
  const ShadowChild *child = rc.lastChild();
  ASSERT_EQ(child->traces.size(), 1u);
  const TraceRecord &tr = child->traces[0];
  EXPECT_EQ(tr.ray.origin, Vector(0.0f, 0.0f, 0.01f));
  // The bias lifts the start by 0.01, so the vector to the light is 2 − 0.01 = 1.99 long. It is
  // not normalised, which is why the ray ends at 1.
  EXPECT_NEAR(tr.ray.direction.z, 1.99f, 1e-6f);
  EXPECT_EQ(tr.start, 0.0);
  EXPECT_EQ(tr.end, 1.0);
  EXPECT_EQ(tr.tag, 0x1234u);
  EXPECT_NEAR(tr.dDdx.x, -0.2f / 1.99f, 1e-6f);
  EXPECT_NEAR(tr.dDdy.y, -0.4f / 1.99f, 1e-6f);
  // A light without a radius asks the sampler for a count of 0, which still yields one sample.
  EXPECT_EQ(renderer.dmc.requested, std::vector<int>{0});
  EXPECT_EQ(renderer.dmc.ids, std::vector<uint32_t>{uint32_t(omni->samplerId)});
  EXPECT_NE(omni->samplerId, 0);
}

TEST_F(PointSamplingTest, ShadowCasesTable) {
  struct Row {
    const char *name;
    Color opacity;
    Color shadowColor;
    int shadows;
    int renderShadows;
    Color want;
    bool traced;
  };
  // The result is 0.25 · ((1 − opacity) + opacity · shadow colour), clamped at 0 from below.
  // Opacity 1 with shadow colour 0.4 gives 0.25 · 0.4 = 0.1. The last two rows keep a full
  // blocker, so any use of its opacity would show as black.
  const Row rows[] = {
      {"opaque beyond 1 clamps at 0", Color(1.5f), Color(0.0f), 1, 1, Color(0.0f), true},
      {"shadow colour fills the blocked part", Color(1.0f), Color(0.4f), 1, 1, Color(0.1f), true},
      {"light casts no shadows", Color(1.0f), Color(0.0f), 0, 1, Color(0.25f), false},
      {"render shadows off", Color(1.0f), Color(0.0f), 1, 0, Color(0.25f), false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    LightRenderer rr;
    rr.sequence.params.options.light_doShadows = r.renderShadows;
    Omni o;
    o.setTransform(at(Vector(0.0f, 0.0f, 2.0f))).setInt("decay_type", 2).setInt("shadows", r.shadows);
    o.setColor("shadowColor", r.shadowColor);
    o.start(&rr);
    LightContext c(&rr.sequence);
    c.childOpacity = r.opacity;
    RecordingBRDF b;
    const Color got = o->sampleIllumination(c, b, nullptr);
    expectColor(got, r.want.r, r.want.g, r.want.b);
    // The child context is opened even when no shadow is wanted; only the ray is left out.
    EXPECT_EQ(c.lastChild()->traces.size(), r.traced ? 1u : 0u);
  }
}

// The comparison includes equality: a contribution of 1 · 0.5 equal to the threshold 0.5 is
// dropped, and 0.5001 passes at full strength rather than being scaled.
TEST_F(PointSamplingTest, CutoffAtThresholdOpensNoChild) {
  // No decay: I = 1, the cut-off factor 0.5 makes I·f = 0.5.
  omni.setTransform(at(Vector(0.0f, 0.0f, 2.0f))).setFloat("cutoffThreshold", 0.5);
  omni.start(&renderer);
  renderer.sequence.cutoffFactor = 0.5f;
  expectColor(illuminate(), 0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(rc.spawns.empty());
  EXPECT_TRUE(brdf.calls.empty());
  int id = -1, flags = 0;
  LightSampler *s = omni->newLightSampler(rc);
  // The light sampler must apply the same cut-off as sampleIllumination, and before it spawns
  // anything.
  EXPECT_EQ(s->sample(rc, brdf, id, flags), nullptr);
  EXPECT_TRUE(rc.spawns.empty());
  omni->deleteLightSampler(rc, s);
  // Just above the threshold the light shines.
  renderer.sequence.cutoffFactor = 0.5001f;
  expectColor(illuminate(), 1.0f, 1.0f, 1.0f);
}

TEST_F(PointSamplingTest, SoftShadowSampleCounts) {
  struct Row {
    int mode;
    int rayFlags;
    int want;
  };
  omni.setFloat("shadowRadius", 0.5).setInt("shadowShape", 1);
  start();
  // Mode 3 asks for no samples unless the ray carries flag 0x100, which restores the full 8² = 64.
  for (const Row &r : {Row{0, 0, 64}, Row{3, 0, 0}, Row{3, 0x100, 64}}) {
    renderer.dmc.requested.clear();
    rc.samplingMode = r.mode;
    rc.rayFlags = r.rayFlags;
    illuminate();
    EXPECT_EQ(renderer.dmc.requested, std::vector<int>{r.want}) << r.mode << " " << r.rayFlags;
    // The child has two dimensions for a light with a radius even when the count is 0, against one
    // for a point light.
    EXPECT_EQ(rc.spawns.back().dims, 2);
  }
}

TEST_F(PointSamplingTest, AreaSpecularsOffPassesTheCentreDirection) {
  omni.setFloat("shadowRadius", 1.0).setInt("shadowShape", 1);
  start();
  illuminate();
  ASSERT_EQ(brdf.calls.size(), 64u);
  for (const RecordingBRDF::Call &c : brdf.calls) EXPECT_EQ(c.dir, Vector(0.0f, 0.0f, 1.0f));
  // The shadow rays still go to points all over the sphere.
  const ShadowChild *child = rc.lastChild();
  ASSERT_EQ(child->traces.size(), 64u);
  EXPECT_NE(child->traces.front().ray.direction, child->traces.back().ray.direction);
  // The division by the sample count reaches the BRDF once for the whole set, not once per sample.
  EXPECT_EQ(brdf.mults, std::vector<float>{1.0f / 64.0f});

  omni->areaSpeculars = 1;
  brdf.calls.clear();
  illuminate();
  bool moved = false;
  for (const RecordingBRDF::Call &c : brdf.calls) {
    EXPECT_NEAR(c.dir.length(), 1.0f, 1e-5f);
    moved = moved || c.dir != Vector(0.0f, 0.0f, 1.0f);
  }
  EXPECT_TRUE(moved);
}

TEST_F(PointSamplingTest, NormalsBiasGiRaysAndIrradiance) {
  start();
  // The bumped normal faces away: black only under bumped_below_surface_check.
  rc.bumpedNormal = Vector(0.0f, 0.0f, -1.0f);
  expectColor(illuminate(), 0.25f, 0.25f, 0.25f);
  omni->bumpedBelowSurfaceCheck = 1;
  expectColor(illuminate(), 0.0f, 0.0f, 0.0f);
  // The light sampler tests the unbumped normal whatever the switch says.
  int id = 0, flags = 0;
  LightSampler *s = omni->newLightSampler(rc);
  LumoContext *child = s->sample(rc, brdf, id, flags);
  ASSERT_NE(child, nullptr);
  // The sample goes ahead although bumpedBelowSurfaceCheck is on and the bumped normal faces away.
  EXPECT_EQ(s->sampleDMC(rc, *child, 0.0f), 1.0f);
  omni->deleteLightSampler(rc, s);
  omni->bumpedBelowSurfaceCheck = 0;
  // The context is shared by the steps that follow, so both normals must agree again before the
  // next one.
  rc.bumpedNormal = rc.normal;

  // A point facing away from the light: black, no ray.
  rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, -1.0f);
  expectColor(illuminate(), 0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(rc.lastChild()->traces.empty());
  rc.normal = rc.bumpedNormal = Vector(0.0f, 0.0f, 1.0f);

  // Hit kind 2 takes no shadow bias.
  omni->shadowBias = 0.5f;
  rc.hitKind = 2;
  illuminate();
  // The origin tells the two hit kinds apart: kind 2 starts at the point itself, kind 1 is moved
  // 0.5 along the normal.
  EXPECT_EQ(rc.lastChild()->traces.back().ray.origin, Vector(0.0f, 0.0f, 0.0f));
  rc.hitKind = 1;
  illuminate();
  EXPECT_EQ(rc.lastChild()->traces.back().ray.origin, Vector(0.0f, 0.0f, 0.5f));

  // A GI ray keeps the specular bit only with reflective caustics on and the
  // caustics engine off.
  struct Row {
    int reflectCaustics, causticsOn, want;
  };
  rc.rayFlags = LumoContext::flagGI;
  for (const Row &r : {Row{1, 0, 3}, Row{1, 1, 1}, Row{0, 0, 1}}) {
    renderer.sequence.params.gi.reflect_caustics = r.reflectCaustics;
    renderer.sequence.params.caustics.on = r.causticsOn;
    brdf.calls.clear();
    illuminate();
    ASSERT_EQ(brdf.calls.size(), 1u);
    EXPECT_EQ(brdf.calls[0].flags, r.want) << r.reflectCaustics << r.causticsOn;
  }
  rc.rayFlags = 0;

  // An irradiance sample gets nothing from a point light.
  IrradSample irr;
  expectColor(omni->sampleIllumination(rc, brdf, &irr), 0.0f, 0.0f, 0.0f);
}

TEST_F(PointSamplingTest, LightSamplerKeepsForcedShadowsWhileTheCoreDoesNot) {
  omni.setInt("shadows", 0).setColor("shadowColor", Color(0.2f));
  start();
  LightSampler *ls = omni->newLightSampler(rc);
  auto *s = static_cast<LumoTextures::PhotoPointLightSampler *>(ls);
  // The flags go both ways: the caller passes bit 8 in to force shadows, and sample overwrites
  // them with what the core should do.
  int id = 0, flags = 8;
  LumoContext *child = ls->sample(rc, brdf, id, flags);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(id, omni->samplerId);
  EXPECT_EQ(flags, 3);     // the core traces no shadow ray
  EXPECT_EQ(s->flags, 11); // the sampler still has bit 8
  expectColor(s->atten, 0.25f, 0.25f, 0.25f);
  EXPECT_EQ(ls->sampleDMC(rc, *child, 0.3f), 1.0f);
  EXPECT_EQ(child->rayOrigin, Vector(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(child->lightVector, Vector(0.0f, 0.0f, 2.0f));
  EXPECT_EQ(child->unitDirection, Vector(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(child->nearT, 0.0);
  EXPECT_EQ(child->farT, 1.0);
  // The test stands in for the core here: between sampleDMC and shadowFactor the core would trace
  // the ray and leave the occlusion in the child.
  child->opacity = Color(0.75f);
  LightSampleRecord rec;
  ls->shadowFactor(*child, rec);
  // With a quarter of the light getting through and the rest tinted by 0.2, this is 0.25 · (0.25 +
  // 0.15) = 0.1. Bit 8 kept in the sampler makes the opacity count although the light casts no
  // shadows.
  expectColor(rec.shadowed, 0.25f * (0.25f + 0.75f * 0.2f), 0.25f * (0.25f + 0.75f * 0.2f),
              0.25f * (0.25f + 0.75f * 0.2f));
  expectColor(rec.unshadowed, 0.25f, 0.25f, 0.25f);
  EXPECT_EQ(rec.density, 1e18f);
  EXPECT_EQ(rec.flags, 11);
  EXPECT_EQ(rec.point, Vector(0.0f, 0.0f, 2.0f));
  EXPECT_EQ(rec.normal, Vector(0.0f, 0.0f, 0.0f));
  // The density does not depend on the direction: this one points sideways, away from the light.
  EXPECT_EQ(ls->getDirectionPdf(rc, Vector(1.0f, 0.0f, 0.0f)), 1e18f);

  // Without forcing, a light without shadows still gives its sample, which
  // the core does not trace and which stays unshadowed.
  flags = 0;
  child = ls->sample(rc, brdf, id, flags);
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(ls->sampleDMC(rc, *child, 0.3f), 1.0f);
  // A full blocker would turn the sample black if the opacity were used, so 0.25 proves that it is
  // ignored without bit 8.
  child->opacity = Color(1.0f);
  ls->shadowFactor(*child, rec);
  expectColor(rec.shadowed, 0.25f, 0.25f, 0.25f);
  omni->deleteLightSampler(rc, ls);
}

// The core's own evaluation through the light sampler: a light that casts
// no shadows lights the point as one that casts them over open space.
TEST_F(PointSamplingTest, CoreEvaluationThroughTheLightSampler) {
  for (int shadows : {0, 1}) {
    SCOPED_TRACE(shadows);
    LightRenderer r;
    Omni o;
    o.setTransform(at(Vector(0.0f, 0.0f, 2.0f))).setInt("decay_type", 2).setInt("shadows", shadows);
    o.start(&r);
    LightContext c(&r.sequence);
    RecordingBRDF b;
    LightSampler *s = o->newLightSampler(c);
    ASSERT_NE(s, nullptr);
    const Color got = s->eval(c, b, nullptr);
    o->deleteLightSampler(c, s);
    expectColor(got, 0.25f, 0.25f, 0.25f);
    ASSERT_EQ(b.calls.size(), 1u);
    EXPECT_EQ(b.calls[0].dir, Vector(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(b.calls[0].flags, 3);
  }
}

TEST_F(PointSamplingTest, EightThreadsMatchOneThread) {
  LightRenderer r8(8);
  // The sampler's record lists belong to the shared renderer, so eight threads must not append to
  // them at once.
  r8.dmc.record = false;
  Omni o;
  o.setTransform(at(Vector(0.5f, -0.25f, 2.0f))).setInt("decay_type", 2).setFloat("shadowRadius", 0.3);
  o.setInt("shadowShape", 1).setInt("shadowSubdivs", 3);
  o.start(&r8);
  // Everything but the light is built anew on each call, so the result may depend on k only. The
  // thread number just selects the sampler list.
  auto shade = [&](int thread, int k) {
    LightContext c(&r8.sequence, thread);
    c.hitPoint = Vector(0.1f * float(k), 0.0f, 0.0f);
    c.childOpacity = Color(0.1f * float(k % 5));
    RecordingBRDF b;
    Color sum = o->sampleIllumination(c, b, nullptr);
    LightSampler *s = o->newLightSampler(c);
    int id = 0, flags = 0;
    if (LumoContext *child = s->sample(c, b, id, flags)) {
      s->sampleDMC(c, *child, 0.25f);
      child->opacity = c.childOpacity;
      LightSampleRecord rec;
      s->shadowFactor(*child, rec);
      sum += rec.shadowed;
    }
    o->deleteLightSampler(c, s);
    return sum;
  };
  constexpr int perThread = 20;
  // Sized in advance so that each thread writes its own 20 elements and none moves: thread 3 with
  // i = 5 writes element 65.
  std::vector<Color> single(8 * perThread), parallel(8 * perThread);
  for (int k = 0; k < 8 * perThread; ++k) single[k] = shade(0, k);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) parallel[t * perThread + i] = shade(t, t * perThread + i);
    });
  for (std::thread &t : threads) t.join();
  // Exact equality is intended: the same k runs the same arithmetic, so the smallest difference
  // points to state shared between threads.
  for (int k = 0; k < 8 * perThread; ++k) EXPECT_EQ(single[k], parallel[k]) << k;
}

TEST(OmniPhotons, EmissionRecordAndSphereDistribution) {
  LightRenderer renderer;
  Omni omni;
  omni.setTransform(at(Vector(1.0f, 2.0f, 3.0f))).setColor("color", Color(1.0f, 0.5f, 0.25f));
  omni.start(&renderer);
  LightContext rc(&renderer.sequence);
  rc.values = {0.25f, 0.25f};
  rc.rayFlags = LumoContext::flagEmissionDensities;
  omni->emitPhoton(rc, 3.0f);
  EXPECT_EQ(rc.rayOrigin, Vector(1.0f, 2.0f, 3.0f));
  // z = 1 − 2·0.25, φ = π/2.
  EXPECT_NEAR(rc.rawDirection.x, 0.0f, 1e-6f);
  // The radius of the circle at z = 0.5 is √(1 − 0.25) = √0.75, and the angle π/2 puts all of it
  // on y.
  EXPECT_NEAR(rc.rawDirection.y, std::sqrt(0.75f), 1e-6f);
  EXPECT_NEAR(rc.rawDirection.z, 0.5f, 1e-6f);
  EXPECT_EQ(rc.nearT, 0.0);
  EXPECT_EQ(rc.farT, 1e18);
  // The power is twice the argument times the colour, 2 · 3 · 1 = 6 in red.
  expectColor(rc.photonPower, 6.0f, 3.0f, 1.5f);
  EXPECT_EQ(rc.emissionAreaDensity, 1.0f);
  EXPECT_EQ(rc.emissionDirectionDensity, 2.0f);
  EXPECT_EQ(rc.emissionNormal, Vector(0.0f, 0.0f, 0.0f));
  float area = 0.0f, dir = 0.0f;
  omni->getEmissionPdf(rc, area, dir);
  EXPECT_EQ(area, 1.0f);
  EXPECT_EQ(dir, 2.0f);

  // 10^5 photons from independent uniform draws: z and φ uniform.
  constexpr size_t n = 100000;
  LightContext pc(&renderer.sequence);
  // A fixed seed makes the run repeatable. It must not be 0, because shifts and exclusive-ors
  // would keep it at 0 for good.
  uint64_t state = 88172645463325252ull;
  auto uniform = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The shift by 40 leaves the top 24 bits, which a float holds exactly, so the result stays
    // below 1 and can't round up to it.
    return float(double(state >> 40) / double(1ull << 24));
  };
  std::vector<double> zs, phis;
  for (size_t i = 0; i < n; ++i) {
    pc.values = {uniform(), uniform()};
    // Rewinds the context to its first number; emitPhoton moves this index on as it draws.
    pc.next = 0;
    omni->emitPhoton(pc, 1.0f);
    const Vector d = pc.rawDirection;
    EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
    // Equal bands of z cover equal areas of a sphere, so an even spread of directions means z is
    // uniform. Both z and the angle are mapped to 0..1 for the test against the uniform
    // distribution.
    zs.push_back((double(d.z) + 1.0) * 0.5);
    phis.push_back((std::atan2(double(d.y), double(d.x)) + M_PI) / (2.0 * M_PI));
  }
  EXPECT_LT(ksUniform(zs), ksCritical01(n));
  EXPECT_LT(ksUniform(phis), ksCritical01(n));
}

} // namespace
