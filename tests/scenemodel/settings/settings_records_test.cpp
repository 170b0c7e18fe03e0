// The render-settings records: frame data, render parameters, frame-buffer
// stamp and the all-settings record; defaults, stamp blocks, members no
// record stores, copies, and reads of every proper prefix of a record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <locale>
#include <string>
#include <vector>

#include "scenemodel/cameras/physical_camera.h"
#include "scenemodel/cameras/render_view.h"
#include "scenemodel/settings/all_options.h"
#include "scenemodel/textures/acolor_texture.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/asset_document.h"
#include "tests/scenemodel/comma_locale.h"
#include "tests/scenemodel/record_builder.h"
#include "tests/scenemodel/settings_filler.h"

using namespace TmkLumoCore;
using settingsfill::SequenceFiller;

namespace {

// The check is EXPECT_TRUE because a fatal ASSERT needs a function that returns void.
template <class R> std::vector<unsigned char> SetRecordBytes(R &record) {
  QuickArchive a(1);
  EXPECT_TRUE(record.Serialize(a));
  return WrittenBytes(a);
}

// A size below bytes.size() presents a record that is cut short. The record is not reset here, so
// a caller can fill it first and see what a read does to old values.
template <class R> bool SetRead(R &record, const std::vector<unsigned char> &bytes, size_t size) {
  QuickArchive a(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(size));
  return record.Deserialize(a);
}

TEST(FrameDataRecord, Is340BytesAndRefusesOtherVersions) {
  TormakFrameData d;
  // The 84 four-byte values take 336 bytes, which leaves 4 for the version.
  EXPECT_EQ(SetRecordBytes(d).size(), 340u);
  EXPECT_EQ(d.GetPluginType(), "FrameData");
  EXPECT_EQ(d.GetCategory(), "settings");
  RecordBuilder b;
  b.Version(0, 2);
  // The body has its full length, so the refusal comes from the version and not from missing data.
  for (int i = 0; i < 84; ++i) b.F32(5.0f);
  // A value other than the default, so the check after the refused read shows that the old
  // contents are gone.
  d.frameEnd = 5.0;
  QuickArchive a = b.Archive();
  EXPECT_FALSE(d.Deserialize(a));
  EXPECT_EQ(d.frameEnd, 1.0);
}

TEST(FrameDataRecord, AssetNumbersIgnoreTheGlobalLocale) {
  TormakFrameData d;
  SequenceFiller f;
  settingsfill::FillFrameData(f, d);
  const std::string classic = AssetDocument(d, L"/S");
  EXPECT_EQ(UnderCommaLocale([&] { return AssetDocument(d, L"/S"); }), classic);
  // The filler's double for k = 1 is 3000.125, which six significant digits turn into 3000.12.
  EXPECT_NE(classic.find("<value>3000.12</value>"), std::string::npos);
}

// Members the record does not store keep their defaults, whatever they held.
TEST(ParamsRecord, MembersNoRecordStoresKeepTheirDefaultsThroughARead) {
  // Each object gets a filler of its own, and each filler starts counting afresh, so all three
  // hold equal values until want is adjusted. The reader is filled beforehand to show that a read
  // replaces even what is not stored.
  TormakParams written, reader, want;
  SequenceFiller f1, f2, f3;
  settingsfill::FillParams(f1, written);
  settingsfill::FillParams(f2, reader);
  settingsfill::FillParams(f3, want);
  settingsfill::RestoreUnstoredParams(want);
  // A read gives this member 2 whatever was written, so it is set apart from the members put back
  // to their defaults.
  want.dmc_sampler.path_sampler_type = 2;
  ASSERT_TRUE(SetRead(reader, SetRecordBytes(written), SetRecordBytes(written).size()));
  EXPECT_TRUE(reader == want);
  EXPECT_FALSE(reader == written);
}

TEST(ParamsRecord, ATextThatIsNotUtf8IsStoredAsTheUtf8OfItsAnsiReading) {
  TormakParams p, back;
  // The byte e9 followed by a space is not valid UTF-8, so the whole text is taken as ANSI: e9
  // becomes U+00E9, stored as c3 a9, and 80 becomes the euro sign, stored as e2 82 ac.
  p.irradiance_map.file = "caf\xe9 \x80";
  ASSERT_TRUE(SetRead(back, SetRecordBytes(p), SetRecordBytes(p).size()));
  EXPECT_EQ(back.irradiance_map.file, "caf\xc3\xa9 \xe2\x82\xac");
}

// A stamp record of minor 2 whose block has the given length, then a marker.
QuickArchive SetStamp(uint32_t blockLength, uint32_t blockBytes, RecordBuilder &b) {
  // The length written and the number of bytes that follow are separate arguments, so a record can
  // claim more than it holds.
  b.Version(0, 2).I32(1).I32(2).I32(3).Utf8("stamp").U32(blockLength);
  // Counting from 1 keeps each byte of the block distinct from the zeros of an unfilled place.
  for (uint32_t i = 0; i < blockBytes; ++i) b.Byte(static_cast<unsigned char>(i + 1));
  b.I32(0x5A5A5A5A);
  return b.Archive();
}

TEST(StampRecord, BlocksOfOtherLengthsFillWhatFitsAndSkipTheRest) {
  for (uint32_t length : {80u, 60u, 40u, 0u}) {
    RecordBuilder b;
    QuickArchive a = SetStamp(length, length, b);
    TormakVFBStampInfo s;
    ASSERT_TRUE(s.Deserialize(a)) << length;
    EXPECT_EQ(s.text, "stamp");
    EXPECT_EQ(s.reserved_int3, 3);
    // With length 80 the first 60 bytes are kept and 20 skipped; with length 40 places 40 to 59
    // stay zero.
    for (uint32_t i = 0; i < 60; ++i) EXPECT_EQ(s.reserved_block[i], i < length ? i + 1 : 0) << length << " byte " << i;
    int32_t marker = 0;
    // The marker reads correctly only if exactly length bytes of the block were consumed.
    a.ReadInt(marker);
    EXPECT_EQ(marker, 0x5A5A5A5A) << length;
  }
}

TEST(StampRecord, ABlockLongerThanTheDataFails) {
  RecordBuilder b;
  // 100 bytes are claimed, but only the 60 of the block and the 4 of the marker follow.
  QuickArchive a = SetStamp(100, 60, b);
  TormakVFBStampInfo s;
  EXPECT_FALSE(s.Deserialize(a));
}

TEST(StampRecord, Minor1HoldsTheBareBlockAndMinor3IsRefused) {
  RecordBuilder b;
  b.Version(0, 1).I32(1).I32(2).I32(3).Utf8("");
  // Minor 1 has no length ahead of the block. The bytes run down from 200 to 200 - 59 = 141.
  for (int i = 0; i < 60; ++i) b.Byte(static_cast<unsigned char>(200 - i));
  b.I32(0x5A5A5A5A);
  QuickArchive a = b.Archive();
  TormakVFBStampInfo s;
  ASSERT_TRUE(s.Deserialize(a));
  EXPECT_EQ(s.text, "");
  EXPECT_EQ(s.reserved_block[0], 200);
  EXPECT_EQ(s.reserved_block[59], 141);
  int32_t marker = 0;
  a.ReadInt(marker);
  EXPECT_EQ(marker, 0x5A5A5A5A);

  RecordBuilder newer;
  newer.Version(0, 3).I32(1).I32(2).I32(3).Utf8("x").U32(0);
  QuickArchive c = newer.Archive();
  EXPECT_FALSE(s.Deserialize(c));
  // The object held the empty text of the earlier read; a refused read leaves the default text in
  // its place.
  EXPECT_EQ(s.text, LUtils::LumoVFBStampInfo().text);
}

TEST(AllOptionsRecord, ResetGivesTheSettingsDefaults) {
  AllOptions o;
  SequenceFiller f;
  // Starts from a filled object, so a member that Reset passed over would still hold its sequence
  // value.
  settingsfill::FillAllOptions(f, o);
  o.Reset();
  EXPECT_EQ(o.gi_color, LUtils::Color(0.8f, 229.0f / 255.0f, 1.0f));
  EXPECT_EQ(o.channel_ids, (std::vector<int32_t>{126, 125}));
  EXPECT_FALSE(o.bg_tex || o.gi_tex || o.reflect_tex || o.refract_tex);
  EXPECT_EQ(o.fov, 45.0f);
  EXPECT_EQ(o.reserved_float3, 1.333f);
  EXPECT_EQ(o.input_gamma, 2.2f);
  EXPECT_EQ(o.camera.blades_num, 5);
  EXPECT_EQ(o.frame_data.fieldMask, 3);
  EXPECT_EQ(o.stamp_info.text, LUtils::LumoVFBStampInfo().text);
  EXPECT_TRUE(o.img_file.empty());
  // The settings' own render parameters; the rest are the record's.
  TormakParams want;
  want.image_sampler.filter_on = 1;
  want.image_sampler.type = 2;
  want.options.mtl_limitDepth = 1;
  want.caustics.search_distance = 20.0f;
  EXPECT_TRUE(o.params == want);
  // The record's own default differs from the 20 above, which shows that the settings put their
  // values over it.
  EXPECT_EQ(TormakParams().caustics.search_distance, 1e18f);
}

TEST(AllOptionsRecord, AFilledRecordReadsBackEqual) {
  AllOptions o, back;
  SequenceFiller f;
  settingsfill::FillAllOptions(f, o);
  const auto bytes = SetRecordBytes(o);
  ASSERT_TRUE(SetRead(back, bytes, bytes.size()));
  EXPECT_TRUE(back == o);
  EXPECT_EQ(SetRecordBytes(back), bytes);
  // Without this texture the two differ, so the equality above does cover the textures.
  back.refract_tex.reset();
  EXPECT_FALSE(back == o);
}

TEST(AllOptionsRecord, ACopySharesItsTextures) {
  AllOptions o;
  auto texture = std::make_shared<AColorTexture>(LUtils::AColor(0.5f, 0.5f, 0.5f, 1.0f));
  o.bg_tex = texture;
  AllOptions copy(o);
  AllOptions assigned;
  assigned = o;
  // The reference makes the next line a self-assignment, which must not lose the texture.
  AllOptions &self = assigned;
  assigned = self;
  EXPECT_EQ(copy.bg_tex.get(), texture.get());
  EXPECT_EQ(assigned.bg_tex.get(), texture.get());
  // A change made through the copy shows in the original, because both point to one texture
  // object.
  static_cast<AColorTexture &>(*copy.bg_tex).color = LUtils::AColor(1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(static_cast<AColorTexture &>(*o.bg_tex).color.color.r, 1.0f);
}

TEST(AllOptionsRecord, FileNamesAreStoredUpToTheir2047thCharacter) {
  AllOptions o, back;
  o.img_file = std::wstring(5000, L'\u00e9');
  // The name is stored only up to its embedded null character.
  o.pm_file = std::wstring(L"map") + L'\0' + L"tail";
  const auto bytes = SetRecordBytes(o);
  ASSERT_TRUE(SetRead(back, bytes, bytes.size()));
  EXPECT_EQ(back.img_file, std::wstring(2047, L'\u00e9'));
  EXPECT_EQ(back.pm_file, L"map");
  // Shortening the names must not make the read object unequal to the one it was written from.
  EXPECT_TRUE(back == o);
}

TEST(AllOptionsRecord, AReadStopsAtAChildOfNoKnownKind) {
  AllOptions o;
  o.params.gi.dmcgi_depth = 9;
  o.bg_tex = std::make_shared<AColorTexture>();
  auto bytes = SetRecordBytes(o);
  // The kind code follows the present flag, right after the camera record.
  QuickArchive probe(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size()));
  uint32_t version = 0;
  // Reading the version and then the four nested records in their stored order leaves the probe's
  // position at the present flag of the first texture.
  probe.ReadUInt(version);
  TormakParams p;
  TormakFrameData d;
  TormakVFBStampInfo s;
  PhysicalCamera c;
  ASSERT_TRUE(p.Deserialize(probe) && d.Deserialize(probe) && s.Deserialize(probe) && c.Deserialize(probe));
  const int32_t unknown = 13;
  // The + 1 steps over the one-byte flag. memcpy is used because the kind code may lie at an
  // unaligned address.
  std::memcpy(bytes.data() + probe.ReadPosition() + 1, &unknown, 4);
  AllOptions back;
  back.gi_color = LUtils::Color(0.0f);
  EXPECT_FALSE(SetRead(back, bytes, bytes.size()));
  // What precedes the bad child stays read. The colours come after it and are never reached, so
  // gi_color can only have its default from a reset at the start of the read.
  EXPECT_EQ(back.params.gi.dmcgi_depth, 9);
  EXPECT_FALSE(back.bg_tex);
  EXPECT_EQ(back.gi_color, LUtils::Color(0.8f, 229.0f / 255.0f, 1.0f));
}

// Every proper prefix of a record is a record that ends inside a field.
struct SetPrefixCase {
  // The two functions hide the record's type, so that records of different types fit in one table:
  // one makes the bytes, the other reads the first n of them into a new object.
  const char *name;
  std::function<std::vector<unsigned char>()> record;
  std::function<bool(const std::vector<unsigned char> &, size_t)> read;
};

template <class R> SetPrefixCase SetPrefixes(const char *name, std::function<void(SequenceFiller &, R &)> fill) {
  return {name,
          [fill] {
            R r;
            SequenceFiller f;
            // An empty function means a record of defaults; calling it would throw.
            if (fill) fill(f, r);
            return SetRecordBytes(r);
          },
          [](const std::vector<unsigned char> &bytes, size_t n) {
            R r;
            return SetRead(r, bytes, n);
          }};
}

TEST(SettingsRecords, EveryProperPrefixOfARecordFails) {
  using namespace settingsfill;
  const std::vector<SetPrefixCase> cases{
      SetPrefixes<RenderView>("RenderView", FillRenderView),
      SetPrefixes<PhysicalCamera>("PhysicalCamera", FillCamera),
      SetPrefixes<TormakFrameData>("TormakFrameData", nullptr),
      SetPrefixes<TormakParams>("TormakParams", [](SequenceFiller &f, TormakParams &p) { FillParams(f, p); }),
      SetPrefixes<TormakVFBStampInfo>("TormakVFBStampInfo", nullptr),
      SetPrefixes<AllOptions>("AllOptions default", nullptr),
      SetPrefixes<AllOptions>("AllOptions filled", FillAllOptions),
  };
  for (const auto &c : cases) {
    const auto bytes = c.record();
    // The whole record has to read first, or failing prefixes would prove nothing.
    ASSERT_TRUE(c.read(bytes, bytes.size())) << c.name;
    size_t passed = 0;
    // Starts with no bytes at all and stops one short of the full size. Successes are counted, so
    // a fault gives one message per record and not one per length.
    for (size_t n = 0; n < bytes.size(); ++n) passed += c.read(bytes, n);
    EXPECT_EQ(passed, 0u) << c.name;
  }
}

} // namespace
