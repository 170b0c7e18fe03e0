// The scattering lobe against its distribution, its frame for any ray and
// the white BRDF that fog lights its scatter points through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "plugins/misc/base/scatter_lobe.h"
#include "plugins/misc/base/white_brdf.h"
#include "tests/plugins/brdf/material_scene.h"

namespace {

using namespace LumoMisc;

// The Kolmogorov-Smirnov distance of sorted samples from the CDF c^(k+1).
double ksDistance(std::vector<double> c, double k) {
  // The vector is taken by value, so sorting it leaves the caller's samples in their order.
  std::sort(c.begin(), c.end());
  const double n = double(c.size());
  double d = 0.0;
  for (size_t i = 0; i < c.size(); i++) {
    // A cosine below zero counts as 0, which keeps the base of pow from going negative.
    const double f = std::pow(std::max(0.0, c[i]), k + 1.0);
    // The empirical CDF jumps from i / n to (i + 1) / n at sample i, so the largest gap can lie on
    // either side of the jump and both are measured.
    d = std::max(d, std::max(std::fabs(f - double(i) / n), std::fabs(double(i + 1) / n - f)));
  }
  return d;
}

TEST(ScatterLobe, CosinesFollowTheirDistribution) {
  const int n = 100000;
  // All backward (the default) for each coefficient, all forward, and a mix
  // of the two lobes.
  const float cases[][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {4.0f, 1.0f}, {4.0f, 0.0f}, {1.0f, 0.3f}};
  for (const auto &kb : cases) {
    const float k = kb[0], backward = kb[1];
    SCOPED_TRACE(testing::Message() << "coeff " << k << " backward " << backward);
    // The generator is seeded anew for each case, so a case gives the same samples on each run,
    // whatever cases stand before it.
    std::mt19937 rng(20070102);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::vector<double> back, forward;
    float worstLength = 0.0f;
    for (int i = 0; i < n; i++) {
      // u is drawn first and kept, because it also decides below which lobe the sample belongs to.
      const float u = uniform(rng);
      const Vector d = scatterLobe(u, 6.2831855f * uniform(rng), backward, k);
      worstLength = std::max(worstLength, std::fabs(d.length() - 1.0f));
      // The backward lobe points along -z. Negating its z gives both lists cosines that follow the
      // same CDF.
      if (u <= backward) back.push_back(-d.z);
      else forward.push_back(d.z);
    }
    EXPECT_LT(worstLength, 1e-5f);
    // A backward share of 1 must leave no forward sample and a share of 0 no backward one. The
    // share of 0.3 must fill both lists.
    EXPECT_EQ(back.empty(), backward == 0.0f);
    EXPECT_EQ(forward.empty(), backward == 1.0f);
    // The 1% critical value of the one-sample test.
    if (!back.empty()) {
      // The bound shrinks with the sample count: for 100000 samples it is 1.63 / 316.2, about
      // 0.0052.
      EXPECT_LT(ksDistance(back, k), 1.63 / std::sqrt(double(back.size())));
    }
    if (!forward.empty()) {
      EXPECT_LT(ksDistance(forward, k), 1.63 / std::sqrt(double(forward.size())));
    }
  }
}

// Here u and the backward share are both zero, the edge where u <= backward holds although there
// is no backward lobe. Rescaling u by that share would be 0 / 0, hence the check for finite
// components.
TEST(ScatterLobe, NoBackwardShareTakesTheForwardLobeAtZero) {
  for (const float k : {0.0f, 2.0f}) {
    const Vector d = scatterLobe(0.0f, 0.3f, 0.0f, k);
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z));
    EXPECT_GE(d.z, 0.0f);
    EXPECT_NEAR(d.length(), 1.0f, 1e-6f);
    EXPECT_GT(scatterLobe(0.5f, 0.3f, 0.0f, k).z, 0.0f);
  }
}

