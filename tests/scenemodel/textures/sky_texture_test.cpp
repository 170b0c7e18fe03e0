// The sky texture: its binding to the default sun through records, copies
// and assets, and what a failed record leaves of the default sun.
#include <gtest/gtest.h>

#include "scenemodel/lights/light_family.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/sky_texture.h"
#include "tests/scenemodel/texture_test_support.h"

using namespace TmkLumoCore;
using namespace texturetests;

namespace {

// The default sun is process-wide: every test puts it back as it found it.
class SkyTextureTest : public ::testing::Test {
protected:
  // Saves the sun's contents, not the pointer. TearDown assigns them back into the same object, so
  // pointers to the default sun stay valid across tests.
  void SetUp() override { saved_ = *DefaultSunLight; }
  void TearDown() override { *DefaultSunLight = saved_; }

  // Returns the object even when the read fails, so a caller can look at what is left of it. It
  // uses EXPECT because ASSERT cannot be used in a function that returns a value. Reading may also
  // overwrite the default sun.
  std::shared_ptr<SkyTexture> ReadBack(const std::vector<unsigned char> &bytes, bool expect = true) {
    auto sky = std::make_shared<SkyTexture>();
    QuickArchive in = ArchiveOf(bytes);
    EXPECT_EQ(sky->Deserialize(in), expect);
    return sky;
  }

  SunLight saved_;
};

} // namespace

TEST_F(SkyTextureTest, DefaultSkyRefersToTheDefaultSunThroughItsRecord) {
  SkyTexture sky;
  EXPECT_EQ(sky.sun, DefaultSunLight);
  const auto bytes = RecordBytes(sky);
  // Stops the test here if the record is too short, since the next lines index up to byte 4.
  ASSERT_GE(bytes.size(), 5u);
  // The version word fills bytes 0 to 3, the flag for a sun is byte 4, and the last byte tells
  // whether that sun is the default one.
  EXPECT_EQ(bytes[2], 3);     // version 0.3
  EXPECT_EQ(bytes[4], 1);     // a sun
  EXPECT_EQ(bytes.back(), 1); // and it is the default sun
  auto back = ReadBack(bytes);
  EXPECT_EQ(back->sun, DefaultSunLight);
  EXPECT_EQ(back->id, sky.id);
  EXPECT_TRUE(back->IsEqual(std::make_shared<SkyTexture>(sky)));
}

TEST_F(SkyTextureTest, SunlessAndSeparateSunsReadBackAsStored) {
  SkyTexture sunless;
  sunless.sun.reset();
  const auto a = RecordBytes(sunless);
  EXPECT_EQ(a[4], 0);
  EXPECT_EQ(a.back(), 0);
  // A sky without a sun comes back bound to the default sun, not with a null pointer.
  EXPECT_EQ(ReadBack(a)->sun, DefaultSunLight);

  SkyTexture separate;
  separate.sun = CreateLight(LightKind::Sun);
  const std::wstring separateId = std::static_pointer_cast<SunLight>(separate.sun)->id;
  const auto b = RecordBytes(separate);
  // The final flag is 0, so the stored sun becomes an object of its own. It keeps its id but is
  // not the default sun.
  EXPECT_EQ(b.back(), 0);
  auto back = ReadBack(b);
  ASSERT_TRUE(back->sun);
  EXPECT_NE(back->sun, DefaultSunLight);
  EXPECT_EQ(std::static_pointer_cast<SunLight>(back->sun)->id, separateId);
}

TEST_F(SkyTextureTest, NewestRecordLoadsItsDefaultSunCopyOnlyWhenComplete) {
  DefaultSunLight->id = L"{stored-id}";
  DefaultSunLight->name = L"Stored sun";
  DefaultSunLight->turbidity = 7.0f;
  SkyTexture sky;
  // The record takes in the default sun's current members, so it has to be written before the
  // saved ones are put back. Restoring them first makes a later change visible as the work of
  // Deserialize.
  const auto bytes = RecordBytes(sky);
  *DefaultSunLight = saved_;
  // Kept to show that loading assigns into the existing default sun and does not put another
  // object in its place.
  const SunLight *before = DefaultSunLight.get();

  // The same record without its final flag fails and changes nothing.
  auto cut = std::make_shared<SkyTexture>();
  QuickArchive shortIn = ArchiveOf(bytes, 1);
  // The sun's own bytes are complete in this shorter record. A reader that stored them into the
  // default sun as they arrived would have changed it before it missed the flag.
  EXPECT_FALSE(cut->Deserialize(shortIn));
  EXPECT_EQ(DefaultSunLight->id, saved_.id);
  EXPECT_EQ(DefaultSunLight->name, saved_.name);
  EXPECT_EQ(DefaultSunLight->turbidity, saved_.turbidity);

  auto back = ReadBack(bytes);
  EXPECT_EQ(DefaultSunLight.get(), before);
  EXPECT_EQ(DefaultSunLight->id, L"{stored-id}");
  EXPECT_EQ(DefaultSunLight->name, L"Stored sun");
  EXPECT_EQ(DefaultSunLight->turbidity, 7.0f);
  EXPECT_EQ(back->sun, DefaultSunLight);
}

