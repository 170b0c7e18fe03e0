// TexGradient: the linear and radial positions against the three colours,
// the middle, the frame's conversions, the noise octaves against single
// noise calls, the thresholds, the bounds and the bump rule.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/textures/TexMax/tex_gradient.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// Republishes three members of TexGradient through using-declarations, so the tests can pass a UVW
// point directly and need no mapping or prepared context.
class GradientProbe : public TexGradient {
public:
  explicit GradientProbe(LumoPluginDesc *desc) : TexGradient(desc) {}
  using TexGradient::colorBoundsUVW;
  using TexGradient::evalColorUVW;
  using TexGradient::gradientUVW;
};

void expectGradient(const AColor &c, const AColor &e) {
  EXPECT_NEAR(c.color.r, e.color.r, 1e-6f);
  EXPECT_NEAR(c.color.g, e.color.g, 1e-6f);
  EXPECT_NEAR(c.color.b, e.color.b, 1e-6f);
  EXPECT_NEAR(c.alpha, e.alpha, 1e-6f);
}

// Only blue has alpha 0, so the alpha channel also shows how much of color3 is in a result.
const AColor gRed(1.0f, 0.0f, 0.0f, 1.0f), gGreen(0.0f, 1.0f, 0.0f, 1.0f), gBlue(0.0f, 0.0f, 1.0f, 0.0f);

// Owns the three colour textures and links them by address. It has to outlive the harness, so the
// tests declare it first, and they call link() before start().
struct GradientInputs {
  InputTexture c1{gRed}, c2{gGreen}, c3{gBlue};
  void link(TexHarness<GradientProbe> &t) {
    t.setLink("color1", &c1);
    t.setLink("color2", &c2);
    t.setLink("color3", &c3);
  }
};

TEST(TexGradient, LinearPositionsGiveTheThreeColours) {
  GradientInputs in;
  TexHarness<GradientProbe> t;
  in.link(t);
  t.start();
  FixtureContext rc;
  // Along v the order is color3 at 0, color2 at the middle and color1 at 1. The u coordinate has
  // no effect on the linear type.
  expectGradient(t->evalColorUVW(rc, Vector(0.3f, 0.0f, 0.0f)), gBlue);
  expectGradient(t->evalColorUVW(rc, Vector(0.3f, 0.5f, 0.0f)), gGreen);
  expectGradient(t->evalColorUVW(rc, Vector(0.3f, 1.0f, 0.0f)), gRed);
  // v = 0.25 with middle 0.5: the mean of color3 and color2.
  expectGradient(t->evalColorUVW(rc, Vector(0.9f, 0.25f, 0.0f)), gBlue * 0.5f + gGreen * 0.5f);
}

TEST(TexGradient, RadialFromTheCentre) {
  GradientInputs in;
  TexHarness<GradientProbe> t;
  in.link(t);
  t.setInt("type", 1);
  t.start();
  FixtureContext rc;
  expectGradient(t->evalColorUVW(rc, Vector(0.5f, 0.5f, 0.0f)), gBlue);
  // The position is twice the distance from (0.5, 0.5). The edge point gives exactly 1, and the
  // corners give about 1.41, which must be held at 1 and stay color1.
  for (const Vector &p : {Vector(0.5f, 1.0f, 0.0f), Vector(0.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 0.0f)})
    expectGradient(t->evalColorUVW(rc, p), gRed);
  // Symmetric about the centre.
  for (float d : {0.1f, 0.2f, 0.35f}) EXPECT_FLOAT_EQ(t->position(0.5f + d, 0.5f), t->position(0.5f, 0.5f - d));
}

