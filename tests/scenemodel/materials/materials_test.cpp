// The material base (with a small test kind) and the scene material
// collection: unique names, entering and finding materials, the base record.
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/materials/material_layered_brdf.h"
#include "scenemodel/materials/material_reference.h"
#include "scenemodel/materials/scene_materials.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/xml/xml_asset_writer.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/record_builder.h"

using namespace TmkLumoCore;

namespace {

// The least material kind: only the base record.
class PlainMaterial : public BaseMaterial {
public:
  // While this constructor runs, the virtual call resolves to PlainMaterial's own Reset, so the
  // name comes from ResetBase: "DefaultMaterial", or a numbered form of it when the collection
  // already holds that name.
  PlainMaterial() { Reset(); }
  // Takes the name as given, skipping Reset and any uniqueness check. Tests use this to build
  // materials whose names clash or are empty and then see whether the collection refuses them.
  explicit PlainMaterial(const std::wstring &n) { name = n; }
  int GetKind() const override { return 0; }
  void Reset() override { ResetBase(); }
  // The copy takes a free name but is not entered, so the name stays free until the caller adds
  // it. The copy constructor leaves the uuid empty.
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override {
    auto copy = std::make_shared<PlainMaterial>(*this);
    copy->name = SceneMaterials::GetInstance()->MakeUniqueName(name);
    return copy;
  }
  std::shared_ptr<BaseMaterial> Clone() const override { return std::make_shared<PlainMaterial>(*this); }
  // With no data beyond the base record, two materials of the same kind count as equal; a null
  // argument must give false.
  bool IsEqual(const std::shared_ptr<BaseMaterial> &o) const override { return IsSameKind(o); }
};

// The tests share the one collection of the process, so it is emptied both before and after a
// test. Without that, names left by one test would shift the numbering another expects.
class SceneMaterialsTest : public ::testing::Test {
protected:
  void SetUp() override { scene->Clear(); }
  void TearDown() override { scene->Clear(); }
  // A failed ASSERT in this helper returns from the helper only: the test is marked as failed but
  // runs on.
  void Add(const std::wstring &name) { ASSERT_TRUE(scene->AddMaterial(std::make_shared<PlainMaterial>(name))); }
  // Initialised when the fixture is constructed, which GoogleTest does before it calls SetUp, so
  // SetUp can already use it.
  std::shared_ptr<SceneMaterials> scene = SceneMaterials::GetInstance();
};

TEST_F(SceneMaterialsTest, OneInstance) { EXPECT_EQ(SceneMaterials::GetInstance(), scene); }

TEST_F(SceneMaterialsTest, NewMaterialsAreNumberedAsTheyAreAdded) {
  std::vector<std::wstring> names;
  for (int i = 0; i < 3; ++i) {
    // The name is chosen here, against what the collection holds now, so this material must be
    // added before the next one is built. Otherwise all three would be called DefaultMaterial.
    auto m = std::make_shared<PlainMaterial>();
    names.push_back(m->name);
    EXPECT_TRUE(m->uuid.empty());
    ASSERT_TRUE(scene->AddMaterial(m));
  }
  EXPECT_EQ(names, (std::vector<std::wstring>{L"DefaultMaterial", L"DefaultMaterial1", L"DefaultMaterial2"}));
  // A name is not reserved until its material is added.
  PlainMaterial a, b;
  EXPECT_EQ(a.name, L"DefaultMaterial3");
  EXPECT_EQ(b.name, a.name);
}

// Trailing digits are dropped first and the rest is compared without regard to ASCII case; if it
// is taken, the first free number is appended. With Brick, Brick1 and BRICK2 present, "Brick"
// becomes "Brick3". A leading digit gets an "a" in front and spaces become underscores, while a
// name of digits only comes out empty.
TEST_F(SceneMaterialsTest, MakeUniqueName) {
  struct Case {
    std::vector<std::wstring> present;
    std::wstring wanted, want;
  };
  // The taken check sees the name while it still has its space. With "WALL " present, "Wall 7"
  // loses the 7, "Wall " matches, 1 is appended, and the space then turns into an underscore:
  // "Wall_1".
  const std::vector<Case> cases = {
      {{}, L"2nd coat", L"a2nd_coat"},
      {{}, L"3D Wood", L"a3D_Wood"},
      {{L"BRICK"}, L"Brick12", L"Brick1"},
      {{L"WALL "}, L"Wall 7", L"Wall_1"},
      {{}, L"Brick12", L"Brick"},
      {{L"brick"}, L"Brick12", L"Brick1"},
      {{L"Brick", L"Brick1", L"BRICK2"}, L"Brick", L"Brick3"},
      {{L"My_Mat"}, L"My Mat", L"My_Mat"},
      {{}, L"123", L""},
      {{}, L"", L""},
      // Only ASCII digits are stripped and only ASCII letters fold.
      {{L"Wood"}, L"Wood\u0663", L"Wood\u0663"},
      {{L"\u00c9t\u00e9"}, L"\u00e9t\u00e9", L"\u00e9t\u00e9"},
  };
  for (const Case &c : cases) {
    // Emptied per case because the cases reuse names: "Brick12" must give "Brick" in the fifth
    // one, but would give "Brick1" if BRICK from the third were still there.
    scene->Clear();
    for (const auto &n : c.present) Add(n);
    EXPECT_EQ(scene->MakeUniqueName(c.wanted), c.want);
  }
}

TEST_F(SceneMaterialsTest, AddAndFind) {
  auto wood = std::make_shared<PlainMaterial>(L"WOOD");
  wood->uuid = L"ABC-def";
  ASSERT_TRUE(scene->AddMaterial(wood));
  // Names that differ only in letter case are the same name to the collection, so this one clashes
  // with WOOD.
  EXPECT_FALSE(scene->AddMaterial(std::make_shared<PlainMaterial>(L"Wood")));
  EXPECT_FALSE(scene->AddMaterial(std::make_shared<PlainMaterial>(L"")));
  EXPECT_FALSE(scene->AddMaterial(nullptr));
  EXPECT_EQ(scene->FindByName(L"wood"), wood);
  EXPECT_EQ(scene->FindByUuid(L"abc-DEF"), wood);
  // Letter case is ignored in a uuid, but the whole text has to match; a leading part finds
  // nothing.
  EXPECT_FALSE(scene->FindByUuid(L"ABC"));

  // Without a uuid the collection maps a new one; the material keeps none.
  auto stone = std::make_shared<PlainMaterial>(L"Stone");
  ASSERT_TRUE(scene->AddMaterial(stone));
  EXPECT_TRUE(stone->uuid.empty());
  const std::wstring uuid = scene->UuidOfName(L"STONE");
  // 36 characters is the usual text form of a uuid: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(scene->FindByUuid(uuid), stone);
  EXPECT_EQ(scene->UuidOfName(L"Wood"), L"ABC-def");
}

// The uuid belongs to one material object. Copy construction, and both clone methods built on it,
// start with an empty uuid, while assignment brings over the name and leaves the target's own uuid
// in place.
TEST_F(SceneMaterialsTest, CopiesCarryTheNameButNoUuid) {
  PlainMaterial m(L"Marble");
  m.uuid = L"u1";
  PlainMaterial copy(m);
  EXPECT_EQ(copy.name, L"Marble");
  EXPECT_TRUE(copy.uuid.empty());
  EXPECT_TRUE(m.Clone()->uuid.empty());
  EXPECT_TRUE(m.CloneWithUniqueName()->uuid.empty());
  PlainMaterial target(L"T");
  target.uuid = L"kept";
  target = m;
  EXPECT_EQ(target.name, L"Marble");
  EXPECT_EQ(target.uuid, L"kept");
}

TEST_F(SceneMaterialsTest, EqualityIgnoresNameAndUuid) {
  auto a = std::make_shared<PlainMaterial>(L"A"), b = std::make_shared<PlainMaterial>(L"B");
  b->uuid = L"u2";
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_FALSE(a->IsEqual(nullptr));
}

TEST_F(SceneMaterialsTest, BaseRecordIsVersionNameUuid) {
  PlainMaterial m(L"Mat");
  m.uuid = L"u1";
  QuickArchive a(1);
  ASSERT_TRUE(m.Serialize(a));
  // Major 0 and minor 2 take two bytes each, low byte first. Then come two texts, each led by a
  // four-byte length: 3 with "Mat", 2 with "u1". That makes 4 + 4 + 3 + 4 + 2 = 17 bytes.
  EXPECT_EQ(WrittenBytes(a), (std::vector<unsigned char>{0, 0, 2, 0, 3, 0, 0, 0, 'M', 'a', 't', 2, 0, 0, 0, 'u', '1'}));
}

TEST_F(SceneMaterialsTest, ReadingTheBaseRecord) {
  // Takes the plain default name, so a record with an empty name has to come out as
  // DefaultMaterial1.
  Add(L"DefaultMaterial");
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
    bool ok;
    std::wstring name, uuid;
  };
  const std::vector<Case> cases = {
      {"empty name", {0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0, 'u', '1'}, true, L"DefaultMaterial1", L"u1"},
      {"name kept even when taken", {0, 0, 2, 0, 1, 0, 0, 0, 'W', 0, 0, 0, 0}, true, L"W", L""},
      {"minor 1 keeps the uuid", {0, 0, 1, 0, 2, 0, 0, 0, 'O', 'l'}, true, L"Ol", L"before"},
      {"major 1", {1, 0, 2, 0, 1, 0, 0, 0, 'W', 0, 0, 0, 0}, false, L"", L""},
      {"minor 3", {0, 0, 3, 0, 1, 0, 0, 0, 'W', 0, 0, 0, 0}, false, L"", L""},
      {"truncated uuid", {0, 0, 2, 0, 1, 0, 0, 0, 'W', 5, 0, 0, 0, 'u'}, false, L"", L""},
      {"truncated version", {0, 0, 2}, false, L"", L""},
  };
  for (const Case &c : cases) {
    // The material starts with values that no record contains, so a field the read leaves alone
    // can be told from one it sets. A minor 1 record ends after the name, hence the uuid "before"
    // survives it.
    PlainMaterial m(L"Before");
    m.uuid = L"before";
    QuickArchive a(reinterpret_cast<const char *>(c.bytes.data()), static_cast<unsigned>(c.bytes.size()));
    EXPECT_EQ(m.Deserialize(a), c.ok) << c.what;
    // After a failed read only the false result is checked; what the material then holds is left
    // open here.
    if (!c.ok) continue;
    EXPECT_EQ(m.name, c.name) << c.what;
    EXPECT_EQ(m.uuid, c.uuid) << c.what;
  }
}

