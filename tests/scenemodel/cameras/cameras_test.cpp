// The render view and physical camera records: defaults and Reset, the older
// versions, refused versions, the camera factory and the camera's asset.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "scenemodel/cameras/camera_factory.h"
#include "scenemodel/cameras/physical_camera.h"
#include "scenemodel/cameras/render_view.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/record_builder.h"

using namespace TmkLumoCore;

namespace {

// Lays out camera records field by field with RecordBuilder, or patches the bytes of a written
// one, then reads them through Deserialize and checks the resulting fields and keys. Placements
// come from this helper: an unrotated matrix with offset base, base+1, base+2, so 7 gives (7, 8,
// 9) and a mixed-up axis shows. Several tests first set a field away from its default, so that a
// reset can be told from a field that was left alone. Comparisons of read positions with record
// sizes show that a layout was consumed exactly.
LUtils::Transform CamPlacement(float base) {
  LUtils::Transform t(1);
  t.offs = LUtils::Vector(base, base + 1.0f, base + 2.0f);
  return t;
}

// Appends twelve floats, the matrix columns and then the offset, matching the order of the numbers
// in the animated keys of the minor 2 record below. Returns the builder so that calls can be
// chained.
RecordBuilder &CamTransform(RecordBuilder &b, const LUtils::Transform &t) {
  for (const auto &column : t.m.f) b.Floats({column.x, column.y, column.z});
  return b.Floats({t.offs.x, t.offs.y, t.offs.z});
}

TEST(RenderViewRecord, StartsWithItsDefaults) {
  RenderView v;
  EXPECT_EQ(v.img_width, 320);
  EXPECT_EQ(v.img_height, 240);
  EXPECT_EQ(v.first_region, DefaultImageRegion());
  EXPECT_EQ(v.second_region, DefaultImageRegion());
  EXPECT_EQ(v.first_region.width, 0);
  EXPECT_EQ(v.fov.GetKeyCount(), 1);
  EXPECT_EQ(v.fov.GetValue(0.0), 0.7853982f);
  EXPECT_EQ(v.second_real.GetValue(0.0), 1.0f);
  EXPECT_EQ(v.third_real.GetValue(0.0), 1.0f);
  EXPECT_TRUE(v.fov.IsInterpolating() && v.second_real.IsInterpolating() && v.third_real.IsInterpolating());
  // The flag steps between keys while the three real values above blend, as a blend of 0 and 1
  // would mean nothing for a flag.
  EXPECT_FALSE(v.animated_flag.IsInterpolating());
  EXPECT_EQ(v.animated_flag.GetValue(0.0), 0);
  ASSERT_EQ(v.transform.GetKeyCount(), 1);
  EXPECT_EQ(v.transform.Keys()[0].second, LUtils::Transform(1));
  EXPECT_EQ(v.GetPluginType(), "RenderView");
  EXPECT_EQ(v.GetCategory(), "settings");
}

// Reset sets the default at time 0 and keeps later keys: fov goes from {0: 2, 5: 3} to {0:
// 0.7853982, 5: 3}. The placement is cleared first, so its key at time 3 goes and one identity key
// remains.
TEST(RenderViewRecord, ResetEmptiesThePlacementButOnlyRekeysTimeZeroOfTheValues) {
  RenderView v;
  v.fov.SetKey(2.0f, 0.0);
  v.fov.SetKey(3.0f, 5.0);
  v.animated_flag.SetKey(1, 4.0);
  v.transform.SetKey(CamPlacement(1.0f), 0.0);
  v.transform.SetKey(CamPlacement(2.0f), 3.0);
  v.img_width = 1;
  v.Reset();
  EXPECT_EQ(v.fov.GetKeyCount(), 2);
  EXPECT_EQ(v.fov.GetValue(0.0), 0.7853982f);
  EXPECT_EQ(v.fov.GetValue(5.0), 3.0f);
  EXPECT_EQ(v.animated_flag.GetKeyCount(), 2);
  ASSERT_EQ(v.transform.GetKeyCount(), 1);
  EXPECT_EQ(v.transform.Keys()[0].second, LUtils::Transform(1));
  EXPECT_EQ(v.img_width, 320);
}

// Minors 1 and 2: the byte after the image size is set where the flag's key is 0.
TEST(RenderViewRecord, OlderVersionsHoldKeysAsFloatsAndTheFlagInverted) {
  struct Case {
    int minor;
    unsigned char stored;
    int flag;
  };
  // Covers both minors with both stored values; a stored 1 must give a key of 0, and a stored 0 a
  // key of 1.
  for (const Case c : {Case{1, 1, 0}, Case{1, 0, 1}, Case{2, 1, 0}, Case{2, 0, 1}}) {
    RecordBuilder b;
    b.Version(0, static_cast<uint16_t>(c.minor));
    // Minor 1 holds a single placement ahead of the regions, while minor 2 holds animated keys
    // after the flag byte, so the position of this part depends on the version.
    if (c.minor == 1) CamTransform(b, CamPlacement(7.0f));
    b.I32(1).I32(2).I32(11).I32(22).I32(-5).I32(-6).I32(5).I32(6);
    b.Floats({0.5f, 2.0f, 3.0f}).I32(640).I32(480).Byte(c.stored);
    if (c.minor == 2) {
      // The key at time 0 carries offset (9, 10, 11) and the one at 1.5 a zero offset, so the
      // checks below can tell which key came first.
      const LUtils::Transform t = CamPlacement(9.0f);
      b.AnimatedKeys({{0.0, {1, 0, 0, 0, 1, 0, 0, 0, 1, t.offs.x, t.offs.y, t.offs.z}},
                      {1.5, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}});
    }
    QuickArchive a = b.Archive();
    RenderView v;
    ASSERT_TRUE(v.Deserialize(a)) << c.minor;
    // The reader must stop exactly at the end; a field skipped or read twice would shift this
    // position even if the values happened to fit.
    EXPECT_EQ(a.ReadPosition(), b.Bytes().size());
    EXPECT_EQ(v.animated_flag.GetKeyCount(), 1);
    EXPECT_EQ(v.animated_flag.GetValue(0.0), c.flag) << c.minor << " " << int(c.stored);
    EXPECT_EQ(v.first_region, ImageRegion(1, 2, 11, 22));
    // The width is derived from the stored corners: 11 - 1 = 10.
    EXPECT_EQ(v.first_region.width, 10);
    EXPECT_EQ(v.second_region, ImageRegion(-5, -6, 5, 6));
    EXPECT_EQ(v.fov.GetValue(0.0), 0.5f);
    EXPECT_EQ(v.second_real.GetValue(0.0), 2.0f);
    EXPECT_EQ(v.third_real.GetValue(0.0), 3.0f);
    EXPECT_EQ(v.img_width, 640);
    EXPECT_EQ(v.img_height, 480);
    ASSERT_EQ(v.transform.GetKeyCount(), c.minor == 1 ? 1 : 2);
    EXPECT_EQ(v.transform.Keys()[0].second, CamPlacement(c.minor == 1 ? 7.0f : 9.0f));
  }
}

TEST(RenderViewRecord, Minor2FailsWhenItsPlacementDoes) {
  RecordBuilder b;
  b.Version(0, 2).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1);
  b.Floats({0.5f, 1.0f, 1.0f}).I32(320).I32(240).Byte(1);
  // All fields up to the flag byte follow the minor 2 layout, so the false result comes from the
  // placement. It has its own version and two integers, and then the archive ends.
  b.Version(0, 1).U32(1).U32(4);
  QuickArchive a = b.Archive();
  RenderView v;
  EXPECT_FALSE(v.Deserialize(a));
}

