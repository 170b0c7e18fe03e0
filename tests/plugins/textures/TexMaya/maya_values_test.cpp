// Set range, contrast with its per-thread cache, the hsv conversions and the
// vector products: analytic values, edge cases and bounds that enclose
// random evaluations.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "plugins/textures/TexMaya/maya_hsv_textures.h"
#include "plugins/textures/TexMaya/maya_vector_textures.h"
#include "plugins/textures/TexMaya/tex_maya_contrast.h"
#include "plugins/textures/TexMaya/tex_set_range.h"
#include "tests/plugins/textures/base/texture_harness.h"

using namespace TexFixtures;

namespace {

// The value does not touch alpha, which stays 1 unless a test gives its own.
AColor mayaGrey(float v, float a = 1.0f) { return AColor(v, v, v, a); }

// The tolerance is absolute. Results far below 1 need a smaller one than the default, and 0
// demands an exact match.
void expectValueColor(const AColor &c, float r, float g, float b, float a, float tol = 1e-6f) {
  EXPECT_NEAR(c.color.r, r, tol);
  EXPECT_NEAR(c.color.g, g, tol);
  EXPECT_NEAR(c.color.b, b, tol);
  EXPECT_NEAR(c.alpha, a, tol);
}

// TexSetRange over five constant inputs (value, old range, new range).
struct SetRangeInputs {
  // The inputs are declared before the texture that links to them and so outlive it.
  InputTexture in[5];
  TexHarness<TexSetRange> t;
  explicit SetRangeInputs(const float v[5]) {
    // The order of the names fixes the meaning of v in every test that uses this struct: value,
    // oldMin, oldMax, newMin, newMax.
    const char *names[5] = {"value", "oldMin", "oldMax", "newMin", "newMax"};
    for (int i = 0; i < 5; i++) {
      // Assigning into the array keeps the element's address, so the link made next stays valid
      // when a test later edits its colour or range.
      in[i] = InputTexture(mayaGrey(v[i]));
      t.setLink(names[i], &in[i]);
    }
    t.start();
  }
};

TEST(TexSetRange, MapsLinearlyWithoutClamping) {
  struct Row {
    float v[5];
    float want;
  };
  const Row rows[] = {
      {{0.5f, 0.0f, 1.0f, 0.0f, 10.0f}, 5.0f},
      {{2.0f, 0.0f, 1.0f, 0.0f, 10.0f}, 20.0f},
      {{0.25f, 0.0f, 1.0f, 1.0f, 0.0f}, 0.75f},
      // An empty old range is 1e6 wide.
      {{0.75f, 0.5f, 0.5f, 0.0f, 1.0f}, 2.5e-7f},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.want);
    SetRangeInputs s(r.v);
    FixtureContext rc;
    const AColor c = s.t->getTexColor(rc);
    // The tolerance scales with the expected value. For the row that expects 2.5e-7, from 0.25 /
    // 1e6, the default of 1e-6 would accept 0 as well.
    expectValueColor(c, r.want, r.want, r.want, 1.0f, 1e-12f + std::fabs(r.want) * 1e-6f);
    AColor lo, hi;
    s.t->getTexColorBounds(lo, hi);
    // Constant inputs leave no spread, so both bounds must coincide with the evaluated colour.
    expectValueColor(lo, c.color.r, c.color.g, c.color.b, 1.0f, 1e-6f);
    expectValueColor(hi, c.color.r, c.color.g, c.color.b, 1.0f, 1e-6f);
  }
  // Without any input the result is opaque black, with no division by an empty old range showing
  // through.
  TexHarness<TexSetRange> none;
  none.start();
  FixtureContext rc;
  expectValueColor(none->getTexColor(rc), 0.0f, 0.0f, 0.0f, 1.0f);
}

