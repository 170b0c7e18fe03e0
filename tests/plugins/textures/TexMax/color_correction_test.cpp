// ColorCorrection: identity at the defaults, hue shifts against known hue
// circle points, greys that stay grey, the saturation limit, the rewire
// codes, contrast, brightness and the power, and finite answers at the
// lightness ends.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/textures/TexMax/color_correction.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// The tolerance leaves room for the rounding of the trip to hue, saturation and lightness and
// back.
void expectCorrected(const AColor &c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.color.r, r, 2e-6f);
  EXPECT_NEAR(c.color.g, g, 2e-6f);
  EXPECT_NEAR(c.color.b, b, 2e-6f);
  EXPECT_NEAR(c.alpha, a, 2e-6f);
}

// The inputs include a grey, which has no hue, and a pure red with channels at both ends of the
// range. The alpha must come back too, even at 0.
TEST(ColorCorrection, DefaultsGiveTheInputBack) {
  for (const AColor &in : {AColor(0.2f, 0.7f, 0.4f, 0.3f), AColor(1.0f, 0.0f, 0.0f, 1.0f),
                           AColor(0.5f, 0.5f, 0.5f, 0.0f), AColor(0.9f, 0.1f, 0.95f, 1.0f)}) {
    InputTexture src(in);
    TexHarness<ColorCorrection> t;
    t.setLink("texture_map", &src);
    t.start();
    FixtureContext rc;
    expectCorrected(t->getTexColor(rc), in.color.r, in.color.g, in.color.b, in.alpha);
  }
}

TEST(ColorCorrection, HueShiftsMoveAlongTheHueCircle) {
  struct Row {
    AColor in;
    double shift;
    AColor out;
  };
  // Shifts are in degrees. A shift moves the hue alone, so lightness, saturation and alpha stay
  // those of the input, as the last row's alpha of 0.5 shows.
  const Row rows[] = {
      {AColor(1.0f, 0.0f, 0.0f, 1.0f), 120.0, AColor(0.0f, 1.0f, 0.0f, 1.0f)},
      {AColor(1.0f, 0.0f, 0.0f, 1.0f), 240.0, AColor(0.0f, 0.0f, 1.0f, 1.0f)},
      // Hue 30, lightness 0.5, saturation 1 shifted to 90.
      {AColor(1.0f, 0.5f, 0.0f, 1.0f), 60.0, AColor(0.5f, 1.0f, 0.0f, 1.0f)},
      // Hue 0, lightness 0.4, saturation 0.5 shifted to 180: (0.2, 0.6, 0.6).
      {AColor(0.6f, 0.2f, 0.2f, 0.5f), 180.0, AColor(0.2f, 0.6f, 0.6f, 0.5f)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.shift);
    TexHarness<ColorCorrection> t;
    t.set(new DefAColorParam("source_color", row.in));
    t.setFloat("hue_shift", row.shift);
    t.start();
    FixtureContext rc;
    expectCorrected(t->getTexColor(rc), row.out.color.r, row.out.color.g, row.out.color.b, row.out.alpha);
  }
}

TEST(ColorCorrection, TintReplacesTheHueAndBlendsItWithoutWrapping) {
  TexHarness<ColorCorrection> t;
  t.set(new DefAColorParam("source_color", AColor(1.0f, 0.0f, 0.0f, 1.0f)));
  // At strength 1 the hue is the tint's, 240 for blue, while lightness 0.5 and saturation 1 stay
  // the source's, which gives pure blue. The tint's alpha of 0 does not weaken it.
  t.set(new DefAColorParam("hue_tint", AColor(0.0f, 0.0f, 1.0f, 0.0f)));
  t.setFloat("tint_strength", 1.0);
  t.start();
  FixtureContext rc;
  EXPECT_FLOAT_EQ(t->getTintHue(), 240.0f);
  expectCorrected(t->getTexColor(rc), 0.0f, 0.0f, 1.0f, 1.0f);
  // Hues 350 and 10 at one half meet at 180 (cyan), not at 0.
  EXPECT_NEAR(colorHue(1.0f, 0.0f, 1.0f / 6.0f), 350.0f, 1e-3f);
  // The blend is plain arithmetic on degrees: 0.5 * 350 + 0.5 * 10 = 180. Both colours have
  // lightness 0.5 and saturation 1, so the result is full cyan.
  TexHarness<ColorCorrection> half;
  half.set(new DefAColorParam("source_color", AColor(1.0f, 0.0f, 1.0f / 6.0f, 1.0f)));
  half.set(new DefAColorParam("hue_tint", AColor(1.0f, 1.0f / 6.0f, 0.0f, 0.0f)));
  half.setFloat("tint_strength", 0.5);
  half.start();
  expectCorrected(half->getTexColor(rc), 0.0f, 1.0f, 1.0f, 1.0f);
}

