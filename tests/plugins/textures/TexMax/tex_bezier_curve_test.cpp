// TexBezierCurve: the identity and constant curves, a straight Bezier, the
// end rules, the table against direct evaluation, many threads filling one
// table, and the table sizes that leave no table or a capped one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "plugins/textures/TexMax/tex_bezier_curve.h"
#include "tests/plugins/textures/base/texture_harness.h"
#include "utils/params/list_params.h"

using namespace TexFixtures;

namespace {

// One curve point: its position, then its left and right handles, given as offsets from the point
// and not as positions. In straightBezier the handle of (1, 1) is (-1/3, -1/3), which lies at
// (2/3, 2/3). Type 0 is a free point, whose handles have no effect.
struct CurvePoint {
  float x, y, lx, ly, rx, ry;
  int type;
};

// Packs the points into one flat float list and the types into a parallel int list, then hands
// both to the harness. The tests call it before start(). With allTypes false the types list stays
// empty while the points list is full.
void setCurve(TexHarness<TexBezierCurve> &t, const std::vector<CurvePoint> &pts, bool allTypes = true) {
  auto *points = new DefFloatListParam("points");
  points->setCount(int(pts.size() * 6));
  auto *types = new DefIntListParam("types");
  types->setCount(allTypes ? int(pts.size()) : 0);
  for (size_t i = 0; i < pts.size(); i++) {
    const float v[6] = {pts[i].x, pts[i].y, pts[i].lx, pts[i].ly, pts[i].rx, pts[i].ry};
    // Point i fills slots 6i to 6i + 5, so the x of point 1 is in slot 6. The order of v has to
    // stay x, y, left handle, right handle.
    for (int k = 0; k < 6; k++) *points->item(int(6 * i) + k) = v[k];
    if (allTypes) *types->item(int(i)) = pts[i].type;
  }
  t.set(points);
  t.set(types);
}

// The straight line from (0, 0) to (1, 1) with handles a third along it.
const std::vector<CurvePoint> straightBezier = {{0, 0, -0.1f, -0.1f, 1.0f / 3, 1.0f / 3, 1},
                                                {1, 1, -1.0f / 3, -1.0f / 3, 0.1f, 0.1f, 1}};

TEST(TexBezierCurve, NoPointsIsTheIdentityAndOnePointAConstant) {
  InputFloatTexture in(0.3f);
  TexHarness<TexBezierCurve> none;
  none.setLink("input_float", &in);
  none.start();
  FixtureContext rc;
  EXPECT_FLOAT_EQ(none->getTexFloat(rc), 0.3f);
  TexHarness<TexBezierCurve> one;
  one.setLink("input_float", &in);
  setCurve(one, {{0.5f, 0.8f, 0, 0, 0, 0, 1}});
  one.start();
  // The samples lie on both sides of the single point's x of 0.5 and on it. The input's 0.3 must
  // not come through here as it does without points.
  for (float x : {-3.0f, 0.3f, 0.5f, 7.0f}) EXPECT_FLOAT_EQ(one->curve(x), 0.8f) << x;
}

TEST(TexBezierCurve, TwoFreePointsAreTheLineAndHoldTheirEnds) {
  for (int useEnds : {0, 1}) {
    SCOPED_TRACE(useEnds);
    InputFloatTexture in;
    in.lo = 0.0f;
    in.hi = 1.0f;
    TexHarness<TexBezierCurve> t;
    t.setLink("input_float", &in);
    t.setInt("use_end_tangents", useEnds);
    // Both handles have slope 2, so a curve that used them would leave the diagonal. Type 0 makes
    // the expected result plain y = x.
    setCurve(t, {{0, 0, -0.5f, -1, 0.5f, 1, 0}, {1, 1, -0.5f, -1, 0.5f, 1, 0}});
    t.start();
    for (int i = 0; i <= 50; i++) {
      const float x = float(i) / 50.0f;
      EXPECT_NEAR(t->curve(x), x, 1e-5f) << x;
    }
    // Free points never extend, whatever use_end_tangents says.
    EXPECT_FLOAT_EQ(t->curve(-2.0f), 0.0f);
    EXPECT_FLOAT_EQ(t->curve(3.0f), 1.0f);
  }
}

TEST(TexBezierCurve, BezierEndExtendsAlongItsTangent) {
  TexHarness<TexBezierCurve> t;
  t.setInt("use_end_tangents", 1);
  setCurve(t, {{0, 0, -0.1f, -0.2f, 0.3f, 0.3f, 1}, {1, 1, -0.3f, -0.3f, 0, 0.5f, 1}});
  t.start();
  // Slope 2 through the first point; a right tangent with dx 0 keeps y.
  EXPECT_NEAR(t->curve(-0.5f), -1.0f, 1e-6f);
  // A second distance shows that the extension is a straight line: 2 · -0.5 = -1 and 2 · -2 = -4.
  EXPECT_NEAR(t->curve(-2.0f), -4.0f, 1e-6f);
  EXPECT_FLOAT_EQ(t->curve(4.0f), 1.0f);
}

TEST(TexBezierCurve, TableAgreesWithDirectEvaluationAndIsMonotone) {
  InputFloatTexture in;
  // The input's range of 0 to 1 is narrower than the curve's -1 to 2. The table entries 1/255
  // apart, mentioned below, span this input range, and the samples stay inside it.
  in.lo = 0.0f;
  in.hi = 1.0f;
  TexHarness<TexBezierCurve> t;
  t.setLink("input_float", &in);
  // An S-curve from (−1, 0) to (2, 1) through (0.5, 0.5).
  setCurve(t, {{-1, 0, 0, 0, 1.0f, 0, 1}, {0.5f, 0.5f, -0.5f, -0.4f, 0.5f, 0.4f, 2}, {2, 1, -1.0f, 0, 0, 0, 1}});
  t.start();
  // This check is fatal because comparing curve() with tabled() says nothing about the table if
  // there is none.
  ASSERT_TRUE(t->hasTable());
  // Starts below every value the curve takes on the sampled range, so the first comparison cannot
  // fail.
  float last = -1.0f;
  for (int i = 0; i <= 200; i++) {
    const float x = float(i) / 200.0f;
    const float y = t->curve(x);
    // Interpolation between entries 1/255 apart of a smooth curve.
    EXPECT_NEAR(y, t->tabled(x), 1e-4f) << x;
    // The small slack lets rounding produce a tiny dip without failing the monotone check.
    EXPECT_GE(y, last - 1e-6f) << x;
    last = y;
  }
  // A NaN input is evaluated directly, never through a table index.
  (void)t->curve(std::nanf(""));
  float lo, hi;
  t->getTexFloatBounds(lo, hi);
  // The loop above has shown the curve rising over the input range, so its extremes are at 0 and
  // 1, and bounds that hold these two values hold the values between them.
  EXPECT_LE(lo, t->curve(0.0f));
  EXPECT_GE(hi, t->curve(1.0f));
  EXPECT_LT(lo, hi);
}

TEST(TexBezierCurve, ThreadsFillingTheTableAgreeWithOneThread) {
  InputFloatTexture in;
  in.lo = 0.0f;
  in.hi = 1.0f;
  // Both harnesses get the same input, points and parameters, so any difference in their results
  // can only come from how the table was filled.
  auto makeCurve = [&](TexHarness<TexBezierCurve> &t) {
    t.setLink("input_float", &in);
    setCurve(t, {{0, 0, 0, 0, 0.6f, 0.1f, 1}, {1, 1, -0.1f, -0.6f, 0, 0, 1}});
    t.start();
  };
  std::vector<float> inputs(100000);
  // 7919 shares no factor with 100000, so the products run through every remainder once in
  // scattered order: 0, 0.07919, 0.15838, and 0.02947 at i = 13. Neighbouring calls therefore land
  // in distant parts of the table.
  for (size_t i = 0; i < inputs.size(); i++) inputs[i] = float((i * 7919) % 100000) / 100000.0f;
  TexHarness<TexBezierCurve> single;
  makeCurve(single);
  std::vector<float> expect(inputs.size());
  for (size_t i = 0; i < inputs.size(); i++) expect[i] = single->curve(inputs[i]);
  // A second, fresh texture is needed, since the table of the first has already been used by the
  // single thread.
  TexHarness<TexBezierCurve> shared;
  makeCurve(shared);
  const int threads = 16;
  // Each thread writes to its own vector, sized before the threads start, so the curve object is
  // the only thing they contend for.
  std::vector<std::vector<float>> got(threads, std::vector<float>(inputs.size()));
  std::vector<std::thread> pool;
  // The lambda takes k by value because the loop changes it while the threads run. The other
  // captures are references and stay valid because the threads are joined in this scope.
  for (int k = 0; k < threads; k++)
    pool.emplace_back([&, k] {
      for (size_t i = 0; i < inputs.size(); i++) got[size_t(k)][i] = shared->curve(inputs[i]);
    });
  for (std::thread &th : pool) th.join();
  // The results are compared bit for bit, so even a difference in the last place fails. The
  // printed k tells which thread disagreed.
  for (int k = 0; k < threads; k++)
    EXPECT_EQ(std::memcmp(got[size_t(k)].data(), expect.data(), expect.size() * sizeof(float)), 0) << k;
}

TEST(TexBezierCurve, TableSizesOutsideTheUsableRange) {
  // n is the requested num_bezier_points, table whether a table is expected, and size the entry
  // count after any capping.
  struct Row {
    int n;
    bool table;
    int size;
  };
  // Two entries are the fewest that can be interpolated between, so 2 is the smallest size with a
  // table. Zero, one and negative counts leave none, and two billion is cut to maxTableEntries.
  for (const Row &row : {Row{0, false, 0}, Row{1, false, 0}, Row{-7, false, 0}, Row{2, true, 2},
                         Row{2000000000, true, TexBezierCurve::maxTableEntries}}) {
    SCOPED_TRACE(row.n);
    InputFloatTexture in(0.25f);
    in.lo = 0.0f;
    in.hi = 1.0f;
    TexHarness<TexBezierCurve> t;
    t.setLink("input_float", &in);
    t.setInt("num_bezier_points", row.n);
    setCurve(t, straightBezier);
    t.start();
    EXPECT_EQ(t->hasTable(), row.table);
    EXPECT_EQ(t->getTableSize(), row.size);
    FixtureContext rc;
    // The curve is the diagonal, so 0.25 must come back as 0.25 with or without a table. Even two
    // entries, 0 and 1, reproduce the line.
    EXPECT_NEAR(t->getTexFloat(rc), 0.25f, 2e-3f);
    if (row.n < 2) {
      float lo, hi;
      t->getTexFloatBounds(lo, hi);
      EXPECT_NEAR(lo, 0.0f, 1e-5f);
      EXPECT_NEAR(hi, 1.0f, 1e-5f);
    }
  }
}

// The type 1 written in both rows never reaches the texture, because setCurve is told to leave the
// types list empty. Missing types have to read as 0 and not past the end of the list.
TEST(TexBezierCurve, ShortTypesCountAsFreePoints) {
  TexHarness<TexBezierCurve> t;
  // Tangents that would bend the curve if the points were Bezier points.
  setCurve(t, {{0, 0, 0, 0, 0.5f, 0.9f, 1}, {1, 1, -0.5f, 0.1f, 0, 0, 1}}, false);
  t.start();
  for (float x : {0.2f, 0.5f, 0.8f}) EXPECT_NEAR(t->curve(x), x, 1e-5f) << x;
}

TEST(TexBezierCurve, UnsetInputIsCurveAtZeroAndBumpIsTheInputs) {
  TexHarness<TexBezierCurve> t;
  // The line between the two free points has slope 0.25 and passes through y = 0.5 at x = 0, which
  // is the value expected when no input is linked.
  setCurve(t, {{-1, 0.25f, 0, 0, 0, 0, 0}, {1, 0.75f, 0, 0, 0, 0, 0}});
  t.start();
  FixtureContext rc;
  EXPECT_NEAR(t->getTexFloat(rc), 0.5f, 1e-5f);
  EXPECT_EQ(t->getTexFloatBumpGradient(rc).x, 0.0f);
  InputFloatTexture in(0.0f);
  in.gradient = Vector(2.0f, 0.0f, 0.0f);
  TexHarness<TexBezierCurve> g;
  g.setLink("input_float", &in);
  // With no points the curve is the identity, so the input's gradient of 2 has to come through
  // unscaled.
  g.start();
  EXPECT_EQ(g->getTexFloatBumpGradient(rc).x, 2.0f);
}

} // namespace
