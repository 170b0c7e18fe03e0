// BRDF layers: the factory, naming and Reset, comparison, copies and clones,
// the base record's older minors and the refraction layer's partial reset.
// Record bytes and assets are checked against Python in test_brdf_records.py.
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/brdfs/brdf_factory.h"
#include "scenemodel/brdfs/diffuse_brdf.h"
#include "scenemodel/brdfs/glass_brdf.h"
#include "scenemodel/brdfs/glossy_brdf.h"
#include "scenemodel/brdfs/light_brdf.h"
#include "scenemodel/brdfs/mirror_brdf.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/acolor_texture.h"

using namespace TmkLumoCore;

namespace {

// Exercises layers in memory and from hand-laid bytes; the table below of kind codes and plugin
// types drives the checks that run over all the listed kinds. Layers come from CreateBRDF by code,
// or from the concrete types where a test needs a particular texture slot or record. IsEqual is
// the yardstick for Reset and Clone, so the tests that pin down what it ignores and what it
// compares support the others. Codes 4, 8 and 16 share one plugin type, so a layer's default name
// does not tell them apart.
const std::vector<std::pair<int, std::string>> kBrdfKinds = {{1, "BRDFRefraction"},  {2, "BRDFDiffuse"},
                                                             {4, "BRDFReflection"},  {8, "BRDFReflection"},
                                                             {16, "BRDFReflection"}, {32, "BRDFLight"}};

// Makes a new texture on each call, so two tints with the same value are equal but separate
// objects. The tests rely on this to tell comparison by value from comparison by pointer.
std::shared_ptr<BaseTexture> Tint(float r) { return std::make_shared<AColorTexture>(LUtils::AColor(r, 0, 0, 1)); }

// A texture whose record cannot be written.
class UnwritableTexture : public AColorTexture {
public:
  // Fails without touching the archive, so the layer's own return value is what has to carry the
  // failure out.
  bool Serialize(QuickArchive &) override { return false; }
};

TEST(BrdfFactory, MakesEachKindNamedAfterItsPluginType) {
  for (const auto &[code, type] : kBrdfKinds) {
    auto layer = CreateBRDF(code);
    ASSERT_TRUE(layer) << code;
    EXPECT_EQ(layer->GetKind(), code);
    EXPECT_EQ(layer->GetPluginType(), type);
    EXPECT_EQ(layer->GetCategory(), "BRDF");
    EXPECT_EQ(layer->name, std::wstring(type.begin(), type.end()));
    EXPECT_TRUE(layer->flag_a);
    EXPECT_FALSE(layer->flag_b || layer->flag_c);
  }
  // 3 and 6 are sums of valid codes (1+2 and 2+4), so this also shows that a code is matched whole
  // and not as a set of bits.
  for (int code : {0, 3, 6, 64, -1, 1 << 30}) EXPECT_FALSE(CreateBRDF(code)) << code;
}

TEST(BrdfLayer, ResetRenamesAndRestoresFlags) {
  for (const auto &[code, type] : kBrdfKinds) {
    auto layer = CreateBRDF(code);
    layer->name = L"Coat";
    layer->flag_a = false;
    layer->flag_b = layer->flag_c = true;
    layer->Reset();
    EXPECT_EQ(layer->name, std::wstring(type.begin(), type.end()));
    EXPECT_TRUE(layer->flag_a && !layer->flag_b && !layer->flag_c);
    // IsEqual skips name and flags, which is why the two lines above check those directly and this
    // one covers the remaining fields.
    EXPECT_TRUE(layer->IsEqual(CreateBRDF(code))) << code;
  }
}

// Changes only name and flags on one side and expects equality, then compares each kind with every
// other kind in the table. A null argument counts as unequal.
TEST(BrdfLayer, EqualityIgnoresNameAndFlagsButNotKind) {
  for (const auto &[code, type] : kBrdfKinds) {
    auto a = CreateBRDF(code), b = CreateBRDF(code);
    b->name = L"Other";
    b->flag_b = true;
    b->flag_c = true;
    EXPECT_TRUE(a->IsEqual(b)) << code;
    EXPECT_FALSE(a->IsEqual(nullptr)) << code;
    for (const auto &other : kBrdfKinds) {
      if (other.first != code) {
        EXPECT_FALSE(a->IsEqual(CreateBRDF(other.first))) << code << " " << other.first;
      }
    }
  }
  // The glossy twins write the same asset but are different kinds.
  EXPECT_FALSE(std::make_shared<Phong_BRDF>()->IsEqual(std::make_shared<Blinn_BRDF>()));
}

TEST(BrdfLayer, EqualityComparesFieldsThatAreNotExported) {
  struct Case {
    const char *what;
    int kind;
    std::function<void(Base_BRDF &)> change;
  };
  // Each case alters one field of a default layer. The value must differ from that field's
  // default, or the pair stays equal, and the kind must match the type in the cast: 8 makes a
  // Phong_BRDF, 16 a Mirror_BRDF. NaN compares unequal to everything, so one such channel is
  // enough to make the layers differ.
  const std::vector<Case> cases = {
      {"glass extra_float", 1, [](Base_BRDF &l) { static_cast<Glass_BRDF &>(l).extra_float = 2.0f; }},
      {"glass extra_int", 1, [](Base_BRDF &l) { static_cast<Glass_BRDF &>(l).extra_int = 6; }},
      {"mirror extra_int", 16, [](Base_BRDF &l) { static_cast<Mirror_BRDF &>(l).extra_int = 0; }},
      {"phong extra_int", 8, [](Base_BRDF &l) { static_cast<Phong_BRDF &>(l).extra_int = 4; }},
      {"light extra_float", 32, [](Base_BRDF &l) { static_cast<Light_BRDF &>(l).extra_float = 0.5f; }},
      {"light doubleSided", 32, [](Base_BRDF &l) { static_cast<Light_BRDF &>(l).doubleSided = 0; }},
      {"diffuse NaN colour", 2, [](Base_BRDF &l) { static_cast<Diffuse_BRDF &>(l).color.g = NAN; }},
  };
  for (const Case &c : cases) {
    auto a = CreateBRDF(c.kind), b = CreateBRDF(c.kind);
    c.change(*b);
    EXPECT_FALSE(a->IsEqual(b)) << c.what;
    EXPECT_FALSE(b->IsEqual(a)) << c.what;
  }
}

TEST(BrdfLayer, TexturePresenceMustMatchBothWays) {
  auto with = std::make_shared<Diffuse_BRDF>(), without = std::make_shared<Diffuse_BRDF>();
  with->transparency_tex = Tint(0.5f);
  EXPECT_FALSE(with->IsEqual(without));
  EXPECT_FALSE(without->IsEqual(with));
  // A second texture object with the same 0.5 makes the layers equal again, so contents are
  // compared and not pointers; 0.25 below then breaks the equality.
  without->transparency_tex = Tint(0.5f);
  EXPECT_TRUE(with->IsEqual(without));
  without->transparency_tex = Tint(0.25f);
  EXPECT_FALSE(with->IsEqual(without));
}

TEST(BrdfLayer, CopiesShareTexturesAndClonesCopyThem) {
  Glass_BRDF glass;
  glass.ior_texture = Tint(0.5f);
  glass.name = L"Pane";
  glass.flag_c = true;
  Glass_BRDF copy(glass);
  // The copy constructor copies the pointer, so both layers hold the same texture object; an edit
  // through one would show in the other.
  EXPECT_EQ(copy.ior_texture, glass.ior_texture);

  auto clone = std::static_pointer_cast<Glass_BRDF>(glass.Clone());
  ASSERT_TRUE(clone->ior_texture);
  EXPECT_NE(clone->ior_texture, glass.ior_texture);
  EXPECT_TRUE(clone->ior_texture->IsEqual(glass.ior_texture));
  EXPECT_EQ(clone->name, L"Pane");
  EXPECT_TRUE(clone->flag_c);
  // Writes through the clone's texture: the original must still read 0.5, which proves that the
  // two share no colour data.
  std::static_pointer_cast<AColorTexture>(clone->ior_texture)->color.color.r = 0.75f;
  EXPECT_EQ(std::static_pointer_cast<AColorTexture>(glass.ior_texture)->color.color.r, 0.5f);

  // The default Fresnel texture of a reflection layer is its own, and cloned.
  Mirror_BRDF a, b;
  EXPECT_NE(a.reflection_tex, b.reflection_tex);
  auto mirrorClone = std::static_pointer_cast<Mirror_BRDF>(a.Clone());
  EXPECT_NE(mirrorClone->reflection_tex, a.reflection_tex);
  EXPECT_TRUE(mirrorClone->IsEqual(std::make_shared<Mirror_BRDF>(a)));
}

// Puts the failing texture in a different slot of two layer types. Only the return values are
// checked, so both can write to the same archive whatever the first left in it.
TEST(BrdfLayer, SerializeFailsWhenATextureCannotBeWritten) {
  Phong_BRDF phong;
  phong.reflectionGlossiness_tex = std::make_shared<UnwritableTexture>();
  QuickArchive a(1);
  EXPECT_FALSE(phong.Serialize(a));
  Light_BRDF light;
  light.transparency_tex = std::make_shared<UnwritableTexture>();
  EXPECT_FALSE(light.Serialize(a));
}

TEST(BrdfBaseRecord, OlderMinorsHoldAPrefixOfTheFlags) {
  struct Case {
    std::vector<unsigned char> bytes;
    bool ok;
    bool a, b, c;
  };
  // The bytes are a two-byte major, a two-byte minor, a four-byte name length, the name, then one
  // byte per flag: none in minor 1, flag_a from 2, flag_b from 3, flag_c from 4. Flags that a
  // record lacks take their defaults: true, false, false. The fifth case stops before flag_c, so
  // reading fails but keeps the 0 and 1 already read. Minors 0 and 5 are refused and leave the
  // defaults.
  const std::vector<Case> cases = {
      {{0, 0, 1, 0, 1, 0, 0, 0, 'N'}, true, true, false, false},
      {{0, 0, 2, 0, 1, 0, 0, 0, 'N', 0}, true, false, false, false},
      {{0, 0, 3, 0, 1, 0, 0, 0, 'N', 0, 1}, true, false, true, false},
      {{0, 0, 4, 0, 1, 0, 0, 0, 'N', 0, 1, 1}, true, false, true, true},
      {{0, 0, 4, 0, 1, 0, 0, 0, 'N', 0, 1}, false, false, true, false},
      {{0, 0, 0, 0, 1, 0, 0, 0, 'N'}, false, true, false, false},
      {{0, 0, 5, 0, 1, 0, 0, 0, 'N', 0, 1, 1, 1}, false, true, false, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    Diffuse_BRDF layer;
    // Set against its default, so a flag left over from before the read would show up in the cases
    // that expect false.
    layer.flag_b = true;
    QuickArchive a(reinterpret_cast<const char *>(c.bytes.data()), static_cast<unsigned>(c.bytes.size()));
    // The qualified call bypasses the Diffuse_BRDF override, since these bytes hold the base part
    // alone.
    EXPECT_EQ(layer.Base_BRDF::Deserialize(a), c.ok) << i;
    EXPECT_EQ(layer.flag_a, c.a) << i;
    EXPECT_EQ(layer.flag_b, c.b) << i;
    EXPECT_EQ(layer.flag_c, c.c) << i;
    if (c.ok) {
      EXPECT_EQ(layer.name, L"N") << i;
    }
  }
}

// Reading resets only the refraction layer's base part: fields an older
// record lacks keep the values the layer held.
TEST(GlassLayer, OlderRecordKeepsFieldsItLacks) {
  Glass_BRDF glass;
  glass.thickness = 5.0f;
  glass.color_tex = Tint(0.5f);
  glass.name = L"Pane";
  glass.flag_b = true;
  QuickArchive a(1);
  // Version 0.1 here is two colours, five floats and four integers, with no base part, textures or
  // thickness. The first colour lands in color, the first float (2.0) in ior and the second
  // integer (16) in subdivs.
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteColor(LUtils::Color(0.5f));
  a.WriteColor(LUtils::Color(0.25f));
  for (float v : {2.0f, 2.5f, 0.01f, 3.0f, 0.5f}) a.WriteFloat(v);
  for (int v : {7, 16, 1, 1}) a.WriteInt(v);
  ASSERT_TRUE(glass.Deserialize(a));
  EXPECT_EQ(glass.color, LUtils::Color(0.5f));
  EXPECT_EQ(glass.ior, 2.0f);
  EXPECT_EQ(glass.subdivs, 16);
  EXPECT_EQ(glass.thickness, 5.0f);
  EXPECT_TRUE(glass.color_tex);
  // The record carries no name or flags, so "Pane" and flag_b are replaced by the base defaults.
  EXPECT_EQ(glass.name, L"BRDFRefraction");
  EXPECT_FALSE(glass.flag_b);
}

} // namespace