TEST(RenderViewRecord, OtherVersionsAreRefusedWithTheDefaults) {
  for (auto version : std::vector<std::pair<uint16_t, uint16_t>>{{0, 4}, {1, 3}, {0, 0}}) {
    RecordBuilder b;
    b.Version(version.first, version.second).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1);
    b.I32(640).I32(480);
    QuickArchive a = b.Archive();
    RenderView v;
    // 7 differs from both the default 320 and the 640 in the record, so finding 320 afterwards
    // shows that the view was reset and the record's size was not taken over.
    v.img_width = 7;
    EXPECT_FALSE(v.Deserialize(a)) << version.first << "." << version.second;
    EXPECT_EQ(v.img_width, 320);
  }
}

// Kind 0 is the physical camera, and other codes give null, which callers have to check before
// use.
TEST(PhysicalCameraRecord, FactoryMakesThePhysicalCameraOnly) {
  auto camera = CreateCamera(CameraKind::Physical);
  ASSERT_TRUE(camera);
  auto *physical = dynamic_cast<PhysicalCamera *>(camera.get());
  ASSERT_TRUE(physical);
  EXPECT_EQ(physical->blades_num, 5);
  EXPECT_EQ(physical->subdivs, 6);
  EXPECT_EQ(camera->GetKind(), 0);
  EXPECT_EQ(camera->GetPluginType(), "CameraPhysical");
  EXPECT_EQ(camera->GetCategory(), "settings");
  for (int kind : {1, -1, 5}) EXPECT_FALSE(CreateCamera(kind)) << kind;
}