// The collection: renaming, removing, the default material, references,
// its record and what a record that does not read leaves behind.

std::shared_ptr<MaterialLayeredBRDF> CollectedLayered(const std::wstring &name, const std::wstring &uuid = L"") {
  // Name and uuid are set directly, without a uniqueness check, so tests can build materials that
  // share either one. An empty uuid makes AddMaterial map a generated one.
  auto m = std::make_shared<MaterialLayeredBRDF>();
  m->name = name;
  m->uuid = uuid;
  return m;
}

// Serves as a snapshot: a test compares the bytes from before and after a load to show that names,
// uuids and materials are unchanged.
std::vector<unsigned char> CollectionRecord(SceneMaterials &collection) {
  QuickArchive a(1);
  EXPECT_TRUE(collection.Serialize(a));
  return WrittenBytes(a);
}

// The size is passed apart from the vector so that a caller can present just the front of a
// record; it must not exceed bytes.size().
bool ReadCollection(SceneMaterials &collection, const std::vector<unsigned char> &bytes, size_t size) {
  QuickArchive a(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(size));
  return collection.Deserialize(a);
}

// One material as a collection record stores it: the kind code, then the material's own record.
// The code goes first because the loader needs it to pick the class that reads the rest.
std::vector<unsigned char> MaterialEntry(BaseMaterial &m) {
  QuickArchive a(1);
  a.WriteInt(m.GetKind());
  EXPECT_TRUE(m.Serialize(a));
  return WrittenBytes(a);
}

