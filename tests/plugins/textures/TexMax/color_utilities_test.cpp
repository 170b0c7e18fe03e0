// The MaxTex colour utilities: the fallbacks of unset inputs, the blends,
// the bounds against colours actually returned, and what each asks of its
// inputs.
#include <gtest/gtest.h>

#include "plugins/textures/TexMax/tex_combine_color.h"
#include "plugins/textures/TexMax/tex_combine_float.h"
#include "plugins/textures/TexMax/tex_mask_max.h"
#include "plugins/textures/TexMax/tex_normal_map.h"
#include "plugins/textures/TexMax/tex_output.h"
#include "plugins/textures/TexMax/tex_rgb_multiply.h"
#include "plugins/textures/TexMax/tex_rgb_tint.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// Compares to within a few float steps, since these utilities do short arithmetic with no colour
// space round trip.
void expectUtilityColor(const AColor &c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.color.r, r);
  EXPECT_FLOAT_EQ(c.color.g, g);
  EXPECT_FLOAT_EQ(c.color.b, b);
  EXPECT_FLOAT_EQ(c.alpha, a);
}

// The small slack covers rounding: a colour and its bounds are computed along different paths and
// may differ in the last digits.
bool utilityWithin(const AColor &c, const AColor &lo, const AColor &hi) {
  const float eps = 1e-6f;
  for (int i = 0; i < 3; i++)
    if (c.color[i] < lo.color[i] - eps || c.color[i] > hi.color[i] + eps) return false;
  return c.alpha >= lo.alpha - eps && c.alpha <= hi.alpha + eps;
}

TEST(TexRGBMultiplyMax, UnsetInputsAreWhiteInEveryAlphaMode) {
  // An unset input counts as white with alpha 1, so each way of choosing the alpha ends at 1.
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    TexHarness<TexRGBMultiply> t;
    t.setInt("alpha_mode", mode);
    t.start();
    FixtureContext rc;
    expectUtilityColor(t->getTexColor(rc), 1.0f, 1.0f, 1.0f, 1.0f);
  }
}

TEST(TexRGBMultiplyMax, ProductAndAlphaModes) {
  // The factor of 2 in green is used as it is: 0.2 * 2 = 0.4. In mode 2 the alphas multiply as
  // well, 0.5 * 0.3 = 0.15.
  InputTexture a(AColor(0.5f, 0.2f, 1.0f, 0.5f)), b(AColor(0.4f, 2.0f, 0.25f, 0.3f));
  struct Row {
    int mode;
    float alpha;
  };
  for (const Row &r : {Row{0, 0.5f}, Row{1, 0.3f}, Row{2, 0.15f}}) {
    SCOPED_TRACE(r.mode);
    TexHarness<TexRGBMultiply> t;
    t.setLink("color_a", &a);
    t.setLink("color_b", &b);
    t.setInt("alpha_mode", r.mode);
    t.start();
    FixtureContext rc;
    expectUtilityColor(t->getTexColor(rc), 0.2f, 0.4f, 0.25f, r.alpha);
  }
}

TEST(TexRGBMultiplyMax, BoundsAreTheHullOfTheFourProducts) {
  InputTexture a, b;
  // Negative ends make the pairing matter. Red runs over -1..2 times 0.5..1, and its minimum is -1
  // * 1, a low end times a high one; low times low would give just -0.5. In green the maximum is 0
  // * -1 = 0.
  a.lo = AColor(-1.0f, 0.0f, 0.5f, 0.0f);
  a.hi = AColor(2.0f, 1.0f, 1.0f, 1.0f);
  b.lo = AColor(0.5f, -2.0f, 0.5f, 0.5f);
  b.hi = AColor(1.0f, -1.0f, 1.0f, 1.0f);
  TexHarness<TexRGBMultiply> t;
  t.setLink("color_a", &a);
  t.setLink("color_b", &b);
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  expectUtilityColor(lo, -1.0f, -2.0f, 0.25f, 0.0f);
  expectUtilityColor(hi, 2.0f, 0.0f, 1.0f, 1.0f);
}

