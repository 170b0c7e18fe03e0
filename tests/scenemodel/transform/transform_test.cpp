// TransformComponents: stored form, version check and the per-axis matrices.
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/version.h"
#include "scenemodel/transform/transform_components.h"

using namespace TmkLumoCore;
using LUtils::Vector;

namespace {

// Compares with a tolerance because the sine and cosine of 90 degrees are not exact in floating
// point.
void ExpectNear(const Vector &a, const Vector &b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(a.z, b.z, 1e-6);
}

} // namespace

TEST(TransformComponents, DefaultRecordIsTheFixed52Bytes) {
  QuickArchive a(1);
  TransformComponents t;
  EXPECT_TRUE(t.Serialize(a));
  // The version word 0.1 is 0x00010000, lowest byte first. Twelve 4-byte fields follow, so the
  // size is 4 + 12 * 4 = 52.
  std::vector<unsigned char> expected = {0x00, 0x00, 0x01, 0x00};
  const unsigned char zero[4] = {0, 0, 0, 0}, one[4] = {0x00, 0x00, 0x80, 0x3F};
  // The three ones are the scales, at bytes 16 to 27. A zero float and a zero integer have the
  // same bytes, so this list does not tell the flags from the floats.
  for (const unsigned char *f : {zero, zero, zero, one, one, one, zero, zero, zero, zero, zero, zero})
    expected.insert(expected.end(), f, f + 4);
  // Must hold before the copy below, which takes 52 bytes from the first block.
  ASSERT_EQ(a.WritePosition(), 52u);
  std::vector<unsigned char> got(52);
  std::memcpy(got.data(), a.BlockAt(0)->data(), 52);
  EXPECT_EQ(got, expected);
}

TEST(TransformComponents, RoundTripAndVersionCheck) {
  TransformComponents t;
  t.x_rotation = 10;
  t.y_scale = -2;
  t.z_offset = 7.5f;
  t.y_mirror = 1;
  QuickArchive a(1);
  t.Serialize(a);
  TransformComponents r;
  EXPECT_TRUE(r.Deserialize(a));
  EXPECT_EQ(r, t);

  // Version 0.2: rejected after the version word, defaults kept.
  QuickArchive b(1);
  b.WriteUInt(MakeVersion(0, 2));
  // Enough data for a whole record, so only the version check can make this read fail. The target
  // still holds the values read above, and ending with defaults shows that it is reset.
  for (int k = 0; k < 12; ++k) b.WriteInt(5);
  EXPECT_FALSE(r.Deserialize(b));
  EXPECT_EQ(b.ReadPosition(), 4u);
  EXPECT_EQ(r, TransformComponents());

  // A record cut short fails.
  QuickArchive c(1);
  c.WriteUInt(MakeVersion(0, 1));
  // Only 8 of the 52 bytes are there.
  c.WriteFloat(3);
  EXPECT_FALSE(r.Deserialize(c));
}

TEST(TransformComponents, DifferInAMirrorFlag) {
  TransformComponents a, b;
  b.z_mirror = 1;
  EXPECT_NE(a, b);
  b.z_mirror = 0;
  EXPECT_EQ(a, b);
}

TEST(TransformComponents, AxisMatrices) {
  struct Case {
    const char *what;
    TransformComponents t;
    Vector c0, c1, c2;
  };
  std::vector<Case> cases(3);
  cases[0] = {"default", TransformComponents(), Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
  cases[1].what = "z 90";
  cases[1].t.z_rotation = 90;
  // The rows of f are the images of the axes: a quarter turn about Z takes X to Y and Y to -X.
  cases[1].c0 = Vector(0, 1, 0), cases[1].c1 = Vector(-1, 0, 0), cases[1].c2 = Vector(0, 0, 1);
  cases[2].what = "x scale 2 mirrored";
  cases[2].t.x_scale = 2;
  cases[2].t.x_mirror = 1;
  // The mirror flag negates the scaled axis, so 2 becomes -2.
  cases[2].c0 = Vector(-2, 0, 0), cases[2].c1 = Vector(0, 1, 0), cases[2].c2 = Vector(0, 0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const LUtils::Matrix m = c.t.ToMatrix();
    ExpectNear(m.f[0], c.c0);
    ExpectNear(m.f[1], c.c1);
    ExpectNear(m.f[2], c.c2);
  }
  TransformComponents moved;
  moved.x_offset = 1, moved.y_offset = 2, moved.z_offset = 3;
  EXPECT_EQ(moved.ToTransform().offs, Vector(1, 2, 3));
  EXPECT_EQ(TransformComponents().ToTransform(), LUtils::Transform(1));

  // An axis outside 0..2 leaves the identity.
  LUtils::Matrix m(0);
  TransformComponents::AxisRotation(m, 3, 1.0f, 5.0f, true);
  EXPECT_EQ(m, LUtils::Matrix(1));
}
