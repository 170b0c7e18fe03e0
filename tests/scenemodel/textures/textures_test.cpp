// Texture records: factory and names, record round trips and truncation,
// Serialize preconditions, old versions, copy/clone/compare rules, colour
// inversion, nesting limits and asset details.
#include <gtest/gtest.h>

#include <functional>

#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/lights/light_family.h"
#include "scenemodel/lights/sun_light.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/records/version.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/bitmap_texture.h"
#include "scenemodel/textures/blend_texture.h"
#include "scenemodel/textures/bulge_texture.h"
#include "scenemodel/textures/checker_texture.h"
#include "scenemodel/textures/cloth_texture.h"
#include "scenemodel/textures/fresnel_texture.h"
#include "scenemodel/textures/grid_texture.h"
#include "scenemodel/textures/invert_texture.h"
#include "scenemodel/textures/noise_texture.h"
#include "scenemodel/textures/ramp_texture.h"
#include "scenemodel/textures/sky_texture.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/textures/texture_tree.h"
#include "scenemodel/textures/uvw_texture.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "scenemodel/uvw/gen_environment_uvw.h"
#include "scenemodel/uvw/uvw_factory.h"
#include "tests/scenemodel/texture_test_support.h"

using namespace TmkLumoCore;
using namespace texturetests;

namespace {

// Returned as a base pointer so it fits any texture slot. Tests that need the colour itself cast
// it back to AColorTexture. Alpha is opaque unless given.
std::shared_ptr<BaseTexture> Colour(float r, float g, float b, float a = 1.0f) {
  return std::make_shared<AColorTexture>(LUtils::AColor(r, g, b, a));
}

// Each call builds a new generator, so two calls with the same channel give separate objects with
// equal fields. UnknownChildKindsFailAfterWhatWasRead uses that to compare a generator it read
// with a fresh one.
std::shared_ptr<BaseUVW> Channel(int channel) {
  auto g = std::make_shared<GenChannelUVW>();
  g->uvw_channel = channel;
  g->tex_components.y_rotation = 12.5f;
  return g;
}

// One texture of every kind with children set and values off their defaults.
std::vector<std::pair<const char *, std::function<std::shared_ptr<BaseTexture>()>>> PopulatedTextures() {
  // The entries hold makers, not finished textures, so each tree is built only when a test asks
  // for it and no test sees another's changes. The label only serves failure messages; the kind
  // code comes from the texture itself. A new texture kind needs an entry here to get the round
  // trip and truncation checks.
  return {
      {"bitmap", [] { return CreateBitmapTextureForFile(L"C:\\maps\\\u00e9.png"); }},
      {"fresnel",
       [] {
         auto f = std::make_shared<FresnelTexture>();
         // Two of the four child textures are set and the other two stay empty, so one record
         // covers both present and absent children.
         f->black_color_tex = Colour(0.1f, 0.2f, 0.3f);
         f->refract_ior_tex = Colour(1.4f, 1.4f, 1.4f);
         f->fresnel_ior = 2.0f;
         f->white_color_tex_mult = 0.25f;
         return f;
       }},
      {"uvw",
       [] {
         auto u = std::make_shared<UVWTexture>();
         // The generator is required: a UVW texture without one refuses to Serialize.
         u->uvwgen = CreateUVWGen(UVWKind::Environment);
         return u;
       }},
      {"noise",
       [] {
         auto n = std::make_shared<NoiseTexture>();
         n->uvwgen = Channel(2);
         n->color2_tex = Colour(0, 1, 0);
         // A negative count is kept as it is, both in the record and in the asset text, so the
         // field must stay signed and unclamped.
         n->octaves = -3;
         n->bias = 0.75f;
         return n;
       }},
      {"checker",
       [] {
         auto c = std::make_shared<CheckerTexture>();
         // No children are set because a new checker already makes its own, which is also why a
         // default checker can be stored.
         c->tile_v = false;
         c->stored_float_b = 3.0f;
         return c;
       }},
      {"acolor", [] { return Colour(0.5f, 0.25f, 0.125f, 0.5f); }},
      {"grid",
       [] {
         auto g = std::make_shared<GridTexture>();
         g->uvwgen = Channel(3);
         g->line_color = Colour(1, 0, 0);
         // The fill is itself a texture with children, so this record nests more than one level
         // deep.
         g->fill_color = CreateTexture(TextureKind::Checker);
         g->stored_float_a = 4.0f;
         return g;
       }},
      {"cloth",
       [] {
         auto c = std::make_shared<ClothTexture>();
         c->uvwgen = CreateUVWGen(UVWKind::Object);
         c->tile = false;
         c->v_color = LUtils::AColor(0.5f, 0.5f, 0.5f, 0.5f);
         return c;
       }},
      {"bulge",
       [] {
         auto b = std::make_shared<BulgeTexture>();
         // A default bulge has no generator and fails to store, so this line is what makes the
         // record complete.
         b->uvwgen = Channel(1);
         b->v_width = 0.3f;
         return b;
       }},
      {"invert",
       [] {
         auto i = std::make_shared<InvertTexture>();
         i->texture = Colour(0.2f, 0.2f, 0.2f);
         i->invert_alpha = true;
         return i;
       }},
      {"blend",
       [] {
         auto b = std::make_shared<BlendTexture>();
         // Both inputs must be present here. A blend stores the float of an input only when that
         // input exists, so with color_b empty the 5.0 below would be read back as 1.0.
         b->color_a = Colour(1, 1, 0);
         b->color_b = CreateBitmapTextureForFile(L"b.png");
         b->stored_float_a = 2.0f;
         b->stored_float_b = 5.0f;
         b->blend_amount = 0.1f;
         return b;
       }},
      {"ramp",
       [] {
         auto r = std::make_shared<RampTexture>();
         r->uvwgen = Channel(4);
         r->colors = Colour(0, 0, 1);
         r->type = 2;
         r->u_wave = 0.5f;
         return r;
       }},
      {"sky",
       [] {
         auto s = std::make_shared<SkyTexture>();
         s->turbidity = 5.0f;
         s->photonSubdivs = 7;
         s->stored_flag = true;
         return s;
       }},
  };
}

} // namespace