TEST(TexSetRange, BoundsOfAValueRange) {
  const float v[5] = {0.0f, 0.0f, 1.0f, 0.0f, 2.0f};
  SetRangeInputs s(v);
  // Just the value gets a range, 0 to 1. The other four inputs stay single points, so the new
  // range of 0 to 2 comes back as the bounds.
  s.in[0].hi = mayaGrey(1.0f);
  AColor lo, hi;
  s.t->getTexColorBounds(lo, hi);
  expectValueColor(lo, 0.0f, 0.0f, 0.0f, 1.0f);
  expectValueColor(hi, 2.0f, 2.0f, 2.0f, 1.0f);
}

// Old ranges whose ends meet: oldMax's upper end equals oldMin's upper one
// and its lower end oldMin's lower one, so both are moved 1e6 up and no
// corner divides by zero. The widest corner ratio is 1 / (1e6 - 1).
TEST(TexSetRange, BoundsOverMeetingOldRanges) {
  const float v[5] = {0.5f, 0.5f, 0.5f, 0.0f, 1.0f};
  SetRangeInputs s(v);
  for (int i = 0; i < 3; i++) {
    // The value and both old ends share the range 0 to 1, so value - oldMin runs from -1 to 1
    // while the moved divisor runs from 1e6 - 1 to 1e6 + 1.
    s.in[i].lo = mayaGrey(0.0f);
    s.in[i].hi = mayaGrey(1.0f);
  }
  AColor lo, hi;
  s.t->getTexColorBounds(lo, hi);
  const float widest = 1.0f / 999999.0f;
  // The expected bound is about 1e-6, as large as the default tolerance, hence the much tighter
  // 1e-12.
  expectValueColor(lo, -widest, -widest, -widest, 1.0f, 1e-12f);
  expectValueColor(hi, widest, widest, widest, 1.0f, 1e-12f);
  FixtureContext rc;
  // The current colours are still 0.5, so value - oldMin is exactly 0 and the result must be 0
  // with no tolerance.
  expectValueColor(s.t->getTexColor(rc), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
}

TEST(TexSetRange, BoundsEncloseRandomEvaluations) {
  std::mt19937 rng(122);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int trial = 0; trial < 20; trial++) {
    // The old maximum's range lies above the old minimum's.
    float v[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The inputs start at 0 and get their ranges and colours later by direct edits, which needs no
    // second start().
    SetRangeInputs s(v);
    float lo[5], hi[5];
    for (int i = 0; i < 5; i++) {
      const float a = u(rng), b = u(rng);
      lo[i] = std::min(a, b);
      hi[i] = std::max(a, b);
    }
    // The divisor stays at 0.1 or more and keeps its sign. The result is then monotonic in each
    // input taken alone, so its extremes lie at corners of the ranges. A divisor range that
    // contained zero would have no finite bounds.
    lo[2] = hi[1] + 0.1f + std::fabs(u(rng));
    hi[2] = lo[2] + std::fabs(u(rng));
    for (int i = 0; i < 5; i++) {
      s.in[i].lo = AColor(lo[i], lo[i], lo[i], 1.0f);
      s.in[i].hi = AColor(hi[i], hi[i], hi[i], 1.0f);
    }
    AColor blo, bhi;
    s.t->getTexColorBounds(blo, bhi);
    FixtureContext rc;
    for (int k = 0; k < 500; k++) {
      for (int i = 0; i < 5; i++) {
        std::uniform_real_distribution<float> in(lo[i], hi[i]);
        // Each channel draws its own number, so the channels test three independent combinations
        // per evaluation.
        s.in[i].color = AColor(in(rng), in(rng), in(rng), 1.0f);
      }
      const AColor c = s.t->getTexColor(rc);
      // A divisor near 0.1 allows ratios up to 2 / 0.1 = 20, which magnifies rounding; the slack
      // of 1e-4 covers that.
      for (int ch = 0; ch < 3; ch++)
        ASSERT_TRUE(blo.color[ch] - 1e-4f <= c.color[ch] && c.color[ch] <= bhi.color[ch] + 1e-4f)
            << blo.color[ch] << " " << c.color[ch] << " " << bhi.color[ch];
    }
  }
}

// With bias 0.5 the rows agree with 0.5 * (2v) ^ contrast below 0.5 and its mirror image above:
// 0.25 gives 0.5 * 0.5 ^ 2 = 0.125 and 0.75 gives 0.875. The middle stays at 0.5, and contrast 1
// changes nothing. A value equal to the bias, 0.3 here, lands on 0.5 whatever the contrast. Alpha
// 0.2 passes through.
TEST(TexMayaContrast, CurveValues) {
  struct Row {
    AColor value;
    float contrast, bias;
    AColor want;
  };
  const Row rows[] = {
      {mayaGrey(0.75f), 2.0f, 0.5f, mayaGrey(0.875f)}, {mayaGrey(0.25f), 2.0f, 0.5f, mayaGrey(0.125f)},
      {mayaGrey(0.5f), 2.0f, 0.5f, mayaGrey(0.5f)},    {mayaGrey(0.3f), 7.0f, 0.3f, mayaGrey(0.5f)},
      {mayaGrey(0.3f), 1.0f, 0.5f, mayaGrey(0.3f)},    {mayaGrey(0.5f, 0.2f), 2.0f, 0.5f, mayaGrey(0.5f, 0.2f)},
  };
  for (const Row &r : rows) {
    InputTexture v(r.value), c(mayaGrey(r.contrast)), b(mayaGrey(r.bias));
    TexHarness<TexMayaContrast> t;
    t.setLink("value", &v);
    t.setLink("contrast", &c);
    t.setLink("bias", &b);
    t.start();
    FixtureContext rc;
    expectValueColor(t->getTexColor(rc), r.want.color.r, r.want.color.g, r.want.color.b, r.want.alpha, 1e-6f);
  }
  // With nothing linked the value reads as opaque black, and the curve leaves it there.
  TexHarness<TexMayaContrast> defaults;
  defaults.start();
  FixtureContext rc;
  expectValueColor(defaults->getTexColor(rc), 0.0f, 0.0f, 0.0f, 1.0f);
}

// The input's call counter shows when the cache answers. Two calls with one stamp cost one
// evaluation, two calls with flagNoCaching cost two more, and a call after a new frameBegin costs
// another although stamp and depth are unchanged.
TEST(TexMayaContrast, OneEvaluationPerStampDepthAndFrame) {
  InputTexture v(mayaGrey(0.75f));
  TexHarness<TexMayaContrast> t;
  t.setLink("value", &v);
  t.start();
  FixtureContext rc;
  t->getTexColor(rc);
  t->getTexColor(rc);
  EXPECT_EQ(v.colorCalls, 1);
  rc.rayFlags |= LumoContext::flagNoCaching;
  t->getTexColor(rc);
  t->getTexColor(rc);
  EXPECT_EQ(v.colorCalls, 3);
  rc.rayFlags = 0;
  // Starting a frame must drop the old entries, since stamps may repeat from one frame to the
  // next.
  t->frameBegin(&t.renderer);
  t->getTexColor(rc);
  EXPECT_EQ(v.colorCalls, 4);

  // A deeper ray gets its own entry and must not displace the one at depth 0.
  rc.rayLevel = 5;
  rc.shadeStamp = 9;
  t->getTexColor(rc);
  const LUtils::Table<TexShadeCacheEntry> *table = t->shadeCache().table(0);
  // These two checks are fatal because the loop below dereferences the table and indexes its seven
  // entries.
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->count(), 7);
  // Entry 0 holds stamp 1 from the call after frameBegin and entry 5 holds stamp 9. The entries in
  // between were created as the table grew and keep stamp 0, which marks them as unfilled.
  for (int i = 0; i < 7; i++) EXPECT_EQ((*table)[i].stamp, i == 5 ? 9u : i == 0 ? 1u : 0u) << i;
}