TEST_F(SceneMaterialsTest, ValidateNameSaysWhy) {
  Add(L"wood");
  // Starts non-empty so that the last check proves a valid name clears the message.
  std::wstring message = L"earlier";
  EXPECT_FALSE(scene->ValidateName(L"Wood", message));
  // The message quotes the name as the caller spelled it, not the stored "wood".
  EXPECT_EQ(message, L"The name, \"Wood\", is already in use");
  EXPECT_FALSE(scene->ValidateName(L"", message));
  EXPECT_EQ(message, L"A name must have at least one character");
  EXPECT_TRUE(scene->ValidateName(L"Stone", message));
  EXPECT_EQ(message, L"");
}

TEST_F(SceneMaterialsTest, RenameKeepsTheUuidInStep) {
  auto old = CollectedLayered(L"Old", L"u-old");
  ASSERT_TRUE(scene->AddMaterial(old));
  Add(L"Taken");
  // A change of letter case only: the uuid entry keeps its spelling.
  old->name = L"old";
  // The caller changes the material's own name first and then passes the old one, which is the key
  // to look up. The new key is taken from the material.
  ASSERT_TRUE(scene->RenameMaterial(L"Old", old));
  // Finding with "OLD" works because the name map ignores case; the key it returns shows that the
  // spelling was updated.
  EXPECT_EQ(scene->Names().find(L"OLD")->first, L"old");
  EXPECT_EQ(scene->Uuids().at(L"u-old"), L"Old");
  // Another name follows into the uuid entry.
  old->name = L"New";
  ASSERT_TRUE(scene->RenameMaterial(L"old", old));
  EXPECT_EQ(scene->FindByName(L"new"), old);
  EXPECT_FALSE(scene->FindByName(L"Old"));
  // A uuid lookup goes through the name stored in the uuid entry, so it finds the material only if
  // that name moved along with the rename.
  EXPECT_EQ(scene->FindByUuid(L"U-OLD"), old);
  EXPECT_EQ(scene->Uuids().at(L"u-old"), L"New");
  // Refusals change nothing.
  old->name = L"TAKEN";
  EXPECT_FALSE(scene->RenameMaterial(L"New", old));
  old->name = L"Free";
  EXPECT_FALSE(scene->RenameMaterial(L"Absent", old));
  EXPECT_FALSE(scene->RenameMaterial(L"New", nullptr));
  // The refused calls left the material's own name at "Free", yet it is still found as "New":
  // lookups go by the map's key, not by the material's field.
  EXPECT_EQ(scene->FindByName(L"New"), old);
  EXPECT_EQ(scene->Count(), 2);
}

