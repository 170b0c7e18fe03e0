// TexGradRamp: keys read from the two lists and sorted, the gradient types
// at points of known position, the interpolations, the distortion noise's
// derived values and thresholds, and bounds that hold every returned colour.
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/textures/TexMax/tex_grad_ramp.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// Pure primaries make the weights readable: on a linear ramp from red to blue, the blue channel is
// the ramp position itself.
const Color rampRed(1.0f, 0.0f, 0.0f), rampBlue(0.0f, 0.0f, 1.0f), rampGreen(0.0f, 1.0f, 0.0f);

// A ramp of constant keys of the given type and interpolation; positions
// and colours may differ in number.
void setRampKeys(TexHarness<TexGradRamp> &t, std::vector<float> positions, std::vector<Color> colors) {
  auto *pos = new DefFloatListParam("positions");
  pos->setCount(int(positions.size()));
  for (size_t i = 0; i < positions.size(); i++) *pos->item(int(i)) = positions[i];
  auto *col = new DefColorListParam("colors");
  col->setCount(int(colors.size()));
  for (size_t i = 0; i < colors.size(); i++) *col->item(int(i)) = colors[i];
  t.set(pos);
  t.set(col);
}

// Places red at 0 and blue at 1 and then starts the harness, so a test that needs further
// parameters or links has to set them before calling this.
void setRamp(TexHarness<TexGradRamp> &t, int type, int interpolation) {
  setRampKeys(t, {0.0f, 1.0f}, {rampRed, rampBlue});
  t.setInt("gradient_type", type);
  t.setInt("interpolation", interpolation);
  t.start();
}

// Alpha is compared too, because it is what tells opaque black from the (0, 0, 0, 0) returned
// where the ramp gives nothing.
void expectRamp(const AColor &c, float r, float g, float b, float a) {
  EXPECT_NEAR(c.color.r, r, 1e-6f);
  EXPECT_NEAR(c.color.g, g, 1e-6f);
  EXPECT_NEAR(c.color.b, b, 1e-6f);
  EXPECT_NEAR(c.alpha, a, 1e-6f);
}

TEST(TexGradRamp, LinearRampBetweenTwoKeys) {
  TexHarness<TexGradRamp> t;
  setRamp(t, 4, 1);
  FixtureContext rc;
  // Type 4 takes its position from u alone: 0.25 gives a quarter blue. The v of 0.7 is there to
  // show that it has no influence.
  expectRamp(t->evalGradient(rc, 0.25f, 0.7f), 0.75f, 0.0f, 0.25f, 1.0f);
  expectRamp(t->evalGradient(rc, 0.0f, 0.7f), 1.0f, 0.0f, 0.0f, 1.0f);
  expectRamp(t->evalGradient(rc, 1.0f, 0.7f), 0.0f, 0.0f, 1.0f, 1.0f);
  // Past the last key: the last key, unless interpolation 0 wraps T.
  expectRamp(t->evalGradient(rc, 1.3f, 0.7f), 0.0f, 0.0f, 1.0f, 1.0f);
  TexHarness<TexGradRamp> none;
  setRamp(none, 4, 0);
  // Interpolation 0 holds the lower key's colour up to the next key, so 0.1 and 0.6 are red. At
  // 1.0 the position wraps to 0 and at 1.3 to 0.3, which is red again and not the last key's blue.
  for (float u : {0.1f, 0.6f, 1.0f, 1.3f}) expectRamp(none->evalGradient(rc, u, 0.7f), 1.0f, 0.0f, 0.0f, 1.0f);
}

TEST(TexGradRamp, InterpolationsBlendBetweenTheNeighbouringKeys) {
  // The expected blues at 0.25 are 0.25² = 0.0625 for 2, 1 - 0.75² = 0.4375 for 3, and 3 · 0.25² -
  // 2 · 0.25³ = 0.15625 for 4.
  struct Row {
    int interpolation;
    float blue;
    float alpha;
  };
  // At w1 = 0.25: linear, expUp w1², expDown 1 − w0², smooth s(w1); bump
  // and spike as linear; 7 is no interpolation.
  for (const Row &r : {Row{1, 0.25f, 1.0f}, Row{2, 0.0625f, 1.0f}, Row{3, 0.4375f, 1.0f}, Row{4, 0.15625f, 1.0f},
                       Row{5, 0.25f, 1.0f}, Row{6, 0.25f, 1.0f}, Row{7, 0.0f, 0.0f}}) {
    SCOPED_TRACE(r.interpolation);
    TexHarness<TexGradRamp> t;
    setRamp(t, 4, r.interpolation);
    FixtureContext rc;
    const AColor c = t->evalGradient(rc, 0.25f, 0.5f);
    EXPECT_NEAR(c.color.b, r.blue, 1e-6f);
    EXPECT_NEAR(c.alpha, r.alpha, 1e-6f);
    // Interpolation 7 returns (0, 0, 0, 0), so the rule that the two weights add up to 1 applies
    // only to the other rows.
    if (r.alpha > 0.0f) {
      EXPECT_NEAR(c.color.r + c.color.b, 1.0f, 1e-6f);
    }
  }
}