// One stamp on two render threads: each thread's table holds its own entry.
TEST(TexMayaContrast, EachRenderThreadKeepsItsOwnEntries) {
  InputTexture v(mayaGrey(0.75f));
  TexHarness<TexMayaContrast> t;
  t.setLink("value", &v);
  t.start();
  // The constructor argument is the render thread's index, which selects the table. The stamps of
  // both contexts are equal.
  FixtureContext first(0), second(1);
  for (int pass = 0; pass < 2; pass++) {
    t->getTexColor(first);
    t->getTexColor(second);
  }
  // Two evaluations mean one per thread. A shared entry would give 1, and no caching at all would
  // give 4.
  EXPECT_EQ(v.colorCalls, 2);
}

// Contrast and bias are left at their defaults, and the ends 0.25 and 0.75 map to 0.125 and 0.875,
// as in the curve rows with contrast 2 and bias 0.5. The alpha range is passed on unchanged.
TEST(TexMayaContrast, BoundsFollowTheCornerChoice) {
  InputTexture v;
  v.lo = mayaGrey(0.25f, 0.1f);
  v.hi = mayaGrey(0.75f, 0.9f);
  TexHarness<TexMayaContrast> t;
  t.setLink("value", &v);
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  expectValueColor(lo, 0.125f, 0.125f, 0.125f, 0.1f);
  expectValueColor(hi, 0.875f, 0.875f, 0.875f, 0.9f);
}

