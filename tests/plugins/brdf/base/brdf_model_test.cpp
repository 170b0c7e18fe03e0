// The diffuse, Blinn and Ward models driven as the core drives them: eval for
// light samples, getNewContext and setupContext for their own rays, the lobe
// operations, and estimates over a uniform white surround.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "lumo/render_interfaces.h"
#include "lumo/sequence_data.h"
#include "lumo/shading/dmc_sampler.h"
#include "plugins/brdf/base/blinn_bsdf.h"
#include "plugins/brdf/base/brdf_routines.h"
#include "plugins/brdf/base/diffuse_brdf.h"
#include "plugins/textures/base/uvwgen_base.h"
#include "tests/plugins/brdf/base/brdf_test_support.h"

using namespace LUtils;
using namespace brdftest;

namespace {

// Compares what each model reports about itself with what it does when light samples and its own
// rays reach it. A ModelScene supplies the hit, and setup turns hit and inputs into filters, frame
// and lobe parameters, so it runs first and again after either changes. A child context from
// getNewContext is then refilled by setupContext for each sample. Ward is driven through a
// reference to BlinnBSDF, which lets both glossy models share the same checks. The closing tests
// of each part compare light samples with rays, and these agree only if sampling, density and
// evaluation fit together.
constexpr double kPi = 3.14159265358979323846;

// ---- diffuse ----

TEST(DiffuseModel, EvalByTheCosineLawWithLightFilteredByTransparency) {
  ModelScene s;
  s.lights.gathering = 0;
  MyDiffuseBRDF d;
  d.setup(Color(0.8f, 0.4f, 0.2f), Color(0.5f, 0.0f, 1.0f), s.rc(), 1);
  // The filter is colour times opacity per channel: 0.8 * 0.5, 0.4 * 1 and 0.2 * 0.
  EXPECT_EQ(d.diffuseFilter, Color(0.4f, 0.4f, 0.0f));
  struct Row {
    Vector dir;
    int flags;
    float expect; // result / (filter * light)
  };
  const float c60 = 0.5f;
  // The second direction leans 60 degrees from the normal and gets half. The grazing one and the
  // one from below get nothing, and neither do flags without bit 1, the bit that asks for diffuse
  // light.
  for (const Row &r : {Row{Vector(0, 0, 1), 1, 1.0f}, Row{normalize(Vector(std::sqrt(3.0f), 0, 1)), 1, c60},
                       Row{Vector(1, 0, 0), 1, 0.0f}, Row{Vector(0, 0, -1), 1, 0.0f}, Row{Vector(0, 0, 1), 2, 0.0f},
                       Row{Vector(0, 0, 1), 0, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << r.dir.x << " " << r.dir.z << " flags " << r.flags);
    Color light(2.0f), orig(3.0f);
    const Color res = d.eval(s.rc(), r.dir, light, orig, 1e18f, r.flags);
    EXPECT_NEAR(res.r, 0.4f * 2.0f * r.expect, 1e-5f);
    EXPECT_NEAR(res.b, 0.0f, 1e-7f);
    // Whatever the flags, the light goes on filtered by the transparency.
    EXPECT_EQ(light, Color(1.0f, 0.0f, 2.0f));
    // The unshadowed light is filtered just like the light itself: 3 * (0.5, 0, 1).
    EXPECT_EQ(orig, Color(1.5f, 0.0f, 3.0f));
  }
}

TEST(DiffuseModel, GatheringPointsWeighLightSamplesByThePowerHeuristic) {
  ModelScene s;
  MyDiffuseBRDF d;
  d.setup(Color(1.0f), Color(0.0f), s.rc(), 1);
  ASSERT_EQ(d.gathering, 1);
  Color light(1.0f), orig(1.0f);
  // Along the normal c = 2; a light density of 2 halves it.
  const Color res = d.eval(s.rc(), Vector(0, 0, 1), light, orig, 2.0f, 1);
  // The model's density along the normal is 2 as well, so the weight is 4 / (4 + 4) = 0.5.
  EXPECT_NEAR(res.r, 0.5f, 1e-6f);
}

TEST(DiffuseModel, ColourPassingAndOpacityDefaults) {
  ModelScene s;
  MyDiffuseBRDF d;
  d.setup(Color(1.0f), Color(0.25f, 1.5f, 0.5f), s.rc(), 1);
  const Color o = d.getOpacity(s.rc(), 0);
  EXPECT_FLOAT_EQ(o.r, 0.75f);
  EXPECT_FLOAT_EQ(o.g, 0.0f);
  EXPECT_FLOAT_EQ(o.b, 0.5f);
  EXPECT_EQ(d.passColor(s.rc(), Color(0.1f, 0.2f, 0.3f)), Color(0.1f, 0.2f, 0.3f));
  Color w(1.0f);
  EXPECT_EQ(d.getSubBRDF(0, w), nullptr);
  EXPECT_EQ(d.getNumSubBRDFs(), 0);
  EXPECT_EQ(d.getNumSamples(s.rc(), 0), 0);
  EXPECT_EQ(d.getRenderChannels(), nullptr);
  EXPECT_EQ(d.getSelfIllumination(s.rc()), Color(0.0f));
  Color mult(2.0f);
  EXPECT_EQ(d.getDiffuseColor(mult), Color(1.5f, 0.0f, 1.0f));
  // The multiplier goes on scaled by the raw transparency, so 2 * 1.5 = 3 is not cut, while the
  // diffuse part above uses the clamped opacity and is 0 in that channel.
  EXPECT_EQ(mult, Color(0.5f, 3.0f, 1.0f));
}

TEST(DiffuseModel, TraceForwardWritesTheResult) {
  ModelScene s;
  MyDiffuseBRDF d;
  d.setup(Color(0.5f), Color(0.25f), s.rc(), 1);
  // The storing pass runs first, so the second pass also shows that a colour left in the result is
  // overwritten with black.
  for (int store : {1, 0}) {
    d.traceForward(s.rc(), store);
    EXPECT_EQ(s.rc().resultTransparency(), Color(0.25f));
    EXPECT_EQ(s.rc().resultAlpha(), Color(0.75f));
    EXPECT_EQ(s.rc().resultAlphaTransparency(), Color(0.25f));
    EXPECT_EQ(s.rc().resultColor(), store ? Color(0.375f) * Color(0.5f, 1.0f, 2.0f) : Color(0.0f));
  }
}

TEST(DiffuseModel, SideRules) {
  struct Row {
    int sideFlag, back;
    bool front, backAnswer;
  };
  // With the side flag set, the layer answers just for the side that was hit. With the flag at 0
  // it answers for the front and not for the back, whichever side was hit.
  for (const Row &r :
       {Row{1, 0, true, false}, Row{1, 1, false, true}, Row{0, 0, true, false}, Row{0, 1, true, false}}) {
    ModelScene s;
    setPlaneHit(s.rc(), 0.0f, r.back != 0);
    MyDiffuseBRDF d;
    d.setup(Color(1.0f), Color(0.0f), s.rc(), r.sideFlag);
    EXPECT_EQ(d.getBRDF(BSDFSideFront) != nullptr, r.front);
    EXPECT_EQ(d.getBRDF(BSDFSideBack) != nullptr, r.backAnswer);
  }
}

TEST(DiffuseModel, GIChildAndItsCosineSamples) {
  ModelScene s;
  s.rc().filter = Color(0.5f);
  MyDiffuseBRDF d;
  d.setup(Color(0.8f), Color(0.0f), s.rc(), 1);
  int id = 0;
  EXPECT_EQ(d.getNewContext(s.rc(), id, 0), nullptr);
  LumoContext *child = d.getNewContext(s.rc(), id, 1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(uint32_t(id), 0x894032ACu);
  EXPECT_EQ(child->rayFlags, 0x8010);
  // The child's filter is the parent's times the diffuse filter, 0.5 * 0.8.
  EXPECT_EQ(child->filter, Color(0.4f));
  EXPECT_EQ(child->directionDifferentials()[0], Vector(0, 0, 0));
  EXPECT_EQ(child->nearT, 0.0);
  EXPECT_EQ(child->farT, double(1e18f));

  // Samples follow the cosine lobe; a tilted geometric normal rejects those below it.
  s.rc().gnormal = normalize(Vector(1, 0, 1));
  int rejected = 0;
  for (int i = 0; i < 64; ++i) {
    // Key and index pick the point of the sample sequence. They have to match the ones s1 is
    // computed from, so that the numbers drawn inside setupContext belong to the same sample.
    child->dmcKey = 77;
    child->dmcIndex = uint32_t(i);
    const float s1 = dmcValue(77, uint32_t(i), 0);
    const float w = d.setupContext(s.rc(), *child, s1, 0);
    // The cosine is sqrt(s1) and the density twice that. It is checked ahead of the rejection
    // because rejected samples carry it too.
    EXPECT_NEAR(child->probability, 2.0f * std::sqrt(s1), 1e-5f);
    if (w == 0.0f) {
      ++rejected;
      continue;
    }
    EXPECT_EQ(w, 1.0f);
    EXPECT_NEAR(child->unitDirection.z, std::sqrt(s1), 1e-5f);
    EXPECT_GE(dotf(child->unitDirection, s.rc().gnormal), 0.0f);
    EXPECT_EQ(child->rayOrigin, s.rc().hitPoint);
  }
  // The geometric normal leans 45 degrees, so it cuts off a part of the cosine lobe but not the
  // whole. Both bounds are needed to show that the rejection works sample by sample.
  EXPECT_GT(rejected, 0);
  EXPECT_LT(rejected, 64);

  // No GI child from the back side.
  setPlaneHit(s.rc(), 0.0f, true);
  d.setup(Color(0.8f), Color(0.0f), s.rc(), 1);
  EXPECT_EQ(d.getNewContext(s.rc(), id, 1), nullptr);
}

TEST(DiffuseModel, WhiteSurroundGivesTheAlbedoBothWays) {
  ModelScene s;
  s.lights.gathering = 0;
  MyDiffuseBRDF d;
  d.setup(Color(0.8f), Color(0.0f), s.rc(), 1);
  // Flag 1 asks for the diffuse part. Under a uniform white surround the reflected light is the
  // filter itself, 0.8, whether summed over light samples or over the model's rays.
  const Estimates e = estimate(d, s.rc(), 1, d.diffuseFilter);
  EXPECT_NEAR(e.light, 0.8, 0.008);
  EXPECT_NEAR(e.rays, 0.8, 0.008);
}

// ---- Blinn and Ward ----

GlossyInputs glossy(float g, float aniso = 0.0f) {
  GlossyInputs in;
  // Highlight and reflection share one glossiness, so both use the same lobe. The comparison of
  // light samples with rays relies on this.
  in.hilightGlossiness = in.reflectionGlossiness = g;
  in.anisotropy = aniso;
  return in;
}

TEST(BlinnModel, ExponentsSamplesAndTheMirrorCases) {
  ModelScene s;
  BlinnBSDF b;
  b.setup(s.rc(), glossy(0.8f));
  // (1 - 0.8)^-3.5 - 1 = 278.5.
  EXPECT_NEAR(b.hilightParam, 278.5f, 0.05f);
  EXPECT_EQ(b.getNumSamples(s.rc(), 0), 64);
  EXPECT_EQ(b.getRenderChannels(), &RenderChannelsInfo::reflectChannels);
  s.rc().rayFlags = LumoContext::flagNoSampling;
  EXPECT_EQ(b.getNumSamples(s.rc(), 0), 0);
  // Each state is put back before the next is tried, so that every zero has a single cause.
  s.rc().rayFlags = 0;
  s.rc().samplingMode = LumoContext::samplingPrepass;
  EXPECT_EQ(b.getNumSamples(s.rc(), 0), 0);
  s.rc().samplingMode = LumoContext::samplingFinal;

  // The frame is stretched by 1 / (1 - |a|), which has no finite value at 1. Such inputs, and
  // those within rounding of them, turn the model into a mirror with the anisotropy cleared
  // instead.
  for (float a : {1.0f, -1.0f, 0.9999995f}) {
    b.setup(s.rc(), glossy(0.8f, a));
    EXPECT_EQ(b.reflectionParam, -1.0f) << a;
    EXPECT_EQ(b.hilightParam, -1.0f);
    EXPECT_EQ(b.anisotropy, 0.0f);
    EXPECT_EQ(b.getNumSamples(s.rc(), 0), 0);
  }
  // A mirror still traces its one reflection ray, along the mirror direction.
  setPlaneHit(s.rc(), 30.0f);
  b.setup(s.rc(), glossy(1.0f));
  int id = 0;
  LumoContext *child = b.getNewContext(s.rc(), id, 1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->rayFlags, 0x9002);
  // The sample number 0.3 has no influence, as a mirror knows one direction only.
  EXPECT_EQ(b.setupContext(s.rc(), *child, 0.3f, 0), 1.0f);
  EXPECT_NEAR(child->unitDirection.x, s.rc().unitDirection.x, 1e-6f);
  EXPECT_NEAR(child->unitDirection.z, -s.rc().unitDirection.z, 1e-6f);
  // 1e18 stands for the density of a single direction. Code that divides by the probability or
  // compares it must treat it as a delta.
  EXPECT_EQ(child->probability, 1e18f);
  Color light(1.0f), orig(1.0f);
  // Even a light exactly in the mirror direction adds no highlight: a light sample cannot hit a
  // delta lobe.
  EXPECT_EQ(b.eval(s.rc(), child->unitDirection, light, orig, 1.0f, 2), Color(0.0f));
}

TEST(BlinnModel, AnisotropyStretchesTheFrame) {
  struct Row {
    float a, lu, lv;
  };
  // For a = 0.5 u grows by 1 / (1 - 0.5) = 2 and v shrinks to 0.5, and a negative value swaps the
  // two. The product of the lengths stays 1.
  for (const Row &r : {Row{0.5f, 2.0f, 0.5f}, Row{-0.5f, 0.5f, 2.0f}, Row{0.0f, 1.0f, 1.0f}}) {
    ModelScene s;
    BlinnBSDF b;
    b.setup(s.rc(), glossy(0.8f, r.a));
    // The normal is +z: without a generator the fallback frame still holds.
    EXPECT_NEAR(b.u.length(), r.lu, 1e-5f) << r.a;
    EXPECT_NEAR(b.v.length(), r.lv, 1e-5f);
    EXPECT_NEAR(dotf(b.u, b.v), 0.0f, 1e-5f);
    EXPECT_NEAR(dotf(b.u, b.n), 0.0f, 1e-5f);
    // The inverse frame has to undo the stretch as well as the rotation: it returns the
    // coefficients 0.3 and 0.2, not lengths in world space.
    const Vector back = b.inverseFrame * (b.u * 0.3f + b.v * 0.2f + b.n * 0.1f);
    EXPECT_NEAR(back.x, 0.3f, 1e-5f);
    EXPECT_NEAR(back.y, 0.2f, 1e-5f);
  }
}

class BasisUVWGen : public LUtils::UVWGenInterface {
public:
  PluginBase *getPlugin() override { return nullptr; }
  Vector getUVW(const LumoContext &, bool &valid) override {
    valid = true;
    return Vector(0, 0, 0);
  }
  Vector getUVWFootprint(const LumoContext &, bool &valid) override {
    valid = true;
    return Vector(0, 0, 0);
  }
  Transform getUVWTransform(const LumoContext &, bool &valid) override {
    // Clearing answer makes the generator refuse, which leads setup to its fallback axes.
    valid = answer;
    return basis;
  }
  Transform basis{Transform(1)};
  bool answer = true;
};

TEST(BlinnModel, AnisotropyFollowsTheGeneratorsAxesAndTheRotation) {
  ModelScene s;
  BasisUVWGen gen;
  // uvw u runs along world y, v along world -x.
  gen.basis.m = Matrix(Vector(0, -1, 0), Vector(1, 0, 0), Vector(0, 0, 1));
  GlossyInputs in = glossy(0.8f, 0.5f);
  in.uvwgen = &gen;
  BlinnBSDF b;
  b.setup(s.rc(), in);
  // The lengths 2 and 0.5 come from the anisotropy of 0.5, the directions from the generator: u
  // along y and v along -x.
  EXPECT_NEAR(b.u.y, 2.0f, 1e-5f);
  EXPECT_NEAR(b.v.x, -0.5f, 1e-5f);
  // A quarter turn: u' = -v, v' = u.
  in.rotation = float(kPi / 2);
  b.setup(s.rc(), in);
  // The turn comes before the stretch: the old v axis, -x, becomes u as +x and still gets the
  // length 2, not the 0.5 it had as v.
  EXPECT_NEAR(b.u.x, 2.0f, 1e-5f);
  EXPECT_NEAR(b.v.y, 0.5f, 1e-5f);
  // A generator that cannot answer leaves the fixed axes n x z, which are
  // degenerate for this normal: the arbitrary frame takes over.
  gen.answer = false;
  in.rotation = 0.0f;
  b.setup(s.rc(), in);
  EXPECT_NEAR(b.u.length(), 2.0f, 1e-5f);
  EXPECT_NEAR(dotf(b.u, b.v), 0.0f, 1e-5f);
}

// Without a uvw space the frame is built around a given direction: u along
// n x direction, v = u x n; a direction along the normal leaves the
// arbitrary frame. The frame may also be held on the shading normal for a
// viewer below it, where it otherwise turns to the geometric normal.
TEST(BlinnModel, AnisotropyDirectionAndTheFrameOnTheShadingNormal) {
  // In the last row n x (0, 3, 1) is (-3, 0, 0), which normalises to -x. Neither the length of the
  // direction nor its part along the normal matters.
  const struct {
    Vector direction, u;
  } rows[] = {
      {Vector(1, 0, 0), Vector(0, 1, 0)},
      {Vector(0, 1, 0), Vector(-1, 0, 0)},
      {Vector(0, 3, 1), Vector(-1, 0, 0)},
  };
  for (const auto &r : rows) {
    ModelScene s;
    GlossyInputs in = glossy(0.8f, 0.5f);
    in.anisotropyDirection = r.direction;
    BlinnBSDF b;
    b.setup(s.rc(), in);
    EXPECT_NEAR(b.u.x, 2.0f * r.u.x, 1e-5f) << r.direction.x << r.direction.y;
    EXPECT_NEAR(b.u.y, 2.0f * r.u.y, 1e-5f);
    // For u = y this is y x z = x, shortened to 0.5 by the anisotropy.
    const Vector v = crossf(r.u, Vector(0, 0, 1)) * 0.5f;
    EXPECT_NEAR(b.v.x, v.x, 1e-5f);
    EXPECT_NEAR(b.v.y, v.y, 1e-5f);
  }
  ModelScene s;
  GlossyInputs in = glossy(0.8f, 0.5f);
  in.anisotropyDirection = Vector(0, 0, 2);
  BlinnBSDF b;
  b.setup(s.rc(), in);
  EXPECT_NEAR(b.u.length(), 2.0f, 1e-5f);
  EXPECT_NEAR(dotf(b.u, b.v), 0.0f, 1e-5f);
  EXPECT_NEAR(dotf(b.u, b.n), 0.0f, 1e-5f);

  // A shading normal bent away from a grazing viewer.
  const Vector bent = normalize(Vector(0.8f, 0.0f, 0.6f));
  setPlaneHit(s.rc(), 80.0f);
  s.rc().normal = bent;
  // At 80 degrees the view direction is about (0.985, 0, -0.174), and its dot product with the
  // bent normal is about 0.68. Being positive, it puts the viewer below the shading normal, the
  // case the two setups below tell apart.
  ASSERT_GT(dotf(s.rc().unitDirection, bent), 0.0f);
  in.anisotropyDirection = Vector(0, 0, 1);
  b.setup(s.rc(), in);
  EXPECT_EQ(b.n, Vector(0, 0, 1));
  in.frameOnShadingNormal = 1;
  b.setup(s.rc(), in);
  EXPECT_EQ(b.n, bent);
  EXPECT_NEAR(dotf(b.u, bent), 0.0f, 1e-5f);
  // (0.8, 0, 0.6) x (0, 0, 1) points along -y, so u still follows the given direction when the
  // frame sits on the bent normal.
  EXPECT_NEAR(dotf(normalize(b.u), normalize(crossf(bent, Vector(0, 0, 1)))), 1.0f, 1e-5f);
}

TEST(GlossyModels, SampledProbabilityEqualsTheDirectionProbability) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> uni(0.0f, 1.0f);
  for (int ward = 0; ward < 2; ++ward) {
    for (float a : {0.0f, 0.5f, -0.5f}) {
      for (float view : {0.0f, 30.0f, 60.0f}) {
        ModelScene s;
        setPlaneHit(s.rc(), view);
        BlinnBSDF blinn;
        WardBSDF wardModel;
        // Everything below goes through this reference, so the same lines test whichever model the
        // pass selects.
        BlinnBSDF &b = ward ? wardModel : blinn;
        b.setup(s.rc(), glossy(0.7f, a));
        int compared = 0;
        for (int i = 0; i < 200; ++i) {
          float prob = 0.0f;
          const Vector dir = b.sampleDirection(uni(rng), uni(rng), s.rc().unitDirection, prob);
          const float p = b.getDirectionProb(dir, s.rc().unitDirection);
          // A direction with density 0 was sampled beyond what the model evaluates, and 1e18 is a
          // delta. Neither gives a ratio that means anything.
          if (p == 0.0f || prob >= 1e18f) continue;
          ++compared;
          // The ratio is compared because densities of a sharp lobe are large, and a fixed
          // difference would be too strict there and too loose in the tails.
          EXPECT_NEAR(prob / p, 1.0f, 1e-4f) << (ward ? "ward" : "blinn") << " a " << a << " view " << view;
        }
        // More than half of the samples must take part, or the skipping above could leave the test
        // empty.
        EXPECT_GT(compared, 100);
      }
    }
  }
}

// Chi-square of the directions sampleDirection draws against the density
// getDirectionProb / 2 pi, binned about the mirror direction.
double chiSquare(BlinnBSDF &b, const Vector &view, int samples, int &bins) {
  // The binned region shrinks with the lobe, whose width goes as 1 / sqrt(e + 1). At glossiness
  // 0.6 the exponent is about 23.7 and the size 2 / sqrt(24.7), about 0.4. The mirror direction is
  // taken about +z, so callers need a front hit on an untilted normal.
  return lobeChiSquare(
      mirrorDir(view, Vector(0, 0, 1)), 2.0 / std::sqrt(double(b.reflectionParam) + 1.0),
      [&](float s1, float s2) {
        // The density returned with the sample is dropped on purpose: the counts are held against
        // getDirectionProb, computed independently of the draw.
        float prob;
        return b.sampleDirection(s1, s2, view, prob);
      },
      [&](const Vector &d) { return double(b.getDirectionProb(d, view)); }, samples, bins);
}

TEST(BlinnModel, SampledDirectionsFollowTheDirectionProbability) {
  for (float g : {0.6f, 0.9f}) {
    for (float view : {0.0f, 30.0f}) {
      ModelScene s;
      setPlaneHit(s.rc(), view);
      BlinnBSDF b;
      b.setup(s.rc(), glossy(g));
      int bins = 0;
      const double chi = chiSquare(b, s.rc().unitDirection, 1000000, bins);
      // The 0.999 quantile of chi-square with about 96 degrees of freedom is ~150.
      EXPECT_GT(bins, 80);
      EXPECT_LT(chi, 150.0) << "glossiness " << g << " view " << view << " bins " << bins;
    }
  }
}

TEST(BlinnModel, InactiveModelsAreTheSameWhateverThePooledObjectHeld) {
  struct Row {
    const char *what;
    int rayFlags, depth, reflections, backHit, backSide;
    Color color;
    float cutoff;
  };
  const Row rows[] = {
      {"GI ray without reflective caustics", LumoContext::flagGI, 0, 1, 0, 0, Color(1.0f), 0.01f},
      {"depth at the limit", 0, 2, 1, 0, 0, Color(1.0f), 0.01f},
      {"reflections off", 0, 0, 0, 0, 0, Color(1.0f), 0.01f},
      {"back side without back_side", 0, 0, 1, 1, 0, Color(1.0f), 0.01f},
      {"mean equal to the cutoff", 0, 0, 1, 0, 0, Color(0.5f), 0.5f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    ModelScene s;
    BlinnBSDF used;
    // A previous use: active, half transparent.
    GlossyInputs before = glossy(0.6f);
    before.transparency = Color(0.5f);
    // This leaves real filters, sample counts and lobe parameters in the object. The second setup
    // has to clear them all, or a pooled object would carry them into another hit.
    used.setup(s.rc(), before);
    ASSERT_EQ(used.inactive, 0);

    setPlaneHit(s.rc(), 0.0f, r.backHit != 0);
    s.rc().rayFlags = r.rayFlags;
    s.rc().rayLevel = r.depth;
    s.sd.params.options.mtl_reflectionRefraction = r.reflections;
    GlossyInputs in = glossy(0.6f);
    in.color = r.color;
    in.cutoff = r.cutoff;
    in.backSide = r.backSide;
    in.transparency = Color(0.25f);
    used.setup(s.rc(), in);
    BlinnBSDF fresh;
    fresh.setup(s.rc(), in);
    // The reused and the fresh object must pass identical checks, so a field that setup forgets on
    // its early way out shows up in one of them.
    for (BlinnBSDF *b : {&used, &fresh}) {
      EXPECT_EQ(b->inactive, 1);
      EXPECT_EQ(b->reflectionFilter, Color(0.0f));
      EXPECT_EQ(b->numSamples, 0);
      EXPECT_EQ(b->hilightParam, -1.0f);
      EXPECT_EQ(b->reflectionParam, -1.0f);
      EXPECT_EQ(b->getNumSamples(s.rc(), 0), 0);
      int id;
      EXPECT_EQ(b->getNewContext(s.rc(), id, 1), nullptr);
      Color mult(1.0f), light(1.0f), orig(1.0f);
      EXPECT_EQ(b->getLightMult(mult), Color(0.0f));
      // The transparency of 0.25 was given but is not applied. An inactive layer lets everything
      // through, and the same holds for the light passed to eval below.
      EXPECT_EQ(mult, Color(1.0f));
      EXPECT_EQ(b->eval(s.rc(), Vector(0, 0, 1), light, orig, 1.0f, 3), Color(0.0f));
      EXPECT_EQ(light, Color(1.0f));
    }
  }
  // Just above the cutoff the model takes part.
  ModelScene s;
  GlossyInputs in = glossy(0.6f);
  in.color = Color(0.5f);
  // A mean of 0.5 equal to the cutoff switched the model off in the last row above, so the
  // comparison includes equality. The slightly lower cutoff here must leave it active.
  in.cutoff = 0.4999f;
  BlinnBSDF b;
  b.setup(s.rc(), in);
  EXPECT_EQ(b.inactive, 0);
}

TEST(BlinnModel, WithoutTracedReflectionsTheHighlightStaysAndTheLayerIsClear) {
  ModelScene s;
  GlossyInputs in = glossy(0.6f);
  in.traceReflections = 0;
  in.transparency = Color(0.2f);
  BlinnBSDF b;
  b.setup(s.rc(), in);
  // The given transparency of 0.2 is replaced by full transparency, so what lies beneath is not
  // darkened for reflections that are never traced.
  EXPECT_EQ(b.getTransparency(s.rc()), Color(1.0f));
  int id;
  EXPECT_EQ(b.getNewContext(s.rc(), id, 1), nullptr);
  Color light(1.0f), orig(1.0f);
  EXPECT_GT(b.eval(s.rc(), Vector(0, 0, 1), light, orig, 1e18f, 2).r, 0.0f);
  EXPECT_EQ(light, Color(1.0f));
  // The filter itself keeps 1 - 0.2 = 0.8, since the highlight is still scaled by it.
  EXPECT_EQ(b.reflectionFilter, Color(0.8f));
}

TEST(BlinnModel, BackSideHitsReflectAboutTheTurnedNormalsWhenAllowed) {
  ModelScene s;
  setPlaneHit(s.rc(), 30.0f, true);
  GlossyInputs in = glossy(0.6f);
  in.backSide = 1;
  BlinnBSDF b;
  b.setup(s.rc(), in);
  ASSERT_EQ(b.inactive, 0);
  // The hit is on the back of a surface facing +z, so all three normals turn to the viewer's side.
  // Rays about an unturned normal would start into the surface.
  EXPECT_EQ(b.normal, Vector(0, 0, -1));
  EXPECT_EQ(b.gnormal, Vector(0, 0, -1));
  EXPECT_EQ(b.n, Vector(0, 0, -1));
  int id;
  LumoContext *child = b.getNewContext(s.rc(), id, 1);
  ASSERT_NE(child, nullptr);
  int kept = 0;
  for (int i = 0; i < 32; ++i) {
    child->dmcKey = 5;
    child->dmcIndex = uint32_t(i);
    if (b.setupContext(s.rc(), *child, dmcValue(5, uint32_t(i), 0), 0) == 0.0f) continue;
    ++kept;
    EXPECT_LT(child->unitDirection.z, 0.0f);
  }
  // Some rays may fall below the surface at this angle, but more than half of the 32 must survive
  // for the direction check to mean something.
  EXPECT_GT(kept, 16);
}

TEST(WardModel, EdgeCases) {
  ModelScene s;
  WardBSDF w;
  // A roughness of 0 reflects as a mirror instead of dividing by zero.
  w.setup(s.rc(), glossy(1.0f));
  EXPECT_EQ(w.reflectionParam, -1.0f);
  EXPECT_EQ(w.getNumSamples(s.rc(), 0), 0);
  Color light(1.0f), orig(1.0f);
  const Color c = w.eval(s.rc(), Vector(0, 0, 1), light, orig, 1.0f, 2);
  EXPECT_EQ(c, Color(0.0f));
  // Ward's parameter is the roughness (1 - 0.9)^2 = 0.01 and not an exponent as in Blinn.
  EXPECT_NEAR(w.getModelParam(0.9f), 0.01f, 1e-7f);

  w.setup(s.rc(), glossy(0.5f));
  // A light below the frame's horizon adds nothing.
  EXPECT_EQ(w.getDirectionProb(normalize(Vector(1, 0, 0.0005f)), s.rc().unitDirection), 0.0f);
  // The direction tested just before lies slightly above the horizon, at z = 0.0005, and gives 0
  // too: the cut is made a little above the horizon, not at it.
  EXPECT_EQ(w.getDirectionProb(Vector(0, 0, -1), s.rc().unitDirection), 0.0f);
  // A grazing reflection reports a delta probability.
  setPlaneHit(s.rc(), 89.9999f);
  w.setup(s.rc(), glossy(0.5f));
  float prob = 0.0f;
  w.sampleDirection(0.0f, 0.0f, s.rc().unitDirection, prob);
  // The delta value takes the place of a density that nearly vanishing cosines would make
  // unusable. Callers comparing densities must skip it, as
  // SampledProbabilityEqualsTheDirectionProbability does.
  EXPECT_EQ(prob, 1e18f);
}

TEST(GlossyModels, LightSamplesAndReflectionRaysAgree) {
  for (int ward = 0; ward < 2; ++ward) {
    for (float view : {0.0f, 30.0f, 60.0f}) {
      ModelScene s;
      setPlaneHit(s.rc(), view);
      BlinnBSDF blinn;
      WardBSDF wardModel;
      BlinnBSDF &b = ward ? wardModel : blinn;
      b.setup(s.rc(), glossy(0.9f));
      // Flag 2 asks for the glossy part, and the reflection filter is the weight of the model's
      // own rays.
      const Estimates e = estimate(b, s.rc(), 2, b.reflectionFilter);
      std::printf("%s view %2.0f: light %.5f rays %.5f ratio %.5f\n", ward ? "Ward " : "Blinn", view, e.light, e.rays,
                  e.light / e.rays);
      // The ratio is tested and not the two values, because a part of the lobe can fall below the
      // horizon and the exact reflectance is then not known beforehand. Both estimates lose that
      // part alike.
      EXPECT_NEAR(e.light / e.rays, 1.0, 0.02) << (ward ? "ward" : "blinn") << " view " << view;
    }
  }
}

} // namespace