// The position in both tables is the kind code, running from 0 for bitmap to 12 for sky. Records
// store these codes in front of child textures, so reordering or inserting kinds would change what
// existing records mean.
TEST(TextureFactory, KindsTypesAndNames) {
  const char *types[] = {"TexBitmap", "TexFresnel", "TexUVW",    "TexNoise", "TexChecker", "TexAColor", "TexGrid",
                         "TexCloth",  "TexBulge",   "TexInvert", "TexBlend", "TexRamp",    "TexSky"};
  const wchar_t *names[] = {L"Bitmap", L"Fresnel", L"UVW",    L"Noise", L"Checker", L"AColor", L"Grid",
                            L"Cloth",  L"Bulge",   L"Invert", L"Blend", L"Ramp",    L"Sky"};
  for (int kind = 0; kind < 13; ++kind) {
    auto t = CreateTexture(kind);
    ASSERT_TRUE(t) << kind;
    EXPECT_EQ(t->GetKind(), kind);
    EXPECT_EQ(t->GetPluginType(), types[kind]);
    EXPECT_EQ(t->GetCategory(), "texture");
    EXPECT_EQ(TextureKindName(kind), names[kind]);
    EXPECT_EQ(TextureKindNames[kind], names[kind]);
  }
  // The codes just below and just above the valid range, plus one far outside it. An unknown kind
  // gives a null texture and an empty name, so callers have to check the pointer before using it.
  for (int kind : {-1, 13, 1000}) {
    EXPECT_FALSE(CreateTexture(kind)) << kind;
    EXPECT_EQ(TextureKindName(kind), L"") << kind;
  }
}

TEST(TextureRecords, PopulatedTexturesReadBackEqualAndEveryCutRecordFails) {
  for (const auto &[name, make] : PopulatedTextures()) {
    auto texture = make();
    QuickArchive out(1);
    ASSERT_TRUE(texture->Serialize(out)) << name;
    const auto bytes = WrittenBytes(out);

    auto back = CreateTexture(texture->GetKind());
    QuickArchive in = ArchiveOf(bytes);
    ASSERT_TRUE(back->Deserialize(in)) << name;
    // The reader has to consume exactly what the writer produced. When the record is a child
    // inside another one, a byte left over or taken too many would shift every field that follows.
    EXPECT_EQ(in.ReadPosition(), bytes.size()) << name;
    // Compared from both sides, because IsEqual runs the code of the object on the left and either
    // side could miss a difference.
    EXPECT_TRUE(texture->IsEqual(back)) << name;
    EXPECT_TRUE(back->IsEqual(texture)) << name;

    // The cut grows from the last byte to the whole record. For the 20-byte colour record it runs
    // from 19 bytes left down to an empty archive, so a stop inside any field, child or version
    // word has to be reported as failure.
    for (size_t drop = 1; drop <= bytes.size(); ++drop) {
      // A new target for each cut keeps values from an earlier partial read out of the next
      // attempt.
      auto cut = CreateTexture(texture->GetKind());
      QuickArchive short_ = ArchiveOf(bytes, drop);
      EXPECT_FALSE(cut->Deserialize(short_)) << name << " short by " << drop;
    }
  }
}

