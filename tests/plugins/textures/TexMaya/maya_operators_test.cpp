// The Maya operator nodes: the comparison table with its tolerance, the list
// arithmetic over empty entries, gamma and multiply-divide with their guards,
// and ranges that enclose what the nodes return.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "plugins/textures/TexMaya/float_to_tex.h"
#include "plugins/textures/TexMaya/maya_gamma.h"
#include "plugins/textures/TexMaya/multiply_divide.h"
#include "plugins/textures/TexMaya/tex_condition2.h"
#include "plugins/textures/TexMaya/tex_plus_minus_average.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// Compares the four channels with gtest's tolerance of 4 units in the last place. That tolerance
// shrinks with the magnitude, so an expected 0 demands a result that is practically exact.
void expectOperatorColor(const AColor &c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.color.r, r);
  EXPECT_FLOAT_EQ(c.color.g, g);
  EXPECT_FLOAT_EQ(c.color.b, b);
  EXPECT_FLOAT_EQ(c.alpha, a);
}

// Operations 0 to 5 act as equal, not equal, greater, greater or equal, less, and less or equal.
// The field holds says whether the true colour must come back.
TEST(TexCondition2, ComparesWithinOneMillionth) {
  struct Row {
    int op;
    float a, b;
    bool holds;
  };
  // The tolerance lies between two of these pairs: 0.5 and 0.5000005 differ by 5e-7 and count as
  // equal, while 0.5 and 0.50001 differ by 1e-5 and do not. The codes 7 and -1 match no comparison
  // and take the false colour even for equal terms.
  const Row rows[] = {
      {0, 0.5f, 0.5f, true},  {0, 0.5f, 0.5000005f, true}, {0, 0.5f, 0.50001f, false}, {1, 0.5f, 0.50001f, true},
      {1, 0.5f, 0.5f, false}, {2, 0.5f, 0.5f, false},      {2, 0.6f, 0.5f, true},      {3, 0.5f, 0.5f, true},
      {3, 0.4f, 0.5f, false}, {4, 0.5f, 0.6f, true},       {4, 0.5f, 0.5f, false},     {5, 0.5f, 0.5f, true},
      {5, 0.6f, 0.5f, false}, {7, 0.5f, 0.5f, false},      {-1, 0.5f, 0.5f, false},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.op << " " << r.a << " " << r.b);
    // The inputs are rebuilt for each row, so the call counters summed at the end of the loop
    // count this row's single evaluation.
    InputFloatTexture a(r.a), b(r.b);
    InputTexture yes(AColor(0.1f, 0.2f, 0.3f, 0.4f)), no(AColor(0.9f, 0.8f, 0.7f, 0.6f));
    TexHarness<TexCondition2> t;
    t.setInt("operation", r.op);
    t.setLink("first_term", &a);
    t.setLink("second_term", &b);
    t.setLink("color_if_true", &yes);
    t.setLink("color_if_false", &no);
    t.start();
    FixtureContext rc;
    const AColor c = t->getTexColor(rc);
    EXPECT_EQ(c, r.holds ? yes.color : no.color);
    // Only the chosen colour is evaluated.
    EXPECT_EQ(yes.colorCalls + no.colorCalls, 1);
  }
}

// With nothing linked, 0 equals 0, so operation 0 returns the default true colour, opaque black.
// The unknown operation 7 returns the default false colour, opaque white.
TEST(TexCondition2, WithoutTexturesBothTermsAreZero) {
  struct Row {
    int op;
    AColor want;
  };
  for (const Row &r : {Row{0, AColor(0.0f, 0.0f, 0.0f, 1.0f)}, Row{7, AColor(1.0f, 1.0f, 1.0f, 1.0f)}}) {
    TexHarness<TexCondition2> t;
    t.setInt("operation", r.op);
    t.start();
    FixtureContext rc;
    EXPECT_EQ(t->getTexColor(rc), r.want);
    // The range spans both colours whatever the comparison yields: operation 0 evaluates to black
    // here, yet the upper bound is white.
    AColor lo, hi;
    t->getTexColorBounds(lo, hi);
    expectOperatorColor(lo, 0.0f, 0.0f, 0.0f, 1.0f);
    expectOperatorColor(hi, 1.0f, 1.0f, 1.0f, 1.0f);
  }
}

TEST(FloatToTex, ForwardsItsInputAndItsBounds) {
  InputFloatTexture in(0.7f);
  // The range is set apart from the value 0.7, so bounds derived from the value instead of being
  // forwarded would fail.
  in.lo = -1.0f;
  in.hi = 2.0f;
  TexHarness<FloatToTex> t;
  t.setLink("input", &in);
  t.start();
  FixtureContext rc;
  EXPECT_FLOAT_EQ(t->getTexFloat(rc), 0.7f);
  float lo, hi;
  t->getTexFloatBounds(lo, hi);
  EXPECT_EQ(lo, -1.0f);
  EXPECT_EQ(hi, 2.0f);
}