TEST(TexGradRamp, GradientTypesAtPointsOfKnownPosition) {
  struct Row {
    int type;
    float u, v;
    float t; // the expected ramp position (blue share)
  };
  // Type 1 takes the larger doubled distance from the centre, so (0.9, 0.6) reaches 0.8 through u
  // and (0.6, 0.1) reaches it through v. Type 8 takes the doubled radius: (0.8, 0.9) gives
  // sqrt(0.6² + 0.8²) = 1.
  for (const Row &r : {Row{0, 0.5f, 0.9f, 0.25f}, Row{1, 0.9f, 0.6f, 0.8f}, Row{1, 0.6f, 0.1f, 0.8f},
                       Row{2, 0.2f, 0.6f, 0.56568542f}, Row{8, 0.8f, 0.9f, 1.0f}, Row{9, 0.5f, 0.0f, 0.5f},
                       Row{9, 0.5f, 1.0f, 1.0f}, Row{11, 0.2f, 0.7f, 0.6f}, Row{11, 0.9f, 0.45f, 0.9f}}) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.u << " " << r.v);
    TexHarness<TexGradRamp> t;
    setRamp(t, r.type, 1);
    FixtureContext rc;
    const AColor c = t->evalGradient(rc, r.u, r.v);
    EXPECT_NEAR(c.color.b, r.t, 1e-5f);
    EXPECT_NEAR(c.color.r, 1.0f - r.t, 1e-5f);
  }
  // Radial beyond the unit circle: the last key, or with interpolation 0
  // the first.
  TexHarness<TexGradRamp> radial0;
  setRamp(radial0, 8, 0);
  FixtureContext rc;
  expectRamp(radial0->evalGradient(rc, 1.0f, 1.0f), 1.0f, 0.0f, 0.0f, 1.0f);
}

TEST(TexGradRamp, NormalTypeFacesTheRay) {
  TexHarness<TexGradRamp> t;
  setRamp(t, 6, 1);
  FixtureContext rc;
  rc.unitDirection = Vector(0.0f, 0.0f, 1.0f);
  // The normal points straight against the ray, which puts the position at 1, the blue key.
  rc.normal = Vector(0.0f, 0.0f, -1.0f);
  expectRamp(t->evalGradient(rc, 0.3f, 0.3f), 0.0f, 0.0f, 1.0f, 1.0f);
  // The negated dot product with the ray is 0.8, so the position is 0.8. The u and v of 0.3 play
  // no part in this type.
  rc.normal = Vector(0.0f, 0.6f, -0.8f);
  expectRamp(t->evalGradient(rc, 0.3f, 0.3f), 0.2f, 0.0f, 0.8f, 1.0f);
}

TEST(TexGradRamp, KeysAreSortedAndCountedByTheShorterList) {
  TexHarness<TexGradRamp> t;
  // Two positions meet three colours, so the last colour, green, is dropped. Positions and colours
  // are paired before sorting, which is why blue moves to the front together with its 0.2.
  setRampKeys(t, {0.8f, 0.2f}, {rampRed, rampBlue, rampGreen});
  t.setInt("gradient_type", 4);
  t.start();
  // This check is fatal because the lines below index both keys.
  ASSERT_EQ(t->getKeys().size(), 2u);
  EXPECT_EQ(t->getKeys()[0].position, 0.2f);
  EXPECT_EQ(t->getKeys()[0].color.color.b, 1.0f);
  EXPECT_EQ(t->getKeys()[1].position, 0.8f);
  EXPECT_EQ(t->getKeys()[1].color.color.r, 1.0f);
  FixtureContext rc;
  // A position of 0.1 lies below the first key at 0.2 and takes that key's colour unchanged.
  expectRamp(t->evalGradient(rc, 0.1f, 0.5f), 0.0f, 0.0f, 1.0f, 1.0f);
  // The weight is measured between the keys and not from 0: (0.5 - 0.2) / (0.8 - 0.2) = 0.5.
  expectRamp(t->evalGradient(rc, 0.5f, 0.5f), 0.5f, 0.0f, 0.5f, 1.0f);

  // Within 1e-6 of each other keys keep their order.
  TexHarness<TexGradRamp> close;
  // The second position is smaller by 5e-7, so an exact comparison would move blue to the front.
  // The tolerance treats the two as equal and red stays first.
  setRampKeys(close, {0.5f, 0.5f - 5e-7f}, {rampRed, rampBlue});
  close.start();
  EXPECT_EQ(close->getKeys()[0].color.color.r, 1.0f);
}

