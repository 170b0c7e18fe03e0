// The two-colour patterns against their analytic properties: ranges, means,
// the averages of the footprint filter, the blend of the two colours at the
// extremes, octave caps and the phase rule.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

#include "plugins/textures/TexMax/tex_marble_max.h"
#include "plugins/textures/TexMax/tex_noise_max.h"
#include "plugins/textures/TexMax/tex_smoke.h"
#include "plugins/textures/TexMax/tex_speckle.h"
#include "plugins/textures/TexMax/tex_splat.h"
#include "plugins/textures/TexMax/tex_stucco.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// Passed where a test wants the unfiltered pattern, so that octaves and thresholds can be compared
// with values worked out by hand.
const Vector noFootprint(0.0f, 0.0f, 0.0f);

// Uniform points in [lo, hi)³ from a fixed seed.
std::vector<Vector> patternPoints(int n, float lo, float hi, unsigned seed = 7) {
  // The fixed default seed gives the same points on each run, so a failure can be repeated, and
  // two calls with equal arguments return equal lists.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(lo, hi);
  std::vector<Vector> out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; i++) {
    // Three separate declarators draw x, y and z in that order. Calls to d(rng) written as
    // arguments of emplace_back could be evaluated in any order, and the points would then depend
    // on the compiler.
    const float x = d(rng), y = d(rng), z = d(rng);
    out.emplace_back(x, y, z);
  }
  return out;
}