TEST_F(SkyTextureTest, OlderRecords) {
  // 0.1: only the sun.
  QuickArchive v1(1);
  v1.WriteUInt(MakeVersion(0, 1));
  v1.WriteBool(true);
  auto sun = CreateLight(LightKind::Sun);
  sun->Serialize(v1);
  auto a = std::make_shared<SkyTexture>();
  ASSERT_TRUE(a->Deserialize(v1));
  ASSERT_TRUE(a->sun);
  // Layout 0.1 has no flag for the default sun, so a sun stored in it is read as a separate
  // object.
  EXPECT_NE(a->sun, DefaultSunLight);
  EXPECT_EQ(a->turbidity, 3.0f);

  QuickArchive v1none(1);
  v1none.WriteUInt(MakeVersion(0, 1));
  v1none.WriteBool(false);
  // The same object is used again on purpose: it holds a separate sun from the read above, and a
  // record without a sun has to bind it back to the default one.
  ASSERT_TRUE(a->Deserialize(v1none));
  EXPECT_EQ(a->sun, DefaultSunLight);

  // 0.2: sun, one transform that becomes the only key, the members.
  SkyTexture model;
  model.ozone = 0.5f;
  model.id = L"{sky}";
  QuickArchive v2(1);
  v2.WriteUInt(MakeVersion(0, 2));
  v2.WriteBool(false);
  LUtils::Transform placed(1);
  placed.offs = LUtils::Vector(1, 2, 3);
  v2.WriteTransform(placed);
  QuickArchive full(1);
  model.Serialize(full);
  // The members follow the flag and the sun's record in the newest layout too.
  QuickArchive sunOnly(1);
  DefaultSunLight->Serialize(sunOnly);
  const auto all = WrittenBytes(full);
  // Skips 4 version bytes, 1 flag byte and the sun's record, whose length is measured by writing
  // the default sun on its own. This works because the model refers to that same sun.
  const size_t membersAt = 5 + sunOnly.WritePosition();
  // The terms add up to 67 bytes. The range ends before the rest of the newest layout, such as its
  // final flag, which a 0.2 record does not have.
  const size_t membersSize = 12 + 8 * 4 + 3 * 4 + 2 + 4 + 5;
  v2.WriteBytes(reinterpret_cast<const char *>(all.data() + membersAt), static_cast<unsigned>(membersSize));
  auto b = std::make_shared<SkyTexture>();
  // A key at time 2 is set beforehand. The record's transform goes to time 0 and the earlier key
  // stays, which gives the two keys counted below.
  b->transform.SetKey(LUtils::Transform(0), 2.0);
  ASSERT_TRUE(b->Deserialize(v2));
  EXPECT_EQ(b->ozone, 0.5f);
  EXPECT_EQ(b->id, L"{sky}");
  ASSERT_EQ(b->transform.GetKeyCount(), 2); // Reset keeps keys at other times
  EXPECT_EQ(b->transform.GetValue(0.0), placed);

  QuickArchive v4(1);
  v4.WriteUInt(MakeVersion(0, 4));
  EXPECT_FALSE(a->Deserialize(v4));
}

TEST_F(SkyTextureTest, IdentityDecidesEquality) {
  auto a = std::make_shared<SkyTexture>(), b = std::make_shared<SkyTexture>();
  // Two new skies have the same settings but different ids, so they are not equal. A copy keeps
  // the id and is equal to its source.
  EXPECT_FALSE(a->IsEqual(b));
  auto copy = std::make_shared<SkyTexture>(*a);
  EXPECT_TRUE(a->IsEqual(copy));
  auto clone = a->Clone();
  EXPECT_FALSE(a->IsEqual(clone));
  // Unlike a plain copy, a clone also gets a sun of its own and is no longer bound to the default
  // one.
  EXPECT_NE(std::static_pointer_cast<SkyTexture>(clone)->sun, DefaultSunLight);
  b->id = L"{ABC-def}";
  copy->id = L"{abc-DEF}";
  auto c = std::make_shared<SkyTexture>(*copy);
  c->id = L"{ABC-def}";
  // The ids differ just in the case of their letters, which the comparison ignores.
  EXPECT_TRUE(c->IsEqual(copy));
  // A matching id is not enough by itself: a changed setting makes the two unequal.
  c->shadows = false;
  EXPECT_FALSE(c->IsEqual(copy));
}

TEST_F(SkyTextureTest, SunAssetIsWrittenOncePerWriter) {
  std::wostringstream text;
  XMLAssetWriter writer(text);
  SkyTexture first, second;
  first.WriteXML(writer, L"/u");
  second.WriteXML(writer, L"/v");
  const std::wstring xml = text.str();
  // First and last position are the same, so the asset occurs once. Both would also agree if it
  // were absent, but then the next check fails.
  EXPECT_EQ(xml.find(L"url=\"/SunLight\""), xml.rfind(L"url=\"/SunLight\""));
  EXPECT_LT(xml.find(L"url=\"/SunLight\""), xml.find(L"url=\"/u/TexSky\""));
  // ParamValue takes the first match in its text, so the document is cut at each sky's url;
  // otherwise both checks would read the first sky's parameter.
  EXPECT_EQ(ParamValue(xml.substr(xml.find(L"/u/TexSky")), "sun"), L"/SunLight");
  EXPECT_EQ(ParamValue(xml.substr(xml.find(L"/v/TexSky")), "sun"), L"/SunLight");

  SkyTexture sunless;
  sunless.sun.reset();
  const std::wstring alone = AssetText(sunless);
  EXPECT_EQ(ParamValue(alone, "sun"), L"(none)");
  EXPECT_FALSE(Contains(alone, L"SunLight"));
}