TEST(TextureRecords, MissingRequiredChildrenRefuseToStore) {
  // Generator and line colour are present and only the fill is missing, which shows that the grid
  // checks the fill as well and not just its first child.
  auto gridWithoutFill = std::make_shared<GridTexture>();
  gridWithoutFill->uvwgen = Channel(1);
  gridWithoutFill->line_color = Colour(1, 1, 1);
  const struct {
    const char *name;
    std::shared_ptr<BaseTexture> texture;
    bool stored;
    // Write position after the attempt. Most refusals happen before anything is written and leave
    // 0, but bulge has already put out its 4-byte version word. A colour takes 4 + 4 * 4 = 20
    // bytes. An empty blend takes 4 for the version, 1 + 1 for the two presence flags and 4 for
    // blend_amount, which makes 10.
    size_t bytes;
  } cases[] = {
      {"bitmap", CreateTexture(TextureKind::Bitmap), false, 0},
      {"uvw", CreateTexture(TextureKind::UVW), false, 0},
      {"ramp", CreateTexture(TextureKind::Ramp), false, 0},
      {"invert", CreateTexture(TextureKind::Invert), false, 0},
      {"grid", CreateTexture(TextureKind::Grid), false, 0},
      {"grid without fill", gridWithoutFill, false, 0},
      {"cloth", CreateTexture(TextureKind::Cloth), false, 0},
      {"noise", CreateTexture(TextureKind::Noise), false, 0},
      {"bulge", CreateTexture(TextureKind::Bulge), false, 4},
      {"acolor", CreateTexture(TextureKind::AColor), true, 20},
      {"blend", CreateTexture(TextureKind::Blend), true, 10},
  };
  for (const auto &c : cases) {
    QuickArchive a(1);
    EXPECT_EQ(c.texture->Serialize(a), c.stored) << c.name;
    EXPECT_EQ(a.WritePosition(), c.bytes) << c.name;
  }
  // The checker is stored and read through the same archive with no rewind in between, since
  // reading and writing keep separate positions.
  QuickArchive a(1);
  auto checker = CreateTexture(TextureKind::Checker);
  ASSERT_TRUE(checker->Serialize(a));
  auto back = CreateTexture(TextureKind::Checker);
  ASSERT_TRUE(back->Deserialize(a));
  EXPECT_TRUE(back->IsEqual(checker));
}

