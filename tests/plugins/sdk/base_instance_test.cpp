// BaseInstance: per-sample inverse, normal and reference-relative matrices
// against a double-precision reference, and the motion segment of a ray time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugins/sdk/base_instance.h"

using namespace LUtils;
using LumoSDK::BaseInstance;

namespace {

// Fixes every base argument except the reference transform, nulls included, so a test can build an
// instance from a Transform alone.
class TestInstance : public BaseInstance {
public:
  explicit TestInstance(const Transform &ref) : BaseInstance(nullptr, nullptr, nullptr, 3, nullptr, nullptr, ref, 9) {}
};

using M3 = double[3][3]; // [row][column]

// Matrix is indexed [column][row] and M3 [row][column], so the indices trade places here.
void toDouble(const Matrix &m, M3 out) {
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 3; r++) out[r][c] = m.f[c][r];
}

double det(const M3 a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// The adjugate transposed: det * inverse-transpose, entry by entry from minors.
void cofactors(const M3 a, M3 out) {
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      // Taking the other two rows and columns cyclically carries the cofactor's sign, so no
      // alternating factor is needed: r = 0, c = 1 gives rows 1, 2 and columns 2, 0, hence a12 *
      // a20 - a10 * a22.
      int r0 = (r + 1) % 3, r1 = (r + 2) % 3, c0 = (c + 1) % 3, c1 = (c + 2) % 3;
      out[r][c] = a[r0][c0] * a[r1][c1] - a[r0][c1] * a[r1][c0];
    }
}

Transform make(Vector c0, Vector c1, Vector c2, Vector o) {
  Transform t;
  t.m = Matrix(c0, c1, c2);
  t.offs = o;
  return t;
}

Vector apply(const Transform &t, const Vector &p) { return t.m * p + t.offs; }

} // namespace

TEST(BaseInstance, MatricesAgainstADoubleReference) {
  std::vector<Transform> samples = {
      make(Vector(2, 0.5f, 0), Vector(-0.3f, 1.5f, 0.2f), Vector(0.1f, 0, 3), Vector(1, -2, 5)),
      make(Vector(0, 1, 0), Vector(1, 0, 0), Vector(0, 0, 1), Vector(0, 0, 0)), // mirrored
      make(Vector(0.7f, 0.7f, 0), Vector(-0.7f, 0.7f, 0), Vector(0, 0, 0.01f), Vector(3, 3, 3)),
  };
  Transform ref = make(Vector(1, 0, 0), Vector(0, 2, 0), Vector(0, 0, 1), Vector(4, 0, 0));
  for (int first : {0, 1}) {
    SCOPED_TRACE(first);
    std::vector<Transform> s = samples;
    // With first = 1 the mirrored sample (determinant -1) moves to the front. The flag is expected
    // to follow the first sample alone, so with first = 0 it stays 0 although sample 1 mirrors.
    std::swap(s[0], s[size_t(first)]);
    std::vector<double> times = {0, 0.5, 1};
    TestInstance inst(ref);
    inst.compileGeometry(nullptr, s.data(), times.data(), 3);
    inst.compileGeometry(nullptr, s.data(), times.data(), 3); // again without clearing: nothing leaks
    EXPECT_EQ(inst.mirrored, first);
    for (int i = 0; i < 3; i++) {
      M3 a, inv, n, expectN;
      toDouble(s[size_t(i)].m, a);
      toDouble(inst.itm[i].m, inv);
      toDouble(inst.nm[i], n);
      cofactors(a, expectN);
      for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
          double prod = 0;
          for (int k = 0; k < 3; k++) prod += inv[r][k] * a[k][c];
          EXPECT_NEAR(prod, r == c ? 1.0 : 0.0, 1e-5) << i << r << c;
          // The sign flips for all three samples or for none, by the first sample's handedness and
          // not by each sample's own determinant.
          double e = first ? -expectN[r][c] : expectN[r][c];
          EXPECT_NEAR(n[r][c], e, 1e-5 * std::fabs(det(a)) + 1e-6) << i << r << c;
        }
      Vector p(0.3f, -1.2f, 2.0f);
      Vector back = apply(inst.itm[i], apply(s[size_t(i)], p));
      // refRelTM must take a point already placed by the sample to where the reference transform
      // puts it, which is the reference times the sample's inverse.
      Vector viaRef = apply(inst.refRelTM[i], apply(s[size_t(i)], p)), expectRef = apply(ref, p);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(back[k], p[k], 1e-4);
        EXPECT_NEAR(viaRef[k], expectRef[k], 1e-3);
      }
    }
    EXPECT_EQ(inst.clearGeometry(nullptr), 0);
    EXPECT_EQ(inst.numSamples, 0);
    EXPECT_EQ(inst.tm, nullptr);
  }
}

TEST(BaseInstance, SampleTimeUsesTheRealSpacing) {
  struct Case {
    std::vector<double> times;
    double tau;
    int segment;
    float fraction;
  } cases[] = {
      {{0, 0.25, 1}, 0.5, 1, 1.0f / 3.0f}, {{0, 0.25, 1}, 0.125, 0, 0.5f},
      {{0, 0.5, 1}, 0.75, 1, 0.5f}, // even spacing: tau (n - 1) - j
      {{0, 1, 2, 3}, 0.5, 1, 0.5f},        {{0, 0.5, 1}, 1.0, 1, 1.0f},
      {{0.5, 0.5, 0.5}, 0.3, 0, 0.0f}, // no span
      {{0, 0.5, 0.5, 1}, 0.5, 2, 0.0f},    {{2}, 0.7, 0, 0.0f},
  };
  // tau is a fraction of the whole time span: for times 0, 1, 2, 3 a tau of 0.5 means 1.5, so
  // segment 1 at 0.5. For 0, 0.25, 1 it falls 0.25 into a segment 0.75 long, giving 1/3. The end
  // stays in the last segment at fraction 1, and the empty segment between equal times is passed
  // over.
  for (const Case &c : cases) {
    LumoSDK::SampleTime st = LumoSDK::sampleTimeOf(c.times.data(), int(c.times.size()), c.tau);
    EXPECT_EQ(st.segment, c.segment) << c.tau;
    EXPECT_NEAR(st.fraction, c.fraction, 1e-6) << c.tau;
  }
}