// Two textures set up differently that must give one pattern, in [0, 1].
template <class T> void expectSamePattern(TexHarness<T> &a, TexHarness<T> &b) {
  // Starts both harnesses itself, so callers set the parameters beforehand and do not call
  // start(). The values are compared with EXPECT_EQ: the two set-ups must take the same path
  // through the arithmetic, not just come close.
  a.start();
  b.start();
  for (const Vector &p : patternPoints(100, 0.0f, 10.0f)) {
    const float v = a->patternValue(p, noFootprint, 0);
    EXPECT_EQ(v, b->patternValue(p, noFootprint, 0));
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(TexNoiseMax, RegularNoiseStaysInTheUnitRangeAroundOneHalf) {
  TexHarness<TexNoiseMax> t;
  t.start();
  // Summed in double, since adding 100000 floats in single precision would pile up rounding error
  // in the mean.
  double sum = 0.0;
  float lo = 1.0f, hi = 0.0f;
  const std::vector<Vector> points = patternPoints(100000, 0.0f, 200.0f);
  for (const Vector &p : points) {
    const float v = t->patternValue(p, noFootprint, 0);
    sum += v;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  EXPECT_NEAR(sum / double(points.size()), 0.5, 0.01);
  // The frame's own estimate of the same mean.
  EXPECT_NEAR(t->getAverageValue(), 0.5f, 0.02f);
}

// Fractal sums against octaves added by hand, and the unfiltered thresholds
// against the raw value.
TEST(TexNoiseMax, FractalOctavesAndThresholdsByHand) {
  struct Row {
    float iterations;
    std::vector<float> weights; // of the octaves at p, 2p, 4p, …
  };
  // The fraction of the iteration count weights the last octave: 2.5 gives two full octaves, 1 and
  // 0.5, and a third of 0.25 · 0.5 = 0.125. A count below one is not scaled down: 0.3 still gives
  // the first octave its full weight, the same as 1.0.
  for (const Row &r : {Row{2.5f, {1.0f, 0.5f, 0.125f}}, Row{0.3f, {1.0f}}, Row{1.0f, {1.0f}}}) {
    SCOPED_TRACE(r.iterations);
    TexHarness<TexNoiseMax> t;
    t.setInt("type", 1);
    t.setFloat("iterations", r.iterations);
    t.start();
    for (const Vector &p : patternPoints(50, 0.0f, 10.0f)) {
      float sum = 0.0f, F = 1.0f;
      for (float w : r.weights) {
        sum += w * t->phasedNoise(p * F, 0.0f);
        F *= 2.0f;
      }
      // The signed sum is moved from [−1, 1] to [0, 1], so a sum of 0 gives 0.5. Several octaves
      // can add up to more than 1 in size, which is why the clamp is needed: a sum of 1.2 would
      // give 1.1 and becomes 1.
      const float v = std::min(1.0f, std::max(0.0f, (sum + 1.0f) * 0.5f));
      EXPECT_NEAR(t->patternValue(p, noFootprint, 0), v, 1e-6f);
    }
  }
  TexHarness<TexNoiseMax> raw, cut;
  cut.setFloat("low", 0.4);
  cut.setFloat("high", 0.6);
  raw.start();
  cut.start();
  for (const Vector &p : patternPoints(200, 0.0f, 10.0f)) {
    const float v = raw->patternValue(p, noFootprint, 0);
    // Between the thresholds the value is stretched linearly to the unit range: a raw 0.45 becomes
    // 0.05 / 0.2 = 0.25, while 0.3 gives 0 and 0.7 gives 1.
    const float expected = v < 0.4f ? 0.0f : v > 0.6f ? 1.0f : (v - 0.4f) / 0.2f;
    EXPECT_NEAR(cut->patternValue(p, noFootprint, 0), expected, 1e-5f);
  }
}

// A footprint of 1.5 levels keeps one and a half octaves; the two and a
// half the footprint dropped weigh in by the mean absolute noise.
TEST(TexNoiseMax, FilteredTurbulenceAddsTheDroppedOctavesByTheirMean) {
  TexHarness<TexNoiseMax> t;
  t.setInt("type", 2);
  t.setFloat("iterations", 4.0);
  t.setFloat("high", 0.0);
  t.start();
  // s = |footprint|/3 = 2^-1.5.
  const Vector fp(3.0f * std::pow(2.0f, -1.5f), 0.0f, 0.0f);
  for (const Vector &p : patternPoints(20, 0.0f, 10.0f)) {
    // With s = 2^−1.5, log2(1/s) = 1.5 octaves survive: the first in full and the second, of
    // weight 0.5, by half. Of the four octaves' weights 1, 0.5, 0.25 and 0.125, the part dropped
    // is 0.25 from the second plus 0.25 and 0.125, together 0.625, and it is multiplied by the
    // mean instead of by noise at the point.
    const float sum = std::fabs(t->phasedNoise(p, 0.0f)) + 0.5f * std::fabs(t->phasedNoise(p * 2.0f, 0.0f)) / 2.0f +
                      (0.25f + 0.25f + 0.125f) * TexNoiseMax::averageAbsNoise();
    EXPECT_NEAR(t->patternValue(p, fp, 0), std::min(sum, 1.0f), 1e-4f);
  }
}

TEST(TexNoiseMax, AVeryLargeFootprintGivesTheAverageExactly) {
  TexHarness<TexNoiseMax> t;
  t.setInt("type", 1);
  t.start();
  // s = 30/3 = 10: L = log2(1/10) < −3.
  for (const Vector &p : patternPoints(20, 0.0f, 50.0f))
    EXPECT_EQ(t->patternValue(p, Vector(30.0f, 0.0f, 0.0f), 0), t->getAverageValue());
  // Between the two, the filtered value fades towards the average.
  const Vector p(3.3f, 1.7f, 8.1f), fp(6.0f, 0.0f, 0.0f);
  // Here s = 6/3 = 2, so L = log2(1/2) = −1, between the full pattern and the cut-off at −3. Only
  // the direction of the fade is checked: filtering must not take the value further from the
  // average.
  const float unfiltered = t->patternValue(p, noFootprint, 0), filtered = t->patternValue(p, fp, 0);
  EXPECT_LE(std::fabs(filtered - t->getAverageValue()), std::fabs(unfiltered - t->getAverageValue()) + 1e-6f);
}

TEST(TexNoiseMax, TypesOutsideTheTableGiveZeroAndTurbulenceIsNotThree) {
  struct Row {
    int type;
    bool zero;
  };
  for (const Row &r : {Row{2, false}, Row{3, true}, Row{-1, true}, Row{7, true}}) {
    SCOPED_TRACE(r.type);
    TexHarness<TexNoiseMax> t;
    t.setInt("type", r.type);
    t.start();
    float most = 0.0f;
    for (const Vector &p : patternPoints(200, 0.0f, 20.0f)) {
      const float v = t->patternValue(p, noFootprint, 0);
      EXPECT_GE(v, 0.0f);
      // The check above rules out negative values, so a maximum of exactly 0 means that every
      // sampled value was 0. Looking at the maximum alone could miss a negative one.
      most = std::max(most, v);
    }
    EXPECT_EQ(most == 0.0f, r.zero);
  }
}

TEST(TexNoiseMax, OnlyTheColourThatShowsIsAsked) {
  struct Row {
    int type;
    float low, high;
    int calls1, calls2;
  };
  // Type 3 is 0 everywhere: color1. Thresholds both below every value: 1,
  // color2. Thresholds around the value: both.
  for (const Row &r : {Row{3, 0.0f, 1.0f, 1, 0}, Row{0, -2.0f, -1.0f, 0, 1}, Row{0, -5.0f, 5.0f, 1, 1}}) {
    SCOPED_TRACE(r.type);
    InputTexture c1(AColor(0.2f, 0.2f, 0.2f, 1.0f)), c2(AColor(0.8f, 0.8f, 0.8f, 1.0f));
    TexHarness<TexNoiseMax> t;
    t.setLink("color1", &c1);
    t.setLink("color2", &c2);
    t.setInt("type", r.type);
    t.setFloat("low", r.low);
    // With low −5 and high 5, a raw value v in [0, 1] becomes (v + 5) / 10, between 0.5 and 0.6.
    // It can reach neither end, so both inputs are needed whatever the noise gives at this point.
    t.setFloat("high", r.high);
    t.start();
    FixtureContext rc;
    rc.hitPoint = Vector(0.31f, 0.47f, 0.73f);
    const AColor c = t->getTexColor(rc);
    EXPECT_EQ(c1.colorCalls, r.calls1);
    EXPECT_EQ(c2.colorCalls, r.calls2);
    // Whichever inputs are asked, the result is a blend with weights from 0 to 1, so it cannot
    // leave the range between the two greys 0.2 and 0.8.
    EXPECT_GE(c.color.r, 0.2f - 1e-6f);
    EXPECT_LE(c.color.r, 0.8f + 1e-6f);
  }
}

TEST(TexNoiseMax, UnsetColoursShowThePatternAsGreyAndBoundIt) {
  TexHarness<TexNoiseMax> t;
  t.start();
  FixtureContext rc;
  rc.hitPoint = Vector(1.37f, 2.11f, 0.59f);
  const AColor c = t->getTexColor(rc);
  const float v = t->patternValue(rc.hitPoint, noFootprint, 0);
  // The pattern value arrives in the colour unchanged, so the unset pair acts as 0 at one end and
  // 1 at the other, with alpha 1 throughout. The bounds below follow from that.
  EXPECT_FLOAT_EQ(c.color.r, v);
  EXPECT_FLOAT_EQ(c.color.b, v);
  EXPECT_FLOAT_EQ(c.alpha, 1.0f);
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo.color.r, 0.0f);
  EXPECT_EQ(hi.color.r, 1.0f);
  EXPECT_EQ(lo.alpha, 1.0f);

  InputTexture c1, c2;
  c1.lo = AColor(-1.0f, 0.0f, 0.0f, 0.5f);
  c1.hi = AColor(0.5f, 0.5f, 0.5f, 1.0f);
  c2.lo = AColor(0.0f, 0.2f, 0.0f, 1.0f);
  c2.hi = AColor(2.0f, 0.3f, 0.4f, 1.0f);
  TexHarness<TexNoiseMax> both;
  both.setLink("color1", &c1);
  both.setLink("color2", &c2);
  both.start();
  // Bounds are merged channel by channel, not by picking one input: the upper red 2 comes from
  // color2 and the upper green 0.5 from color1. They are not clamped to the unit range either, as
  // the lower red of −1 shows.
  both->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo.color.r, -1.0f);
  EXPECT_EQ(lo.alpha, 0.5f);
  EXPECT_EQ(hi.color.r, 2.0f);
  EXPECT_EQ(hi.color.g, 0.5f);
}

// Where the pattern is constant its gradient is zero, and the bump is the
// inputs' gradients blended by the pattern value.
TEST(TexNoiseMax, AConstantPatternBlendsTheInputGradients) {
  InputTexture c1, c2;
  c1.gradient = Vector(1.0f, 0.0f, 0.0f);
  c2.gradient = Vector(0.0f, 1.0f, 0.0f);
  TexHarness<TexNoiseMax> t;
  t.setLink("color1", &c1);
  t.setLink("color2", &c2);
  t.setInt("type", 3);
  t.start();
  FixtureContext rc;
  rc.hitPoint = Vector(0.5f, 0.5f, 0.5f);
  // Type 3 gives 0 everywhere, which puts the whole weight on color1, so its gradient comes
  // through alone. The call counters show that the inputs' colours are not evaluated for this.
  EXPECT_EQ(t->getTexColorBumpGradient(rc), Vector(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(c1.colorCalls + c2.colorCalls, 0);
}

TEST(TexNoiseMax, APhaseCrossingAnIntegerJumpsBetweenTheTwoOffsets) {
  TexHarness<TexNoiseMax> t;
  t.start();
  const PerlinNoise *tables = t->getPerlinNoise();
  ASSERT_NE(tables, nullptr);
  const NoiseParams block;
  const Vector q(0.37f, 1.21f, 2.93f);
  // Reads the noise tables directly at q plus an offset, bypassing the phase code, so the expected
  // values do not depend on what is being tested.
  auto at = [&](float x, float y, float z) { return float(tables->noise(block, q.x + x, q.y + y, q.z + z)); };
  // At a whole phase only the first offset of that integer counts: phase 2 reads the noise at q +
  // (18, 34, 102), and phase 0 at q itself.
  EXPECT_FLOAT_EQ(t->phasedNoise(q, 2.0f), at(18.0f, 34.0f, 102.0f));
  EXPECT_FLOAT_EQ(t->phasedNoise(q, 0.0f), at(0.0f, 0.0f, 0.0f));
  // Just below 2 the value is that of the second offset of k = 1.
  EXPECT_NEAR(t->phasedNoise(q, 1.9999f), at(102.0f, 46.0f, 14.0f), 1e-3f);
  // The tolerance of the check just above is 1e-3, so a jump larger than that cannot be the small
  // error of stopping at 1.9999. The step at whole phases is part of the pattern and must stay.
  EXPECT_GT(std::fabs(t->phasedNoise(q, 2.0f) - t->phasedNoise(q, 1.9999f)), 1e-3f);
}

TEST(TexNoiseMax, OctaveCountsFromTheSceneAreCapped) {
  TexHarness<TexNoiseMax> capped, huge;
  capped.setInt("type", 1);
  capped.setFloat("iterations", 32.0);
  huge.setInt("type", 1);
  huge.setFloat("iterations", 1e9);
  // Equal values mean that octaves past the 32nd change nothing. Without the cap, a count of 1e9
  // from a scene would be looped over at each shaded point, and the doubling frequency would leave
  // the range of float after 128 octaves.
  expectSamePattern(huge, capped);
}

// Sizes and octave counts no scene means (a NaN refused as it enters, a size
// against which every footprint vanishes) end with a value in the unit range,
// filtered or not, for every fractal type.
TEST(TexNoiseMax, HostileSizesAndIterationsEndInTheUnitRange) {
  const struct {
    double size, iterations;
  } rows[] = {{1e30, std::nan("")}, {1e30, 1e9}, {1e30, -1e30}, {1e-30, 3.0}, {-1e30, 40.0}};
  for (const auto &r : rows)
    for (int type : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "size " << r.size << ", iterations " << r.iterations << ", type " << type);
      TexHarness<TexNoiseMax> t;
      t.setInt("type", type);
      t.setFloat("size", r.size);
      t.setFloat("iterations", r.iterations);
      t.start();
      // Unfiltered, a tiny footprint and a wide one, as the footprint is measured against the size
      // and an extreme size pushes it to either end.
      for (const Vector &fp : {noFootprint, Vector(1e-3f, 0.0f, 0.0f), Vector(3.0f, 0.0f, 0.0f)}) {
        const float v = t->patternValue(Vector(0.3f, 0.7f, 0.1f), fp, 0);
        // Both comparisons are false for a NaN, so a result that is not a number fails here as
        // well.
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
      }
    }
}

TEST(TexNoiseMax, TwoRenderersStartingFramesAtOnceShareOneAbsoluteAverage) {
  // Type 2 is needed on both sides, as turbulence is the type that uses the mean absolute noise.
  TexHarness<TexNoiseMax> a, b;
  a.setInt("type", 2);
  b.setInt("type", 2);
  std::thread first([&] { a.start(); });
  std::thread second([&] { b.start(); });
  first.join();
  second.join();
  // The count belongs to the class, not to a harness, and covers the whole process. It must be 1
  // whether these threads raced for the first computation or an earlier test had already caused
  // it.
  EXPECT_EQ(TexNoiseMax::averageAbsNoiseComputations(), 1);
  const float mean = TexNoiseMax::averageAbsNoise();
  EXPECT_GT(mean, 0.0f);
  EXPECT_LT(mean, 1.0f);
  EXPECT_EQ(a->getAverageValue(), b->getAverageValue());
}

TEST(TexStucco, DefaultsStayInTheFirstSplinePiece) {
  TexHarness<TexStucco> t;
  t.start();
  float most = 0.0f;
  for (const Vector &p : patternPoints(20000, 0.0f, 50.0f)) most = std::max(most, t->patternValue(p, noFootprint, 0));
  EXPECT_LT(most, 0.1f);
  // Guards the bound above: a pattern that is 0 everywhere would satisfy it too.
  EXPECT_GT(most, 0.0f);
}

TEST(TexStucco, SplinePiecesMeetWithinTheUnitRange) {
  TexHarness<TexStucco> t;
  t.setFloat("thickness", 0.05);
  t.setFloat("threshold", 0.45);
  t.start();
  for (const Vector &p : patternPoints(5000, 0.0f, 30.0f)) {
    const float v = t->patternValue(p, noFootprint, 0);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(TexSpeckle, ColoursAreClampedAndGradientDifferencesAreNot) {
  TexHarness<TexSpeckle> t;
  t.start();
  float colourMost = 0.0f, gradientMost = 0.0f;
  for (const Vector &p : patternPoints(20000, 0.0f, 20.0f)) {
    // The last argument says what the value is for. With 0 it is a colour weight and is clamped to
    // 1; with 1 it feeds the gradient differences and is left unclamped, since a clamp would
    // flatten the slope wherever the colour is already full.
    colourMost = std::max(colourMost, t->patternValue(p, noFootprint, 0));
    gradientMost = std::max(gradientMost, t->patternValue(p, noFootprint, 1));
  }
  EXPECT_LE(colourMost, 1.0f);
  EXPECT_GT(gradientMost, 1.0f);
  EXPECT_LE(gradientMost, 1.96875f);
}

TEST(TexSmoke, IterationsAboveNineteenAreNineteen) {
  TexHarness<TexSmoke> t19, t25;
  t19.setInt("iterations", 19);
  t25.setInt("iterations", 25);
  // A fractional phase, the same on both sides, so the cap is checked with the phase blend at
  // work.
  t19.setFloat("phase", 0.7);
  t25.setFloat("phase", 0.7);
  expectSamePattern(t25, t19);
  TexHarness<TexSmoke> none;
  none.setInt("iterations", 0);
  none.start();
  // With no iterations the sum has no terms, so the value is exactly 0.
  EXPECT_EQ(none->patternValue(Vector(0.3f, 0.2f, 0.1f), noFootprint, 0), 0.0f);
}

TEST(TexSplat, ZeroSizeIsOneAndOctavesAreCapped) {
  // The harness called one has no size set, so size 0 is compared with the default size. All four
  // are still unstarted here, because expectSamePattern starts them.
  TexHarness<TexSplat> zero, one, huge, capped;
  zero.setFloat("size", 0.0);
  huge.setInt("iterations", 1000000000);
  capped.setInt("iterations", 32);
  expectSamePattern(zero, one);
  expectSamePattern(huge, capped);
}

TEST(TexMarbleMax, BandsBelowTheFirstPeriodAreTheLightOne) {
  TexHarness<TexMarbleMax> t;
  t.start();
  // p.x = uvw.x·500/70 below −10400.
  for (const Vector &p : patternPoints(2000, -3000.0f, -1500.0f)) {
    // The points are drawn from [−3000, −1500) on each axis. Only x has to stay there, at or below
    // −1500 · 500/70, about −10714; y and z are moved up by 1500 into [−1500, 0).
    const float v = t->patternValue(Vector(p.x, p.y + 1500.0f, p.z + 1500.0f), noFootprint, 0);
    EXPECT_GE(v, 0.5f);
    EXPECT_LE(v, 0.9f);
  }
  float lo = 1.0f, hi = 0.0f;
  for (const Vector &p : patternPoints(5000, 0.0f, 500.0f)) {
    const float v = t->patternValue(p, noFootprint, 0);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The dark band reaches below the light one's 0.5.
  EXPECT_LT(lo, 0.4f);
  EXPECT_GE(lo, 0.0f);
  EXPECT_LE(hi, 1.0f);
  // Coordinates past the 64-bit range of the band index are defined too
  // (the sanitizer tree checks the conversion).
  t->patternValue(Vector(1e30f, 0.0f, 0.0f), noFootprint, 0);
  // This lies just inside the range of float, which ends near 3.4e38, so multiplying by 500/70 in
  // single precision would give infinity. No result is expected from either call; they only have
  // to finish.
  t->patternValue(Vector(-3e38f, 0.0f, 0.0f), noFootprint, 0);
}

} // namespace

namespace {

// The forward differences of the pattern over the footprint, times the
// type's uvw-to-pattern scale.
template <class T> void expectScaledDifferences(float size, float scale) {
  // Rebuilds the gradient from pattern values and compares it with patternGradient. Every call
  // passes 1 as the last argument and the same footprint, since a different filter width or a
  // clamped value would give other differences.
  TexHarness<T> t;
  t.setFloat("size", size);
  t.start();
  const Vector fp(0.01f, 0.02f, 0.0f);
  for (const Vector &p : patternPoints(20, 0.0f, 5.0f)) {
    const float f0 = t->patternValue(p, fp, 1);
    const float dx = (t->patternValue(Vector(p.x + fp.x, p.y, p.z), fp, 1) - f0) / fp.x;
    const float dy = (t->patternValue(Vector(p.x, p.y + fp.y, p.z), fp, 1) - f0) / fp.y;
    // The footprint has no z extent, so there is no step to take and nothing to divide by;
    // dividing as for x and y would be 0/0. Two calls at the same point differ by 0, and the z
    // component must therefore be exactly 0, hence the EXPECT_EQ below.
    const float dz = t->patternValue(p, fp, 1) - f0;
    const Vector g = t->patternGradient(p, fp);
    // The tolerance grows with the expected value: a component of 50 may be off by 1e-4 · 51 =
    // 0.0051, one near 0 by about 1e-4.
    EXPECT_NEAR(g.x, dx * scale, 1e-4f * (1.0f + std::fabs(dx * scale)));
    EXPECT_NEAR(g.y, dy * scale, 1e-4f * (1.0f + std::fabs(dy * scale)));
    EXPECT_EQ(g.z, dz * scale);
  }
}

TEST(PatternGradients, DifferencesAreScaledPerType) {
  // The arguments are the size set and the scale expected. At these sizes the scale equals the
  // size for noise, smoke and stucco, but is a tenth of it for speckle, half for splat and a fifth
  // for marble, so the factor cannot be shared between the types.
  expectScaledDifferences<TexNoiseMax>(2.0f, 2.0f);
  expectScaledDifferences<TexSmoke>(2.0f, 2.0f);
  expectScaledDifferences<TexStucco>(0.5f, 0.5f);
  expectScaledDifferences<TexSpeckle>(2.0f, 0.2f);
  expectScaledDifferences<TexSplat>(2.0f, 1.0f);
  expectScaledDifferences<TexMarbleMax>(50.0f, 10.0f);
}

} // namespace