TEST(TexGradRamp, OneKeyIsItsColourWhereTheRampIsReached) {
  for (int type = 0; type <= 12; type++) {
    SCOPED_TRACE(type);
    TexHarness<TexGradRamp> t;
    setRampKeys(t, {0.4f}, {rampGreen});
    t.setInt("gradient_type", type);
    t.start();
    FixtureContext rc;
    const AColor c = t->evalGradient(rc, 0.3f, 0.6f);
    // Type 5 has no texture_map linked here, and 12 is past the last type that gives a colour.
    // Type 3 also yields nothing in this context. The other types have to return the single key's
    // colour.
    const bool nothing = type == 3 || type == 5 || type > 11;
    EXPECT_EQ(c.color.g, nothing ? 0.0f : 1.0f);
    EXPECT_EQ(c.alpha, nothing ? 0.0f : 1.0f);
  }
  // Without keys there is no colour to return, so the result is transparent black and not a read
  // from an empty list.
  TexHarness<TexGradRamp> empty;
  empty.start();
  FixtureContext rc;
  expectRamp(empty->evalGradient(rc, 0.3f, 0.6f), 0.0f, 0.0f, 0.0f, 0.0f);
}

TEST(TexGradRamp, MappedTypeTakesThePositionFromItsTexture) {
  InputTexture map(AColor(0.3f, 0.6f, 0.0f, 1.0f));
  TexHarness<TexGradRamp> t;
  // The link has to come before setRamp, because setRamp starts the harness.
  t.setLink("texture_map", &map);
  setRamp(t, 5, 1);
  FixtureContext rc;
  // The position must be the map's 0.3. Both coordinates are 0.9, so a position taken from u or v
  // would show up as blue 0.9.
  expectRamp(t->evalGradient(rc, 0.9f, 0.9f), 0.7f, 0.0f, 0.3f, 1.0f);
}

TEST(TexGradRamp, PongAndSweepStayOnTheRamp) {
  for (int type : {7, 10}) {
    TexHarness<TexGradRamp> t;
    setRamp(t, type, 1);
    FixtureContext rc;
    for (float u : {0.1f, 0.4f, 0.7f})
      for (float v : {0.2f, 0.5f, 0.9f}) {
        const AColor c = t->evalGradient(rc, u, v);
        // Two weights that add up to 1 give red + blue = 1 wherever the position falls, so the
        // check needs no expected position for these types.
        EXPECT_NEAR(c.color.r + c.color.b, 1.0f, 1e-5f) << type << " " << u << " " << v;
        EXPECT_NEAR(c.alpha, 1.0f, 1e-5f);
      }
  }
}

// Two keys at one position make a hard edge; pong and sweep pair them
// without dividing by their zero distance.
// Below a first key past 0 pong and sweep keep the first key's colour, as
// the other types do, rather than extrapolate past it.
TEST(TexGradRamp, PongAndSweepBelowTheFirstKey) {
  for (int type : {7, 10}) {
    TexHarness<TexGradRamp> t;
    // The first key at 0.4 leaves a stretch of positions below it. Extrapolating there could give
    // red 1.2 and blue -0.2, whose sum is still 1, so the channels are compared with the bounds
    // and not with a sum.
    setRampKeys(t, {0.4f, 1.0f}, {rampRed, rampBlue});
    t.setInt("gradient_type", type);
    t.start();
    FixtureContext rc;
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    for (float u = 0.05f; u < 1.0f; u += 0.1f)
      for (float v = 0.05f; v < 1.0f; v += 0.1f) {
        const AColor c = t->evalGradient(rc, u, v);
        for (int i = 0; i < 3; i++) {
          EXPECT_GE(c.color[i], lo.color[i] - 1e-6f) << type << " " << u << " " << v;
          EXPECT_LE(c.color[i], hi.color[i] + 1e-6f) << type << " " << u << " " << v;
        }
      }
  }
}