TEST(TextureRecords, OldVersionsKeepTheDefaultsOfWhatTheyLack) {
  auto uvw = Channel(1);
  auto white = Colour(1, 1, 1);
  auto black = Colour(0, 0, 0);

  // Each block below writes a 0.1 record by hand, then reads it into an object whose newer fields
  // were first set to odd values. Ending up with the default proves that the reader sets those
  // fields itself and does not merely leave a new object alone.
  QuickArchive grid(1);
  grid.WriteUInt(MakeVersion(0, 1));
  WriteBareChild(grid, uvw);
  WriteBareChild(grid, white);
  WriteBareChild(grid, black);
  // The two widths differ so that swapping u and v would be noticed.
  grid.WriteFloat(0.25f);
  grid.WriteFloat(0.5f);
  GridTexture g;
  // Not in a 0.1 record. The 9 must give way to 1, so reading into a used object does not carry
  // its old value along.
  g.stored_float_a = 9.0f;
  ASSERT_TRUE(g.Deserialize(grid));
  EXPECT_EQ(g.stored_float_a, 1.0f);
  EXPECT_EQ(g.stored_float_b, 1.0f);
  EXPECT_EQ(g.u_width, 0.25f);
  EXPECT_EQ(g.v_width, 0.5f);

  QuickArchive checker(1);
  checker.WriteUInt(MakeVersion(0, 1));
  WriteBareChild(checker, uvw);
  // Black goes first on purpose: the first colour of the record belongs to white_color, so after
  // the read white_color has to equal black. With the usual colours, swapped slots would be harder
  // to tell from plain defaults.
  WriteBareChild(checker, black);
  WriteBareChild(checker, white);
  checker.WriteBool(false);
  checker.WriteBool(true);
  CheckerTexture c;
  c.stored_float_b = 9.0f;
  ASSERT_TRUE(c.Deserialize(checker));
  EXPECT_FALSE(c.tile_u);
  EXPECT_TRUE(c.tile_v);
  EXPECT_EQ(c.stored_float_b, 1.0f);
  EXPECT_TRUE(c.white_color->IsEqual(black));

  QuickArchive cloth(1);
  cloth.WriteUInt(MakeVersion(0, 1));
  WriteBareChild(cloth, uvw);
  for (int i = 0; i < 3; ++i) cloth.WriteAColor(LUtils::AColor(0.5f, 0.5f, 0.5f, 1.0f));
  cloth.WriteFloat(0.2f);
  cloth.WriteFloat(0.3f);
  ClothTexture cl;
  cl.tile = false;
  ASSERT_TRUE(cl.Deserialize(cloth));
  EXPECT_TRUE(cl.tile);
  EXPECT_EQ(cl.v_width, 0.3f);
  // The record ends after the two widths. A reader that also looked for the newer tile flag would
  // run past the end, so the flag has to depend on the version.
  EXPECT_EQ(cloth.ReadPosition(), cloth.WritePosition());

  QuickArchive blend(1);
  blend.WriteUInt(MakeVersion(0, 1));
  // Blend inputs are optional, so they are written as slots that can also be empty, unlike the
  // required children of the grid, checker and cloth above.
  WriteChildSlot(blend, white);
  WriteChildSlot(blend, black);
  // This follows the two slots directly. A 0.2 record would have a float after each present input,
  // so reading this one by the newer layout would take 0.75 as stored_float_a instead of
  // blend_amount.
  blend.WriteFloat(0.75f);
  BlendTexture b;
  ASSERT_TRUE(b.Deserialize(blend));
  EXPECT_EQ(b.stored_float_a, 1.0f);
  EXPECT_EQ(b.stored_float_b, 1.0f);
  EXPECT_EQ(b.blend_amount, 0.75f);
  EXPECT_TRUE(b.color_b->IsEqual(black));

  QuickArchive fresnel(1);
  fresnel.WriteUInt(MakeVersion(0, 1));
  // The old layout is two plain colours and two floats, with no child textures and no multipliers.
  fresnel.WriteColor(LUtils::Color(0.5f));
  fresnel.WriteColor(LUtils::Color(0.25f));
  fresnel.WriteFloat(1.2f);
  fresnel.WriteFloat(1.3f);
  FresnelTexture f;
  f.black_color_tex_mult = 4.0f;
  // A child left from earlier use must be dropped, or the old texture would still stand in front
  // of the colour just read.
  f.white_color_tex = Colour(1, 0, 0);
  ASSERT_TRUE(f.Deserialize(fresnel));
  EXPECT_EQ(f.black_color_tex_mult, 1.0f);
  EXPECT_FALSE(f.white_color_tex);
  EXPECT_EQ(f.refract_ior, 1.3f);
  EXPECT_EQ(FresnelTexture().black_color, LUtils::Color(65.0f / 255.0f));
}

TEST(TextureRecords, BlendStoresAFloatOnlyAfterAPresentInput) {
  BlendTexture b;
  b.color_b = Colour(0, 0, 0);
  b.stored_float_b = 2.0f;
  b.stored_float_a = 6.0f; // its input is absent: not stored
  // The expected record is built field by field, which fixes the byte layout itself. A round trip
  // alone would miss a change made alike in reader and writer. The size is 4 for the version, 1 +
  // 1 for the flags, 4 for the child kind, 20 for the colour and 4 + 4 for the floats, 38 bytes in
  // all.
  QuickArchive want(1);
  want.WriteUInt(MakeVersion(0, 2));
  want.WriteBool(false);
  want.WriteBool(true);
  // A present child is its kind code followed by its own record. The kind is needed because the
  // record starts with its version and does not say what it is.
  want.WriteInt(TextureKind::AColor);
  b.color_b->Serialize(want);
  want.WriteFloat(2.0f);
  // The default blend_amount, which b never changed. It is written whether or not the inputs
  // exist.
  want.WriteFloat(0.5f);
  EXPECT_EQ(RecordBytes(b), WrittenBytes(want));

  BlendTexture back;
  QuickArchive in = ArchiveOf(WrittenBytes(want));
  ASSERT_TRUE(back.Deserialize(in));
  EXPECT_FALSE(back.color_a);
  // The 6.0 set on the source is lost in the record, so the reader falls back to 1.
  EXPECT_EQ(back.stored_float_a, 1.0f);
  EXPECT_EQ(back.stored_float_b, 2.0f);
}

