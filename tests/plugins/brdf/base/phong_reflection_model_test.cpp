// The Phong model and the reflection layer's model driven as the core drives
// them: the Phong lobe about the mirror direction against its density, light
// samples against reflection rays, the inactive rule, and the reflection
// layer's choice of lobe by shader type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "plugins/brdf/base/phong_bsdf.h"
#include "plugins/brdf/base/reflection_bsdf.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// Highlight and reflection share one glossiness, so that light samples and reflection rays see the
// same lobe.
GlossyInputs phongInputs(float g) {
  GlossyInputs in;
  in.hilightGlossiness = in.reflectionGlossiness = g;
  return in;
}

TEST(PhongModel, SampledDirectionsFollowTheCosPowerLobeAboutTheMirror) {
  for (float g : {0.6f, 0.9f}) {
    for (float view : {0.0f, 30.0f}) {
      ModelScene s;
      setPlaneHit(s.rc(), view);
      PhongBSDF b;
      b.setup(s.rc(), phongInputs(g));
      const float e = b.reflectionParam;
      int bins = 0;
      // A lobe of (e + 1) cos^e has an angular spread of roughly 1 / sqrt(e + 1). lobeChiSquare
      // bins out to three times this width, so too small a value would push most draws into the
      // rest bin.
      const double chi = lobeChiSquare(
          b.mirror, 1.0 / std::sqrt(double(e) + 1.0),
          [&](float s1, float s2) {
            // The probability is not needed here; the directions alone are tested against
            // phongLobeProb.
            float prob;
            return phongSampleDirection(b.mirror, s1, s2, e, prob);
          },
          [&](const Vector &d) { return double(phongLobeProb(b.mirror, d, e)); }, 1000000, bins);
      // Guards against a pass by default: of the 97 bins, more than 80 must hold enough expected
      // draws to count.
      EXPECT_GT(bins, 80);
      // The 0.999 quantile of chi-square with about 96 degrees of freedom is ~150.
      EXPECT_LT(chi, 150.0) << "glossiness " << g << " view " << view;
    }
  }
}

TEST(PhongModel, SampledProbabilityIsTheLobeDensity) {
  ModelScene s;
  setPlaneHit(s.rc(), 30.0f);
  PhongBSDF b;
  b.setup(s.rc(), phongInputs(0.6f));
  const double e = b.reflectionParam;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> uni(0.0f, 1.0f);
  for (int i = 0; i < 1000; ++i) {
    float prob = 0.0f;
    // The order in which the two uni(rng) arguments are evaluated is unspecified. It makes no
    // difference, because both are uniform and the expected density is computed from the direction
    // that comes back.
    const Vector d = phongSampleDirection(b.mirror, uni(rng), uni(rng), float(e), prob);
    // The cosine is formed in double because raising it to the power e magnifies a rounding error
    // about e times.
    const double c = double(d.x) * b.mirror.x + double(d.y) * b.mirror.y + double(d.z) * b.mirror.z;
    // The density is relative to 1 / (2 pi), the same convention that lobeChiSquare expects.
    const double want = (e + 1.0) * std::pow(c, e);
    EXPECT_NEAR(prob / want, 1.0, 1e-5) << i;
  }
}

TEST(PhongModel, LightSamplesAndReflectionRaysAgree) {
  for (float view : {0.0f, 30.0f, 60.0f}) {
    ModelScene s;
    setPlaneHit(s.rc(), view);
    PhongBSDF b;
    b.setup(s.rc(), phongInputs(0.9f));
    // Both numbers estimate the same reflected light, one through eval and one through traced
    // rays, so a factor missing from either eval or the ray probability moves the ratio away from
    // 1.
    const Estimates e = estimate(b, s.rc(), brdfEvalSpecular, b.reflectionFilter);
    std::printf("Phong view %2.0f: light %.5f rays %.5f ratio %.5f\n", view, e.light, e.rays, e.light / e.rays);
    EXPECT_NEAR(e.light / e.rays, 1.0, 0.02) << "view " << view;
  }
}

TEST(PhongModel, AnInactiveModelKeepsNoStaleSampleCount) {
  ModelScene s;
  PhongBSDF b;
  GlossyInputs in = phongInputs(0.6f);
  in.transparency = Color(0.5f);
  b.setup(s.rc(), in);
  ASSERT_EQ(b.numSamples, 64);
  // The same pooled object at the material depth.
  s.rc().rayLevel = s.sd.params.options.mtl_maxDepth;
  // Setup runs on an object that still holds the values of an active model, so all fields checked
  // below have to be overwritten. A ray level equal to the maximum depth is already enough to make
  // the model inactive.
  b.setup(s.rc(), in);
  EXPECT_EQ(b.inactive, 1);
  EXPECT_EQ(b.numSamples, 0);
  EXPECT_EQ(b.hilightParam, -1.0f);
  EXPECT_EQ(b.reflectionParam, -1.0f);
  EXPECT_EQ(b.reflectionFilter, Color(0.0f));
  int id;
  EXPECT_EQ(b.getNewContext(s.rc(), id, 0), nullptr);
  Color light(1.0f), orig(1.0f), mult(1.0f);
  // An inactive model returns black and leaves light and multiplier at 1, even though its
  // transparency input is 0.5.
  EXPECT_EQ(b.eval(s.rc(), Vector(0, 0, 1), light, orig, 1.0f, 3), Color(0.0f));
  EXPECT_EQ(light, Color(1.0f));
  EXPECT_EQ(b.getLightMult(mult), Color(0.0f));
  EXPECT_EQ(mult, Color(1.0f));
}

