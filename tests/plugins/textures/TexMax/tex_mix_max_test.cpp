// TexMix over the three-dimensional blend base: the fixed and mapped
// amounts, the transition curve, the clamp, the inputs asked at the ends,
// bounds that ignore the amount and the blended bump gradient.
#include <gtest/gtest.h>

#include "plugins/textures/TexMax/tex_mix_max.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

void expectMix(const AColor &c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.color.r, r, 1e-6f);
  EXPECT_NEAR(c.color.g, g, 1e-6f);
  EXPECT_NEAR(c.color.b, b, 1e-6f);
  EXPECT_NEAR(c.alpha, a, 1e-6f);
}

TEST(TexMix, UnsetColoursAreBlackAndWhite) {
  TexHarness<TexMixMax> t;
  // Black at weight 0.75 plus white at 0.25 gives 0.25 in each colour channel. Both defaults are
  // opaque, so alpha stays 1.
  t.setFloat("mix_amount", 0.25);
  t.start();
  FixtureContext rc;
  expectMix(t->getTexColor(rc), 0.25f, 0.25f, 0.25f, 1.0f);
}

TEST(TexMix, AmountIsClampedAndTheEndsAskOneInput) {
  struct Row {
    double amount;
    // How often each input may be asked for its colour. At an end, the input with weight 0 must
    // not be evaluated at all.
    int calls1, calls2;
    // The weight left for color1, which is 1 minus the clamped amount: 1.5 becomes 1 and leaves 0,
    // −0.5 becomes 0 and leaves 1.
    float r;
  };
  for (const Row &row :
       {Row{1.5, 0, 1, 0.0f}, Row{-0.5, 1, 0, 1.0f}, Row{1.0 + 5e-7, 0, 1, 0.0f}, Row{0.5, 1, 1, 0.5f}}) {
    SCOPED_TRACE(row.amount);
    // Made anew for each row so that the call counters start from zero. Red is opaque and blue has
    // alpha 0, so red, 1 − blue and alpha must all equal the same weight.
    InputTexture red(AColor(1.0f, 0.0f, 0.0f, 1.0f)), blue(AColor(0.0f, 0.0f, 1.0f, 0.0f));
    TexHarness<TexMixMax> t;
    t.setLink("color1", &red);
    t.setLink("color2", &blue);
    t.setFloat("mix_amount", row.amount);
    t.start();
    FixtureContext rc;
    const AColor c = t->getTexColor(rc);
    EXPECT_EQ(red.colorCalls, row.calls1);
    EXPECT_EQ(blue.colorCalls, row.calls2);
    EXPECT_NEAR(c.color.r, row.r, 1e-6f);
    EXPECT_NEAR(c.color.b, 1.0f - row.r, 1e-6f);
    // Alpha blends like the colour channels.
    EXPECT_NEAR(c.alpha, row.r, 1e-6f);
  }
}

TEST(TexMix, MixMapIntensityThroughTheTransitionCurve) {
  struct Row {
    AColor mix;
    int useCurve;
    // The blend amount after the curve. The rows fix the default zone at 0.3 to 0.7: 0.35 gives t
    // = 0.05 / 0.4 = 1/8, and t²(3 − 2t) = 2.75 / 64 = 0.04296875. The map's alpha has no part in
    // it, and without the curve the intensity is used directly.
    float amount;
  };
  const Row rows[] = {
      {AColor(0.35f, 0.35f, 0.35f, 0.0f), 1, 0.04296875f}, // t = 1/8: t²(3 − 2t)
      {AColor(0.5f, 0.5f, 0.5f, 0.0f), 1, 0.5f},
      {AColor(0.2f, 0.2f, 0.2f, 1.0f), 1, 0.0f},
      {AColor(0.7f, 0.7f, 0.7f, 1.0f), 1, 1.0f},
      {AColor(3.0f, 0.0f, 0.0f, 0.0f), 0, 1.0f}, // intensity 1: color2
      {AColor(0.35f, 0.35f, 0.35f, 0.0f), 0, 0.35f},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.amount);
    InputTexture mix(row.mix);
    TexHarness<TexMixMax> t;
    t.setLink("mix_map", &mix);
    t.setInt("use_curve", row.useCurve);
    // A linked map takes the place of the fixed amount; if 0.9 were used, no row would match.
    t.setFloat("mix_amount", 0.9);
    t.start();
    FixtureContext rc;
    const AColor c = t->getTexColor(rc);
    // The unset colours are black and white, so the red channel is the amount itself.
    EXPECT_NEAR(c.color.r, row.amount, 1e-6f);
    EXPECT_NEAR(c.alpha, 1.0f, 1e-6f);
  }
}