TEST(TextureRecords, UnknownChildKindsFailAfterWhatWasRead) {
  QuickArchive bitmap(1);
  bitmap.WriteUInt(MakeVersion(0, 1));
  bitmap.WriteInt(2); // no generator has kind 2
  // Bitmap kind 0 is valid, but no record follows it. The texture still ends up with a default
  // buffer in its bitmap slot while uvwgen stays empty, so a failed read can leave a partly filled
  // texture behind.
  bitmap.WriteInt(0);
  BitmapTexture t;
  EXPECT_FALSE(t.Deserialize(bitmap));
  EXPECT_FALSE(t.uvwgen);
  ASSERT_TRUE(t.bitmap);
  EXPECT_TRUE(t.bitmap->IsEqual(std::make_shared<BitmapBuffer>()));

  QuickArchive ramp(1);
  ramp.WriteUInt(MakeVersion(0, 1));
  WriteBareChild(ramp, Channel(5));
  // The first code past the last texture kind. The generator in front of it was read completely
  // and stays in place; only the colour slot remains empty.
  ramp.WriteInt(13);
  RampTexture r;
  EXPECT_FALSE(r.Deserialize(ramp));
  ASSERT_TRUE(r.uvwgen);
  EXPECT_TRUE(r.uvwgen->IsEqual(Channel(5)));
  EXPECT_FALSE(r.colors);

  for (int kind = 0; kind < 13; ++kind) {
    QuickArchive major1(1);
    // Each texture class checks the version before anything else. A refused major version uses up
    // 4 bytes and leaves the integer after it unread.
    major1.WriteUInt(MakeVersion(1, 1));
    major1.WriteInt(0);
    EXPECT_FALSE(CreateTexture(kind)->Deserialize(major1)) << kind;
    EXPECT_EQ(major1.ReadPosition(), 4u) << kind;
  }
}

TEST(TextureRecords, NestingIsCappedOnRead) {
  // Wraps one colour in the given number of blends, each holding the previous texture as color_a.
  // A depth of 200 therefore means 201 textures.
  auto chain = [](int depth) {
    std::shared_ptr<BaseTexture> t = Colour(1, 1, 1);
    for (int i = 0; i < depth; ++i) {
      auto b = std::make_shared<BlendTexture>();
      b->color_a = t;
      t = b;
    }
    return t;
  };
  // The limit lies somewhere between 200 and 300 levels; the exact value is not fixed here. It
  // applies to reading only, since both trees are stored successfully.
  for (const auto &[depth, readable] : {std::pair<int, bool>{200, true}, {300, false}}) {
    auto tree = chain(depth);
    QuickArchive a(1);
    ASSERT_TRUE(tree->Serialize(a));
    // The caller has to know the kind of the outermost texture, because only children have their
    // kind written in front of them.
    auto back = CreateTexture(TextureKind::Blend);
    EXPECT_EQ(back->Deserialize(a), readable) << depth;
    // The depth must return to 0 after a refused read too, or later reads from the same archive
    // would start closer to the limit.
    EXPECT_EQ(a.NestingDepth(), 0);
    if (readable) {
      EXPECT_TRUE(back->IsEqual(tree));
    }
  }
}