TEST(PhysicalCameraRecord, Version01HoldsTheLengthsAsTheirKeys) {
  RecordBuilder b;
  // Both lengths are plain floats here, 50 and 150, and each becomes a single key at time 0. In
  // the run of nine floats the last, 10, is ISO; after the white balance, the third integer, 7, is
  // blades_num, and the last of the next three floats, 15, is anisotropy.
  b.Version(0, 1).I32(3).F32(24.0f).F32(50.0f).Floats({2, 3, 4, 5, 6, 7, 8, 9, 10});
  b.I32(1).F32(150.0f).I32(1).Floats({11, 12}).I32(0).Floats({0.5f, 0.25f, 0.75f}).I32(0).I32(1).I32(7);
  b.Floats({13, 14, 15}).I32(1).I32(1).I32(9);
  QuickArchive a = b.Archive();
  PhysicalCamera c;
  ASSERT_TRUE(c.Deserialize(a));
  EXPECT_EQ(a.ReadPosition(), b.Bytes().size());
  ASSERT_EQ(c.focal_length.GetKeyCount(), 1);
  EXPECT_EQ(c.focal_length.GetKeyTime(0), 0.0);
  EXPECT_EQ(c.focal_length.GetValue(0.0), 50.0f);
  EXPECT_EQ(c.focus_distance.GetValue(0.0), 150.0f);
  EXPECT_EQ(c.type, 3);
  EXPECT_EQ(c.film_width, 24.0f);
  EXPECT_EQ(c.ISO, 10.0f);
  EXPECT_EQ(c.targeted, 1);
  EXPECT_EQ(c.white_balance, LUtils::Color(0.5f, 0.25f, 0.75f));
  EXPECT_EQ(c.blades_num, 7);
  EXPECT_EQ(c.anisotropy, 15.0f);
  EXPECT_EQ(c.subdivs, 9);
}

TEST(PhysicalCameraRecord, OtherVersionsAreRefusedWithTheDefaults) {
  PhysicalCamera written;
  QuickArchive a(1);
  written.Serialize(a);
  for (auto version : std::vector<std::pair<uint16_t, uint16_t>>{{0, 3}, {1, 2}, {0, 0}}) {
    std::vector<unsigned char> bytes = WrittenBytes(a);
    // Overwrites only the version, major in the first two bytes and minor in the next two. The
    // rest stays a complete record, so the version alone causes the refusal. The bytes are copied
    // anew for each pair.
    std::memcpy(bytes.data(), &version.first, 2);
    std::memcpy(bytes.data() + 2, &version.second, 2);
    QuickArchive patched(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size()));
    PhysicalCamera c;
    c.film_width = 10.0f;
    EXPECT_FALSE(c.Deserialize(patched)) << version.first << "." << version.second;
    EXPECT_EQ(c.film_width, 36.0f);
  }
}

TEST(PhysicalCameraRecord, CloneIsAnEqualSeparateCopy) {
  PhysicalCamera c;
  c.focal_length.SetKey(85.0f, 2.0);
  c.blades_num = 8;
  auto copy = c.Clone();
  // The raw pointer is only a typed view; copy owns the object and must outlive it.
  auto *clone = dynamic_cast<PhysicalCamera *>(copy.get());
  ASSERT_TRUE(clone);
  EXPECT_TRUE(*clone == c);
  clone->focal_length.SetKey(35.0f, 0.0);
  EXPECT_FALSE(*clone == c);
  // 40 is the default key at time 0. It must survive the clone's change to 35, which shows that
  // the key lists are separate.
  EXPECT_EQ(c.focal_length.GetValue(0.0), 40.0f);
}

// WriteXML must leave the stream empty even when given a url.
TEST(PhysicalCameraRecord, WritesNoAssetOfItsOwn) {
  std::wostringstream text;
  XMLAssetWriter writer(text);
  PhysicalCamera c;
  c.WriteXML(writer, L"/S");
  EXPECT_TRUE(text.str().empty());
}

} // namespace
