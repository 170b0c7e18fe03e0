// AnimatedTransform: key lookup, blending, the record and its failures.
#include <cmath>
#include <gtest/gtest.h>

#include "scenemodel/anim/animated_transform.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/record_builder.h"

using namespace TmkLumoCore;
using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

namespace {

// Checks the keyframed transform: how keys are stored and blended, and how they pass through an
// archive record. Tests set keys by time and read values between and outside them, then compare
// written records with ones built by hand. A new object already holds an identity key at time 0,
// which the key counts below include unless a record was read.
Transform Translation(float x, float y, float z) { return Transform(Matrix(1), Vector(x, y, z)); }

} // namespace

TEST(AnimatedTransform, StartsWithOneIdentityKeyAtTimeZero) {
  AnimatedTransform t;
  ASSERT_EQ(t.GetKeyCount(), 1);
  EXPECT_EQ(t.GetKeyTime(0), 0.0);
  EXPECT_TRUE(std::isnan(t.GetKeyTime(1)));
  EXPECT_TRUE(std::isnan(t.GetKeyTime(-1)));
  EXPECT_EQ(t.GetValue(123.0), Transform(1));
  EXPECT_EQ(t.GetPluginType(), "");
  EXPECT_EQ(t.GetCategory(), "");
}

TEST(AnimatedTransform, BlendsBetweenKeysAndHoldsOutside) {
  AnimatedTransform t;
  // Time 0 is already taken by the identity key, so this replaces its value instead of adding a
  // key.
  t.SetKey(Translation(0, 0, 0), 0.0);
  t.SetKey(Translation(10, 20, -5), 10.0);
  struct Case {
    double time;
    Vector offset;
  } cases[] = {{4.0, {4, 8, -2}}, {12.0, {10, 20, -5}}, {-3.0, {0, 0, 0}}, {10.0, {10, 20, -5}}};
  for (const Case &c : cases) {
    const Transform v = t.GetValue(c.time);
    EXPECT_FLOAT_EQ(v.offs.x, c.offset.x) << c.time;
    EXPECT_FLOAT_EQ(v.offs.y, c.offset.y) << c.time;
    EXPECT_FLOAT_EQ(v.offs.z, c.offset.z) << c.time;
    EXPECT_EQ(v.m, Matrix(1)) << c.time;
  }
}

TEST(AnimatedTransform, KeysCloserThanTheToleranceAreOneKey) {
  AnimatedTransform t;
  t.SetKey(Translation(7, 0, 0), 1.0);
  t.SetKey(Translation(8, 0, 0), 1.0 + 1e-13);
  // The two keys are the initial one at 0 and the one at 1; the second SetKey replaced the value
  // but kept the first time.
  ASSERT_EQ(t.GetKeyCount(), 2);
  EXPECT_EQ(t.GetKeyTime(1), 1.0);
  EXPECT_EQ(t.GetValue(1.0), Translation(8, 0, 0));
  t.SetKey(Translation(9, 0, 0), -1.0);
  EXPECT_EQ(t.GetKeyTime(0), -1.0);
}

TEST(AnimatedTransform, RecordOfTheDefaultKey) {
  AnimatedTransform t;
  QuickArchive a;
  ASSERT_TRUE(t.Serialize(a));
  RecordBuilder expected;
  expected.AnimatedKeys({{0.0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}});
  EXPECT_EQ(WrittenBytes(a), expected.Bytes());
  // Version, count and time size take 4 bytes each, the time 8 and the twelve floats 48, together
  // 68.
  EXPECT_EQ(WrittenBytes(a).size(), 68u);
}

TEST(AnimatedTransform, ReadReplacesEveryKey) {
  RecordBuilder r;
  r.AnimatedKeys({{2.0, {2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3}}});
  AnimatedTransform t;
  t.SetKey(Translation(1, 1, 1), 5.0);
  QuickArchive a = r.Archive();
  ASSERT_TRUE(t.Deserialize(a));
  ASSERT_EQ(t.GetKeyCount(), 1);
  const Transform m(Matrix(Vector(2, 0, 0), Vector(0, 2, 0), Vector(0, 0, 2)), Vector(1, 2, 3));
  // The single key read sits at time 2, so it answers for both times; the keys at 0 and 5 are
  // gone.
  EXPECT_EQ(t.GetValue(0.0), m);
  EXPECT_EQ(t.GetValue(5.0), m);

  AnimatedTransform back;
  QuickArchive out;
  t.Serialize(out);
  ASSERT_TRUE(back.Deserialize(out));
  EXPECT_TRUE(back.IsEqual(t));
}

TEST(AnimatedTransform, BadRecordsFail) {
  struct Case {
    const char *what;
    RecordBuilder record;
    size_t drop;
    int keysAfter;
  };
  // The last number is the key count after the failure. A refused version leaves the existing key
  // alone, while a bad time size or count leaves no keys, and the truncated key still leaves one.
  std::vector<Case> cases;
  cases.push_back({"version 0.2", RecordBuilder().Version(0, 2).U32(0).U32(8), 0, 1});
  cases.push_back({"major 1", RecordBuilder().Version(1, 1).U32(0).U32(8), 0, 1});
  cases.push_back({"time size 4", RecordBuilder().Version(0, 1).U32(0).U32(4), 0, 0});
  cases.push_back({"count beyond the bytes", RecordBuilder().Version(0, 1).U32(1000000).U32(8), 0, 0});
  cases.push_back(
      {"last key cut by a byte", RecordBuilder().AnimatedKeys({{1.0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}}), 1, 1});
  for (const Case &c : cases) {
    AnimatedTransform t;
    QuickArchive a = c.record.Archive(c.drop);
    EXPECT_FALSE(t.Deserialize(a)) << c.what;
    EXPECT_EQ(t.GetKeyCount(), c.keysAfter) << c.what;
    if (c.keysAfter == 0) {
      // A transform without keys must still answer, with the identity.
      EXPECT_EQ(t.GetValue(3.0), Transform(1)) << c.what;
    }
  }
}