TEST(TextureCopies, CloneIsDeepCopySharesAndEqualityFollowsChildren) {
  auto source = std::make_shared<BlendTexture>();
  source->color_a = Colour(0.5f, 0.5f, 0.5f);
  auto clone = std::dynamic_pointer_cast<BlendTexture>(source->Clone());
  // The copy constructor copies the pointer to the child, while Clone makes a new child. Use Clone
  // where the result is going to be edited.
  auto copy = std::make_shared<BlendTexture>(*source);
  ASSERT_TRUE(clone);
  EXPECT_NE(clone->color_a, source->color_a);
  EXPECT_EQ(copy->color_a, source->color_a);
  EXPECT_TRUE(clone->IsEqual(source));

  // The order matters: the clone is changed first, while the source still has alpha 1, to show
  // that the source is untouched. The same change through the copy then does reach the source, and
  // its alpha stays 0 from there on.
  std::static_pointer_cast<AColorTexture>(clone->color_a)->color.alpha = 0.0f;
  EXPECT_FALSE(clone->IsEqual(source));
  EXPECT_EQ(std::static_pointer_cast<AColorTexture>(source->color_a)->color.alpha, 1.0f);
  std::static_pointer_cast<AColorTexture>(copy->color_a)->color.alpha = 0.0f;
  EXPECT_EQ(std::static_pointer_cast<AColorTexture>(source->color_a)->color.alpha, 0.0f);

  auto empty = std::make_shared<BlendTexture>();
  EXPECT_TRUE(empty->IsEqual(std::make_shared<BlendTexture>()));
  // One side has a child and the other has none. Both directions are tried because a missing child
  // has to be handled on the left as well as on the right.
  EXPECT_FALSE(empty->IsEqual(source));
  EXPECT_FALSE(source->IsEqual(empty));
  EXPECT_FALSE(empty->IsEqual(nullptr));
  // Different kinds never compare equal, whatever their fields.
  EXPECT_FALSE(Colour(1, 1, 1)->IsEqual(empty));
  EXPECT_FALSE(empty->IsEqual(Colour(1, 1, 1)));

  auto bulgeA = std::make_shared<BulgeTexture>(), bulgeB = std::make_shared<BulgeTexture>();
  // Neither bulge has a generator, so missing children on both sides count as equal and the width
  // alone decides.
  bulgeB->u_width = 0.2f;
  EXPECT_FALSE(bulgeA->IsEqual(bulgeB));
  auto gridA = std::make_shared<GridTexture>(), gridB = std::make_shared<GridTexture>();
  gridB->stored_float_b = 0.0f;
  EXPECT_FALSE(gridA->IsEqual(gridB));

  // Each checker reset makes three new children; holders of the old keep them.
  CheckerTexture checker;
  // Holding the old child keeps it alive across the reset. The changed alpha below marks it, so
  // the test can tell that Reset replaced the child and did not overwrite it in place.
  auto oldWhite = checker.white_color;
  std::static_pointer_cast<AColorTexture>(oldWhite)->color.alpha = 0.5f;
  checker.Reset();
  EXPECT_NE(checker.white_color, oldWhite);
  EXPECT_EQ(std::static_pointer_cast<AColorTexture>(oldWhite)->color.alpha, 0.5f);
}

TEST(TextureTree, BitmapTextureForAFile) {
  // An empty path gives no texture at all, so the result needs a null check.
  EXPECT_FALSE(CreateBitmapTextureForFile(L""));
  auto t = std::dynamic_pointer_cast<BitmapTexture>(CreateBitmapTextureForFile(L"D:\\x\\y.png"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->uvwgen);
  EXPECT_EQ(t->uvwgen->GetKind(), UVWKind::Channel);
  EXPECT_EQ(std::static_pointer_cast<GenChannelUVW>(t->uvwgen)->uvw_channel, 1);
  auto bitmap = std::dynamic_pointer_cast<BitmapBuffer>(t->bitmap);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->file, L"D:\\x\\y.png");
  EXPECT_EQ(bitmap->filter_type, 1);
  EXPECT_TRUE(t->tile);
}