TEST(ColorCorrection, GreysStayGreyAndSaturationIsLimitedToOne) {
  // A grey has saturation 0, and no factor can raise that, so neither the shift nor the tint has
  // any colour to turn.
  for (double sat : {0.0, 0.5, 3.0}) {
    TexHarness<ColorCorrection> grey;
    grey.set(new DefAColorParam("source_color", AColor(0.3f, 0.3f, 0.3f, 1.0f)));
    grey.setFloat("saturation", sat);
    grey.setFloat("hue_shift", 77.0);
    grey.setFloat("tint_strength", 0.4);
    grey.set(new DefAColorParam("hue_tint", AColor(0.0f, 1.0f, 0.0f, 1.0f)));
    grey.start();
    FixtureContext rc;
    expectCorrected(grey->getTexColor(rc), 0.3f, 0.3f, 0.3f, 1.0f);
  }
  // The source has lightness 0.5 and saturation 0.6. The limit applies to the factor, not to the
  // product: 3 acts as 1 and gives the source back, whereas limiting 0.6 * 3 to 1 would give (1,
  // 0, 1/3).
  TexHarness<ColorCorrection> none, three;
  for (auto *t : {&none, &three}) t->set(new DefAColorParam("source_color", AColor(0.8f, 0.2f, 0.4f, 1.0f)));
  none.setFloat("saturation", 0.0);
  three.setFloat("saturation", 3.0);
  none.start();
  three.start();
  FixtureContext rc;
  expectCorrected(none->getTexColor(rc), 0.5f, 0.5f, 0.5f, 1.0f);
  expectCorrected(three->getTexColor(rc), 0.8f, 0.2f, 0.4f, 1.0f);
}

TEST(ColorCorrection, RewireCodes) {
  const AColor in(0.2f, 0.4f, 0.9f, 0.6f);
  struct Row {
    int code;
    float value;
  };
  // Codes 0 to 3 pick red, green, blue and alpha, and 4 to 7 one minus each. Code 8 is the mean of
  // the three colours, (0.2 + 0.4 + 0.9) / 3 = 0.5, not the lightness, which would be 0.55. Codes
  // 9 and 10 are the constants 1 and 0, and the codes outside the list give 0.
  const Row rows[] = {{0, 0.2f}, {1, 0.4f}, {2, 0.9f}, {3, 0.6f},  {4, 0.8f},  {5, 0.6f}, {6, 0.1f},
                      {7, 0.4f}, {8, 0.5f}, {9, 1.0f}, {10, 0.0f}, {11, 0.0f}, {-1, 0.0f}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    // Every channel and the alpha take the code: a grey, where the HSL
    // round trip gives the value back.
    TexHarness<ColorCorrection> t;
    t.set(new DefAColorParam("source_color", in));
    for (const char *n : {"rewire_red", "rewire_green", "rewire_blue", "rewire_alpha"}) t.setInt(n, row.code);
    t.start();
    FixtureContext rc;
    expectCorrected(t->getTexColor(rc), row.value, row.value, row.value, row.value);
  }
}