TEST(ScatterLobe, EveryRayGetsAnOrthonormalFrame) {
  const Vector axis = LUtils::normalize(Vector(0.64378202f, 0.98431998f, 0.32463199f));
  // A frame made by a cross product with one constant axis would collapse for a ray parallel to
  // it, so this axis is tried in both directions next to two ordinary rays.
  for (const Vector d : {axis, -axis, Vector(0.0f, 0.0f, 1.0f), LUtils::normalize(Vector(0.3f, -0.2f, 0.9f))}) {
    Vector e1, e2;
    scatterFrame(d, e1, e2);
    EXPECT_NEAR(e1.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(e2.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(LUtils::dotf(e1, d), 0.0f, 1e-5f);
    EXPECT_NEAR(LUtils::dotf(e2, d), 0.0f, 1e-5f);
    EXPECT_NEAR(LUtils::dotf(e1, e2), 0.0f, 1e-5f);
  }
}

// The distance is log(u) / logM. With a transmittance of 0.5 per unit, u = 0.25 gives log(0.25) /
// log(0.5) = 2, and u = 1 gives no distance at all.
TEST(ScatterLobe, DistancesFollowTheTransmittance) {
  const float logM = std::log(0.5f);
  EXPECT_NEAR(scatterDistance(0.5f, logM), 1.0f, 1e-6f);
  EXPECT_NEAR(scatterDistance(0.25f, logM), 2.0f, 1e-6f);
  EXPECT_EQ(scatterDistance(1.0f, logM), 0.0f);
}

TEST(WhiteBRDF, DiffuseByTheCosineAndTheLightUsedUp) {
  MyWhiteBRDF white;
  LumoContext rc;
  rc.normal = Vector(0.0f, 0.0f, 1.0f);
  Color light(2.0f), orig(3.0f);
  // The cosine between normal and direction is 0.8, so a light of 2 returns 1.6. light and orig
  // are passed by reference and come back black, which keeps the same light from being counted
  // again.
  const Color out = white.eval(rc, LUtils::normalize(Vector(0.0f, 0.6f, 0.8f)), light, orig, 1.0f, 1);
  EXPECT_NEAR(out.r, 1.6f, 1e-6f);
  EXPECT_EQ(light.r, 0.0f);
  EXPECT_EQ(orig.g, 0.0f);
  light = orig = Color(1.0f);
  // With 2 as the last argument the result is black, yet the light is still used up.
  EXPECT_EQ(white.eval(rc, Vector(0.0f, 0.0f, 1.0f), light, orig, 1.0f, 2).r, 0.0f);
  EXPECT_EQ(light.b, 0.0f);
  EXPECT_EQ(orig.b, 0.0f);
  // The light is refilled inside the call because the evaluation before left it black. The zero
  // result therefore comes from the direction below the surface.
  EXPECT_EQ(white.eval(rc, Vector(0.0f, 0.0f, -1.0f), light = Color(1.0f), orig, 1.0f, 1).r, 0.0f);
  Color mult(0.5f);
  // The colour handed in is returned and then cleared in mult, as eval does with the light.
  EXPECT_EQ(white.getDiffuseColor(mult).g, 0.5f);
  EXPECT_EQ(mult.g, 0.0f);
  EXPECT_EQ(white.getBRDF(LUtils::BSDFSideFront), &white);
  EXPECT_EQ(white.getBRDF(LUtils::BSDFSideBack), nullptr);
  EXPECT_EQ(white.getOpacity(rc, 0).r, 1.0f);
  white.traceForward(rc, 1);
  EXPECT_EQ(rc.resultAlpha().g, 1.0f);
  EXPECT_EQ(rc.resultTransparency().g, 0.0f);
}

// A plane that shades by the white BRDF's traceForward alone, in front of a
// glowing one: with the flag set the colour is what the ray sees behind the
// point, without it black; opaque either way.
TEST(WhiteBRDF, TheForwardTraceColourIsThePassThroughColour) {
  // shade does nothing but call traceForward, so the rendered colour comes from that call alone.
  // There is no sampler to create, and so none to delete.
  class WhiteSurface : public LUtils::BSDFShadeable {
  public:
    explicit WhiteSurface(int f) : flag(f) {}
    void shade(LumoContext &rc) override {
      MyWhiteBRDF white;
      white.traceForward(rc, flag);
    }
    LUtils::BSDFSampler *newBSDF(LumoContext &, int) override { return nullptr; }
    void deleteBSDF(LumoContext &, LUtils::BSDFSampler *) override {}
    int flag;
  };
  const Color glow(0.25f, 0.5f, 0.75f);
  for (int flag : {1, 0}) {
    // The glowing rectangle lies at z = -5 and the white one of the same size at z = -3 covers it,
    // so the glow can reach the image only through the white surface.
    materialscene::AnalyticScene sc(2, 2, {});
    materialscene::GlowMaterial behind(glow);
    sc.rect(Vector(0.0f, 0.0f, -5.0f), Vector(1, 0, 0), Vector(0, 1, 0), 10.0f, 10.0f,
            sc.surface(&behind));
    sc.rect(Vector(0.0f, 0.0f, -3.0f), Vector(1, 0, 0), Vector(0, 1, 0), 10.0f, 10.0f,
            sc.own(std::make_unique<WhiteSurface>(flag)));
    const Color want = flag ? glow : Color(0.0f);
    for (const Color &c : sc.render()) {
      EXPECT_NEAR(c.r, want.r, 1e-6f) << flag;
      EXPECT_NEAR(c.b, want.b, 1e-6f) << flag;
    }
  }
}

} // namespace
