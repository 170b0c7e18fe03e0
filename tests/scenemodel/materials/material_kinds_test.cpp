// The fifteen material kinds: the factory, what Reset keeps, which children
// copies clone or share, the equality rules, the records that cannot be
// written, multi-materials appending, references resolved through the scene
// collection (and bounded where they reach themselves), linked ids, a whole
// tree read back byte for byte, and the mapping-channel walk.
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/materials/mapping_channel_walk.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/bulge_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "scenemodel/textures/uvw_texture.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "tests/scenemodel/archive_bytes.h"
#include "tests/scenemodel/material_tree.h"
#include "tests/scenemodel/record_builder.h"

using namespace TmkLumoCore;
using materialtree::Layered;
using materialtree::Named;

namespace {

using MaterialPtr = std::shared_ptr<BaseMaterial>;

// Writes the material into a fresh archive and returns the bytes. The check is not fatal, so after
// a failed write the test goes on with whatever was written so far. The parameter is not const
// because writing can change a material: a reference sets its ref_material while it is stored.
std::vector<unsigned char> KindsRecord(BaseMaterial &m) {
  QuickArchive a(1);
  EXPECT_TRUE(m.Serialize(a));
  return WrittenBytes(a);
}

// Hands the result of Deserialize back instead of checking it, because some tests expect a read to
// fail.
bool KindsRead(BaseMaterial &m, const std::vector<unsigned char> &bytes) {
  QuickArchive a(reinterpret_cast<const char *>(bytes.data()), static_cast<unsigned>(bytes.size()));
  return m.Deserialize(a);
}

// Takes the head by value, so the caller's vector stays as it was while the copy grows.
std::vector<unsigned char> Concat(std::vector<unsigned char> head, const std::vector<unsigned char> &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The scene collection is one instance for the whole process. A material left over from another
// test would change which unique names are free and which uuids a reference can resolve, so it is
// emptied both before and after each test.
class MaterialKindsTest : public ::testing::Test {
protected:
  void SetUp() override { scene->Clear(); }
  void TearDown() override { scene->Clear(); }
  std::shared_ptr<SceneMaterials> scene = SceneMaterials::GetInstance();
};

// Walks the codes 0 to 14 and pins the class, the plugin type and what Reset does to the name and
// the uuid. Kinds that keep one also keep the other, so a single flag covers both.
TEST_F(MaterialKindsTest, FactoryGivesEachKindItsClassAndResetItsNamingRule) {
  struct Case {
    int code;
    const char *type;
    bool resetKeepsName;
  };
  // The empty type strings for the codes 4, 6 and 13 are expected values: these kinds report no
  // plugin type.
  const std::vector<Case> cases = {
      {0, "MtlSingleBRDF", false},
      {1, "MtlTormak", false},
      {2, "MtlMulti", false},
      {3, "MtlBump", false},
      {4, "", false},
      {5, "Mtl2Sided", true},
      {6, "", true},
      {7, "MtlSkp2Sided", true},
      {8, "MtlOverrideEnvironment", true},
      {9, "MtlDisplaced", true},
      {10, "MtlObjectExclusion", true},
      {11, "MtlAlphaContribution", true},
      {12, "MtlAngleBlend", true},
      {13, "", false},
      {14, "MtlToon", true},
  };
  for (const Case &c : cases) {
    MaterialPtr m = CreateMaterial(c.code);
    // Fatal, because the checks below dereference the pointer.
    ASSERT_TRUE(m) << c.code;
    EXPECT_EQ(m->GetKind(), c.code);
    EXPECT_EQ(m->GetPluginType(), c.type) << c.code;
    EXPECT_EQ(m->GetCategory(), "material");
    EXPECT_EQ(m->name, L"DefaultMaterial");
    EXPECT_TRUE(m->uuid.empty());
    // Both values are moved away from their defaults first. Otherwise a Reset that keeps them
    // could not be told from one that restores them.
    m->name = L"Mine";
    m->uuid = L"u1";
    m->Reset();
    EXPECT_EQ(m->name, c.resetKeepsName ? L"Mine" : L"DefaultMaterial") << c.code;
    EXPECT_EQ(m->uuid, c.resetKeepsName ? L"u1" : L"") << c.code;
  }
  // The first code past the end, a negative one and both integer limits give a null pointer, so
  // callers can test a kind code by creating a material from it.
  for (int code : {15, -1, INT_MIN, INT_MAX}) EXPECT_FALSE(CreateMaterial(code)) << code;
}

TEST_F(MaterialKindsTest, LayersOfOneKindAndTheLayerThatResetKeeps) {
  auto layered = Layered(L"L", {BRDFKind::Phong, BRDFKind::Diffuse});
  // Puts the same object into two slots, giving Phong, Diffuse, Phong. The search returns one
  // entry per matching slot, so the shared layer comes back twice.
  layered->layers.push_back(layered->layers[0]);
  const auto phong = layered->FindBRDFsOfKind(BRDFKind::Phong);
  EXPECT_EQ(phong, (std::vector<std::shared_ptr<Base_BRDF>>{layered->layers[0], layered->layers[0]}));
  EXPECT_TRUE(layered->FindBRDFsOfKind(BRDFKind::Glass).empty());
  layered->Reset();
  EXPECT_TRUE(layered->layers.empty());

  // Unlike a layered material, which Reset empties, a single-BRDF material keeps the very same
  // BRDF object. Its flag and its name still go back to their defaults.
  auto single = Named<MaterialSingleBRDF>(L"S");
  single->brdf = CreateBRDF(BRDFKind::Mirror);
  single->flag_2 = 3;
  const auto brdf = single->brdf;
  single->Reset();
  EXPECT_EQ(single->brdf, brdf);
  EXPECT_EQ(single->flag_2, 0);
  EXPECT_EQ(single->name, L"DefaultMaterial");
}

// For these three kinds the child is mandatory. It has to be checked before the version header
// goes out, so that a refused write leaves the archive at position 0.
TEST_F(MaterialKindsTest, RecordsWithoutTheirBareChildWriteNoByte) {
  MaterialSingleBRDF single;
  MaterialBump bump;
  MaterialLinked linked;
  for (BaseMaterial *m : std::vector<BaseMaterial *>{&single, &bump, &linked}) {
    QuickArchive a(1);
    EXPECT_FALSE(m->Serialize(a)) << m->GetKind();
    EXPECT_EQ(a.WritePosition(), 0u) << m->GetKind();
  }
  single.brdf = CreateBRDF(BRDFKind::Diffuse);
  // A child without any layers is enough: what counts is that the child exists, not what it
  // contains.
  bump.base_mtl = Layered(L"Base", {});
  linked.linked_material = Layered(L"Linked", {});
  for (BaseMaterial *m : std::vector<BaseMaterial *>{&single, &bump, &linked}) {
    QuickArchive a(1);
    EXPECT_TRUE(m->Serialize(a)) << m->GetKind();
  }
}

TEST_F(MaterialKindsTest, ClonesCloneOrShareChildrenByKind) {
  auto layered = Layered(L"L", {BRDFKind::Diffuse, BRDFKind::Phong});
  layered->uuid = L"u1";
  // Both ways of cloning must drop the uuid, since references look materials up by it and a copy
  // with the same uuid would be ambiguous.
  for (const MaterialPtr &c : {layered->Clone(), layered->CloneWithUniqueName()}) {
    const auto &copy = static_cast<MaterialLayeredBRDF &>(*c);
    EXPECT_TRUE(copy.uuid.empty());
    ASSERT_EQ(copy.layers.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      // Different pointers with equal contents show a deep copy: changing a layer of the copy
      // leaves the source alone.
      EXPECT_NE(copy.layers[i], layered->layers[i]);
      EXPECT_TRUE(copy.layers[i]->IsEqual(layered->layers[i]));
    }
  }

  auto single = Named<MaterialSingleBRDF>(L"S");
  single->brdf = CreateBRDF(BRDFKind::Mirror);
  // Here the BRDF is shared instead, in both clones, so an edit made through the copy also shows
  // in the source.
  EXPECT_EQ(std::static_pointer_cast<MaterialSingleBRDF>(single->Clone())->brdf, single->brdf);
  EXPECT_EQ(std::static_pointer_cast<MaterialSingleBRDF>(single->CloneWithUniqueName())->brdf, single->brdf);

  // The clone's sub-materials are the source's: renaming one renames both.
  auto multi = Named<MaterialMulti>(L"M");
  multi->materials = {Layered(L"Sub", {})};
  std::static_pointer_cast<MaterialMulti>(multi->Clone())->materials[0]->name = L"Renamed";
  EXPECT_EQ(multi->materials[0]->name, L"Renamed");

  auto front = Layered(L"Front", {});
  // Occupies the name "Front" in the collection, so that a child cloned with a unique name has to
  // become "Front1".
  ASSERT_TRUE(scene->AddMaterial(front));
  auto sides = Named<Material2Sided>(L"Sides");
  sides->front = front;
  sides->translucency_tex = CreateTexture(TextureKind::Checker);
  auto sidesClone = std::static_pointer_cast<Material2Sided>(sides->Clone());
  // A two-sided material clones its front material but shares its translucency texture. A plain
  // clone also leaves the front's name alone, even though the collection already holds it.
  EXPECT_NE(sidesClone->front, front);
  EXPECT_TRUE(sidesClone->front->IsEqual(front));
  EXPECT_EQ(sidesClone->front->name, L"Front");
  EXPECT_EQ(sidesClone->translucency_tex, sides->translucency_tex);
  auto sidesUnique = std::static_pointer_cast<Material2Sided>(sides->CloneWithUniqueName());
  EXPECT_EQ(sidesUnique->front->name, L"Front1");
  EXPECT_EQ(sidesUnique->translucency_tex, sides->translucency_tex);

  auto bump = Named<MaterialBump>(L"Bump");
  bump->base_mtl = front;
  bump->bump_tex = CreateTexture(TextureKind::Checker);
  // The unique name is "Front1" again, although the two-sided clone above already has a child of
  // that name: clones do not enter the collection, so they take up no name there. Unlike the
  // translucency texture above, the bump texture is cloned.
  auto bumpUnique = std::static_pointer_cast<MaterialBump>(bump->CloneWithUniqueName());
  EXPECT_EQ(bumpUnique->base_mtl->name, L"Front1");
  EXPECT_NE(bumpUnique->bump_tex, bump->bump_tex);
  EXPECT_TRUE(bumpUnique->bump_tex->IsEqual(bump->bump_tex));
  EXPECT_EQ(std::static_pointer_cast<MaterialBump>(bump->Clone())->base_mtl->name, L"Front");

  // Deliberate: a plain Clone of a toon material renames its base material.
  auto toon = Named<MaterialToon>(L"Toon");
  toon->base_mtl = front;
  auto toonClone = std::static_pointer_cast<MaterialToon>(toon->Clone());
  EXPECT_EQ(toonClone->name, L"Toon");
  EXPECT_EQ(toonClone->base_mtl->name, L"Front1");

  auto linked = Named<MaterialLinked>(L"Link");
  linked->linked_material = front;
  linked->id.SetNumber(42);
  auto linkedClone = std::static_pointer_cast<MaterialLinked>(linked->Clone());
  // The linked material is copied into a new object, and the id travels along with its number.
  EXPECT_NE(linkedClone->linked_material, front);
  EXPECT_EQ(linkedClone->id.GetNumber(), 42);

  // Instances and references keep their name in both clones, even when the
  // collection holds it.
  auto instance = std::make_shared<MaterialInstance>(front);
  instance->uuid = L"u2";
  auto reference = Named<MaterialReference>(L"Front");
  reference->ref_uuid = L"r";
  reference->ref_material = front;
  for (const MaterialPtr &m : std::vector<MaterialPtr>{instance, reference}) {
    for (const MaterialPtr &c : {m->Clone(), m->CloneWithUniqueName()}) {
      EXPECT_EQ(c->name, L"Front");
      EXPECT_TRUE(c->uuid.empty());
    }
  }
  // An instance goes on pointing at the same material, even when cloned with a unique name.
  EXPECT_EQ(std::static_pointer_cast<MaterialInstance>(instance->CloneWithUniqueName())->material, front);
  auto referenceCopy = std::static_pointer_cast<MaterialReference>(reference->CloneWithUniqueName());
  EXPECT_EQ(referenceCopy->ref_uuid, L"r");
  // The copy of a reference keeps only the uuid. Its material stays empty until it is looked up
  // again, for example when the copy is written.
  EXPECT_FALSE(referenceCopy->ref_material);
}

// Two materials of one kind named A and B, then changed by `change`.
template <class M> std::pair<MaterialPtr, MaterialPtr> KindsPair(const std::function<void(M &, M &)> &change) {
  // The names differ on purpose, so each pair built here that is expected to be equal also shows
  // that names play no part in equality.
  auto a = Named<M>(L"A"), b = Named<M>(L"B");
  change(*a, *b);
  return {a, b};
}

TEST_F(MaterialKindsTest, EqualityRules) {
  using Pair = std::pair<MaterialPtr, MaterialPtr>;
  // Each case holds a function instead of a finished pair, so its materials are only built when
  // the loop reaches it.
  struct Case {
    const char *what;
    std::function<Pair()> make;
    bool equal;
  };
  const MaterialPtr shared = Layered(L"Shared", {BRDFKind::Diffuse});
  const std::vector<Case> cases = {
      {"names and uuids are not compared",
       [] { return KindsPair<MaterialAlphaContribution>([](auto &, auto &b) { b.uuid = L"u"; }); }, true},
      {"an instance is not equal to itself",
       [] {
         // IsEqual cannot serve as an identity test for instances: even the same object on both
         // sides gives false.
         MaterialPtr i = std::make_shared<MaterialInstance>();
         return Pair(i, i);
       },
       false},
      {"angle blends holding the same materials",
       [shared] { return KindsPair<MaterialAngleBlend>([&](auto &a, auto &b) { a.mtl_one = b.mtl_one = shared; }); },
       true},
      {"an angle blend and its clone",
       [shared] {
         // The clone owns a copy of mtl_two. Its contents match, but the pointer differs, and that
         // makes the blends unequal.
         auto a = Named<MaterialAngleBlend>(L"A");
         a->mtl_two = shared;
         return Pair(a, a->Clone());
       },
       false},
      {"an angle blend without materials and its clone",
       [] {
         // With nothing to copy, both sides hold null pointers, which count as equal.
         auto a = Named<MaterialAngleBlend>(L"A");
         return Pair(a, a->Clone());
       },
       true},
      {"the same layers in another order",
       [] {
         // Layers are compared slot by slot, so the same set in another order is a different
         // material.
         return Pair(Layered(L"A", {BRDFKind::Diffuse, BRDFKind::Phong}),
                     Layered(L"B", {BRDFKind::Phong, BRDFKind::Diffuse}));
       },
       false},
      {"a front material against none",
       [shared] { return KindsPair<Material2Sided>([&](auto &a, auto &) { a.front = shared; }); }, false},
      {"one colour component apart",
       [] { return KindsPair<Material2Sided>([](auto &, auto &b) { b.transparency.g = 0.5f; }); }, false},
      {"toon line units apart", [] { return KindsPair<MaterialToon>([](auto &, auto &b) { b.line_units = 2.0f; }); },
       false},
      {"bump multipliers apart",
       [shared] {
         // Both sides share the base material, which leaves the multiplier as the only possible
         // cause of the difference.
         return KindsPair<MaterialBump>([&](auto &a, auto &b) {
           a.base_mtl = b.base_mtl = shared;
           b.bump_tex_mult = 1.5f;
         });
       },
       false},
      {"a background texture against none",
       [] {
         return KindsPair<MaterialOverrideEnvironment>(
             [](auto &a, auto &) { a.bg_tex = CreateTexture(TextureKind::Checker); });
       },
       false},
      {"object names in another letter case",
       [] {
         return KindsPair<MaterialObjectExclusion>([](auto &a, auto &b) {
           a.objects = {L"Door", L"wall"};
           b.objects = {L"DOOR", L"Wall"};
         });
       },
       true},
      {"object names in another order",
       [] {
         // Letter case is ignored, as the case above shows, but position is not: the name lists
         // are compared entry by entry.
         return KindsPair<MaterialObjectExclusion>([](auto &a, auto &b) {
           a.objects = {L"Door", L"Wall"};
           b.objects = {L"Wall", L"Door"};
         });
       },
       false},
      {"linked ids in another letter case, equal linked materials",
       [shared] {
         return KindsPair<MaterialLinked>([&](auto &a, auto &b) {
           // The kind is set before the text because SetText is ignored on an id that holds a
           // number.
           a.id.id_kind = b.id.id_kind = 1;
           a.id.SetText(L"Host");
           b.id.SetText(L"hOST");
           a.linked_material = shared;
           // A clone is enough here: linked materials are compared by content, not by pointer as
           // in an angle blend.
           b.linked_material = shared->Clone();
         });
       },
       true},
      {"references to no material, uuids in another letter case",
       [] {
         return KindsPair<MaterialReference>([](auto &a, auto &b) {
           a.ref_uuid = L"abc-DEF";
           b.ref_uuid = L"ABC-def";
         });
       },
       true},
  };
  for (const Case &c : cases) {
    const Pair p = c.make();
    // Each pair is compared both ways, so a rule that only looks at one side, such as a texture
    // missing on the left, would show up.
    EXPECT_EQ(p.first->IsEqual(p.second), c.equal) << c.what;
    EXPECT_EQ(p.second->IsEqual(p.first), c.equal) << c.what;
  }
}

TEST_F(MaterialKindsTest, MultiAppendsTheSubMaterialsItReads) {
  auto stored = Named<MaterialMulti>(L"Stored");
  stored->materials = {Layered(L"A", {BRDFKind::Diffuse})};
  const auto bytes = KindsRecord(*stored);

  auto held = Layered(L"Held", {});
  auto multi = Named<MaterialMulti>(L"M");
  // Reading a multi-material does not clear its list. The held material stays at index 0 and the
  // stored one follows at index 1, giving two entries, while the name is replaced by the stored
  // one.
  multi->materials = {held};
  ASSERT_TRUE(KindsRead(*multi, bytes));
  ASSERT_EQ(multi->materials.size(), 2u);
  EXPECT_EQ(multi->materials[0], held);
  EXPECT_TRUE(multi->materials[1]->IsEqual(stored->materials[0]));
  EXPECT_EQ(multi->name, L"Stored");

  // To get exactly the stored list, read into a new material: the same bytes then give one entry.
  auto fresh = CreateMaterial(MaterialKind::Multi);
  ASSERT_TRUE(KindsRead(*fresh, bytes));
  EXPECT_EQ(static_cast<MaterialMulti &>(*fresh).materials.size(), 1u);
}

TEST_F(MaterialKindsTest, ReferenceStoresTheCollectionsMaterialOfTheMoment) {
  auto collected = Layered(L"Collected", {BRDFKind::Glass});
  collected->uuid = L"ABC-1";
  ASSERT_TRUE(scene->AddMaterial(collected));

  auto reference = Named<MaterialReference>(L"R");
  // Spelled in another letter case than the collection's uuid. The lookup still finds the
  // material, and the record keeps the reference's own spelling.
  reference->ref_uuid = L"abc-1";
  // Layout of the record: the reference's version, the version of the common part with name and
  // uuid, the uuid referred to, a byte saying that a material follows, and its kind code, here 1
  // for a layered material. That material's complete record comes next.
  const auto head = RecordBuilder().Version(0, 2).Version(0, 2).Utf8("R").Utf8("").Utf8("abc-1").Byte(1).I32(1);
  EXPECT_EQ(KindsRecord(*reference), Concat(head.Bytes(), KindsRecord(*collected)));
  // Writing has a side effect: the material found in the collection is now held by the reference.
  EXPECT_EQ(reference->ref_material, collected);

  // Read back, the material is the reference's own copy, not the collection's.
  auto back = Named<MaterialReference>(L"Back");
  ASSERT_TRUE(KindsRead(*back, KindsRecord(*reference)));
  ASSERT_TRUE(back->ref_material);
  EXPECT_NE(back->ref_material, collected);
  EXPECT_TRUE(back->ref_material->IsEqual(collected));
  EXPECT_TRUE(back->IsEqual(reference));

  // An unknown uuid stores no material, also when one was held.
  auto lost = Named<MaterialReference>(L"Lost");
  lost->ref_uuid = L"no-such-uuid";
  // The failed lookup wins over the held material: the presence byte is 0, nothing follows it, and
  // the held pointer is cleared.
  lost->ref_material = collected;
  const auto lostHead = RecordBuilder().Version(0, 2).Version(0, 2).Utf8("Lost").Utf8("").Utf8("no-such-uuid").Byte(0);
  EXPECT_EQ(KindsRecord(*lost), lostHead.Bytes());
  EXPECT_FALSE(lost->ref_material);

  // Record 0.1 leaves the material the reference held.
  const auto old = RecordBuilder().Version(0, 1).Version(0, 2).Utf8("Old").Utf8("").Utf8("abc-1");
  auto holding = Named<MaterialReference>(L"Holding");
  holding->ref_material = collected;
  ASSERT_TRUE(KindsRead(*holding, old.Bytes()));
  EXPECT_EQ(holding->ref_material, collected);
  auto empty = Named<MaterialReference>(L"Empty");
  // The collection does hold a match for "abc-1" at this point, yet the material stays empty:
  // reading such a record does not look it up.
  ASSERT_TRUE(KindsRead(*empty, old.Bytes()));
  EXPECT_FALSE(empty->ref_material);
  EXPECT_EQ(empty->ref_uuid, L"abc-1");

  MaterialReference copy(*reference);
  EXPECT_FALSE(copy.ref_material);
  EXPECT_EQ(copy.ref_uuid, L"abc-1");
}

TEST_F(MaterialKindsTest, AReferenceThatReachesItselfIsStoredAndComparedOnce) {
  auto loop = Named<MaterialMulti>(L"Loop");
  loop->uuid = L"loop-uuid";
  auto inner = Named<MaterialReference>(L"Inner");
  // Closes the circle: Loop holds Inner, and Inner resolves to Loop. Without a stop, writing or
  // comparing would recurse forever. The other letter case shows that the stop does not depend on
  // spelling.
  inner->ref_uuid = L"LOOP-UUID";
  loop->materials = {inner};
  ASSERT_TRUE(scene->AddMaterial(loop));

  auto outer = Named<MaterialReference>(L"Outer");
  outer->ref_uuid = L"loop-uuid";
  const auto bytes = KindsRecord(*outer);
  auto back = Named<MaterialReference>(L"Back");
  ASSERT_TRUE(KindsRead(*back, bytes));
  // Outer holds Loop, whose reference met Loop again and stored no material.
  auto storedLoop = std::dynamic_pointer_cast<MaterialMulti>(back->ref_material);
  ASSERT_TRUE(storedLoop);
  ASSERT_EQ(storedLoop->materials.size(), 1u);
  auto storedInner = std::dynamic_pointer_cast<MaterialReference>(storedLoop->materials[0]);
  ASSERT_TRUE(storedInner);
  // Only the material is left out. The uuid is still stored, so the reference can be resolved
  // later.
  EXPECT_EQ(storedInner->ref_uuid, L"LOOP-UUID");
  EXPECT_FALSE(storedInner->ref_material);
  // Serializing the loop itself ends the same way, and again next time.
  EXPECT_EQ(KindsRecord(*loop), KindsRecord(*loop));

  // Comparing follows the same circle and has to end as well, also where one side was read back
  // and its inner reference has no material.
  EXPECT_TRUE(outer->IsEqual(outer->Clone()));
  EXPECT_TRUE(loop->IsEqual(loop));
  EXPECT_TRUE(back->IsEqual(outer));

  // The reference inside keeps no hold on the loop that holds it, so the
  // loop goes once the collection and this test let it go.
  EXPECT_FALSE(inner->ref_material);
  EXPECT_EQ(outer->ref_material, loop);
  // Watches without owning. The owners are then released one by one: the collection, the outer
  // reference and the local variable.
  const std::weak_ptr<BaseMaterial> watch = loop;
  scene->Clear();
  outer->ref_material.reset();
  loop.reset();
  inner.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(MaterialKindsTest, LinkedIdsAndTheResetBeforeAFailedRead) {
  // An id holds either a number or a text. Asking for the other sort gives an empty text or -1,
  // and setting the other sort does nothing, so a result of -1 does not prove that a number was
  // stored.
  MaterialLinked::IdData number, text;
  text.id_kind = 0;
  EXPECT_EQ(number.GetText(), L"");
  EXPECT_EQ(text.GetNumber(), -1);
  number.SetText(L"ignored");
  EXPECT_EQ(number.text, L"");
  number.SetNumber(7);
  EXPECT_EQ(number.GetNumber(), 7);

  // An id of an unknown kind is written up to the kind and then fails.
  MaterialLinked::IdData bad;
  bad.id_kind = 3;
  QuickArchive a(1);
  EXPECT_FALSE(bad.Serialize(a));
  // Unlike a material without its required child, a bad id leaves bytes behind: its version and
  // the kind 3 are already in the archive when the write fails.
  EXPECT_EQ(WrittenBytes(a), RecordBuilder().Version(0, 1).U32(3).Bytes());

  auto linked = Named<MaterialLinked>(L"Link");
  linked->id = text;
  linked->id.SetText(L"Host");
  linked->linked_material = Layered(L"L", {});
  // Stops right after the id, with kind 2 and number 0, so the linked material and the name are
  // missing.
  const auto record = RecordBuilder().Version(0, 2).Version(0, 1).U32(2).I32(0);
  EXPECT_FALSE(KindsRead(*linked, record.Bytes()));
  // A failed read is not undone. The id already has the new values and the old linked material is
  // gone, while the name has not been reached. A caller that needs the old state must read into a
  // separate material.
  EXPECT_EQ(linked->id.id_kind, 2);
  EXPECT_EQ(linked->id.GetNumber(), 0);
  EXPECT_FALSE(linked->linked_material);
  EXPECT_EQ(linked->name, L"Link");
}

TEST_F(MaterialKindsTest, TheTreeReadsBackByteForByte) {
  const materialtree::Tree tree = materialtree::Build();
  const auto bytes = KindsRecord(*tree.root);
  auto back = CreateMaterial(MaterialKind::Multi);
  ASSERT_TRUE(KindsRead(*back, bytes));
  // This relies on the collected material still being in the scene collection, because writing the
  // reference looks it up again.
  EXPECT_EQ(KindsRecord(*back), bytes);
  auto &subs = static_cast<MaterialMulti &>(*back).materials;
  ASSERT_EQ(subs.size(), 5u);
  // The blend's materials are new objects: equal contents, yet unequal blends.
  EXPECT_FALSE(subs[0]->IsEqual(tree.blend));
  auto blend = std::static_pointer_cast<MaterialAngleBlend>(subs[0]);
  EXPECT_TRUE(blend->mtl_one->IsEqual(tree.blend->mtl_one));
  EXPECT_TRUE(blend->mtl_two->IsEqual(tree.blend->mtl_two));
  // The instance comes back without its material, although the one in the tree points at the
  // blend. The cast relies on the instance being the last of the five sub-materials.
  EXPECT_FALSE(std::static_pointer_cast<MaterialInstance>(subs[4])->material);
}

// Channel generators on the given channels, to find them again afterwards.
class ChannelSet {
public:
  // Remembers each generator in the order of the calls. Expected channel lists follow that order,
  // not the position of the generators in the texture tree.
  std::shared_ptr<BaseUVW> On(int channel) {
    auto g = std::make_shared<GenChannelUVW>();
    g->uvw_channel = channel;
    all_.push_back(g);
    return g;
  }
  // Each call also adds one generator to the list, so it takes up one place in the expected
  // channels.
  std::shared_ptr<BaseTexture> Bitmap(int channel) {
    auto t = std::static_pointer_cast<BitmapTexture>(CreateBitmapTextureForFile(L"map.png"));
    t->uvwgen = On(channel);
    return t;
  }
  std::vector<int> Channels() const {
    std::vector<int> out;
    for (const auto &g : all_) out.push_back(g->uvw_channel);
    return out;
  }

private:
  std::vector<std::shared_ptr<GenChannelUVW>> all_;
};

TEST_F(MaterialKindsTest, TheWalkMovesGeneratorsOfTheOldChannelThroughEveryTextureKind) {
  // The value -1 stands for any old channel. The walk changes the generators in place, so the
  // whole tree is built anew for each value.
  for (int oldChannel : {2, -1}) {
    ChannelSet gens;
    auto uvw = std::make_shared<UVWTexture>();
    uvw->uvwgen = gens.On(2);
    auto cloth = std::make_shared<ClothTexture>();
    cloth->uvwgen = gens.On(1);
    auto bulge = std::make_shared<BulgeTexture>();
    bulge->uvwgen = gens.On(2);
    auto grid = std::make_shared<GridTexture>();
    grid->uvwgen = gens.On(3);
    // The textures are nested deeply, so one walk has to pass from blend through invert, noise,
    // checker and grid down to the UVW texture.
    grid->line_color = uvw;
    grid->fill_color = cloth;
    auto checker = std::make_shared<CheckerTexture>();
    checker->uvwgen = gens.On(2);
    checker->white_color = grid;
    checker->black_color = bulge;
    auto noise = std::make_shared<NoiseTexture>();
    noise->uvwgen = gens.On(2);
    noise->color1_tex = gens.Bitmap(2);
    noise->color2_tex = checker;
    auto invert = std::make_shared<InvertTexture>();
    invert->texture = noise;
    auto blend = std::make_shared<BlendTexture>();
    blend->color_a = invert;
    blend->color_b = gens.Bitmap(4);
    // Walked by nothing: the sub-texture of a Fresnel texture and a ramp's generator.
    auto fresnel = std::make_shared<FresnelTexture>();
    fresnel->black_color_tex = gens.Bitmap(2);
    auto ramp = std::make_shared<RampTexture>();
    ramp->uvwgen = gens.On(2);
    auto outer = std::make_shared<BlendTexture>();
    outer->color_a = blend;
    outer->color_b = fresnel;
    auto last = std::make_shared<BlendTexture>();
    last->color_a = outer;
    last->color_b = ramp;

    // The new channel comes first, then the one to replace.
    RemapTextureUVWChannel(last, 9, oldChannel);
    // In creation order the channels start as 2, 1, 2, 3, 2, 2, 2, 4, 2, 2. With old channel 2,
    // the 1, 3 and 4 stay; with -1 they also become 9. The last two belong to the Fresnel
    // sub-texture and the ramp, and stay 2 either way.
    const std::vector<int> want = oldChannel == 2 ? std::vector<int>{9, 1, 9, 3, 9, 9, 9, 4, 2, 2}
                                                  : std::vector<int>{9, 9, 9, 9, 9, 9, 9, 9, 2, 2};
    EXPECT_EQ(gens.Channels(), want) << oldChannel;
  }
}

TEST_F(MaterialKindsTest, TheWalkReachesLayersInsideWrappersAndBothBlendedMaterials) {
  ChannelSet gens;
  auto first = Layered(L"First", {BRDFKind::Diffuse, BRDFKind::Phong});
  std::static_pointer_cast<Diffuse_BRDF>(first->layers[0])->color_tex = gens.Bitmap(2);
  std::static_pointer_cast<Phong_BRDF>(first->layers[1])->reflectionGlossiness_tex = gens.Bitmap(2);
  auto bump = Named<MaterialBump>(L"Bump");
  bump->base_mtl = first;
  // The bump's own texture is walked as well as the layers of its base material.
  bump->bump_tex = gens.Bitmap(2);
  auto second = Layered(L"Second", {BRDFKind::Glass});
  std::static_pointer_cast<Glass_BRDF>(second->layers[0])->ior_texture = gens.Bitmap(2);
  auto blend = Named<MaterialAngleBlend>(L"Blend");
  blend->mtl_one = bump;
  blend->mtl_two = second;
  // Two-sided materials are not walked.
  auto hidden = Layered(L"Hidden", {BRDFKind::Diffuse});
  std::static_pointer_cast<Diffuse_BRDF>(hidden->layers[0])->transparency_tex = gens.Bitmap(2);
  auto sides = Named<Material2Sided>(L"Sides");
  sides->front = hidden;

  RemapMaterialUVWChannels(blend, 5, 2);
  RemapMaterialUVWChannels(sides, 5, 2);
  // The first four are the diffuse, glossiness, bump and glass textures, moved from 2 to 5. The
  // last sits behind the two-sided material and keeps its 2, although it matches the old channel.
  EXPECT_EQ(gens.Channels(), (std::vector<int>{5, 5, 5, 5, 2}));
}

} // namespace
