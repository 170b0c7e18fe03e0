// Keyframed scene values (AnimatedReal, AnimatedInt) and the keyframed scene
// parameters: reads, records byte for byte and the readers' failures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "scenemodel/anim/anim_params.h"
#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/version.h"

using namespace TmkLumoCore;
using LUtils::Matrix;
using LUtils::Transform;
using LUtils::Vector;

namespace {

// Checks keyframed reals and integers and the named parameters built on them. Values are set by
// key and read between keys, then written to an archive and read into objects that start out
// different, so equality proves that the record carried the state. Hand-built records with false
// heads exercise the failures. A new value owns a key of 0 at time 0, and the scalar reader keeps
// such a key, unlike the plain transform reader.
std::vector<unsigned char> bytesOf(QuickArchive &a) {
  std::vector<unsigned char> out(a.WritePosition());
  // Reading moves the archive's read position, so it is set to the start before and again after,
  // leaving the record ready for a reader.
  a.SetReadPosition(0);
  if (!out.empty()) a.ReadBytes(out.data(), unsigned(out.size()));
  a.SetReadPosition(0);
  return out;
}

Transform shifted(float x) { return Transform(Matrix(1), Vector(x, 0, 0)); }

TEST(AnimatedScalar, NewValueHoldsItsDefaultKey) {
  AnimatedReal v(true);
  EXPECT_EQ(v.GetKeyCount(), 1);
  EXPECT_EQ(v.GetKeyTime(0), 0.0);
  EXPECT_TRUE(std::isnan(v.GetKeyTime(1)));
  EXPECT_TRUE(std::isnan(v.GetKeyTime(-1)));
  for (double t : {-5.0, 0.0, 3.0}) EXPECT_EQ(v.GetValue(t), 0.0f);
}

TEST(AnimatedScalar, ReadsBetweenAndOutsideKeys) {
  struct Case {
    bool interpolate;
    double time;
    float real;
    int integer;
  };
  // The keys are 0 at time 0 and 5 at time 10. At time 3 the blend is 1.5, which the integer
  // truncates to 1. Without interpolation the earlier key holds, but 10 - 1e-13 is within the
  // tolerance of the key at 10 and already reads 5.
  const Case cases[] = {{true, 4.0, 2.0f, 2},  {false, 4.0, 0.0f, 0}, {true, 12.0, 5.0f, 5},
                        {true, -3.0, 0.0f, 0}, {true, 3.0, 1.5f, 1},  {false, 10.0 - 1e-13, 5.0f, 5}};
  for (const Case &c : cases) {
    AnimatedReal r(c.interpolate);
    r.SetKey(5.0f, 10.0);
    AnimatedInt i(c.interpolate);
    i.SetKey(5, 10.0);
    EXPECT_EQ(r.GetValue(c.time), c.real) << c.time;
    EXPECT_EQ(i.GetValue(c.time), c.integer) << c.time;
  }
}

TEST(AnimatedScalar, BlendWeightIsRoundedToFloatFirst) {
  // 0.7 as a float lies just below 0.7, so 0.7 of 10 truncates to 6.
  AnimatedInt v(true);
  v.SetKey(10, 10.0);
  // The weight 0.7f is about 0.69999999, so the product stays just under 7 and truncation drops it
  // to 6.
  EXPECT_EQ(v.GetValue(7.0), 6);
  AnimatedReal r(true);
  r.SetKey(10.0f, 10.0);
  // The same product rounds to exactly 7 here, since neighbouring floats near 7 are about 4.8e-7
  // apart.
  EXPECT_EQ(r.GetValue(7.0), 7.0f);
}

TEST(AnimatedScalar, KeysCloserThanToleranceAreOne) {
  AnimatedInt v(true);
  v.SetKey(7, 1.0);
  v.SetKey(8, 1.0 + 1e-13);
  ASSERT_EQ(v.GetKeyCount(), 2);
  // The first key's time stays although the later value wins, so nearly equal times cannot make a
  // key drift.
  EXPECT_EQ(v.GetKeyTime(1), 1.0);
  EXPECT_EQ(v.GetValue(1.0), 8);
}

TEST(AnimatedScalar, RecordOfANewValue) {
  AnimatedReal v(false);
  QuickArchive a;
  ASSERT_TRUE(v.Serialize(a));
  // In order: version 0.1, one key, time size 8, the interpolation flag as one byte, then the
  // key's 8-byte time and 4-byte value, 25 bytes in all.
  const std::vector<unsigned char> expected = {
      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytesOf(a), expected);
}

TEST(AnimatedScalar, RecordRoundTrip) {
  AnimatedReal r(false);
  r.SetKey(1.5f, 2.0);
  r.SetKey(-4.0f, -1.0);
  AnimatedInt i(true);
  // Replaces the value of the initial key at time 0, so this value ends up with two keys.
  i.SetKey(9, 0.0);
  i.SetKey(-3, 7.25);
  QuickArchive a;
  ASSERT_TRUE(r.Serialize(a));
  ASSERT_TRUE(i.Serialize(a));
  // Both targets start with the opposite interpolation flag, so they compare equal only if the
  // flag is read from the record. The records lie back to back, so the first reader must stop
  // exactly at its end.
  AnimatedReal r2(true);
  AnimatedInt i2(false);
  ASSERT_TRUE(r2.Deserialize(a));
  ASSERT_TRUE(i2.Deserialize(a));
  EXPECT_TRUE(r2.IsEqual(r));
  EXPECT_TRUE(i2 == i);
  r2.SetKey(0.0f, 2.0);
  EXPECT_TRUE(r2 != r);
}

// A real-value record with the given head and key count; `keys` keys follow.
QuickArchive scalarRecord(uint32_t version, uint32_t count, uint32_t timeSize, int keys) {
  // The count is written as given, whatever number of keys follows, so a test can claim more than
  // the archive holds. Key k has time k + 1 and value k + 10.
  QuickArchive a;
  a.WriteUInt(version);
  a.WriteLength(count);
  a.WriteLength(timeSize);
  a.WriteBool(true);
  for (int k = 0; k < keys; k++) {
    a.WriteDouble(double(k + 1));
    a.WriteFloat(float(k + 10));
  }
  return a;
}

TEST(AnimatedScalar, ReadersRejectBadRecordsKeepingTheDefaultKey) {
  struct Case {
    const char *what;
    uint32_t version, count, timeSize;
    int keys;
  };
  const Case cases[] = {
      {"another version", MakeVersion(0, 2), 1, 8, 1},
      {"time size", MakeVersion(0, 1), 1, 4, 1},
      {"count beyond the bytes", MakeVersion(0, 1), 0xFFFFFFFFu, 8, 1},
      {"one key short", MakeVersion(0, 1), 3, 8, 2},
  };
  for (const Case &c : cases) {
    QuickArchive a = scalarRecord(c.version, c.count, c.timeSize, c.keys);
    AnimatedReal v(false);
    v.SetKey(3.0f, 5.0);
    EXPECT_FALSE(v.Deserialize(a)) << c.what;
    // The key at time 0 must still answer 0 after each failure.
    EXPECT_EQ(v.GetValue(0.0), 0.0f) << c.what;
    // The bound allows the initial key plus two keys read before a record ran out.
    EXPECT_LE(v.GetKeyCount(), 3) << c.what;
  }
  QuickArchive good = scalarRecord(MakeVersion(0, 1), 2, 8, 2);
  AnimatedReal v(false);
  ASSERT_TRUE(v.Deserialize(good));
  // The record holds two keys; the third is the initial one at time 0, which reading keeps because
  // no record key lies there.
  EXPECT_EQ(v.GetKeyCount(), 3);
  EXPECT_TRUE(v.IsInterpolating());
  // Halfway between 10 at time 1 and 11 at time 2; the step reading would give 10.
  EXPECT_EQ(v.GetValue(1.5), 10.5f);
}

TEST(AnimParams, ParameterAnswers) {
  DefAnimIntParam i("steps");
  EXPECT_STREQ(i.getName(), "steps");
  EXPECT_EQ(i.getType(0, 0.0), LUtils::paramtype_unspecified);
  EXPECT_EQ(i.getCount(0.0), -1);
  EXPECT_EQ(i.getObject(0, 0.0), nullptr);
  EXPECT_EQ(i.newInterface(0xBABADED3ull), nullptr);
  LUtils::PluginInterface *interp = i.newInterface(LUtils::EXT_INTERPOLATING);
  ASSERT_NE(interp, nullptr);
  EXPECT_EQ(interp->getPlugin(), static_cast<LUtils::PluginBase *>(&i));
  // The index 99, like the 5 in the read below, has no effect: the parameter holds one value, and
  // time 1 lies halfway from 0 to 4.
  i.setValue(4, 99, 2.0);
  EXPECT_EQ(i.getInt(5, 1.0), 2);
  EXPECT_EQ(i.getNumKeyFrames(), 2);
  // Two keys have indices 0 and 1, so 2 is the first index out of range and gives NaN instead of a
  // time.
  EXPECT_TRUE(std::isnan(i.getKeyFrameTime(2)));

  // The interpolating flag reads inverted here, and the transform never
  // reports incremental keys.
  EXPECT_FALSE(i.isIncremental());
  EXPECT_TRUE(DefAnimRealParam("r", AnimatedReal(false)).isIncremental());
  EXPECT_FALSE(DefAnimRealParam("r").isIncremental());
  EXPECT_FALSE(DefAnimTransformParam("t").isIncremental());

  DefAnimRealParam r("r");
  r.setValue(2.0f, 0, 4.0);
  EXPECT_EQ(r.getFloat(0, 1.0), 0.5f);
  EXPECT_EQ(r.getDouble(0, 1.0), 0.5);
  DefAnimTransformParam t("t");
  t.setValue(shifted(8.0f), 0, 2.0);
  // The transform blends from its initial identity key: halfway to a shift of 8 gives 4.
  EXPECT_EQ(t.getTransform(0, 1.0).offs.x, 4.0f);
}

TEST(AnimParams, RecordsRoundTrip) {
  DefAnimRealParam r("height", AnimatedReal(false));
  r.setValue(2.5f, 0, 1.0);
  DefAnimIntParam i("count");
  i.setValue(-6, 0, 3.0);
  DefAnimTransformParam t("placement");
  t.setValue(shifted(2.0f), 0, 1.0);
  QuickArchive a;
  ASSERT_TRUE(r.Serialize(a));
  ASSERT_TRUE(i.Serialize(a));
  ASSERT_TRUE(t.Serialize(a));
  // The names start empty and the values at their defaults, so whatever matches below came from
  // the records.
  DefAnimRealParam r2("");
  DefAnimIntParam i2("");
  DefAnimTransformParam t2("");
  ASSERT_TRUE(r2.Deserialize(a));
  ASSERT_TRUE(i2.Deserialize(a));
  ASSERT_TRUE(t2.Deserialize(a));
  EXPECT_EQ(r2.name(), "height");
  EXPECT_TRUE(r2.value().IsEqual(r.value()));
  EXPECT_EQ(i2.name(), "count");
  EXPECT_TRUE(i2.value() == i.value());
  EXPECT_EQ(t2.name(), "placement");
  EXPECT_TRUE(t2.value() == t.value());
}

// A transform parameter record of the older layout: keys after the name.
QuickArchive olderTransformRecord(const std::vector<std::pair<double, float>> &keys, uint32_t count) {
  // As with the scalar records, the count is independent of the keys passed in, so it can
  // overstate them.
  QuickArchive a;
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteString("placement");
  a.WriteLength(count);
  a.WriteLength(8);
  for (const auto &k : keys) {
    a.WriteDouble(k.first);
    a.WriteTransform(shifted(k.second));
  }
  return a;
}

TEST(AnimParams, OlderTransformLayout) {
  QuickArchive a = olderTransformRecord({{1.0, 3.0f}, {2.0, 5.0f}}, 2);
  DefAnimTransformParam t("");
  ASSERT_TRUE(t.Deserialize(a));
  EXPECT_EQ(t.name(), "placement");
  // The initial identity key at time 0 stays beside the two keys read, as the identity matrix and
  // zero offset below confirm.
  ASSERT_EQ(t.getNumKeyFrames(), 3);
  EXPECT_EQ(t.getTransform(0, 0.0).offs.x, 0.0f);
  EXPECT_EQ(t.getTransform(0, 0.0).m.f[0].x, 1.0f);
  EXPECT_EQ(t.getTransform(0, 2.0).offs.x, 5.0f);

  QuickArchive atZero = olderTransformRecord({{0.0, 7.0f}}, 1);
  ASSERT_TRUE(t.Deserialize(atZero));
  // Reading into the same parameter dropped the keys at 1 and 2, and the record's key at time 0
  // took the place of the identity key.
  EXPECT_EQ(t.getNumKeyFrames(), 1);
  EXPECT_EQ(t.getTransform(0, 0.0).offs.x, 7.0f);

  // Claims 1000 keys while the bytes of one follow.
  QuickArchive tooMany = olderTransformRecord({{1.0, 3.0f}}, 1000);
  EXPECT_FALSE(t.Deserialize(tooMany));
}

TEST(AnimParams, UnknownVersionsFailWithoutReading) {
  const uint32_t versions[] = {MakeVersion(0, 7), MakeVersion(1, 1), MakeVersion(0, 2)};
  for (uint32_t version : versions) {
    QuickArchive a;
    a.WriteUInt(version);
    a.WriteString("x");
    DefAnimRealParam r("keep");
    EXPECT_FALSE(r.Deserialize(a)) << std::hex << version;
    EXPECT_EQ(r.name(), "keep");
    // Only the 4-byte version word was consumed, so the name in the record was not read and the
    // parameter kept its own.
    EXPECT_EQ(a.ReadPosition(), 4u);
  }
  QuickArchive a;
  // The transform parameter also reads the older 0.1 layout, so its refusal of 0.3 is checked
  // separately.
  a.WriteUInt(MakeVersion(0, 3));
  DefAnimTransformParam t("keep");
  EXPECT_FALSE(t.Deserialize(a));
}

} // namespace
