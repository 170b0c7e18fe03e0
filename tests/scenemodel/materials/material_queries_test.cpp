// The material-tree queries, the layer slots, the file walks, and every
// walk over materials that reach each other through references.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/materials/brdf_layer_slots.h"
#include "scenemodel/materials/material_asset_layouts.h"
#include "scenemodel/materials/material_files.h"
#include "scenemodel/materials/material_tree_queries.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "tests/scenemodel/material_tree.h"

namespace queries_test {

using namespace TmkLumoCore;
using materialtree::Layered;
using materialtree::Named;
using Materials = std::vector<std::shared_ptr<BaseMaterial>>;
using Files = std::vector<std::wstring>;

// The walks are checked by the file names they return, so most names are plain labels, not paths.
std::shared_ptr<BaseTexture> Bitmap(const std::wstring &file) { return CreateBitmapTextureForFile(file); }

// Sets only the uuid. A test that also needs a held material assigns ref_material itself, which
// lets the uuid and the held material point to different places.
std::shared_ptr<MaterialReference> ReferenceTo(const std::wstring &name, const std::wstring &uuid) {
  auto r = Named<MaterialReference>(name);
  r->ref_uuid = uuid;
  return r;
}

// GetInstance hands every test the same collection, so it is emptied before and after each one. A
// material left behind could otherwise resolve a uuid that a later test expects to be unknown.
class MaterialQueriesTest : public ::testing::Test {
protected:
  void SetUp() override { scene->Clear(); }
  void TearDown() override { scene->Clear(); }
  std::shared_ptr<SceneMaterials> scene = SceneMaterials::GetInstance();
};

TEST_F(MaterialQueriesTest, LayerSlots) {
  // The kinds with a slot are single bits, and the value is matched whole: 3 (1 and 2 together)
  // and 6 (2 and 4) give -1, as do 0, 64 and -1. Kinds 4, 8 and 16 share slot 1.
  const std::vector<std::pair<int, int>> slots = {{1, 3},  {2, 2},  {4, 1},  {8, 1},   {16, 1}, {32, 0},
                                                  {0, -1}, {3, -1}, {6, -1}, {64, -1}, {-1, -1}};
  for (const auto &[kind, slot] : slots) EXPECT_EQ(BRDFLayerOfKind(kind), slot) << kind;
  // Indexed by slot + 1, so the first and last entries stand for the out-of-range slots -1 and 4,
  // which have an empty name. Kind 1, for example, has slot 3 and so the name at index 4,
  // Refraction.
  const std::vector<std::wstring> names = {L"", L"Emissive", L"Reflection", L"Diffuse", L"Refraction", L""};
  for (int slot = -1; slot <= 4; ++slot) EXPECT_EQ(BRDFLayerName(slot), names[size_t(slot + 1)]) << slot;
  EXPECT_EQ(MaterialName(nullptr), L"");
}

TEST_F(MaterialQueriesTest, FindMaterialsOfKind) {
  auto inner = Named<MaterialBump>(L"Inner");
  inner->base_mtl = Layered(L"L0", {BRDFKind::Diffuse});
  auto outer = Named<MaterialBump>(L"Outer");
  outer->base_mtl = inner;
  // No layers are needed here, because the search looks at the kind of the material and not at
  // what it contains.
  auto one = Layered(L"One", {}), two = Layered(L"Two", {});
  auto blend = Named<MaterialAngleBlend>(L"Blend");
  blend->mtl_one = one;
  blend->mtl_two = two;
  auto multi = Named<MaterialMulti>(L"Multi");
  multi->materials = {one, two};
  auto held = Layered(L"Held", {});
  // The uuid is in no collection, so the search has to fall back on ref_material.
  auto unknown = ReferenceTo(L"Unknown", L"no-such-uuid");
  unknown->ref_material = held;
  auto collected = Layered(L"Collected", {});
  collected->uuid = L"u-collected";
  // The known reference resolves only if this succeeds, so a failure ends the test here.
  ASSERT_TRUE(scene->AddMaterial(collected));
  // Differs from the stored uuid in case only, so the lookup must ignore case. It also holds
  // another material, which shows that the collection is asked before ref_material.
  auto known = ReferenceTo(L"Known", L"U-COLLECTED");
  known->ref_material = held;
  // The front stays unset: the walk must step over it and still reach the blend behind it.
  auto sides = Named<Material2Sided>(L"Sides");
  sides->back = blend;

  struct Case {
    const char *what;
    std::shared_ptr<BaseMaterial> material;
    int kind;
    Materials want;
  };
  // In the first case the inner bump is also of the wanted kind, yet only the outer one is
  // expected, since the search does not go below a match.
  const std::vector<Case> cases = {
      {"a match is not searched", outer, MaterialKind::Bump, {outer}},
      {"through two wrappers", outer, MaterialKind::LayeredBRDF, {inner->base_mtl}},
      {"blend: first, then second", blend, MaterialKind::LayeredBRDF, {one, two}},
      {"multi: not searched", multi, MaterialKind::LayeredBRDF, {}},
      {"unknown uuid: the held material", unknown, MaterialKind::LayeredBRDF, {held}},
      {"known uuid: the collection's material", known, MaterialKind::LayeredBRDF, {collected}},
      {"two-sided: an empty front, then the back", sides, MaterialKind::LayeredBRDF, {one, two}},
      {"empty", nullptr, MaterialKind::LayeredBRDF, {}},
  };
  // Comparing shared pointers compares identity, so each result must be the very same objects in
  // the same order, not equal copies.
  for (const Case &c : cases) EXPECT_EQ(FindMaterialsOfKind(c.material, c.kind), c.want) << c.what;
}

// The result is the direct holder of the child, not the root. The search enters fewer kinds than
// FindMaterialsOfKind, which does go through two-sided materials and references.
TEST_F(MaterialQueriesTest, FindParentMaterial) {
  auto base = Layered(L"Base", {});
  auto bump = Named<MaterialBump>(L"Bump");
  bump->base_mtl = base;
  auto blend = Named<MaterialAngleBlend>(L"Blend");
  blend->mtl_one = Layered(L"First", {});
  blend->mtl_two = bump;
  auto sides = Named<Material2Sided>(L"Sides");
  sides->front = Layered(L"Front", {});
  // The one bump sits under the blend, the two-sided material and the reference, so its parent
  // depends on the root that is passed: the blend from the linked material, none from here.
  sides->back = bump;
  auto linked = Named<MaterialLinked>(L"Link");
  linked->linked_material = blend;
  auto reference = ReferenceTo(L"Ref", L"");
  reference->ref_material = bump;

  struct Case {
    const char *what;
    std::shared_ptr<BaseMaterial> child, root, want;
  };
  const std::vector<Case> cases = {
      {"the base of a bump in a blend's second material", base, blend, bump},
      {"a blend's first material", blend->mtl_one, blend, blend},
      {"through a linked material", bump, linked, blend},
      {"two-sided materials are not searched", bump, sides, nullptr},
      {"nor references", base, reference, nullptr},
      {"the root itself has no parent", blend, blend, nullptr},
      {"an empty child", nullptr, blend, nullptr},
      {"an empty root", base, nullptr, nullptr},
  };
  for (const Case &c : cases) EXPECT_EQ(FindParentMaterial(c.child, c.root), c.want) << c.what;
}

TEST_F(MaterialQueriesTest, TextureFileWalks) {
  auto fresnel = std::make_shared<FresnelTexture>();
  fresnel->fresnel_ior_tex = Bitmap(L"ior.png");
  // All four Fresnel slots are filled, so the missing white.png in the expected list shows that
  // the walk leaves that slot out, not that it was empty.
  fresnel->black_color_tex = Bitmap(L"black.png");
  fresnel->white_color_tex = Bitmap(L"white.png");
  fresnel->refract_ior_tex = Bitmap(L"refract.png");
  auto checker = std::make_shared<CheckerTexture>();
  // White is assigned before black, while the walk lists black first: the order comes from the
  // walk, not from the assignments.
  checker->white_color = Bitmap(L"w.png");
  checker->black_color = Bitmap(L"b.png");
  auto grid = std::make_shared<GridTexture>();
  grid->line_color = Bitmap(L"line.png");
  grid->fill_color = Bitmap(L"fill.png");
  auto invert = std::make_shared<InvertTexture>();
  invert->texture = grid;
  auto blend = std::make_shared<BlendTexture>();
  blend->color_a = Bitmap(L"a.png");
  // A nested texture is expanded in place, so the blend gives a.png and then the checker's b.png
  // and w.png.
  blend->color_b = checker;
  auto ramp = std::make_shared<RampTexture>();
  ramp->colors = Bitmap(L"ramp.png");
  auto noise = std::dynamic_pointer_cast<NoiseTexture>(materialtree::Noise());
  noise->color1_tex = Bitmap(L"n1.png");
  noise->color2_tex = Bitmap(L"n2.png");
  // Kept as a BitmapTexture because the end of the test passes its bitmap buffer on directly.
  auto bitmap = std::dynamic_pointer_cast<BitmapTexture>(Bitmap(L"C:\\maps\\wood.png"));

  struct Case {
    const char *what;
    std::shared_ptr<BaseTexture> texture;
    Files want;
  };
  const std::vector<Case> cases = {
      {"Fresnel: not its white colour", fresnel, {L"ior.png", L"black.png", L"refract.png"}},
      {"checker: black, then white", checker, {L"b.png", L"w.png"}},
      {"invert of a grid: fill, then line", invert, {L"fill.png", L"line.png"}},
      {"blend", blend, {L"a.png", L"b.png", L"w.png"}},
      {"ramp", ramp, {L"ramp.png"}},
      {"noise", noise, {L"n1.png", L"n2.png"}},
      {"bitmap", bitmap, {L"C:\\maps\\wood.png"}},
      {"sky", CreateTexture(TextureKind::Sky), {}},
      {"empty", nullptr, {}},
  };
  for (const Case &c : cases) {
    // The walks append, and the returned count is the length of the whole list. Fresnel's three
    // files give 4 with this entry, and an empty texture gives 1.
    Files files = {L"kept"};
    EXPECT_EQ(CountTextureFiles(c.texture, files), int(c.want.size()) + 1) << c.what;
    EXPECT_EQ(Files(files.begin() + 1, files.end()), c.want) << c.what;
  }
  // Only a bitmap buffer has a file.
  Files files;
  // An empty buffer adds nothing, so the list holds a single entry after both calls.
  CollectBitmapFile(nullptr, files);
  CollectBitmapFile(bitmap->bitmap, files);
  EXPECT_EQ(files, Files{L"C:\\maps\\wood.png"});
}

TEST_F(MaterialQueriesTest, LayerAndMaterialFileWalks) {
  // The digit in each layer's file names is the position expected within that layer. The fields
  // are filled in another order, so a walk that merely followed the assignments would not pass by
  // chance.
  auto glass = std::make_shared<Glass_BRDF>();
  glass->transparency_tex = Bitmap(L"g5");
  glass->color_tex = Bitmap(L"g1");
  glass->ior_texture = Bitmap(L"g3");
  glass->glossiness_tex = Bitmap(L"g2");
  glass->translucency_tex = Bitmap(L"g4");
  auto phong = std::make_shared<Phong_BRDF>();
  phong->reflection_tex = Bitmap(L"p4");
  phong->color_tex = Bitmap(L"p1");
  phong->reflectionGlossiness_tex = Bitmap(L"p3");
  phong->hilightGlossiness_tex = Bitmap(L"p2");
  auto mirror = std::make_shared<Mirror_BRDF>();
  mirror->reflection_tex = Bitmap(L"m2");
  mirror->color_tex = Bitmap(L"m1");
  auto light = std::make_shared<Light_BRDF>();
  light->transparency_tex = Bitmap(L"e2");
  light->color_tex = Bitmap(L"e1");
  auto diffuse = std::make_shared<Diffuse_BRDF>();
  diffuse->transparency_tex = Bitmap(L"d2");
  diffuse->color_tex = Bitmap(L"d1");

  auto layered = Layered(L"Layers", {});
  // The order of this list decides the order of the files: the mirror's two come before the
  // diffuse layer's two.
  layered->layers = {mirror, diffuse};
  // A bump lists its own texture before its base. The toon, displaced, environment and alpha
  // wrappers below list their base first and their own textures after it.
  auto bump = Named<MaterialBump>(L"Bump");
  bump->bump_tex = Bitmap(L"bump");
  bump->base_mtl = layered;
  auto environment = Named<MaterialOverrideEnvironment>(L"Env");
  environment->base_mtl = Layered(L"Lit", {});
  // base_mtl is a pointer to the base class, so a cast is needed to reach the layers.
  std::dynamic_pointer_cast<MaterialLayeredBRDF>(environment->base_mtl)->layers = {light};
  environment->gi_tex = Bitmap(L"gi");
  environment->bg_tex = Bitmap(L"bg");
  environment->reflect_tex = Bitmap(L"refl");
  environment->refract_tex = Bitmap(L"refr");
  auto toon = Named<MaterialToon>(L"Toon");
  toon->base_mtl = bump;
  toon->color_tex = Bitmap(L"tc");
  toon->distort_tex = Bitmap(L"td");
  toon->opacity_tex = Bitmap(L"to");
  toon->width_tex = Bitmap(L"tw");
  auto displaced = Named<MaterialDisplaced>(L"Disp");
  displaced->base_mtl = environment;
  displaced->displace_tex = Bitmap(L"disp");
  auto alpha = Named<MaterialAlphaContribution>(L"Alpha");
  alpha->alpha_tex = Bitmap(L"alpha");
  alpha->base_mtl = displaced;
  auto sides = Named<MaterialSkp2Sided>(L"Sides");
  sides->front = Layered(L"Glassy", {});
  std::dynamic_pointer_cast<MaterialLayeredBRDF>(sides->front)->layers = {glass, phong};
  sides->back = bump;
  auto collected = Layered(L"Collected", {});
  collected->layers = {diffuse};
  collected->uuid = L"u-collected";
  ASSERT_TRUE(scene->AddMaterial(collected));
  auto known = ReferenceTo(L"Known", L"u-collected");
  // Both references hold the bump, whose five files would show up if the walk used ref_material.
  // Unlike FindMaterialsOfKind, the file walk has no such fallback, so the unknown reference
  // yields nothing.
  known->ref_material = bump;
  auto unknown = ReferenceTo(L"Unknown", L"no-such-uuid");
  unknown->ref_material = bump;
  auto multi = Named<MaterialMulti>(L"Multi");
  multi->materials = {bump};

  struct Case {
    const char *what;
    std::shared_ptr<BaseMaterial> material;
    Files want;
  };
  const std::vector<Case> cases = {
      {"bump: its texture, then the mirror's two and the diffuse layer's two",
       bump,
       {L"bump", L"m1", L"m2", L"d1", L"d2"}},
      {"toon: its base, then opacity, colour, width, distortion",
       toon,
       {L"bump", L"m1", L"m2", L"d1", L"d2", L"to", L"tc", L"tw", L"td"}},
      {"alpha over displaced over environment",
       alpha,
       {L"e1", L"e2", L"bg", L"gi", L"refl", L"refr", L"disp", L"alpha"}},
      {"front, then back; refraction and reflection layers",
       sides,
       {L"g1", L"g2", L"g3", L"g4", L"g5", L"p1", L"p2", L"p3", L"p4", L"bump", L"m1", L"m2", L"d1", L"d2"}},
      {"a reference: the collection's material only", known, {L"d1", L"d2"}},
      {"an unknown reference: nothing", unknown, {}},
      {"a multi-material: nothing", multi, {}},
      {"empty", nullptr, {}},
  };
  for (const Case &c : cases) {
    // Two entries are present beforehand, so the count is two above the files found: the two-sided
    // case has 9 from the front and 5 from the back, and returns 16.
    Files files = {L"one", L"two"};
    EXPECT_EQ(CountMaterialFiles(c.material, files), int(c.want.size()) + 2) << c.what;
    EXPECT_EQ(Files(files.begin() + 2, files.end()), c.want) << c.what;
  }
  Files files;
  // An empty layer adds nothing, so the list below holds only the four files of the second call.
  CollectBRDFFiles(nullptr, files);
  CollectBRDFFiles(phong, files);
  EXPECT_EQ(files, (Files{L"p1", L"p2", L"p3", L"p4"}));
}

// Two collection materials that refer to each other: A is a bump (texture
// a.png) over a reference to B; B an angle blend of a layered material L
// (texture l.png) and a reference back to A.
class MaterialCycleTest : public MaterialQueriesTest {
protected:
  void SetUp() override {
    // Must come first, since it empties the collection that A and B are added to below.
    MaterialQueriesTest::SetUp();
    a = Named<MaterialBump>(L"A");
    a->uuid = L"u-a";
    a->bump_tex = Bitmap(L"a.png");
    // The loop is closed by uuid through the collection: ReferenceTo stores no material pointer,
    // so neither reference is given the other material directly.
    toB = ReferenceTo(L"ToB", L"u-b");
    a->base_mtl = toB;
    b = Named<MaterialAngleBlend>(L"B");
    b->uuid = L"u-b";
    l = Layered(L"L", {BRDFKind::Diffuse});
    std::dynamic_pointer_cast<Diffuse_BRDF>(l->layers[0])->color_tex = Bitmap(L"l.png");
    b->mtl_one = l;
    toA = ReferenceTo(L"ToA", L"u-a");
    b->mtl_two = toA;
    // Both must be in the collection before a test starts a walk, or the uuids lead nowhere. A
    // fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(scene->AddMaterial(a));
    ASSERT_TRUE(scene->AddMaterial(b));
  }
  std::shared_ptr<MaterialBump> a;
  std::shared_ptr<MaterialAngleBlend> b;
  std::shared_ptr<MaterialLayeredBRDF> l;
  std::shared_ptr<MaterialReference> toA, toB;
};

TEST_F(MaterialCycleTest, WalksEndWithTheResultsOfTheTreeWithoutTheBackEdge) {
  // The path is A, ToB, B, L, then ToA and back to A, where it must stop. L is therefore found
  // once.
  EXPECT_EQ(FindMaterialsOfKind(a, MaterialKind::LayeredBRDF), Materials{l});
  EXPECT_EQ(FindMaterialsOfKind(b, MaterialKind::LayeredBRDF), Materials{l});
  EXPECT_EQ(FindMaterialsOfKind(a, MaterialKind::Bump), Materials{a});
  EXPECT_EQ(FindMaterialsOfKind(b, MaterialKind::Bump), Materials{a});
  // Nothing matches, so no early hit can cut the search short: it has to go round the whole loop
  // and still end.
  EXPECT_EQ(FindMaterialsOfKind(a, MaterialKind::Toon), Materials{});
  EXPECT_EQ(FindMaterialsOfKind(toA, MaterialKind::AngleBlend), Materials{b});
  Files files;
  CollectMaterialFiles(a, files);
  EXPECT_EQ(files, (Files{L"a.png", L"l.png"}));
  files.clear();
  // Starting from the reference gives the same list, because it resolves to A first; a.png is not
  // repeated when the loop closes.
  CollectMaterialFiles(toA, files);
  EXPECT_EQ(files, (Files{L"a.png", L"l.png"}));
  // ToA was never added itself. It is found inside B, and the reference is returned, not the
  // material that holds it. The uuid again differs in case.
  EXPECT_EQ(SceneMaterials::FindReferencesTo(L"U-A"), Materials{toA});
  EXPECT_EQ(SceneMaterials::FindReferencesTo(L"u-b"), Materials{toB});
  EXPECT_EQ(SceneMaterials::FindReferencesTo(L"u-c"), Materials{});
}

TEST_F(MaterialCycleTest, TheDocumentsEnd) {
  // A's flattened asset: L with A's bump group.
  const std::wstring ofA = MaterialToXmlText(a);
  EXPECT_NE(ofA.find(L"url=\"/A\""), std::wstring::npos);
  EXPECT_NE(ofA.find(L"name=\"bump_on\""), std::wstring::npos);
  // The first and the last occurrence are at the same place, so the url appears exactly once.
  EXPECT_EQ(ofA.find(L"url=\"/A\""), ofA.rfind(L"url=\"/A\""));
  // B's layout: L's asset, then ToA's flattened asset (L again, with A's
  // bump), then the layout referring to both.
  const std::wstring ofB = MaterialToXmlText(b);
  // The asset carries the name of the reference, not that of the material it leads to.
  EXPECT_NE(ofB.find(L"url=\"/ToA\""), std::wstring::npos);
  EXPECT_NE(ofB.find(L"layout=\"AngleBlendMatLayout\""), std::wstring::npos);
  // The closing tag has 9 characters, so starting at size - 10 leaves exactly one character after
  // it: nothing else follows the end of the assets.
  EXPECT_EQ(ofB.rfind(L"</Assets>"), ofB.size() - 10);
}

TEST_F(MaterialQueriesTest, AWrapperThatHoldsItselfEndsEveryWalk) {
  auto loop = Named<MaterialBump>(L"Loop");
  loop->bump_tex = Bitmap(L"loop.png");
  // The smallest possible loop, made of a direct pointer with no reference or collection involved.
  loop->base_mtl = loop;
  EXPECT_EQ(FindMaterialsOfKind(loop, MaterialKind::LayeredBRDF), Materials{});
  // The wanted child is nowhere in the loop, so only the guard against revisiting can end this
  // search.
  EXPECT_EQ(FindParentMaterial(Layered(L"Other", {}), loop), nullptr);
  // The root is returned here because it is also its own base. A root that nothing below it holds
  // has no parent, as the blend case above shows.
  EXPECT_EQ(FindParentMaterial(loop, loop), loop);
  Files files;
  CollectMaterialFiles(loop, files);
  EXPECT_EQ(files, Files{L"loop.png"});
  // The material owns itself, so its use count would never reach zero. The pointer is cut only
  // after the last walk, and the checks above are non-fatal, so a failed one still gets here.
  loop->base_mtl.reset();
}

} // namespace queries_test