TEST(TextureTree, InvertColoursInPlace) {
  // Each channel becomes 1 - c, with results below 0 raised to 0 but no upper limit. Here 0.2
  // gives 0.8, 1.5 gives -0.5 and so 0, and -1 gives 2. Alpha is left alone.
  auto a = std::make_shared<AColorTexture>(LUtils::AColor(0.2f, 1.5f, -1.0f, 0.7f));
  InvertTextureColors(a);
  EXPECT_NEAR(a->color.color.r, 0.8f, 1e-6);
  EXPECT_EQ(a->color.color.g, 0.0f);
  EXPECT_NEAR(a->color.color.b, 2.0f, 1e-6);
  EXPECT_EQ(a->color.alpha, 0.7f);

  // Inverting twice restores only channels that do not exceed 1. A channel of 1.5 would go to 0
  // and then to 1.
  auto twice = std::make_shared<AColorTexture>(LUtils::AColor(0.2f, 0.4f, 0.6f, 1.0f));
  InvertTextureColors(twice);
  InvertTextureColors(twice);
  EXPECT_NEAR(twice->color.color.r, 0.2f, 1e-6);
  EXPECT_NEAR(twice->color.color.g, 0.4f, 1e-6);
  EXPECT_NEAR(twice->color.color.b, 0.6f, 1e-6);

  // The walk reaches colour inputs and leaves the Fresnel IOR textures alone.
  auto fresnel = std::make_shared<FresnelTexture>();
  auto reflection = Colour(0.25f, 0.25f, 0.25f), ior = Colour(0.25f, 0.25f, 0.25f);
  fresnel->black_color_tex = reflection;
  fresnel->fresnel_ior_tex = ior;
  auto checker = std::make_shared<CheckerTexture>();
  auto invert = std::make_shared<InvertTexture>();
  // An invert node does not cancel the operation: the walk passes through it and changes the
  // checker's colours behind it.
  invert->texture = checker;
  auto blend = std::make_shared<BlendTexture>();
  blend->color_a = fresnel;
  blend->color_b = invert;
  auto cloth = std::make_shared<ClothTexture>();
  auto grid = std::make_shared<GridTexture>();
  grid->line_color = cloth;
  auto noise = std::make_shared<NoiseTexture>();
  noise->color1_tex = grid;
  auto ramp = std::make_shared<RampTexture>();
  // The walk stops at a ramp, so this colour must keep its 0.25.
  auto behindRamp = Colour(0.25f, 0.25f, 0.25f);
  ramp->colors = behindRamp;
  noise->color2_tex = ramp;
  auto root = std::make_shared<BlendTexture>();
  root->color_a = blend;
  root->color_b = noise;
  InvertTextureColors(root);
  // A null root is accepted and does nothing.
  InvertTextureColors(nullptr);

  // The cast is unchecked, so pass only textures known to be AColorTexture.
  auto rgb = [](const std::shared_ptr<BaseTexture> &t) { return std::static_pointer_cast<AColorTexture>(t)->color; };
  EXPECT_EQ(rgb(reflection).color, LUtils::Color(0.75f));
  EXPECT_EQ(rgb(ior).color, LUtils::Color(0.25f));
  EXPECT_EQ(fresnel->white_color, LUtils::Color(0.0f));
  EXPECT_EQ(rgb(checker->white_color).color, LUtils::Color(0.0f));
  EXPECT_EQ(rgb(checker->black_color).color, LUtils::Color(1.0f));
  EXPECT_EQ(cloth->u_color, LUtils::AColor(1, 1, 1, 1));
  // The plain colours of the noise are inverted even though both of its texture slots are filled,
  // so the two stay in step if a texture is removed later.
  EXPECT_EQ(noise->color1, LUtils::Color(0.0f));
  EXPECT_EQ(noise->color2, LUtils::Color(1.0f));
  EXPECT_EQ(rgb(behindRamp).color, LUtils::Color(0.25f));
}

