// TexSwirl: the untwisted point against single noise calls, the centre
// where the angle is 0, contrast weighting the octaves, the clamp and the
// fixed bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plugins/textures/TexMax/tex_swirl.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// Opens the UVW evaluation and bounds to the tests, so that they can choose the point directly
// instead of going through a UVW generator.
class SwirlProbe : public TexSwirl {
public:
  explicit SwirlProbe(LumoPluginDesc *desc) : TexSwirl(desc) {}
  using TexSwirl::colorBoundsUVW;
  using TexSwirl::evalColorUVW;
  // One octave of the texture's noise.
  double octave(double x, double y, double z) const {
    // Default noise parameters, so the reference is a single plain octave with no weighting by the
    // texture's settings.
    NoiseParams b;
    return perlin(b, x, y, z);
  }
};

// With twist 0, one octave and intensity 1, the weight is one noise value. The point is measured
// from the centre at 0.5 and its axes are swapped: (0.1, 0.8) gives x = −0.4 and y = 0.3, and the
// noise is taken at (0.3, −0.4, 0.7). The z of 5 in the second point never reaches mixWeight.
TEST(TexSwirl, WithoutTwistTheNoiseIsTakenAtYXSeed) {
  TexHarness<SwirlProbe> t;
  t.setFloat("twist", 0.0);
  t.setInt("constant_detail", 1);
  t.setFloat("random_seed", 0.7);
  t.setFloat("swirl_intensity", 1.0);
  t.start();
  for (const Vector &p : {Vector(0.1f, 0.8f, 0.0f), Vector(0.63f, 0.21f, 5.0f)}) {
    const float x = p.x - 0.5f, y = p.y - 0.5f;
    EXPECT_NEAR(t->mixWeight(p.x, p.y), float(t->octave(y, x, 0.7f)), 1e-6f);
  }
}

TEST(TexSwirl, ContrastWeightsTheOctaves) {
  TexHarness<SwirlProbe> first, equal;
  // At contrast 0 only the first octave counts; at 1 the three octaves count equally.
  first.setFloat("color_contrast", 0.0);
  equal.setFloat("color_contrast", 1.0);
  for (auto *t : {&first, &equal}) {
    t->setFloat("twist", 0.0);
    t->setFloat("swirl_intensity", 1.0);
    t->setInt("constant_detail", 3);
    t->setFloat("random_seed", 0.4);
    t->start();
  }
  const float u = 0.31f, v = 0.77f, x = u - 0.5f, y = v - 0.5f;
  EXPECT_NEAR(first->mixWeight(u, v), float(first->octave(y, x, 0.4f)), 1e-6f);
  float sum = 0.0f;
  // Each octave doubles the scale, and the seed coordinate is scaled with the other two: 0.4, 0.8,
  // 1.6.
  for (float s : {1.0f, 2.0f, 4.0f}) sum += float(equal->octave(s * y, s * x, s * 0.4f));
  // Looser than the single octave above, because rounding adds up over three terms.
  EXPECT_NEAR(equal->mixWeight(u, v), sum, 1e-5f);
}

TEST(TexSwirl, NoAmountOrDetailGivesTheFirstColour) {
  InputTexture c1(AColor(0.2f, 0.4f, 0.6f, 1.0f)), c2(AColor(1.0f, 1.0f, 1.0f, 1.0f));
  // Each of these alone must bring the weight to 0, whatever the other two are. The detail is an
  // integer and is set to −2, to show that a count below zero gives no octaves.
  for (const char *zeroed : {"swirl_amount", "swirl_intensity", "constant_detail"}) {
    SCOPED_TRACE(zeroed);
    TexHarness<SwirlProbe> t;
    t.setLink("color1", &c1);
    t.setLink("color2", &c2);
    if (std::string(zeroed) == "constant_detail") t.setInt(zeroed, -2);
    else t.setFloat(zeroed, 0.0);
    t.start();
    FixtureContext rc;
    const AColor c = t->evalColorUVW(rc, Vector(0.13f, 0.92f, 0.0f));
    EXPECT_NEAR(c.color.r, 0.2f, 1e-6f);
    EXPECT_NEAR(c.color.b, 0.6f, 1e-6f);
  }
}

TEST(TexSwirl, ColoursAreClampedAndBoundsFixed) {
  // Channels on both sides of the range 0 to 1, together with an intensity of 20, push the blend
  // far outside it unless the result is clamped.
  InputTexture c1(AColor(-3.0f, 0.5f, 4.0f, 2.0f)), c2(AColor(5.0f, 0.5f, -2.0f, 1.0f));
  TexHarness<SwirlProbe> t;
  t.setLink("color1", &c1);
  t.setLink("color2", &c2);
  t.setFloat("swirl_intensity", 20.0);
  t.start();
  FixtureContext rc;
  for (int i = 0; i < 25; i++) {
    // The integer remainder and quotient of i walk a 5 × 5 grid from 0 to 0.8 in u and v.
    const AColor c = t->evalColorUVW(rc, Vector(float(i % 5) / 5.0f, float(i / 5) / 5.0f, 0.0f));
    for (int k = 0; k < 3; k++) {
      EXPECT_GE(c.color[k], 0.0f);
      EXPECT_LE(c.color[k], 1.0f);
    }
    EXPECT_GE(c.alpha, 0.0f);
    EXPECT_LE(c.alpha, 1.0f);
  }
  AColor lo, hi;
  t->colorBoundsUVW(lo, hi);
  // The bounds stay at 0 and 1 although the inputs reach −3 and 5, which fits the clamped colours.
  EXPECT_EQ(lo.color.r, 0.0f);
  EXPECT_EQ(hi.alpha, 1.0f);
}

TEST(TexSwirl, TheCentreIsNotTurned) {
  // At the centre the angle is 0: twisting changes nothing there, while
  // away from it the pattern turns.
  TexHarness<SwirlProbe> a, b;
  a.setFloat("twist", 0.0);
  b.setFloat("twist", 3.0);
  for (auto *t : {&a, &b}) {
    t->setFloat("random_seed", 0.25);
    t->start();
  }
  EXPECT_FLOAT_EQ(a->mixWeight(0.5f, 0.5f), b->mixWeight(0.5f, 0.5f));
  // This point is 0.5 away from the centre (0.4 and −0.3), so a twist of 3 moves it to other
  // noise.
  EXPECT_NE(a->mixWeight(0.9f, 0.2f), b->mixWeight(0.9f, 0.2f));
}

} // namespace