// Hue is in degrees. 360 does not wrap to red: it is handled in the last sector and gives magenta,
// while 361 is out of range and gives black. Saturation 2 acts like 1, and saturation 0 makes the
// hue irrelevant. In the other direction, black and grey report hue -1. Alpha passes through both
// ways.
TEST(MayaHSV, ConversionCases) {
  struct Row {
    bool toRgb;
    AColor in, want;
  };
  const Row rows[] = {
      {true, AColor(0.0f, 1.0f, 1.0f, 0.5f), AColor(1.0f, 0.0f, 0.0f, 0.5f)},
      {true, AColor(120.0f, 1.0f, 1.0f, 1.0f), AColor(0.0f, 1.0f, 0.0f, 1.0f)},
      {true, AColor(361.0f, 1.0f, 1.0f, 1.0f), AColor(0.0f, 0.0f, 0.0f, 1.0f)},
      {true, AColor(360.0f, 1.0f, 1.0f, 1.0f), AColor(1.0f, 0.0f, 1.0f, 1.0f)},
      {true, AColor(120.0f, 2.0f, 1.0f, 1.0f), AColor(0.0f, 1.0f, 0.0f, 1.0f)},
      {true, AColor(77.0f, 0.0f, 0.4f, 1.0f), AColor(0.4f, 0.4f, 0.4f, 1.0f)},
      {false, AColor(1.0f, 0.0f, 0.0f, 0.3f), AColor(0.0f, 1.0f, 1.0f, 0.3f)},
      {false, AColor(0.0f, 0.0f, 1.0f, 1.0f), AColor(240.0f, 1.0f, 1.0f, 1.0f)},
      {false, AColor(0.0f, 0.0f, 0.0f, 1.0f), AColor(-1.0f, 0.0f, 0.0f, 1.0f)},
      // A grey has no hue either.
      {false, AColor(0.4f, 0.4f, 0.4f, 1.0f), AColor(-1.0f, 0.0f, 0.4f, 1.0f)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.toRgb << " " << r.in.color.r << " " << r.in.color.g);
    InputTexture in(r.in);
    FixtureContext rc;
    // The result is copied out here because the harness that produced it lives only inside its
    // branch.
    AColor got;
    if (r.toRgb) {
      TexHarness<TexHSVToRGB> t;
      t.setLink("inHsv", &in);
      t.start();
      got = t->getTexColor(rc);
    } else {
      TexHarness<TexRGBToHSV> t;
      t.setLink("inRgb", &in);
      t.start();
      got = t->getTexColor(rc);
    }
    // At hue 240 neighbouring floats lie about 1.5e-5 apart, so this tolerance demands the exact
    // value there.
    expectValueColor(got, r.want.color.r, r.want.color.g, r.want.color.b, r.want.alpha, 1e-5f);
  }
}