TEST(ColorCorrection, ContrastBrightnessAndPower) {
  TexHarness<ColorCorrection> flat;
  flat.set(new DefAColorParam("source_color", AColor(0.9f, 0.1f, 0.3f, 0.7f)));
  // Contrast 0 collapses each channel to the pivot 0.5, and the brightness is added after it: 0.5
  // + 0.25 = 0.75. The alpha of 0.7 takes no part.
  flat.setFloat("contrast", 0.0);
  flat.setFloat("brightness", 0.25);
  flat.start();
  FixtureContext rc;
  expectCorrected(flat->getTexColor(rc), 0.75f, 0.75f, 0.75f, 0.7f);
  TexHarness<ColorCorrection> square;
  square.set(new DefAColorParam("source_color", AColor(0.5f, 0.5f, 0.5f, 0.5f)));
  square.setFloat("contrast", 2.0);
  square.setFloat("brightness", 0.1);
  square.setFloat("gamma", 2.0);
  square.start();
  // (0.5 − 0.5)·2 + 0.5 + 0.1 = 0.6, squared; alpha untouched.
  expectCorrected(square->getTexColor(rc), 0.36f, 0.36f, 0.36f, 0.5f);
  // A negative channel under a non-integer power is not a number.
  TexHarness<ColorCorrection> negative;
  negative.set(new DefAColorParam("source_color", AColor(0.2f, 0.2f, 0.2f, 1.0f)));
  // Brightness takes 0.2 to -0.3 before the power of 1.5. The test fixes that nothing is clamped
  // on the way, so a clamp added there would change the answer and fail here.
  negative.setFloat("brightness", -0.5);
  negative.setFloat("gamma", 1.5);
  negative.start();
  EXPECT_TRUE(std::isnan(negative->getTexColor(rc).color.r));
}

TEST(ColorCorrection, LightnessEndsOutsideTheUnitRangeStayFinite) {
  // The largest and smallest channels are 1 and -1, then 2 and 0, so the lightness is exactly 0
  // and 1 while the channels still differ. There the usual saturation formulas divide by zero.
  for (const AColor &in : {AColor(-1.0f, 1.0f, 0.0f, 1.0f), AColor(2.0f, 0.0f, 1.0f, 1.0f)}) {
    TexHarness<ColorCorrection> t;
    t.set(new DefAColorParam("source_color", in));
    t.start();
    FixtureContext rc;
    const AColor c = t->getTexColor(rc);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(std::isfinite(c.color[i])) << i;
  }
}

TEST(ColorCorrection, BoundsEncloseEveryCorrectionAndBumpIsTheInputs) {
  InputTexture src(AColor(0.2f, 0.3f, 0.4f, 1.0f));
  src.gradient = Vector(1.0f, 2.0f, 3.0f);
  TexHarness<ColorCorrection> t;
  t.setLink("texture_map", &src);
  // The strong contrast drives the channels far below 0, red to (0.2 - 0.5) * 50 + 0.5 = -14.5, so
  // bounds of 0 to 1 would not hold them.
  t.setFloat("contrast", 50.0);
  t.start();
  // Starting both ends at 5 exposes bounds that are never written: a lower end left at 5 lies
  // above the colour.
  AColor lo(5.0f, 5.0f, 5.0f, 5.0f), hi = lo;
  t->getTexColorBounds(lo, hi);
  FixtureContext rc;
  const AColor c = t->getTexColor(rc);
  for (int i = 0; i < 3; i++) {
    EXPECT_LE(lo.color[i], c.color[i]);
    EXPECT_GE(hi.color[i], c.color[i]);
  }
  // The gradient comes through as the input gave it, not multiplied by the contrast of 50. Without
  // an input it is zero.
  const Vector g = t->getTexColorBumpGradient(rc);
  EXPECT_EQ(g.x, 1.0f);
  EXPECT_EQ(g.z, 3.0f);
  TexHarness<ColorCorrection> unset;
  unset.start();
  EXPECT_EQ(unset->getTexColorBumpGradient(rc).y, 0.0f);
}

} // namespace