TEST(TexRGBMultiplyMax, BumpIsTheProductRuleWithFourCalls) {
  InputTexture a(AColor(0.3f, 0.3f, 0.3f, 1.0f)), b(AColor(0.6f, 0.9f, 0.0f, 1.0f));
  a.gradient = Vector(1.0f, 0.0f, 0.0f);
  b.gradient = Vector(0.0f, 2.0f, 0.0f);
  TexHarness<TexRGBMultiply> t;
  t.setLink("color_a", &a);
  t.setLink("color_b", &b);
  t.start();
  FixtureContext rc;
  // Each gradient is weighted by the mean of the other input's colour: b's is (0.6 + 0.9 + 0) / 3
  // = 0.5.
  const Vector g = t->getTexColorBumpGradient(rc);
  // gb·ia + ga·ib with ia = 0.3 and ib = 0.5.
  EXPECT_FLOAT_EQ(g.x, 0.5f);
  EXPECT_FLOAT_EQ(g.y, 0.6f);
  // One colour and one gradient from each input are enough. Inputs can be whole texture trees, so
  // an extra call here would multiply through them.
  EXPECT_EQ(a.colorCalls + a.gradientCalls + b.colorCalls + b.gradientCalls, 4);
  EXPECT_EQ(a.colorCalls, 1);
  EXPECT_EQ(b.gradientCalls, 1);

  // The missing input acts as constant white, with weight 1 and no gradient of its own, so the
  // other gradient comes back exactly.
  TexHarness<TexRGBMultiply> one;
  one.setLink("color_b", &b);
  one.start();
  EXPECT_EQ(one->getTexColorBumpGradient(rc), b.gradient);
}

TEST(TexRGBMultiplyMax, HelpTextsAsRegistered) {
  LumoSDK::TableOf<TexRGBMultiply> table;
  EXPECT_STREQ(table.getParamHelp(table.findParam("alpha_mode")),
               "Alpha mode (0 - from color_a, 1 - from color_b, 2 - multiply");
  // The three are color_a, color_b and alpha_mode; adding a parameter means changing this count.
  EXPECT_EQ(table.getNumParams(), 3);
}

TEST(TexRGBTintMax, DefaultsPassTheInputAndSwappedColoursSwap) {
  InputTexture in(AColor(0.1f, 0.5f, 0.9f, 0.4f));
  TexHarness<TexRGBTint> plain;
  plain.setLink("texture", &in);
  plain.start();
  FixtureContext rc;
  expectUtilityColor(plain->getTexColor(rc), 0.1f, 0.5f, 0.9f, 0.4f);

  // The result is the sum of the three tints, each weighted by one input channel. With the red
  // tint set to green, the input's red of 0.1 lands in the green channel.
  TexHarness<TexRGBTint> swap;
  swap.setLink("texture", &in);
  swap.setColor("red", Color(0.0f, 1.0f, 0.0f));
  swap.setColor("green", Color(1.0f, 0.0f, 0.0f));
  swap.start();
  expectUtilityColor(swap->getTexColor(rc), 0.5f, 0.1f, 0.9f, 0.4f);

  // Without a texture the input counts as white, so the tints simply add up: (0.5, 0, 0) plus the
  // default green and blue gives (0.5, 1, 1), and the bounds start at that colour.
  TexHarness<TexRGBTint> none;
  none.setColor("red", Color(0.5f, 0.0f, 0.0f));
  none.start();
  AColor lo, hi;
  none->getTexColorBounds(lo, hi);
  expectUtilityColor(lo, 0.5f, 1.0f, 1.0f, 1.0f);
  expectUtilityColor(none->getTexColor(rc), 0.5f, 1.0f, 1.0f, 1.0f);
}

TEST(TexRGBTintMax, BoundsHoldEveryMixWithNegativeTints) {
  InputTexture in;
  in.lo = AColor(0.0f, 0.2f, 0.0f, 0.5f);
  in.hi = AColor(1.0f, 0.8f, 0.5f, 1.0f);
  TexHarness<TexRGBTint> t;
  t.setLink("texture", &in);
  // Output red is r - 0.5 * g, so its extremes mix the ends of the input range: 0 - 0.4 = -0.4 and
  // 1 - 0.1 = 0.9. Tinting lo and hi alone would give -0.1 and 0.6, which is too narrow.
  t.setColor("red", Color(1.0f, -1.0f, 0.5f));
  t.setColor("green", Color(-0.5f, 1.0f, 0.0f));
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  FixtureContext rc;
  // The mix is linear in each channel, so its extremes lie at the eight corners of the input range
  // and these samples reach them.
  for (float r : {0.0f, 1.0f})
    for (float g : {0.2f, 0.8f})
      for (float b : {0.0f, 0.5f}) {
        in.color = AColor(r, g, b, 0.7f);
        EXPECT_TRUE(utilityWithin(t->getTexColor(rc), lo, hi)) << r << " " << g << " " << b;
      }
  // With tints of no negative channel the ends of the input range bound it.
  TexHarness<TexRGBTint> plain;
  plain.setLink("texture", &in);
  plain.start();
  plain->getTexColorBounds(lo, hi);
  expectUtilityColor(lo, 0.0f, 0.2f, 0.0f, 0.5f);
  expectUtilityColor(hi, 1.0f, 0.8f, 0.5f, 1.0f);
}