TEST_F(SceneMaterialsTest, RemoveTakesTheNameAndItsUuid) {
  ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"Brick", L"u-brick")));
  Add(L"Wall");
  EXPECT_FALSE(scene->RemoveMaterial(L"Stone"));
  ASSERT_TRUE(scene->RemoveMaterial(L"BRICK"));
  EXPECT_FALSE(scene->FindByUuid(L"u-brick"));
  EXPECT_EQ(scene->Uuids().count(L"u-brick"), 0u);
  EXPECT_EQ(scene->Count(), 1);
  // This search goes through the uuid entries by name, ignoring case, and gives the end iterator
  // when none matches. Wall has an entry although it was added without a uuid, since one was
  // generated for it.
  EXPECT_EQ(scene->FindUuidEntryByName(L"brick"), scene->Uuids().end());
  EXPECT_EQ(scene->FindUuidEntryByName(L"WALL")->second, L"Wall");
}

TEST_F(SceneMaterialsTest, CountIsMinusOneWhenTheMapsDiffer) {
  ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"A", L"same")));
  EXPECT_EQ(scene->Count(), 1);
  // A second material with a uuid already mapped keeps the first entry.
  ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"B", L"SAME")));
  // There are now two names but one uuid entry, because "SAME" matches "same" when case is
  // ignored. Count reports such a difference in size as -1 instead of choosing one of the numbers.
  EXPECT_EQ(scene->Count(), -1);
  EXPECT_EQ(scene->FindByUuid(L"same")->name, L"A");
  // The stale element shows that the call replaces the contents of the vector and does not append
  // to them.
  std::vector<std::wstring> names = {L"stale"};
  scene->GetMaterialNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B"}));
}

