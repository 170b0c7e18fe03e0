// Keyframed values, with analytic key values as truth.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "utils/anim/animated_value.h"

using namespace LUtils;

namespace {

// A read between these keys blends to 10 + 10 * time, while a held read stays at 10 until time 1
// is reached.
template <class V> V twoKeys(bool interpolate) {
  V v(interpolate);
  v.SetValue(10, 0.0);
  v.SetValue(20, 1.0);
  return v;
}

TEST(AnimatedValue, HeldAndBlendedReads) {
  struct Case {
    bool interpolate;
    double time;
    int asInt;
    float asFloat;
  };
  // At 0.25 the blend is 12.5, which the integer reads as 12. Times before the first key or after
  // the last take that key's value, in both modes.
  const Case cases[] = {
      {true, 0.5, 15, 15.0f},          {true, 0.25, 12, 12.5f},   {true, -3.0, 10, 10.0f}, {true, 7.0, 20, 20.0f},
      {true, 1.0 + 5e-13, 20, 20.0f},  {false, 0.999, 10, 10.0f}, {false, 1.0, 20, 20.0f}, {false, -1.0, 10, 10.0f},
      {false, 1.0 + 5e-13, 20, 20.0f}, {false, 0.5, 10, 10.0f},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(twoKeys<AnimatedInteger>(c.interpolate).GetValue(c.time), c.asInt) << c.time;
    EXPECT_EQ(twoKeys<AnimatedFloat>(c.interpolate).GetValue(c.time), c.asFloat) << c.time;
  }
}

TEST(AnimatedValue, IntBlendTruncatesTowardZero) {
  AnimatedInteger v(true);
  v.SetValue(0, 0.0);
  v.SetValue(-3, 1.0);
  // Halfway from 0 to -3 is -1.5; rounding down would give -2 instead.
  EXPECT_EQ(v.GetValue(0.5), -1);
  // The weight stays in double precision: 0.7 of 10 is 7.
  AnimatedInteger w(true);
  w.SetValue(0, 0.0);
  w.SetValue(10, 10.0);
  EXPECT_EQ(w.GetValue(7.0), 7);
}

TEST(AnimatedValue, KeysCloserThanToleranceAreOne) {
  AnimatedFloat v(true);
  v.SetValue(5.0f, 2.0);
  v.SetValue(6.0f, 2.0 + 1e-13);
  EXPECT_EQ(v.GetKeyCount(), 1);
  // The later write replaces the value but the key keeps its first time, 2.0 and not 2.0 + 1e-13.
  EXPECT_EQ(v.GetKeyTime(0), 2.0);
  EXPECT_EQ(v.GetValue(2.0), 6.0f);
  EXPECT_EQ(v.GetValue(-50.0), 6.0f);
  EXPECT_EQ(v.GetValue(50.0), 6.0f);
}

TEST(AnimatedValue, KeyTimesAscendWhateverTheOrderOfSetting) {
  AnimatedInteger v(false);
  EXPECT_EQ(v.GetKeyCount(), 0);
  // A key index out of range, which for an empty value is any index, answers -1.0 rather than
  // failing.
  EXPECT_EQ(v.GetKeyTime(0), -1.0);
  v.SetValue(3, 3.0);
  v.SetValue(1, 1.0);
  v.SetValue(2, 2.0);
  const std::pair<int, double> times[] = {{0, 1.0}, {1, 2.0}, {2, 3.0}, {3, -1.0}, {-1, -1.0}};
  for (const auto &t : times) EXPECT_EQ(v.GetKeyTime(t.first), t.second) << t.first;
  // A held read takes the key at 2.0, so the values were sorted along with their times.
  EXPECT_EQ(v.GetValue(2.5), 2);
}

TEST(AnimatedValue, TransformBlendsComponentWise) {
  AnimatedTransform v(true);
  Transform rot(Matrix(Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, 0, 1)), Vector(2, 4, -6));
  v.SetValue(Transform(1), 0.0);
  v.SetValue(rot, 1.0);
  const Transform half = v.GetValue(0.5);
  // Each matrix vector is averaged by itself, so halfway through this quarter turn (1, 0, 0) and
  // (0, 1, 0) give (0.5, 0.5, 0). The result is shorter than unit length: the blend is not a
  // rotation.
  const float expected[12] = {0.5f, 0.5f, 0, -0.5f, 0.5f, 0, 0, 0, 1, 1, 2, -3};
  const float got[12] = {half.m.f[0].x, half.m.f[0].y, half.m.f[0].z, half.m.f[1].x, half.m.f[1].y, half.m.f[1].z,
                         half.m.f[2].x, half.m.f[2].y, half.m.f[2].z, half.offs.x,   half.offs.y,   half.offs.z};
  for (int i = 0; i < 12; i++) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(AnimatedValue, CopiesAreIndependent) {
  AnimatedFloat a = twoKeys<AnimatedFloat>(false);
  AnimatedFloat b(a);
  // Overwrites the key at time 0 in the source only; the copy must still read 10 there.
  a.SetValue(99.0f, 0.0);
  EXPECT_EQ(b.GetValue(0.0), 10.0f);
  EXPECT_FALSE(b.IsInterpolating());
}

} // namespace