TEST(MayaHSV, WithoutInputTheResultIsOpaqueBlack) {
  FixtureContext rc;
  TexHarness<TexHSVToRGB> a;
  a.start();
  TexHarness<TexRGBToHSV> b;
  b.start();
  // The two plug-ins have different types; the casts give the braced list one element type, so
  // both run through the same checks.
  for (TextureInterface *t :
       {static_cast<TextureInterface *>(a.operator->()), static_cast<TextureInterface *>(b.operator->())}) {
    EXPECT_EQ(t->getTexColor(rc), AColor(0.0f, 0.0f, 0.0f, 1.0f));
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 1.0f));
  }
}

// Each end of the input's range is converted on its own, so the ends of the
// result need not be ordered.
TEST(MayaHSV, BoundsConvertEachEnd) {
  InputTexture hsv, rgb;
  hsv.lo = AColor(0.0f, 1.0f, 1.0f, 0.5f);
  hsv.hi = AColor(120.0f, 1.0f, 1.0f, 1.0f);
  rgb.lo = AColor(1.0f, 0.0f, 0.0f, 0.25f);
  rgb.hi = AColor(0.0f, 0.0f, 1.0f, 1.0f);
  TexHarness<TexHSVToRGB> toRgb;
  toRgb.setLink("inHsv", &hsv);
  toRgb.start();
  TexHarness<TexRGBToHSV> toHsv;
  toHsv.setLink("inRgb", &rgb);
  toHsv.start();
  AColor lo, hi;
  toRgb->getTexColorBounds(lo, hi);
  expectValueColor(lo, 1.0f, 0.0f, 0.0f, 0.5f);
  expectValueColor(hi, 0.0f, 1.0f, 0.0f, 1.0f);
  toHsv->getTexColorBounds(lo, hi);
  expectValueColor(lo, 0.0f, 1.0f, 1.0f, 0.25f);
  // The wider tolerance allows a few float steps at hue 240.
  expectValueColor(hi, 240.0f, 1.0f, 1.0f, 1.0f, 1e-4f);
}

// Offers a transform as a linkable input. With two base classes the interface pointer can differ
// from the plug-in pointer, so newInterface has to cast before returning it.
class MayaTransformInput : public PluginBase, public TextureTransformInterface {
public:
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE_TRANSFORM ? static_cast<TextureTransformInterface *>(this) : PluginBase::newInterface(id);
  }
  Transform getTexTransform(const LumoContext &) override { return tm; }
  // An identity matrix with an offset: points move by (1, 2, 3) while directions stay as they are,
  // which tells the two matrix products apart.
  Transform tm{Matrix(1), Vector(1.0f, 2.0f, 3.0f)};
};

// Offers a vector as a linkable input. Its bounds are fixed and do not follow value, so forwarded
// bounds can be told from computed ones.
class MayaVectorInput : public PluginBase, public TextureVectorInterface {
public:
  PluginBase *getPlugin() override { return this; }
  PluginInterface *newInterface(uint64_t id) override {
    return id == EXT_TEXTURE_VECTOR ? static_cast<TextureVectorInterface *>(this) : PluginBase::newInterface(id);
  }
  Vector getTexVector(const LumoContext &) override { return value; }
  void getTexVectorBounds(Vector &min, Vector &max) override {
    min = Vector(-1.0f, -2.0f, -3.0f);
    max = Vector(1.0f, 2.0f, 3.0f);
  }
  Vector value{0.5f, -0.25f, 2.0f};
};

TEST(TexVectorToColor, TheVectorAsAnOpaqueColour) {
  FixtureContext rc;
  TexHarness<TexVectorToColor> none;
  none.start();
  EXPECT_EQ(none->getTexColor(rc), AColor(0.0f, 0.0f, 0.0f, 1.0f));
  MayaVectorInput in;
  TexHarness<TexVectorToColor> t;
  t.setLink("input", &in);
  t.start();
  // Components below 0 and above 1 are kept; nothing is clamped to a displayable colour.
  EXPECT_EQ(t->getTexColor(rc), AColor(0.5f, -0.25f, 2.0f, 1.0f));
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(-1.0f, -2.0f, -3.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 2.0f, 3.0f, 1.0f));
}