TEST(TextureAssets, ParameterDetails) {
  FresnelTexture fresnel;
  const std::wstring f = AssetText(fresnel);
  EXPECT_EQ(f.find(L"<Asset "), f.rfind(L"<Asset ")); // no child assets
  for (const char *p : {"black_color_tex", "white_color_tex", "fresnel_ior_tex", "refract_ior_tex"})
    EXPECT_EQ(ParamValue(f, p), L"(none)") << p;
  EXPECT_EQ(ParamValue(f, "old_way"), L"1");

  fresnel.black_color_tex = Colour(1, 0, 0);
  fresnel.white_color_tex = Colour(0, 1, 0);
  const std::wstring f2 = AssetText(fresnel);
  // The address of a child uses reflection_tex, while the parameter that points to it is called
  // black_color_tex. White pairs with refraction_tex in the same way. Changing one name without
  // the other would break the link between them.
  EXPECT_TRUE(Contains(f2, L"url=\"/u/TexFresnel/reflection_tex/TexAColor\""));
  EXPECT_EQ(ParamValue(f2, "black_color_tex"), L"/u/TexFresnel/reflection_tex/TexAColor");
  EXPECT_EQ(ParamValue(f2, "white_color_tex"), L"/u/TexFresnel/refraction_tex/TexAColor");

  ClothTexture cloth;
  cloth.tile = false;
  const std::wstring c = AssetText(cloth);
  // The single tile flag of the cloth is reported as two parameters, and no parameter named tile
  // is written.
  EXPECT_EQ(ParamValue(c, "tile_u"), L"0");
  EXPECT_EQ(ParamValue(c, "tile_v"), L"0");
  EXPECT_EQ(ParamValue(c, "tile"), L"(missing)");

  InvertTexture invert;
  invert.texture = Colour(1, 1, 1);
  const std::wstring i = AssetText(invert);
  // The child asset comes before its parent, so what a parameter refers to has already been
  // written. The next check cuts the text at the parent's address to look up the parameter there
  // and not in the child.
  EXPECT_LT(i.find(L"url=\"/u/TexInvert/base_texture/TexAColor\""), i.find(L"url=\"/u/TexInvert\""));
  EXPECT_EQ(ParamValue(i.substr(i.find(L"url=\"/u/TexInvert\"")), "texture"), L"/u/TexInvert/base_texture/TexAColor");

  NoiseTexture noise;
  noise.octaves = -3;
  const std::wstring n = AssetText(noise);
  EXPECT_EQ(ParamValue(n, "octaves"), L"-3");
  EXPECT_EQ(ParamValue(n, "color1_tex"), L"(none)");

  GridTexture grid;
  const std::wstring g = AssetText(grid);
  // stored_float_a belongs to the record but is not reported as an asset parameter.
  EXPECT_EQ(ParamValue(g, "stored_float_a"), L"(missing)");
  EXPECT_EQ(ParamValue(g, "u_width"), L"0.1");

  AColorTexture colour;
  const std::wstring a = AssetText(colour);
  EXPECT_TRUE(Contains(a, L"type=\"acolor\" name=\"texture\""));

  // Writing a reference leaves the writer's depth where it was.
  std::wostringstream text;
  XMLAssetWriter writer(text);
  BlendTexture blend;
  blend.color_a = Colour(1, 1, 1);
  // With an empty base address the paths start directly at the type name, as in /TexBlend.
  blend.WriteXML(writer, L"");
  EXPECT_EQ(writer.Depth(), 0);
  EXPECT_EQ(ParamValue(text.str(), "color_a"), L"/TexBlend/color_a/TexAColor");
}

TEST(TextureAssets, ReferenceElementsOfEveryFamily) {
  // Writes one reference at depth 1, which accounts for the two leading spaces in start, and
  // checks that the writer returns to that depth.
  auto render = [](const std::string &name, const std::any &ref, const std::wstring &url, const std::string &label) {
    std::wostringstream text;
    XMLAssetWriter writer(text);
    writer.IncreaseDepth();
    writer.WritePluginParam(name, ref, url, label);
    EXPECT_EQ(writer.Depth(), 1);
    return text.str();
  };
  const std::wstring start = L"  <parameter type=\"plugin\" name=\"color_a\" listType=\"none\" label=\"";
  // An empty label falls back to the parameter name, and a null reference writes the element
  // without a value. Otherwise the value is the address, a slash and the type name, with &
  // escaped. The sphere light adds nothing after the slash, and the default sun light uses the
  // address alone. std::any gives a value back only under its exact type, so pointers to derived
  // classes are converted to the base of their family first.
  const struct {
    std::any ref;
    std::wstring url;
    std::string label;
    std::wstring want;
  } cases[] = {
      {std::shared_ptr<BaseTexture>(), L"/u", "", start + L"color_a\">\n  </parameter>\n"},
      {std::shared_ptr<BaseTexture>(Colour(1, 1, 1)), L"/a&b", "Shown",
       start + L"Shown\">\n    <value>/a&amp;b/TexAColor</value>\n  </parameter>\n"},
      {CreateUVWGen(UVWKind::Channel), L"", "",
       start + L"color_a\">\n    <value>/UVWGenChannel</value>\n  </parameter>\n"},
      {std::shared_ptr<BaseBitmap>(std::make_shared<BitmapBuffer>()), L"/t/buffer", "",
       start + L"color_a\">\n    <value>/t/buffer/BitmapBuffer</value>\n  </parameter>\n"},
      {CreateLight(LightKind::Omni), L"/l", "",
       start + L"color_a\">\n    <value>/l/LightOmni</value>\n  </parameter>\n"},
      {CreateLight(LightKind::Sphere), L"/l", "", start + L"color_a\">\n    <value>/l/</value>\n  </parameter>\n"},
      {std::shared_ptr<BaseLight>(DefaultSunLight), L"/SunLight", "",
       start + L"color_a\">\n    <value>/SunLight</value>\n  </parameter>\n"},
  };
  for (const auto &c : cases) EXPECT_EQ(render("color_a", c.ref, c.url, c.label), c.want);
}
