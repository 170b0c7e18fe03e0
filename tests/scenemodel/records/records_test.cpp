// Record convention: version words, child slots, bounded nesting and the
// failure of a record whose read ran past the archive's data.
#include <gtest/gtest.h>
#include <vector>

#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/version.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/test_records.h"

using namespace TmkLumoCore;
using testrecords::MakeTestTexture;
using testrecords::TestTexture;

namespace {

// A chain of `links` textures, each the child of the one before.
std::shared_ptr<TestTexture> Chain(int links) {
  // The head is made before the loop, so even a count of 0 or less gives one texture. Later links
  // carry their index: Chain(3) is the head, then values 1 and 2.
  auto head = std::make_shared<TestTexture>();
  auto tail = head;
  for (int k = 1; k < links; ++k) {
    auto next = std::make_shared<TestTexture>();
    next->value = k;
    tail->child = next;
    tail = next;
  }
  return head;
}

} // namespace

// The major number takes the low half of the word and the minor the high half, stored low byte
// first: 1.23 becomes 01 00 17 00, since 0x17 is 23. A major of 65537 is 0x10001, which keeps only
// its low 16 bits and reads back as 1.
TEST(VersionWord, StoredBytesAndHalves) {
  struct Case {
    int major, minor;
    std::vector<unsigned char> bytes;
    int readMajor, readMinor;
  };
  const std::vector<Case> cases = {
      {0, 4, {0x00, 0x00, 0x04, 0x00}, 0, 4},
      {0, 3, {0x00, 0x00, 0x03, 0x00}, 0, 3},
      {1, 23, {0x01, 0x00, 0x17, 0x00}, 1, 23},
      {65537, 2, {0x01, 0x00, 0x02, 0x00}, 1, 2}, // only the low 16 bits reach the word
  };
  for (const Case &c : cases) {
    QuickArchive a(1);
    a.WriteUInt(MakeVersion(c.major, c.minor));
    EXPECT_EQ(WrittenBytes(a), c.bytes) << c.major << "." << c.minor;
    EXPECT_EQ(VersionMajor(MakeVersion(c.major, c.minor)), c.readMajor);
    EXPECT_EQ(VersionMinor(MakeVersion(c.major, c.minor)), c.readMinor);
  }
}

TEST(ChildSlots, EmptyIsOneZeroByteAndSetCarriesKindAndRecord) {
  QuickArchive a(1);
  std::shared_ptr<BaseTexture> none;
  EXPECT_TRUE(WriteChildSlot(a, none));
  auto child = std::make_shared<TestTexture>();
  child->value = 9;
  EXPECT_TRUE(WriteChildSlot(a, std::shared_ptr<BaseTexture>(child)));
  // The first byte is the empty slot. The set slot follows: presence byte 1, kind 3 in four bytes,
  // version word 0.1, value 9 in four bytes, and a last zero for the child's own empty child slot.
  const std::vector<unsigned char> expected = {0x00, 0x01, 3, 0, 0, 0, 0, 0, 1, 0, 9, 0, 0, 0, 0x00};
  EXPECT_EQ(WrittenBytes(a), expected);

  std::shared_ptr<BaseTexture> first, second;
  // Slots hold no index or name, so they must be read back in the order they were written.
  EXPECT_TRUE(ReadChildSlot(a, first, MakeTestTexture));
  EXPECT_FALSE(first);
  EXPECT_TRUE(ReadChildSlot(a, second, MakeTestTexture));
  ASSERT_TRUE(second);
  EXPECT_EQ(static_cast<TestTexture &>(*second).value, 9);
}