// The green and blue keys share position 0.5, so their distance is zero. Each key is a pure
// primary, so any proper blend has channels adding up to 1, while a weight of 0 / 0 would make the
// sum NaN and fail the comparison.
TEST(TexGradRamp, PongAndSweepAcrossAHardEdge) {
  for (int type : {7, 10}) {
    TexHarness<TexGradRamp> t;
    setRampKeys(t, {0.0f, 0.5f, 0.5f, 1.0f}, {rampRed, rampGreen, rampBlue, rampRed});
    t.setInt("gradient_type", type);
    t.start();
    FixtureContext rc;
    for (float u = 0.05f; u < 1.0f; u += 0.1f)
      for (float v = 0.05f; v < 1.0f; v += 0.1f) {
        const AColor c = t->evalGradient(rc, u, v);
        EXPECT_NEAR(c.color.r + c.color.g + c.color.b, 1.0f, 1e-5f) << type << " " << u << " " << v;
      }
  }
}

TEST(TexGradRamp, NoiseValuesDerivedAtFrameStart) {
  TexHarness<TexGradRamp> t;
  t.setFloat("noise_size", 4.0);
  t.setFloat("noise_treshold_low", 0.6);
  // The thresholds are given in the wrong order on purpose: the lower one must come out as 0.2 and
  // the higher as 0.6.
  t.setFloat("noise_treshold_high", 0.2);
  t.setFloat("noise_smooth", 0.5);
  t.start();
  EXPECT_FLOAT_EQ(t->getNoiseSize(), 5.0f);
  EXPECT_FLOAT_EQ(t->getNoiseLow(), 0.2f);
  EXPECT_FLOAT_EQ(t->getNoiseHigh(), 0.6f);
  // The smoothing is scaled by the threshold range after the swap: 0.5 · (0.6 - 0.2) / 2 = 0.1.
  // Taken before the swap, the range would be negative.
  EXPECT_FLOAT_EQ(t->getNoiseSmooth(), 0.1f);
  // Every frame derives them again from the parameters.
  t.start();
  // Converting the already converted values a second time would move the size on from 5 and the
  // smoothing from 0.1.
  EXPECT_FLOAT_EQ(t->getNoiseSize(), 5.0f);
  EXPECT_FLOAT_EQ(t->getNoiseSmooth(), 0.1f);
  // Thresholds map every value into [2·low − 1, 2·high − 1]; the smoothing
  // bands reach out by at most 2·noise_smooth.
  TexHarness<TexGradRamp> sharp;
  sharp.setFloat("noise_treshold_low", 0.2);
  sharp.setFloat("noise_treshold_high", 0.6);
  sharp.start();
  // With thresholds 0.2 and 0.6 the mapped range is -0.6 to 0.2. Smoothing of 0.1 widens it by 0.2
  // on each side, to -0.8 to 0.4, while the texture without smoothing gets only a rounding margin.
  for (float x = 0.0f; x < 20.0f; x += 0.37f) {
    const float n = t->noiseValue(Vector(x, 0.5f * x, 0.0f)), m = sharp->noiseValue(Vector(x, 0.5f * x, 0.0f));
    EXPECT_GE(n, 2.0f * 0.2f - 1.0f - 0.2f);
    EXPECT_LE(n, 2.0f * 0.6f - 1.0f + 0.2f);
    EXPECT_GE(m, 2.0f * 0.2f - 1.0f - 1e-6f);
    EXPECT_LE(m, 2.0f * 0.6f - 1.0f + 1e-6f);
  }
}

TEST(TexGradRamp, TheDefaultHighThresholdLeavesTheNoiseRaw) {
  TexHarness<TexGradRamp> t;
  t.start();
  const PerlinNoise *tables = t->getPerlinNoise();
  // This check is fatal because the loop below calls through the pointer.
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(t->getNoiseHigh(), 0.0f);
  // A default parameter block makes the reference a plain noise call at the same point, so any
  // threshold remapping inside noiseValue would show as a difference.
  const NoiseParams block;
  for (float x = 0.1f; x < 5.0f; x += 0.7f)
    EXPECT_FLOAT_EQ(t->noiseValue(Vector(x, 1.3f, 0.0f)), float(tables->noise(block, x, 1.3f, 0.0f)));
}