TEST(TexMix, CurveIsMonotoneAndAStepForAnEmptyZone) {
  InputTexture mix;
  TexHarness<TexMixMax> t;
  t.setLink("mix_map", &mix);
  t.setInt("use_curve", 1);
  t.start();
  FixtureContext rc;
  // Starts below the range so that the first sample passes the comparison.
  float last = -1.0f;
  for (int i = 0; i <= 100; i++) {
    const float m = float(i) / 100.0f;
    // The input is changed after start() and under one context, so blendValue has to read the map
    // again on each call.
    mix.color = AColor(m, m, m, 1.0f);
    bool clamp = true;
    const float b = t->blendValue(rc, clamp);
    EXPECT_GE(b, last);
    EXPECT_GE(b, 0.0f);
    EXPECT_LE(b, 1.0f);
    last = b;
  }
  TexHarness<TexMixMax> step;
  step.setLink("mix_map", &mix);
  step.setInt("use_curve", 1);
  // The lower edge lies above the upper one, so the zone has no width to divide by. The step sits
  // at the lower edge: 0.5 gives 0 although it is above 0.4, and 0.6 itself already gives 1.
  step.setFloat("transition_lower", 0.6);
  step.setFloat("transition_upper", 0.4);
  step.start();
  for (float m : {0.3f, 0.5f, 0.6f, 0.9f}) {
    mix.color = AColor(m, m, m, 1.0f);
    bool clamp = true;
    EXPECT_EQ(step->blendValue(rc, clamp), m < 0.6f ? 0.0f : 1.0f) << m;
  }
}

TEST(TexMix, BoundsAreTheHullOfTheInputsWhateverTheAmount) {
  InputTexture a;
  a.lo = AColor(-1.0f, 0.2f, 0.0f, 0.5f);
  a.hi = AColor(0.5f, 0.4f, 2.0f, 1.0f);
  TexHarness<TexMixMax> t;
  t.setLink("color1", &a);
  // At amount 0 only color1 would show, yet the upper bound still takes in white: red goes from
  // 0.5 to 1. Values outside 0 to 1 are kept, as the −1 and the 2 show.
  t.setFloat("mix_amount", 0.0);
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  // The unset color2 is white.
  expectMix(lo, -1.0f, 0.2f, 0.0f, 0.5f);
  expectMix(hi, 1.0f, 1.0f, 2.0f, 1.0f);
}

TEST(TexMix, BumpGradientBlendsTheInputsGradients) {
  InputTexture a, b;
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  b.gradient = Vector(0.0f, 2.0f, 0.0f);
  TexHarness<TexMixMax> t;
  t.setLink("color1", &a);
  t.setLink("color2", &b);
  // Clamped to 1, which leaves b's gradient alone. Used as it stands, 1.25 would give −0.25 in x
  // and 2.5 in y.
  t.setFloat("mix_amount", 1.25);
  t.start();
  FixtureContext rc;
  const Vector g = t->getTexColorBumpGradient(rc);
  EXPECT_NEAR(g.x, 0.0f, 1e-6f);
  EXPECT_NEAR(g.y, 2.0f, 1e-6f);
  // The zero blend gradient asks no colour.
  EXPECT_EQ(a.colorCalls + b.colorCalls, 0);
}

} // namespace