TEST_F(SceneMaterialsTest, TheDefaultMaterialIsEnteredOnce) {
  scene->AddDefaultMaterial();
  scene->AddDefaultMaterial();
  EXPECT_EQ(scene->Count(), 1);
  auto m = std::dynamic_pointer_cast<MaterialLayeredBRDF>(scene->GetDefaultMaterial());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->name, L"Default_Lumo_Material");
  EXPECT_TRUE(m->uuid.empty());
  // The generated uuid lives in the collection's map only; the material's own field stays empty.
  EXPECT_EQ(scene->UuidOfName(L"Default_Lumo_Material").size(), 36u);
  ASSERT_EQ(m->layers.size(), 1u);
  EXPECT_EQ(m->layers[0]->GetKind(), BRDFKind::Diffuse);
  EXPECT_EQ(m->layers[0]->name, L"Diffuse");
  // Each entry has layers of its own.
  scene->Clear();
  scene->AddDefaultMaterial();
  auto again = std::dynamic_pointer_cast<MaterialLayeredBRDF>(scene->GetDefaultMaterial());
  // The pointer m keeps the first material alive after Clear, so the second cannot reuse its
  // address and the comparison is meaningful.
  ASSERT_TRUE(again && again != m);
  EXPECT_NE(again->layers[0], m->layers[0]);
  EXPECT_TRUE(again->IsEqual(m));
}

TEST_F(SceneMaterialsTest, ClonesAndReferencesByName) {
  auto brick = CollectedLayered(L"Brick", L"u-brick");
  brick->layers.push_back(std::make_shared<Diffuse_BRDF>());
  ASSERT_TRUE(scene->AddMaterial(brick));
  // CloneByName returns a copy that is not entered, so Count stays at 1 below. The layers are
  // copied too, so editing the clone leaves the original alone.
  auto clone = std::dynamic_pointer_cast<MaterialLayeredBRDF>(scene->CloneByName(L"brick"));
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->name, L"Brick1");
  EXPECT_TRUE(clone->uuid.empty());
  EXPECT_NE(clone->layers[0], brick->layers[0]);
  EXPECT_EQ(scene->Count(), 1);
  EXPECT_FALSE(scene->CloneByName(L"Stone"));

  // The reference gets the uuid mapped to the name, found without regard to case. Its own name is
  // an ordinary default one, and the pointer to the material stays empty.
  auto reference = scene->MakeReference(L"BRICK");
  EXPECT_EQ(reference->ref_uuid, L"u-brick");
  EXPECT_EQ(reference->name, L"DefaultMaterial");
  EXPECT_FALSE(reference->ref_material);
  // An unknown name still gives a reference object, with an empty uuid, so the result can be
  // dereferenced here.
  EXPECT_EQ(scene->MakeReference(L"Stone")->ref_uuid, L"");
}