TEST(TexGradRamp, NoiseLevelsFromTheSceneAreCapped) {
  TexHarness<TexGradRamp> huge, capped;
  huge.setInt("noise_type", 2);
  // Taken literally this would ask for a billion noise levels at each point. It must give exactly
  // the values of 32 levels, so both textures have to run the same number.
  huge.setFloat("noise_levels", 1e9);
  capped.setInt("noise_type", 2);
  capped.setFloat("noise_levels", 32.0);
  huge.start();
  capped.start();
  for (float x = 0.1f; x < 3.0f; x += 0.9f)
    EXPECT_EQ(huge->noiseValue(Vector(x, 0.4f, 0.0f)), capped->noiseValue(Vector(x, 0.4f, 0.0f)));
}

TEST(TexGradRamp, BoundsHoldEveryColourTheRampGives) {
  struct Row {
    int type, interpolation;
    bool nothing; // whether (0, 0, 0, 0) can come
  };
  // Type 4 with interpolation 1 always lands on the keys. The other rows use a type or an
  // interpolation that can return (0, 0, 0, 0), so their lower bounds have to include zero in
  // alpha as well.
  for (const Row &r : {Row{4, 1, false}, Row{3, 1, true}, Row{5, 1, true}, Row{4, 9, true}, Row{12, 1, true}}) {
    SCOPED_TRACE(testing::Message() << r.type << " " << r.interpolation);
    TexHarness<TexGradRamp> t;
    // No single key holds all the extremes: the largest green is in the first key and the largest
    // blue in the last. The bounds therefore have to be formed per channel over all keys, not from
    // the end keys.
    setRampKeys(t, {0.0f, 0.5f, 1.0f}, {Color(0.2f, 0.9f, 0.1f), Color(0.6f, 0.3f, 0.4f), Color(0.9f, 0.5f, 0.7f)});
    t.setInt("gradient_type", r.type);
    t.setInt("interpolation", r.interpolation);
    t.start();
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    EXPECT_EQ(lo.color.r, r.nothing ? 0.0f : 0.2f);
    EXPECT_EQ(hi.color.g, 0.9f);
    EXPECT_EQ(lo.alpha, r.nothing ? 0.0f : 1.0f);
    EXPECT_EQ(hi.alpha, 1.0f);
    FixtureContext rc;
    for (float u = 0.0f; u <= 1.0f; u += 0.125f) {
      const AColor c = t->evalGradient(rc, u, 0.3f);
      for (int i = 0; i < 3; i++) {
        EXPECT_GE(c.color[i], lo.color[i] - 1e-6f);
        EXPECT_LE(c.color[i], hi.color[i] + 1e-6f);
      }
    }
  }
  // With no keys the only result is (0, 0, 0, 0), so both bounds collapse to it.
  TexHarness<TexGradRamp> empty;
  empty.start();
  AColor lo, hi;
  empty->getTexColorBounds(lo, hi);
  expectRamp(lo, 0.0f, 0.0f, 0.0f, 0.0f);
  expectRamp(hi, 0.0f, 0.0f, 0.0f, 0.0f);

  // The same texture serves as the colour of both keys, so the ramp's bounds must equal the
  // texture's own. Its range of -1 to 3 lies outside 0 to 1 and must not be clamped. It is
  // declared before the harness that refers to it and so outlives it.
  InputTexture keyTex;
  keyTex.lo = AColor(-1.0f, 0.0f, 0.0f, 0.5f);
  keyTex.hi = AColor(3.0f, 0.2f, 0.2f, 1.0f);
  auto *col = new DefPluginListParam("colors");
  col->addPlugin(&keyTex);
  col->addPlugin(&keyTex);
  TexHarness<TexGradRamp> textured;
  auto *pos = new DefFloatListParam("positions");
  pos->setCount(2);
  *pos->item(0) = 0.0f;
  *pos->item(1) = 1.0f;
  textured.set(pos);
  textured.set(col);
  // Type 4 always reaches a key, so zero is not mixed into the bounds and the lower alpha stays
  // 0.5.
  textured.setInt("gradient_type", 4);
  textured.start();
  textured->getTexColorBounds(lo, hi);
  expectRamp(lo, -1.0f, 0.0f, 0.0f, 0.5f);
  expectRamp(hi, 3.0f, 0.2f, 0.2f, 1.0f);
}

} // namespace