TEST(PhongModel, AMirrorBelowTheGeometricSurfaceTurnsAboutTheGeometricNormal) {
  ModelScene s;
  setPlaneHit(s.rc(), 60.0f);
  // A bumped normal leaning far towards the viewer.
  s.rc().normal = normalize(Vector(1.0f, 0.0f, 0.4f));
  // The incoming direction is (0.866, 0, -0.5). Mirrored about the tilted normal its z is about
  // -0.96, below the plane, so the model must fall back on the geometric normal, which gives z =
  // 0.5.
  const Vector aboutN = mirrorDir(s.rc().unitDirection, s.rc().normal);
  ASSERT_LT(aboutN.z, 0.0f);
  PhongBSDF b;
  b.setup(s.rc(), phongInputs(1.0f));
  EXPECT_NEAR(b.mirror.x, s.rc().unitDirection.x, 1e-6f);
  EXPECT_NEAR(b.mirror.z, -s.rc().unitDirection.z, 1e-6f);
  // The child is spawned about the mirror and the mirror ray follows it.
  int id = 0;
  LumoContext *child = b.getNewContext(s.rc(), id, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rayFlags, 0x9002);
  EXPECT_EQ(b.n, b.mirror);
  // With glossiness 1 the sample value 0.5 has no influence: the child runs along the mirror
  // direction.
  EXPECT_EQ(b.setupContext(s.rc(), *child, 0.5f, 0), 1.0f);
  EXPECT_NEAR(dotf(child->unitDirection, b.mirror), 1.0f, 1e-6f);
  EXPECT_EQ(child->probability, 1e18f);
}

TEST(PhongModel, GlossinessAndSubdivsEdges) {
  ModelScene s;
  setPlaneHit(s.rc(), 30.0f);
  PhongBSDF b;
  // No highlight above 0.9999, reflections still traced.
  GlossyInputs in = phongInputs(0.8f);
  // Just over the limit for the highlight, while the reflection glossiness stays at 0.8, so the
  // two can be switched off separately.
  in.hilightGlossiness = 0.99995f;
  in.transparency = Color(0.5f);
  b.setup(s.rc(), in);
  Color light(1.0f), orig(1.0f);
  EXPECT_EQ(b.eval(s.rc(), b.mirror, light, orig, 1.0f, brdfEvalSpecular), Color(0.0f));
  // Although no highlight is returned, the light passed on is still scaled by the transparency of
  // 0.5.
  EXPECT_EQ(light, Color(0.5f));
  int id = 0;
  EXPECT_NE(b.getNewContext(s.rc(), id, 0), nullptr);
  // subdivs 0: no child and the light is not filtered.
  in.subdivs = 0;
  b.setup(s.rc(), in);
  EXPECT_EQ(b.getNewContext(s.rc(), id, 0), nullptr);
  // The earlier eval scaled light, so both colours start again from 1.
  light = orig = Color(1.0f);
  b.eval(s.rc(), b.mirror, light, orig, 1.0f, brdfEvalSpecular);
  EXPECT_EQ(light, Color(1.0f));
}

// ---- the reflection layer ----

// The reflection layer's inputs for a reflection amount t (the plug-in hands
// the model the complement).
GlossyInputs layerInputs(float g, float t) {
  GlossyInputs in = phongInputs(g);
  in.transparency = Color(1.0f - t);
  return in;
}

TEST(ReflectionModel, TheReflectionAmountSplitsTheLight) {
  ModelScene s;
  ReflectionBRDF r;
  GlossyInputs in = layerInputs(0.8f, 0.25f);
  in.color = Color(0.8f);
  r.setup(s.rc(), in, 0);
  // Colour times reflection amount: 0.8 * 0.25 = 0.2, while 1 - 0.25 = 0.75 goes through to what
  // lies below.
  EXPECT_EQ(r.reflectionFilter, Color(0.8f * 0.25f));
  EXPECT_EQ(r.getTransparency(s.rc()), Color(0.75f));
  in.traceReflections = 0;
  r.setup(s.rc(), in, 0);
  // With tracing off the layer passes all the light instead of 0.75, so nothing is taken away for
  // a reflection that is not traced.
  EXPECT_EQ(r.getTransparency(s.rc()), Color(1.0f));
}

