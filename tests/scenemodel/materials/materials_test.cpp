// The material base (with a small test kind) and the scene material
// collection: unique names, entering and finding materials, the base record.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/materials/scene_materials.h"
#include "tests/scenemodel/archive_bytes.h"

using namespace TmkLumoCore;

namespace {

// The least material kind: only the base record.
class PlainMaterial : public BaseMaterial {
public:
  PlainMaterial() { Reset(); }
  explicit PlainMaterial(const std::wstring &n) { name = n; }
  int GetKind() const override { return 0; }
  void Reset() override { ResetBase(); }
  std::shared_ptr<BaseMaterial> CloneWithUniqueName() const override {
    auto copy = std::make_shared<PlainMaterial>(*this);
    copy->name = SceneMaterials::GetInstance()->MakeUniqueName(name);
    return copy;
  }
  std::shared_ptr<BaseMaterial> Clone() const override { return std::make_shared<PlainMaterial>(*this); }
  bool IsEqual(const std::shared_ptr<BaseMaterial> &o) const override { return IsSameKind(o); }
};

class SceneMaterialsTest : public ::testing::Test {
protected:
  void SetUp() override { scene->Clear(); }
  void TearDown() override { scene->Clear(); }
  void Add(const std::wstring &name) { ASSERT_TRUE(scene->AddMaterial(std::make_shared<PlainMaterial>(name))); }
  std::shared_ptr<SceneMaterials> scene = SceneMaterials::GetInstance();
};

TEST_F(SceneMaterialsTest, OneInstance) { EXPECT_EQ(SceneMaterials::GetInstance(), scene); }

TEST_F(SceneMaterialsTest, NewMaterialsAreNumberedAsTheyAreAdded) {
  std::vector<std::wstring> names;
  for (int i = 0; i < 3; ++i) {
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

TEST_F(SceneMaterialsTest, MakeUniqueName) {
  struct Case {
    std::vector<std::wstring> present;
    std::wstring wanted, want;
  };
  const std::vector<Case> cases = {
      {{}, L"2nd coat", L"a2nd_coat"},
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
    scene->Clear();
    for (const auto &n : c.present) Add(n);
    EXPECT_EQ(scene->MakeUniqueName(c.wanted), c.want);
  }
}

TEST_F(SceneMaterialsTest, AddAndFind) {
  auto wood = std::make_shared<PlainMaterial>(L"WOOD");
  wood->uuid = L"ABC-def";
  ASSERT_TRUE(scene->AddMaterial(wood));
  EXPECT_FALSE(scene->AddMaterial(std::make_shared<PlainMaterial>(L"Wood")));
  EXPECT_FALSE(scene->AddMaterial(std::make_shared<PlainMaterial>(L"")));
  EXPECT_FALSE(scene->AddMaterial(nullptr));
  EXPECT_EQ(scene->FindByName(L"wood"), wood);
  EXPECT_EQ(scene->FindByUuid(L"abc-DEF"), wood);
  EXPECT_FALSE(scene->FindByUuid(L"ABC"));

  // Without a uuid the collection maps a new one; the material keeps none.
  auto stone = std::make_shared<PlainMaterial>(L"Stone");
  ASSERT_TRUE(scene->AddMaterial(stone));
  EXPECT_TRUE(stone->uuid.empty());
  const std::wstring uuid = scene->UuidOfName(L"STONE");
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(scene->FindByUuid(uuid), stone);
  EXPECT_EQ(scene->UuidOfName(L"Wood"), L"ABC-def");
}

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
  EXPECT_EQ(WrittenBytes(a), (std::vector<unsigned char>{0, 0, 2, 0, 3, 0, 0, 0, 'M', 'a', 't', 2, 0, 0, 0, 'u', '1'}));
}

TEST_F(SceneMaterialsTest, ReadingTheBaseRecord) {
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
    PlainMaterial m(L"Before");
    m.uuid = L"before";
    QuickArchive a(reinterpret_cast<const char *>(c.bytes.data()), static_cast<unsigned>(c.bytes.size()));
    EXPECT_EQ(m.Deserialize(a), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(m.name, c.name) << c.what;
    EXPECT_EQ(m.uuid, c.uuid) << c.what;
  }
}

} // namespace