TEST_F(SceneMaterialsTest, DumpAndAssets) {
  ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"b", L"u2")));
  // Added after "b" but expected first below: both outputs follow the order of the maps, not the
  // order of adding.
  ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"A", L"u1")));
  std::wostringstream dump;
  scene->Dump(dump);
  EXPECT_EQ(dump.str(), L"A A\nb b\nBeginning UUIDs\nu1 A\nu2 b\n");

  std::wostringstream text;
  XMLAssetWriter writer(text);
  scene->WriteXML(writer);
  const std::wstring xml = text.str();
  const size_t a = xml.find(L"url=\"/A\""), b = xml.find(L"url=\"/b\"");
  // Both must be found before they are compared: npos is the largest size_t, so a missing "b"
  // would pass the less-than check.
  ASSERT_NE(a, std::wstring::npos);
  ASSERT_NE(b, std::wstring::npos);
  EXPECT_LT(a, b);
  EXPECT_EQ(xml.find(L"<Assets>"), std::wstring::npos);
}

// The collection that every failing load below must leave as it was.
class SceneMaterialsLoadTest : public SceneMaterialsTest {
protected:
  void SetUp() override {
    // The base SetUp empties the collection, so it has to run before the two materials go in. The
    // snapshot is taken last, and their uuids are given explicitly to keep its bytes predictable.
    SceneMaterialsTest::SetUp();
    ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"Brick", L"u-brick")));
    ASSERT_TRUE(scene->AddMaterial(CollectedLayered(L"Wall", L"u-wall")));
    before = CollectionRecord(*scene);
  }
  std::vector<unsigned char> before;
};

TEST_F(SceneMaterialsLoadTest, ARecordReadsBackByteForByte) {
  SceneMaterials copy(*scene);
  // Emptied so that whatever the comparison finds can only have come from the record.
  copy.Clear();
  ASSERT_TRUE(ReadCollection(copy, before, before.size()));
  EXPECT_EQ(CollectionRecord(copy), before);
  EXPECT_EQ(copy.Count(), 2);
}

TEST_F(SceneMaterialsLoadTest, FailedLoadsChangeNothing) {
  auto first = CollectedLayered(L"Twin"), second = CollectedLayered(L"TWIN");
  // The largest signed 32-bit number, so it does not look negative when read as an int. The
  // records that use it hold a single entry, and the load has to fail when the data runs out.
  const uint32_t huge = 0x7FFFFFFF;
  struct Case {
    const char *what;
    std::vector<unsigned char> bytes;
  };
  // A 0.1 record holds only a count and the material entries; 0.2 adds a counted table of uuid and
  // name pairs. In 0.1 a name repeated in another case is refused. The unknown kind case puts code
  // 15 where the first entry's kind belongs.
  const std::vector<Case> cases = {
      {"0.1 repeating a name",
       RecordBuilder().Version(0, 1).U32(2).Append(MaterialEntry(*first)).Append(MaterialEntry(*second)).Bytes()},
      {"0.1 material count 0x7FFFFFFF", RecordBuilder().Version(0, 1).U32(huge).Append(MaterialEntry(*first)).Bytes()},
      {"0.2 material count 0x7FFFFFFF",
       RecordBuilder().Version(0, 2).U32(huge).Append(MaterialEntry(*first)).U32(0).Bytes()},
      {"0.2 uuid count 0x7FFFFFFF",
       RecordBuilder().Version(0, 2).U32(1).Append(MaterialEntry(*first)).U32(huge).Utf8("u").Utf8("Twin").Bytes()},
      {"0.2 unknown kind", RecordBuilder().Version(0, 2).U32(1).I32(15).Append(MaterialEntry(*first)).U32(0).Bytes()},
      {"major 1", RecordBuilder().Version(1, 2).U32(0).U32(0).Bytes()},
      {"minor 3", RecordBuilder().Version(0, 3).U32(0).U32(0).Bytes()},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(ReadCollection(*scene, c.bytes, c.bytes.size())) << c.what;
    EXPECT_EQ(CollectionRecord(*scene), before) << c.what;
  }
}