TEST(ReflectionModel, ShaderTypesPickTheLobe) {
  struct Row {
    int type;
    const char *lobe;
  };
  // Types 1 and 2 choose Phong and Ward; 0 and values outside the range, here 3 and -1, give
  // Blinn.
  for (const Row &row : {Row{0, "blinn"}, Row{1, "phong"}, Row{2, "ward"}, Row{3, "blinn"}, Row{-1, "blinn"}}) {
    SCOPED_TRACE(row.type);
    ModelScene s;
    setPlaneHit(s.rc(), 30.0f);
    GlossyInputs in = layerInputs(0.7f, 1.0f);
    ReflectionBRDF r;
    r.setup(s.rc(), in, row.type);
    BlinnBSDF blinn;
    WardBSDF ward;
    PhongBSDF phong;
    // The same value layerInputs already made from an amount of 1, so the reference models get the
    // inputs the layer had.
    in.transparency = Color(0.0f);
    blinn.setup(s.rc(), in);
    ward.setup(s.rc(), in);
    phong.setup(s.rc(), in);
    // All three models are set up as locals and want refers to one of them, so the comparisons
    // below are written once for the common base type.
    BlinnBSDF &want = std::string(row.lobe) == "ward"    ? static_cast<BlinnBSDF &>(ward)
                      : std::string(row.lobe) == "phong" ? static_cast<BlinnBSDF &>(phong)
                                                         : blinn;
    EXPECT_EQ(r.reflectionParam, want.reflectionParam);
    for (const Vector &dir : {normalize(Vector(0.3f, 0.1f, 1.0f)), normalize(Vector(0.6f, 0.0f, 1.0f))}) {
      // eval writes to light and orig, so the two models get separate copies.
      Color l1(2.0f), o1(2.0f), l2(2.0f), o2(2.0f);
      const Color a = r.eval(s.rc(), dir, l1, o1, 1.0f, brdfEvalSpecular);
      const Color b = want.eval(s.rc(), dir, l2, o2, 1.0f, brdfEvalSpecular);
      EXPECT_EQ(a, b);
    }
    int id1 = 0, id2 = 0;
    LumoContext *c1 = r.getNewContext(s.rc(), id1, 0);
    LumoContext *c2 = want.getNewContext(s.rc(), id2, 0);
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    // Both children get the same key, index and sample value, which allows exact equality: the
    // layer has to run the same arithmetic as the chosen model, not just a similar lobe.
    for (int i = 0; i < 16; ++i) {
      c1->dmcKey = c2->dmcKey = 9;
      c1->dmcIndex = c2->dmcIndex = uint32_t(i);
      const float u = dmcValue(9, uint32_t(i), 0);
      EXPECT_EQ(r.setupContext(s.rc(), *c1, u, 0), want.setupContext(s.rc(), *c2, u, 0));
      EXPECT_EQ(c1->unitDirection, c2->unitDirection);
      EXPECT_EQ(c1->probability, c2->probability);
    }
  }
}

TEST(ReflectionModel, AnInactiveLayerStillPassesOnlyTheComplement) {
  ModelScene s;
  s.rc().rayLevel = s.sd.params.options.mtl_maxDepth;
  ReflectionBRDF r;
  // Unlike the inactive Phong model above, an inactive layer still scales the light, by 1 - 0.25 =
  // 0.75. What lies below it is therefore lit the same with or without the reflection.
  r.setup(s.rc(), layerInputs(0.6f, 0.25f), 0);
  EXPECT_EQ(r.inactive, 1);
  EXPECT_EQ(r.reflectionFilter, Color(0.0f));
  EXPECT_EQ(r.getNumSamples(s.rc(), 0), 0);
  int id;
  EXPECT_EQ(r.getNewContext(s.rc(), id, 0), nullptr);
  Color light(1.0f), orig(1.0f);
  EXPECT_EQ(r.eval(s.rc(), Vector(0, 0, 1), light, orig, 1.0f, 3), Color(0.0f));
  EXPECT_EQ(light, Color(0.75f));
}

TEST(ReflectionModel, WardWithFullAnisotropyIsAMirror) {
  ModelScene s;
  ReflectionBRDF r;
  GlossyInputs in = layerInputs(0.6f, 1.0f);
  in.anisotropy = 1.0f;
  // Type 2 is Ward. Full anisotropy sets the lobe parameter to -1 and clears the anisotropy, in
  // spite of a glossiness of 0.6.
  r.setup(s.rc(), in, 2);
  EXPECT_EQ(r.reflectionParam, -1.0f);
  EXPECT_EQ(r.anisotropy, 0.0f);
  // Phong has no anisotropy frame: it keeps its lobe.
  r.setup(s.rc(), in, 1);
  EXPECT_GT(r.reflectionParam, 0.0f);
}

} // namespace