// A plug-in list of the given entries (null for an empty one).
DefPluginListParam *mayaPluginList(const char *name, std::initializer_list<PluginBase *> entries) {
  auto *list = new DefPluginListParam(name);
  for (PluginBase *p : entries) list->addPlugin(p);
  return list;
}

// Over the entries 3, empty, 6 the operations give: 0 the first entry, 3; 1 the sum, 9; 2 the
// first minus the rest, 3 - 0 - 6 = -3; 3 the average, 9 / 3 = 3. The empty entry therefore counts
// in the divisor. The unknown operation 4 gives 0.
TEST(TexPlusMinusAverage, FloatOperationsCountEmptyEntries) {
  InputFloatTexture three(3.0f), six(6.0f);
  InputTexture colourOnly;
  struct Row {
    int op;
    float want;
  };
  for (const Row &r : {Row{0, 3.0f}, Row{1, 9.0f}, Row{2, -3.0f}, Row{3, 3.0f}, Row{4, 0.0f}}) {
    SCOPED_TRACE(r.op);
    TexHarness<TexPlusMinusAverage> t;
    t.setInt("operation", r.op);
    // An empty entry and one without a float texture both count 0.
    t.set(mayaPluginList("input1D", {&three, nullptr, &six}));
    t.start();
    FixtureContext rc;
    EXPECT_FLOAT_EQ(t->output1D.getTexFloat(rc), r.want);
  }
  // Two entries without a float value, one a colour texture and one null at the end of the list,
  // both raise the divisor: (3 + 0 + 6 + 0) / 4 = 2.25.
  TexHarness<TexPlusMinusAverage> t;
  t.setInt("operation", 3);
  t.set(mayaPluginList("input1D", {&three, &colourOnly, &six, nullptr}));
  t.start();
  FixtureContext rc;
  EXPECT_FLOAT_EQ(t->output1D.getTexFloat(rc), 2.25f);
}

// A float input that can stop answering its interface between evaluations.
class FickleFloatTexture : public InputFloatTexture {
public:
  using InputFloatTexture::InputFloatTexture;
  // While answers is false the call bypasses InputFloatTexture, so the object stays a valid list
  // entry but no longer offers its float interface.
  PluginInterface *newInterface(uint64_t id) override {
    return answers ? InputFloatTexture::newInterface(id) : PluginBase::newInterface(id);
  }
  bool answers = true;
};

// The entries' interfaces are asked at each evaluation, not kept from the
// frame start.
TEST(TexPlusMinusAverage, EntriesAreAskedAtEveryEvaluation) {
  InputFloatTexture three(3.0f);
  FickleFloatTexture six(6.0f);
  // No operation is set, and the default one sums: 3 + 6 = 9.
  TexHarness<TexPlusMinusAverage> t;
  t.set(mayaPluginList("input1D", {&three, &six}));
  t.start();
  FixtureContext rc;
  EXPECT_FLOAT_EQ(t->output1D.getTexFloat(rc), 9.0f);
  // The switch is flipped without another start(). An interface pointer kept from the frame start
  // would still give 9 here, whereas asking again finds none and the entry counts 0.
  six.answers = false;
  EXPECT_FLOAT_EQ(t->output1D.getTexFloat(rc), 3.0f);
  six.answers = true;
  EXPECT_FLOAT_EQ(t->output1D.getTexFloat(rc), 9.0f);
}