TEST_F(SceneMaterialsLoadTest, EveryCutOfARecordFailsAndChangesNothing) {
  // A separate instance, so building the record leaves the shared collection and its snapshot
  // alone.
  SceneMaterials other;
  ASSERT_TRUE(other.AddMaterial(CollectedLayered(L"Stone", L"u-stone")));
  ASSERT_TRUE(other.AddMaterial(CollectedLayered(L"Tile", L"u-tile")));
  const std::vector<unsigned char> record = CollectionRecord(other);
  // Starts at 0 bytes and stops one short of the full length. A load must therefore not touch the
  // collection until the whole record has been read, since a cut near the end fails after most of
  // it was parsed.
  for (size_t n = 0; n < record.size(); ++n) {
    ASSERT_FALSE(ReadCollection(*scene, record, n)) << n;
    ASSERT_EQ(CollectionRecord(*scene), before) << n;
  }
  ASSERT_TRUE(ReadCollection(*scene, record, record.size()));
  // A successful load replaces the old contents and does not merge: Brick and Wall are gone.
  EXPECT_EQ(CollectionRecord(*scene), record);
}

TEST_F(SceneMaterialsLoadTest, AnOlderRecordReadsIntoTheEmptiedCollection) {
  // A layered material of the oldest kind stores a bare name, which reading
  // makes unique among what the load has read so far: "Wall2" becomes
  // "Wall" although the collection held a Wall before the load.
  const std::vector<unsigned char> oldLayered =
      RecordBuilder().Version(0, 1).U32(0).I32(1).I32(0).Utf8("Wall2").Bytes();
  // Both entries hold the same bytes. The first "Wall2" loses its digit and becomes "Wall"; the
  // second does the same, finds that taken and becomes "Wall1".
  const std::vector<unsigned char> record = RecordBuilder()
                                                .Version(0, 1)
                                                .U32(2)
                                                .I32(MaterialKind::LayeredBRDF)
                                                .Append(oldLayered)
                                                .I32(MaterialKind::LayeredBRDF)
                                                .Append(oldLayered)
                                                .Bytes();
  ASSERT_TRUE(ReadCollection(*scene, record, record.size()));
  std::vector<std::wstring> names;
  scene->GetMaterialNames(names);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Wall", L"Wall1"}));
  EXPECT_EQ(scene->Count(), 2);
  EXPECT_FALSE(scene->FindByName(L"Brick"));
  // A 0.1 record has no uuid table, so the uuids are generated as the materials are entered; the
  // round trip from name to uuid and back shows they are mapped.
  EXPECT_TRUE(scene->FindByUuid(scene->UuidOfName(L"wall1")));
}

TEST_F(SceneMaterialsLoadTest, Minor2EntersWhatItReadsAsItIs) {
  auto first = CollectedLayered(L"Twin", L"u1"), second = CollectedLayered(L"twin", L"u2");
  // Two entries whose names differ only in case, but a single uuid pair. A 0.1 load refuses such a
  // repeat, while 0.2 accepts the record and drops the second material.
  const std::vector<unsigned char> record = RecordBuilder()
                                                .Version(0, 2)
                                                .U32(2)
                                                .Append(MaterialEntry(*first))
                                                .Append(MaterialEntry(*second))
                                                .U32(1)
                                                .Utf8("u1")
                                                .Utf8("Twin")
                                                .Bytes();
  ASSERT_TRUE(ReadCollection(*scene, record, record.size()));
  // Of two with one name the first stays; one uuid pair for one material.
  EXPECT_EQ(scene->Count(), 1);
  EXPECT_EQ(scene->FindByName(L"TWIN")->uuid, L"u1");
  const std::vector<unsigned char> shortTable =
      RecordBuilder().Version(0, 2).U32(1).Append(MaterialEntry(*first)).U32(0).Bytes();
  ASSERT_TRUE(ReadCollection(*scene, shortTable, shortTable.size()));
  // The uuid table is taken as read and nothing is generated to fill it: one name against no uuids
  // gives -1. The material's own "u1" does not help the lookup below, which uses the table alone.
  EXPECT_EQ(scene->Count(), -1);
  EXPECT_FALSE(scene->FindByUuid(L"u1"));
}

} // namespace