TEST(ChildSlots, UnknownKindOrRejectedVersionFails) {
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
  };
  // After the presence byte come four bytes of kind, then two each for major and minor. The last
  // row stops after one byte of the four-byte value.
  const std::vector<Case> cases = {
      {"kind without a class", {0x01, 7, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
      {"major 1", {0x01, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"minor one higher", {0x01, 3, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0}},
      {"truncated inside the child", {0x01, 3, 0, 0, 0, 0, 0, 1, 0, 5}},
  };
  for (const Case &c : cases) {
    QuickArchive a(reinterpret_cast<const char *>(c.bytes.data()), static_cast<unsigned>(c.bytes.size()));
    std::shared_ptr<BaseTexture> slot;
    EXPECT_FALSE(ReadChildSlot(a, slot, MakeTestTexture)) << c.what;
  }
}

TEST(Records, ReadPastTheDataFailsWhereTheValuesAloneWouldPass) {
  // The record's value lies behind the write position: the old reader gave
  // zeros and succeeded; the bounded reader fails.
  QuickArchive a(1);
  // Version 0.1 is one the reader accepts, so the failure has to come from what is read after it.
  a.WriteUInt(MakeVersion(0, 1));
  TestTexture t;
  EXPECT_FALSE(t.Deserialize(a));
  EXPECT_TRUE(a.Overrun());

  // An earlier overrun does not fail a later, complete record.
  QuickArchive b(1);
  TestTexture whole;
  whole.value = 4;
  whole.Serialize(b);
  int32_t junk = 0;
  // Reading at the write position overruns at once. The assert below confirms this, as the later
  // success would otherwise prove nothing.
  b.SetReadPosition(b.WritePosition());
  b.ReadInt(junk);
  ASSERT_TRUE(b.Overrun());
  b.SetReadPosition(0);
  EXPECT_TRUE(t.Deserialize(b));
  EXPECT_EQ(t.value, 4);
}

TEST(Records, NestingIsCappedAt256Children) {
  struct Case {
    int links;
    bool readable;
  };
  // The head is not a child, so 257 links nest 256 deep and just fit, while 258 go one too deep.
  for (const Case &c : {Case{257, true}, Case{258, false}, Case{2000, false}}) {
    QuickArchive a(1);
    auto chain = Chain(c.links);
    // Writing has no such cap here: even the 2000-link chain must serialize, and only reading it
    // back is refused.
    ASSERT_TRUE(chain->Serialize(a));
    TestTexture read;
    EXPECT_EQ(read.Deserialize(a), c.readable) << c.links;
    // The depth must return to 0 after a refused read too, or leftover levels would shrink the
    // allowance of the next read from the same archive.
    EXPECT_EQ(a.NestingDepth(), 0) << c.links;
  }
}

// Child slots store the kind as a number, so renumbering would make existing bytes name another
// class or none. Numbers are distinct only within a family: 3 is a UVW kind here and a texture
// kind in the slot tests.
TEST(KindCodes, FixedValues) {
  EXPECT_EQ(BRDFKind::Light, 32);
  EXPECT_EQ(MaterialKind::Toon, 14);
  EXPECT_EQ(TextureKind::Sky, 12);
  EXPECT_EQ(UVWKind::Environment, 3);
  EXPECT_EQ(LightKind::Sun, 5);
  EXPECT_EQ(LightKind::Sphere, 7);
}

TEST(FamilyBases, CategoriesAndSameKind) {
  testrecords::TestUVW uvw;
  testrecords::TestBitmap bitmap;
  testrecords::TestLight light(2, "LightOmni");
  testrecords::TestMaterial material(L"M");
  TestTexture texture;
  EXPECT_EQ(texture.GetCategory(), "texture");
  EXPECT_EQ(uvw.GetCategory(), "uvw");
  EXPECT_EQ(bitmap.GetCategory(), "bitmap");
  EXPECT_EQ(light.GetCategory(), "light");
  EXPECT_EQ(material.GetCategory(), "material");
  EXPECT_FALSE(texture.IsSameKind(nullptr));
  // Two separate objects match here, so the comparison does not depend on identity.
  EXPECT_TRUE(texture.IsSameKind(std::make_shared<TestTexture>()));
  EXPECT_FALSE(texture.IsSameKind(std::make_shared<TestTexture>(4, "TexChecker")));

  // Copies carry the name, never the uuid.
  material.uuid = L"u-1";
  // The uuid has to be set before this copy, or the empty check below would pass without testing
  // anything.
  testrecords::TestMaterial copy(material);
  EXPECT_EQ(copy.name, L"M");
  EXPECT_EQ(copy.uuid, L"");
}