// Operation 0 returns input1, 1 is the dot product in all channels, 2 the cross product, 3 the
// vector and 4 the point times the matrix. Code 5 falls back to (1, 0, 0).
TEST(TexVectorProduct, OperationCases) {
  struct Row {
    int op;
    bool normalize;
    bool withInput1;
    AColor a, b;
    AColor want;
  };
  const AColor none(0.0f, 0.0f, 0.0f, 1.0f);
  // Traced rows: 2 * 3 + 1 * 4 + 0 * 5 = 10 for the plain dot product, and 6 / (2 * 3) = 1 for the
  // normalised one. For the zero vector, operation 4 returns the offset (1, 2, 3) and operation 3
  // returns 0, since a direction ignores the offset. Normalising does not touch operation 4. (0,
  // 3, 4) has length 5 and becomes (0, 0.6, 0.8).
  const Row rows[] = {
      {2, false, true, AColor(1.0f, 0.0f, 0.0f, 1.0f), AColor(0.0f, 1.0f, 0.0f, 1.0f), AColor(0.0f, 0.0f, 1.0f, 1.0f)},
      {1, true, true, AColor(2.0f, 0.0f, 0.0f, 1.0f), AColor(0.0f, 3.0f, 0.0f, 1.0f), AColor(0.0f, 0.0f, 0.0f, 1.0f)},
      {1, true, true, AColor(2.0f, 0.0f, 0.0f, 1.0f), AColor(3.0f, 0.0f, 0.0f, 1.0f), AColor(1.0f, 1.0f, 1.0f, 1.0f)},
      {1, false, true, AColor(2.0f, 1.0f, 0.0f, 1.0f), AColor(3.0f, 4.0f, 5.0f, 1.0f),
       AColor(10.0f, 10.0f, 10.0f, 1.0f)},
      {4, false, false, none, none, AColor(1.0f, 2.0f, 3.0f, 1.0f)},
      {4, true, false, none, none, AColor(1.0f, 2.0f, 3.0f, 1.0f)},
      {3, false, false, none, none, AColor(0.0f, 0.0f, 0.0f, 1.0f)},
      {0, true, true, AColor(0.0f, 3.0f, 4.0f, 1.0f), none, AColor(0.0f, 0.6f, 0.8f, 1.0f)},
      {5, false, true, AColor(0.0f, 3.0f, 4.0f, 1.0f), none, AColor(1.0f, 0.0f, 0.0f, 1.0f)},
      {2, true, true, AColor(2.0f, 0.0f, 0.0f, 1.0f), AColor(0.0f, 3.0f, 0.0f, 1.0f), AColor(0.0f, 0.0f, 1.0f, 1.0f)},
      // Lengths up to 1e-12 are left as they are: no 0 / 0.
      {0, true, true, AColor(1e-13f, 0.0f, 0.0f, 1.0f), none, AColor(1e-13f, 0.0f, 0.0f, 1.0f)},
      {0, true, false, none, none, none},
      {1, true, false, none, AColor(0.0f, 3.0f, 0.0f, 1.0f), none},
      {3, true, false, none, none, none},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.op << " " << r.normalize);
    InputTexture a(r.a), b(r.b);
    MayaTransformInput tm;
    TexHarness<TexVectorProduct> t;
    t.setInt("operation", r.op);
    t.setInt("normalize", r.normalize);
    // Rows without input1 leave the parameter unlinked, and it then reads as the zero vector.
    if (r.withInput1) t.setLink("input1", &a);
    t.setLink("input2", &b);
    t.setLink("transform", &tm);
    t.start();
    FixtureContext rc;
    // The tolerance cannot tell 1e-13 from 0, but it does catch a normalised result, which would
    // be 1, and a NaN, which fails any comparison.
    expectValueColor(t->getTexColor(rc), r.want.color.r, r.want.color.g, r.want.color.b, 1.0f, 1e-6f);
  }
}