TEST(TexGradient, MiddleAtOneAndUnsetInputs) {
  GradientInputs in;
  TexHarness<GradientProbe> t;
  in.link(t);
  // A middle of 1 leaves no length for the upper part, where dividing by 1 - middle would be a
  // division by zero. The range from color3 to color2 then covers all of v, so v = 0.5 is their
  // mean and v = 1 is color2.
  t.setFloat("middle", 1.0);
  t.start();
  FixtureContext rc;
  expectGradient(t->evalColorUVW(rc, Vector(0.0f, 0.5f, 0.0f)), gBlue * 0.5f + gGreen * 0.5f);
  expectGradient(t->evalColorUVW(rc, Vector(0.0f, 1.0f, 0.0f)), gGreen);
  TexHarness<GradientProbe> unset;
  unset.start();
  // Unset: black below, white above, and nothing exactly at the middle.
  expectGradient(unset->evalColorUVW(rc, Vector(0.0f, 0.0f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  expectGradient(unset->evalColorUVW(rc, Vector(0.0f, 1.0f, 0.0f)), AColor(1.0f, 1.0f, 1.0f, 1.0f));
  expectGradient(unset->evalColorUVW(rc, Vector(0.0f, 0.5f, 0.0f)), AColor(0.0f, 0.0f, 0.0f, 0.0f));
  AColor lo, hi;
  unset->colorBoundsUVW(lo, hi);
  expectGradient(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  expectGradient(hi, AColor(1.0f, 1.0f, 1.0f, 1.0f));
}

TEST(TexGradient, FrameConvertsSizeThresholdsAndSmoothing) {
  TexHarness<GradientProbe> t;
  t.setFloat("noise_size", 4.0);
  // The low threshold is above the high one on purpose, and the frame start has to swap them.
  t.setFloat("noise_low", 0.8);
  t.setFloat("noise_high", 0.2);
  t.setFloat("noise_smooth", 0.5);
  t.start();
  EXPECT_FLOAT_EQ(t->getNoiseSize(), 5.0f);
  EXPECT_FLOAT_EQ(t->getNoiseLow(), 0.2f);
  EXPECT_FLOAT_EQ(t->getNoiseHigh(), 0.8f);
  // Scaled by the ordered threshold range: 0.5 · (0.8 - 0.2) / 2 = 0.15.
  EXPECT_FLOAT_EQ(t->getNoiseSmooth(), 0.15f);
  TexHarness<GradientProbe> zero;
  zero.setFloat("noise_size", 0.0);
  zero.start();
  // A size of zero is kept as exactly 0 and is not replaced by a minimum.
  EXPECT_EQ(zero->getNoiseSize(), 0.0f);
}

TEST(TexGradient, FractalOctavesSumHalvedNoiseWithAPartialLast) {
  TexHarness<GradientProbe> one, frac, quarter;
  for (auto *t : {&one, &frac, &quarter}) {
    t->setInt("noise_type", 1);
    // A high threshold of 0 leaves the noise raw, so the octave sums can be compared without any
    // remapping.
    t->setFloat("noise_high", 0.0);
    t->setFloat("noise_phase", 0.3);
  }
  one.setFloat("noise_iterations", 1.0);
  frac.setFloat("noise_iterations", 2.5);
  quarter.setFloat("noise_iterations", 0.25);
  for (auto *t : {&one, &frac, &quarter}) t->start();
  // One octave N(s·p) of p = (20u + 1, 20v + 1, phase), read off a regular
  // noise texture at the point and phase that scale to it.
  auto N = [&](float s, float u, float v) {
    TexHarness<GradientProbe> base;
    base.setFloat("noise_high", 0.0);
    base.setFloat("noise_phase", 0.3 * s);
    base.start();
    // Solves 20u' + 1 = s(20u + 1) for u'. For s = 2 and u = 0.137 the scaled coordinate is 2 ·
    // 3.74 = 7.48, so u' = 6.48 / 20 = 0.324. The phase is the third coordinate and is scaled by s
    // above.
    return base->noiseValue((s * (u * 20.0f + 1.0f) - 1.0f) / 20.0f, (s * (v * 20.0f + 1.0f) - 1.0f) / 20.0f);
  };
  const float u = 0.137f, v = 0.291f;
  const float n1 = one->noiseValue(u, v);
  EXPECT_NEAR(n1, N(1.0f, u, v), 1e-5f);
  // With 2.5 iterations the first two octaves count fully with weights 1 and 1/2, and the third,
  // of weight 1/4, counts only by the remaining half.
  EXPECT_NEAR(frac->noiseValue(u, v), N(1.0f, u, v) + N(2.0f, u, v) / 2.0f + 0.5f * N(4.0f, u, v) / 4.0f, 1e-5f);
  // Below one iteration the only octave is itself the partial one, so the result is 0.25 of its
  // value.
  EXPECT_NEAR(quarter->noiseValue(u, v), 0.25f * n1, 1e-6f);
}

TEST(TexGradient, ThresholdsWithoutSmoothingClampAndRemap) {
  TexHarness<GradientProbe> t;
  t.setFloat("noise_low", 0.2);
  t.setFloat("noise_high", 0.8);
  t.setInt("noise_type", 3);
  t.start();
  // Noise type 3 gives 0, x = 0.5 inside the thresholds: n stays 0.
  EXPECT_NEAR(t->noiseValue(0.4f, 0.6f), 0.0f, 1e-6f);
  for (int i = 0; i <= 40; i++) {
    const float u = float(i) / 40.0f;
    const float n = t->noiseValue(u, 0.77f);
    EXPECT_TRUE(std::isfinite(n));
    // Thresholds 0.2 and 0.8 map to the range -0.6 to 0.6, and without smoothing nothing but
    // rounding may go past it.
    EXPECT_GE(n, 2.0f * 0.2f - 1.0f - 1e-6f);
    EXPECT_LE(n, 2.0f * 0.8f - 1.0f + 1e-6f);
  }
}

TEST(TexGradient, NoisedPositionsStayInTheUnitRange) {
  TexHarness<GradientProbe> t;
  // An amount of 3 can push a position far outside 0 to 1, so the result has to be clamped after
  // the noise is added.
  t.setFloat("noise_amount", 3.0);
  t.setInt("noise_type", 2);
  t.setFloat("noise_smooth", 0.3);
  // This count does not fit an int and could never be looped through, so it has to be limited
  // before it is used.
  t.setFloat("noise_iterations", 1e30);
  t.start();
  for (int i = 0; i <= 20; i++) {
    const float p = t->position(float(i) / 20.0f, 0.3f);
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
  }
}

TEST(TexGradient, BumpWithTexturesUsesTheIntensityDifference) {
  GradientInputs in;
  in.c2.color = AColor(0.2f, 0.2f, 0.2f, 1.0f);
  in.c3.color = AColor(0.8f, 0.8f, 0.8f, 1.0f);
  // At v = 0.25 only color3 and color2 are blended, half each. Of these only color3 is given a w
  // gradient, so the expected w is 0.5 · 1.
  in.c3.gradient = Vector(0.0f, 0.0f, 1.0f);
  TexHarness<GradientProbe> t;
  in.link(t);
  // Turns on the use of the inputs' own gradients, which the w part checked below depends on.
  t.setInt("has_textures", 1);
  t.start();
  FixtureContext rc;
  // The planar differences have no w part, so w is the inputs' gradients
  // blended at t = 0.5.
  const Vector g = t->gradientUVW(rc, Vector(0.0f, 0.25f, 0.0f), Vector(0.01f, 0.01f, 0.0f));
  EXPECT_NEAR(g.z, 0.5f, 1e-5f);
}

} // namespace