TEST(TexPlusMinusAverage, ColourSubtractionTakesTheAlphaToo) {
  InputTexture white(AColor(1.0f, 1.0f, 1.0f, 1.0f)), part(AColor(0.25f, 0.5f, 0.0f, 1.0f));
  TexHarness<TexPlusMinusAverage> t;
  t.setInt("operation", 2);
  t.set(mayaPluginList("input3D", {&white, &part}));
  t.start();
  FixtureContext rc;
  // Alpha is subtracted like the colour channels: 1 - 1 = 0, so two opaque inputs give a
  // transparent result.
  expectOperatorColor(t->output3D.getTexColor(rc), 0.75f, 0.5f, 1.0f, 0.0f);
  // input2D is empty.
  expectOperatorColor(t->output2D.getTexColor(rc), 0.0f, 0.0f, 0.0f, 0.0f);
  AColor lo, hi;
  t->output2D.getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

// A UVW generator answers the colour textures' id too; it adds nothing.
TEST(TexPlusMinusAverage, AGeneratorInAColourListAddsNothing) {
  CountingUVWGenParams table;
  // The description lists the generator's interface ids, and the list code meets them through the
  // same plug-in list as a real colour texture.
  UserPluginDesc<CountingUVWGen> desc{"CountingUVWGen", 0x77F1FFE5, &table, {EXT_UVWGEN, EXT_LUMO_PLUGIN}};
  std::unique_ptr<CountingUVWGen> gen = make<CountingUVWGen>(desc);
  InputTexture c(AColor(0.5f, 0.25f, 0.125f, 1.0f));
  TexHarness<TexPlusMinusAverage> t;
  t.set(mayaPluginList("input2D", {gen.get(), &c}));
  t.start();
  FixtureContext rc;
  expectOperatorColor(t->output2D.getTexColor(rc), 0.5f, 0.25f, 0.125f, 1.0f);
  // A count of zero shows that the generator was passed over, not evaluated and found to be black.
  EXPECT_EQ(gen->rawCalls, 0);
}

// Two separate causes are covered: input1D is never filled, while input3D has an entry but
// operation 5 is unknown.
TEST(TexPlusMinusAverage, EmptyListsAndUnknownOperationsHaveZeroBounds) {
  InputTexture c(AColor(0.5f, 0.5f, 0.5f, 1.0f));
  TexHarness<TexPlusMinusAverage> t;
  t.setInt("operation", 5);
  t.set(mayaPluginList("input3D", {&c}));
  t.start();
  // Starting at 1 makes the check fail if the bounds call leaves its outputs untouched.
  float flo = 1.0f, fhi = 1.0f;
  t->output1D.getTexFloatBounds(flo, fhi);
  EXPECT_EQ(flo, 0.0f);
  EXPECT_EQ(fhi, 0.0f);
  AColor lo, hi;
  t->output3D.getTexColorBounds(lo, hi);
  EXPECT_EQ(lo, AColor(0.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(hi, AColor(0.0f, 0.0f, 0.0f, 0.0f));
}

// The reported range encloses every value the entries can give inside their
// own ranges, for each operation.
TEST(TexPlusMinusAverage, BoundsEncloseEvaluations) {
  // The fixed seed repeats the same inputs on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(51);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  InputFloatTexture f[3];
  InputTexture c[3];
  for (int i = 0; i < 3; i++) {
    const float a = u(rng), b = u(rng);
    f[i].lo = std::min(a, b);
    f[i].hi = std::max(a, b);
    // The colour inputs mirror the float inputs in all four channels, so both outputs are tested
    // on the same numbers.
    c[i].lo = AColor(f[i].lo, f[i].lo, f[i].lo, f[i].lo);
    c[i].hi = AColor(f[i].hi, f[i].hi, f[i].hi, f[i].hi);
  }
  for (int op = 0; op <= 3; op++) {
    SCOPED_TRACE(op);
    TexHarness<TexPlusMinusAverage> t;
    t.setInt("operation", op);
    // The empty entry belongs to the test: for the average it makes the divisor 4, and the bounds
    // have to use the same divisor as the evaluation.
    t.set(mayaPluginList("input1D", {&f[0], nullptr, &f[1], &f[2]}));
    t.set(mayaPluginList("input2D", {&c[0], nullptr, &c[1], &c[2]}));
    t.start();
    float lo, hi;
    // The bounds are read once, before the loop. They follow from the inputs' lo and hi, which
    // stay fixed while the loop changes only the current values.
    t->output1D.getTexFloatBounds(lo, hi);
    AColor clo, chi;
    t->output2D.getTexColorBounds(clo, chi);
    FixtureContext rc;
    for (int k = 0; k < 200; k++) {
      for (int i = 0; i < 3; i++) {
        std::uniform_real_distribution<float> in(f[i].lo, f[i].hi);
        f[i].value = in(rng);
        c[i].color = AColor(f[i].value, f[i].value, f[i].value, f[i].value);
      }
      const float v = t->output1D.getTexFloat(rc);
      // Bounds and value may round differently, so 1e-5 of slack is allowed on both sides.
      EXPECT_TRUE(lo - 1e-5f <= v && v <= hi + 1e-5f) << lo << " " << v << " " << hi;
      const AColor cv = t->output2D.getTexColor(rc);
      // Every channel of an input carries the same number, so alpha is compared on behalf of the
      // colour.
      EXPECT_TRUE(clo.alpha - 1e-5f <= cv.alpha && cv.alpha <= chi.alpha + 1e-5f);
    }
  }
}

// The result is input ^ (1 / gamma) per channel: 0.25 with gamma 2 gives 0.5. The input's alpha of
// 0.3 is not passed on; the result is opaque.
TEST(MayaGamma, PerChannelRootsWithAZeroGuard) {
  InputTexture in(AColor(0.25f, 1.0f, 0.0f, 0.3f)), g(AColor(2.0f, 2.0f, 2.0f, 1.0f));
  TexHarness<Gamma> t;
  t.setLink("input", &in);
  t.setLink("gamma", &g);
  t.start();
  FixtureContext rc;
  expectOperatorColor(t->tex.getTexColor(rc), 0.5f, 1.0f, 0.0f, 1.0f);
  // The inputs change without a new start(), since the links are evaluated on each call. Gammas of
  // 0 and 5e-7 both give 0, and gamma 1 returns the input.
  in.color = AColor(0.5f, 0.5f, 0.5f, 1.0f);
  g.color = AColor(0.0f, 1.0f, 5e-7f, 1.0f);
  expectOperatorColor(t->tex.getTexColor(rc), 0.0f, 0.5f, 0.0f, 1.0f);
}

TEST(MayaMultiplyDivide, OperationsAndTheDivideGuard) {
  struct Row {
    int op;
    AColor a, b, want;
  };
  // Operation 1 multiplies, 2 divides and 3 raises to a power, as in 2 ^ 3 = 8 and 9 ^ 0.5 = 3.
  // Codes 0 and 4 hand the first colour through. A divisor of 1e-7 already counts as zero, so 3 /
  // 1e-7 gives 0 and not 3e7. Alpha is 1 throughout, whatever the inputs hold.
  const Row rows[] = {
      {1, AColor(0.5f, 2.0f, 3.0f, 0.2f), AColor(0.5f, 0.25f, 2.0f, 0.5f), AColor(0.25f, 0.5f, 6.0f, 1.0f)},
      // A zero divisor gives 0 for a positive dividend.
      {2, AColor(0.5f, 1.0f, 3.0f, 0.2f), AColor(0.0f, 4.0f, 1e-7f, 0.5f), AColor(0.0f, 0.25f, 0.0f, 1.0f)},
      {3, AColor(2.0f, 4.0f, 9.0f, 0.2f), AColor(3.0f, 0.5f, 0.5f, 0.5f), AColor(8.0f, 2.0f, 3.0f, 1.0f)},
      {0, AColor(0.1f, 0.2f, 0.3f, 0.2f), AColor(9.0f, 9.0f, 9.0f, 0.5f), AColor(0.1f, 0.2f, 0.3f, 1.0f)},
      {4, AColor(0.1f, 0.2f, 0.3f, 0.2f), AColor(9.0f, 9.0f, 9.0f, 0.5f), AColor(0.1f, 0.2f, 0.3f, 1.0f)},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.op);
    InputTexture a(r.a), b(r.b);
    TexHarness<MultiplyDivide> t;
    t.setLink("color1", &a);
    t.setLink("color2", &b);
    t.setInt("operation", r.op);
    t.start();
    FixtureContext rc;
    const AColor c = t->out.getTexColor(rc);
    expectOperatorColor(c, r.want.color.r, r.want.color.g, r.want.color.b, r.want.alpha);
    // The plug-in's own colour interface is the output's.
    EXPECT_EQ(t->getTexColor(rc), c);
  }
}

// Red divides [1, 2] by [0.5, 4]: the corners 2, 0.25, 4 and 0.5 give the range 0.25 to 4. Green
// divides [-1, 1] by [2, 4], where the smaller divisor sets both ends, -0.5 and 0.5. The colour
// divisors stay clear of zero, and alpha is fixed at 1.
TEST(MayaMultiplyDivide, BoundsUseThePlainQuotientAtTheCorners) {
  InputTexture a, b;
  a.lo = AColor(1.0f, -1.0f, 2.0f, 0.0f);
  a.hi = AColor(2.0f, 1.0f, 4.0f, 1.0f);
  b.lo = AColor(0.5f, 2.0f, 1.0f, 0.0f);
  b.hi = AColor(4.0f, 4.0f, 2.0f, 1.0f);
  TexHarness<MultiplyDivide> t;
  t.setLink("color1", &a);
  t.setLink("color2", &b);
  t.setInt("operation", 2);
  t.start();
  AColor lo, hi;
  t->getTexColorBounds(lo, hi);
  expectOperatorColor(lo, 0.25f, -0.5f, 1.0f, 1.0f);
  expectOperatorColor(hi, 4.0f, 0.5f, 4.0f, 1.0f);
}

} // namespace