// The products' ranges come from the corner vectors, each input's whole
// lower and upper bound; normalising bounds them by the unit cube except for
// the point-matrix product.
TEST(TexVectorProduct, BoundsFromTheCornerVectors) {
  struct Row {
    int op;
    bool normalize;
    AColor lo, hi;
  };
  // Both matrix products report this fixed range instead of one worked out from the inputs and the
  // transform.
  const float big = 1e18f;
  const Row rows[] = {
      {0, false, AColor(1.0f, -1.0f, 0.0f, 1.0f), AColor(2.0f, 1.0f, 0.0f, 1.0f)},
      {1, false, AColor(-1.0f, -1.0f, -1.0f, 1.0f), AColor(4.0f, 4.0f, 4.0f, 1.0f)},
      {2, false, AColor(-1.0f, -2.0f, 1.0f, 1.0f), AColor(1.0f, -1.0f, 3.0f, 1.0f)},
      {3, false, AColor(-big, -big, -big, 1.0f), AColor(big, big, big, 1.0f)},
      {4, false, AColor(-big, -big, -big, 1.0f), AColor(big, big, big, 1.0f)},
      {1, true, AColor(-1.0f, -1.0f, -1.0f, 1.0f), AColor(1.0f, 1.0f, 1.0f, 1.0f)},
      {4, true, AColor(-big, -big, -big, 1.0f), AColor(big, big, big, 1.0f)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.op << " " << r.normalize);
    InputTexture a, b;
    // The four dot products of these corners are -1, -1, 1 and 4, hence the range -1 to 4. The
    // cross products are (-1, -1, 1), (-1, -1, 3), (1, -2, 2) and (1, -2, 3); their minimum and
    // maximum per channel are the expected row. The inputs' alpha of 0.5 does not reach the
    // bounds.
    a.lo = AColor(1.0f, -1.0f, 0.0f, 0.5f);
    a.hi = AColor(2.0f, 1.0f, 0.0f, 0.5f);
    b.lo = AColor(0.0f, 1.0f, 1.0f, 0.5f);
    b.hi = AColor(1.0f, 2.0f, 1.0f, 0.5f);
    TexHarness<TexVectorProduct> t;
    t.setInt("operation", r.op);
    t.setInt("normalize", r.normalize);
    t.setLink("input1", &a);
    t.setLink("input2", &b);
    t.start();
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    EXPECT_EQ(lo, r.lo);
    EXPECT_EQ(hi, r.hi);
  }
}

// Both ends are the constant that evaluation returns for operation 5, so the range is a single
// point even with no inputs.
TEST(TexVectorProduct, UnknownOperationBoundsAreItsFallback) {
  TexHarness<TexVectorProduct> t;
  t.setInt("operation", 5);
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(1.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(hi, AColor(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST(TexDistanceBetween, DistanceOfTransformedPoints) {
  FixtureContext rc;
  {
    TexHarness<TexDistanceBetween> t;
    t.start();
    // Two unlinked points both sit at the origin.
    EXPECT_EQ(t->getTexFloat(rc), 0.0f);
  }
  InputTexture p1(AColor(3.0f, 4.0f, 0.0f, 1.0f));
  TexHarness<TexDistanceBetween> t;
  t.setLink("point1", &p1);
  t.start();
  // point2 is unlinked and stays at the origin, so this is the length of (3, 4, 0).
  EXPECT_FLOAT_EQ(t->getTexFloat(rc), 5.0f);
  MayaTransformInput shift;
  // The shift takes (3, 4, 0) to (0, 0, 12). transform1 must move point1 alone: moving both points
  // would leave the distance at 5.
  shift.tm = Transform(Matrix(1), Vector(-3.0f, -4.0f, 12.0f));
  TexHarness<TexDistanceBetween> moved;
  moved.setLink("point1", &p1);
  moved.setLink("transform1", &shift);
  moved.start();
  EXPECT_FLOAT_EQ(moved->getTexFloat(rc), 12.0f);
}

} // namespace