TEST(TexCombineColor, ZeroMultiplierGivesTheColourUntouchedButNotItsBounds) {
  InputTexture in(AColor(0.8f, 0.8f, 0.8f, 1.0f));
  TexHarness<TexCombineColor> t;
  t.setLink("texture", &in);
  t.setColor("color", Color(0.25f, 0.5f, 0.75f));
  // A zero multiplier takes a short way out: the colour is returned before the invert and the
  // result multiplier apply, and the texture is never evaluated.
  t.setFloat("texture_multiplier", 0.0);
  t.setFloat("result_multiplier", 2.0);
  t.setInt("result_invert", 1);
  t.start();
  FixtureContext rc;
  expectUtilityColor(t->getTexColor(rc), 0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_EQ(in.colorCalls, 0);
  EXPECT_EQ(t->getTexColorBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
  // The bounds run the blend, inverted and doubled: 2·(1 − color).
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  // Unlike the colour, the bounds still ask the input for its range. That range then drops out at
  // multiplier 0, so both ends come out equal.
  EXPECT_EQ(in.boundsCalls, 1);
  expectUtilityColor(lo, 1.5f, 1.0f, 0.5f, 1.0f);
  expectUtilityColor(hi, 1.5f, 1.0f, 0.5f, 1.0f);
}

TEST(TexCombineColor, AlphaBlendInvertAndScale) {
  // The texture colour is added to the base weighted by one minus the alpha: alpha 1 hides the
  // base, alpha 0 adds it in full, 0.2 + 0.5 = 0.7. Alphas of 3 and -1 act as 1 and 0. Sums above
  // 1 stay as they are, but inverting 1.1 gives 0, not -0.1. The result's alpha is 1 in each row.
  struct Row {
    AColor tex;
    int invert;
    float k;
    AColor expected;
  };
  // color (0.2, 0.4, 0.6), texture_multiplier 1.
  for (const Row &r : {Row{AColor(0.5f, 0.5f, 0.5f, 1.0f), 0, 1.0f, AColor(0.5f, 0.5f, 0.5f, 1.0f)},
                       Row{AColor(0.5f, 0.5f, 0.5f, 0.0f), 0, 1.0f, AColor(0.7f, 0.9f, 1.1f, 1.0f)},
                       Row{AColor(0.5f, 0.5f, 0.5f, 0.0f), 1, 1.0f, AColor(0.3f, 0.1f, 0.0f, 1.0f)},
                       Row{AColor(0.5f, 0.5f, 0.5f, 3.0f), 0, 2.0f, AColor(1.0f, 1.0f, 1.0f, 1.0f)},
                       Row{AColor(0.5f, 0.5f, 0.5f, -1.0f), 0, 1.0f, AColor(0.7f, 0.9f, 1.1f, 1.0f)}}) {
    SCOPED_TRACE(r.tex.alpha);
    InputTexture in(r.tex);
    TexHarness<TexCombineColor> t;
    t.setLink("texture", &in);
    t.setColor("color", Color(0.2f, 0.4f, 0.6f));
    t.setInt("result_invert", r.invert);
    t.setFloat("result_multiplier", r.k);
    t.start();
    FixtureContext rc;
    expectUtilityColor(t->getTexColor(rc), r.expected.color.r, r.expected.color.g, r.expected.color.b, 1.0f);
  }
}

// Under the invert the blend falls with the texture colour: bounds taken
// from the corners of the input range hold every colour it gives.
TEST(TexCombineColor, BoundsHoldTheColoursUnderInvertAndNegativeMultipliers) {
  // The negative multiplier turns the blend's direction just as the invert does, so the two loops
  // cover each reversal alone and both together.
  for (float m : {1.0f, -0.5f}) {
    for (int invert : {0, 1}) {
      SCOPED_TRACE(testing::Message() << m << " " << invert);
      InputTexture in;
      in.lo = AColor(0.0f, 0.0f, 0.0f, 0.0f);
      in.hi = AColor(1.0f, 1.0f, 1.0f, 1.0f);
      TexHarness<TexCombineColor> t;
      t.setLink("texture", &in);
      t.setColor("color", Color(0.8f, 0.3f, 0.5f));
      t.setFloat("texture_multiplier", m);
      t.setInt("result_invert", invert);
      t.start();
      AColor lo, hi;
      t->getTexColorBounds(lo, hi);
      FixtureContext rc;
      // Colour and alpha vary independently because the extremes need opposite ends. With
      // multiplier 1 and no invert, colour 1 with alpha 0 gives red 1 + 0.8 = 1.8, above the 1
      // that the input's upper end gives with its own alpha of 1.
      for (float c : {0.0f, 0.5f, 1.0f})
        for (float a : {0.0f, 0.5f, 1.0f}) {
          in.color = AColor(c, c, c, a);
          EXPECT_TRUE(utilityWithin(t->getTexColor(rc), lo, hi)) << c << " " << a;
        }
    }
  }
}

TEST(TexCombineFloat, ClampsTheTextureAndBlends) {
  // With value 0 the blend reduces to 0.5 times the texture. The first row shows a negative input
  // giving 0 even with the clamp off; the clamp adds the upper limit, so 5 gives 0.5 instead of
  // 2.5.
  struct Row {
    float texValue;
    int clamp;
    float expected;
  };
  // value 0, texture_multiplier 0.5.
  for (const Row &r : {Row{-3.0f, 0, 0.0f}, Row{5.0f, 0, 2.5f}, Row{5.0f, 1, 0.5f}, Row{0.4f, 1, 0.2f}}) {
    SCOPED_TRACE(r.texValue);
    InputFloatTexture in(r.texValue);
    TexHarness<TexCombineFloat> t;
    t.setLink("texture", &in);
    t.setFloat("texture_multiplier", 0.5);
    t.setInt("texture_clamp", r.clamp);
    t.start();
    FixtureContext rc;
    EXPECT_FLOAT_EQ(t->getTexFloat(rc), r.expected);
  }
}

TEST(TexCombineFloat, UnsetOrZeroMultiplierGivesTheValueAndBoundsStillBlend) {
  InputFloatTexture in(0.7f);
  in.lo = -1.0f;
  in.hi = 4.0f;
  in.gradient = Vector(1.0f, 2.0f, 3.0f);
  TexHarness<TexCombineFloat> t;
  t.setLink("texture", &in);
  t.setFloat("value", 2.0);
  t.setFloat("texture_multiplier", 0.0);
  t.start();
  FixtureContext rc;
  EXPECT_FLOAT_EQ(t->getTexFloat(rc), 2.0f);
  // At multiplier 0 the value is returned without evaluating the texture. The bounds run the
  // blend, (1 - 0) * 2 + 0 * range, and arrive at the same 2.
  EXPECT_EQ(in.calls, 0);
  float lo, hi;
  t->getTexFloatBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo, 2.0f);
  EXPECT_FLOAT_EQ(hi, 2.0f);
  // The plugin offers itself as a float texture and not as a colour texture, so a caller has to
  // ask for the right interface.
  EXPECT_NE(t->newInterface(EXT_TEXTURE_FLOAT), nullptr);
  EXPECT_EQ(t->newInterface(EXT_TEXTURE), nullptr);

  // The clamp cuts the input's range of -1..4 to 0..1 before the blend. A multiplier above 1 gives
  // the value a negative weight, which is why the lower bound falls below 0.
  TexHarness<TexCombineFloat> m2;
  m2.setLink("texture", &in);
  m2.setFloat("value", 1.0);
  m2.setFloat("texture_multiplier", 2.0);
  m2.setInt("texture_clamp", 1);
  m2.start();
  m2->getTexFloatBounds(lo, hi);
  // (1 − 2)·1 + 2·[0, 1].
  EXPECT_FLOAT_EQ(lo, -1.0f);
  EXPECT_FLOAT_EQ(hi, 1.0f);
  // The gradient is the input's times the multiplier of 2; the constant value adds nothing to it.
  EXPECT_EQ(m2->getTexFloatBumpGradient(rc), Vector(2.0f, 4.0f, 6.0f));

  TexHarness<TexCombineFloat> none;
  none.setFloat("value", 3.0);
  none.start();
  EXPECT_FLOAT_EQ(none->getTexFloat(rc), 3.0f);
}

TEST(TexMaskMax, MaskScalesAllFourChannels) {
  InputTexture tex(AColor(0.4f, 0.8f, 1.0f, 0.5f)), mask(AColor(0.5f, 0.5f, 0.5f, 1.0f));
  tex.gradient = Vector(2.0f, 0.0f, 0.0f);
  TexHarness<TexMaskMax> t;
  t.setLink("texture", &tex);
  t.setLink("mask", &mask);
  t.start();
  FixtureContext rc;
  // The weight comes from the mask's colour and not from its alpha: the mask's alpha is 1, yet the
  // texture's alpha halves from 0.5 to 0.25. The bump gradient is scaled by the same 0.5.
  expectUtilityColor(t->getTexColor(rc), 0.2f, 0.4f, 0.5f, 0.25f);
  EXPECT_EQ(t->getTexColorBumpGradient(rc), Vector(1.0f, 0.0f, 0.0f));

  // Inverting a white mask leaves a weight of 0, which clears the alpha as well as the colour.
  TexHarness<TexMaskMax> inverted;
  InputTexture white;
  inverted.setLink("texture", &tex);
  inverted.setLink("mask", &white);
  inverted.setInt("invert_mask", 1);
  inverted.start();
  expectUtilityColor(inverted->getTexColor(rc), 0.0f, 0.0f, 0.0f, 0.0f);

  // A missing mask means weight 1, so the texture passes unchanged. With the texture missing too,
  // the result is opaque white.
  TexHarness<TexMaskMax> noMask;
  noMask.setLink("texture", &tex);
  noMask.start();
  expectUtilityColor(noMask->getTexColor(rc), 0.4f, 0.8f, 1.0f, 0.5f);
  TexHarness<TexMaskMax> nothing;
  nothing.start();
  expectUtilityColor(nothing->getTexColor(rc), 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST(TexMaskMax, BoundsHoldEveryMaskedColour) {
  InputTexture tex, mask;
  // The negative red end is the case to watch: -0.5 is lowest under the largest mask weight, so
  // low times low is not the lower bound. The invert turns the order of the mask weights round as
  // well.
  tex.lo = AColor(-0.5f, 0.0f, 0.2f, 0.0f);
  tex.hi = AColor(1.0f, 2.0f, 0.4f, 1.0f);
  mask.lo = AColor(0.2f, 0.3f, 0.4f, 1.0f);
  mask.hi = AColor(0.6f, 0.8f, 0.7f, 1.0f);
  for (int invert : {0, 1}) {
    TexHarness<TexMaskMax> t;
    t.setLink("texture", &tex);
    t.setLink("mask", &mask);
    t.setInt("invert_mask", invert);
    t.start();
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    FixtureContext rc;
    // The third mask mixes low and high ends between channels, which checks a point inside the
    // mask's range and not just its two ends.
    for (const AColor &m : {mask.lo, mask.hi, AColor(0.2f, 0.8f, 0.7f, 1.0f)})
      for (const AColor &c : {tex.lo, tex.hi}) {
        tex.color = c;
        mask.color = m;
        EXPECT_TRUE(utilityWithin(t->getTexColor(rc), lo, hi)) << invert;
      }
  }
}

TEST(TexNormalMapFlip, FlipsComeBeforeTheSwapAndBoundsIgnoreThem) {
  InputTexture map(AColor(0.2f, 0.3f, 0.9f, 0.6f));
  map.lo = AColor(0.1f, 0.2f, 0.3f, 0.4f);
  map.hi = AColor(0.5f, 0.6f, 0.7f, 0.8f);
  struct Row {
    int flipRed, flipGreen, swap;
    float r, g;
  };
  // The third row tells the order apart: green flips from 0.3 to 0.7 and then moves to red, giving
  // (0.7, 0.2). Swapping first and flipping afterwards would give (0.3, 0.8).
  for (const Row &r :
       {Row{0, 0, 0, 0.2f, 0.3f}, Row{1, 0, 0, 0.8f, 0.3f}, Row{0, 1, 1, 0.7f, 0.2f}, Row{1, 1, 1, 0.7f, 0.8f}}) {
    SCOPED_TRACE(testing::Message() << r.flipRed << r.flipGreen << r.swap);
    TexHarness<TexNormalMap> t;
    t.setLink("texmap", &map);
    t.setInt("flip_red", r.flipRed);
    t.setInt("flip_green", r.flipGreen);
    t.setInt("swap_redgreen", r.swap);
    t.start();
    FixtureContext rc;
    expectUtilityColor(t->getTexColor(rc), r.r, r.g, 0.9f, 0.6f);
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    // The map's own range is returned for each combination of the switches, with no flip or swap
    // applied to its ends.
    expectUtilityColor(lo, 0.1f, 0.2f, 0.3f, 0.4f);
    expectUtilityColor(hi, 0.5f, 0.6f, 0.7f, 0.8f);
    EXPECT_EQ(t->getTexColorBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
  }
  // Without a map the bounds are the one colour it gives.
  TexHarness<TexNormalMap> flat;
  // The fallback (0.5, 0.5, 1) is the usual encoding of an undisturbed normal, so a missing map
  // leaves the surface flat.
  flat.start();
  FixtureContext rc;
  expectUtilityColor(flat->getTexColor(rc), 0.5f, 0.5f, 1.0f, 1.0f);
  AColor lo, hi;
  flat->getTexColorBounds(lo, hi);
  expectUtilityColor(lo, 0.5f, 0.5f, 1.0f, 1.0f);
  expectUtilityColor(hi, 0.5f, 0.5f, 1.0f, 1.0f);
}

TEST(TexOutput, PassesTheColourAndScalesTheBump) {
  InputTexture map(AColor(0.3f, 0.6f, 0.9f, 1.0f));
  map.gradient = Vector(1.0f, -2.0f, 0.5f);
  // The amount scales the gradient alone: 0 switches the bump off and 2 doubles it, while the
  // colour stays the same in both runs.
  for (float amount : {0.0f, 2.0f}) {
    TexHarness<TexOutput> t;
    t.setLink("texmap", &map);
    t.setFloat("bump_amount", amount);
    t.start();
    FixtureContext rc;
    expectUtilityColor(t->getTexColor(rc), 0.3f, 0.6f, 0.9f, 1.0f);
    EXPECT_EQ(t->getTexColorBumpGradient(rc), map.gradient * amount);
  }
  // With no map there is a constant white and nothing to take a gradient of, so the bump is zero.
  TexHarness<TexOutput> none;
  none.start();
  FixtureContext rc;
  expectUtilityColor(none->getTexColor(rc), 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(none->getTexColorBumpGradient(rc), Vector(0.0f, 0.0f, 0.0f));
}

} // namespace

namespace {

// A texture parameter's default is no input: each utility's own fallback
// holds, while a constant the scene sets is an input like any other.
TEST(TexCombineColor, AnUnsetTextureIsTheColourAndASetConstantBlends) {
  // The other settings stay at their defaults, under which the bounds close on the same single
  // colour.
  TexHarness<TexCombineColor> unset;
  unset.setColor("color", Color(0.25f, 0.5f, 0.75f));
  unset.start();
  FixtureContext rc;
  expectUtilityColor(unset->getTexColor(rc), 0.25f, 0.5f, 0.75f, 1.0f);
  AColor lo, hi;
  unset->getTexColorBounds(lo, hi);
  expectUtilityColor(lo, 0.25f, 0.5f, 0.75f, 1.0f);
  expectUtilityColor(hi, 0.25f, 0.5f, 0.75f, 1.0f);

  TexHarness<TexCombineColor> constant;
  constant.setColor("color", Color(0.25f, 0.5f, 0.75f));
  // The constant is set on the texture parameter itself, without a linked plugin. White with alpha
  // 1 covers the base completely, so the result is 1 in each channel; had the constant been taken
  // for unset, the base colour would show.
  constant.set(new DefAColorParam("texture", AColor(1.0f, 1.0f, 1.0f, 1.0f)));
  constant.start();
  expectUtilityColor(constant->getTexColor(rc), 1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace
