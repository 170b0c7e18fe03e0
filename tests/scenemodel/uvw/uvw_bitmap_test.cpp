// UVW generators and the bitmap buffer: factories, old record versions,
// what a refused read leaves behind, comparison and assets.
#include <gtest/gtest.h>

#include "scenemodel/bitmaps/bitmap_buffer.h"
#include "scenemodel/bitmaps/bitmap_factory.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/version.h"
#include "scenemodel/uvw/gen_channel_uvw.h"
#include "scenemodel/uvw/gen_environment_uvw.h"
#include "scenemodel/uvw/gen_object_uvw.h"
#include "scenemodel/uvw/gen_planar_world_uvw.h"
#include "scenemodel/uvw/uvw_factory.h"
#include "tests/scenemodel/texture_test_support.h"

using namespace TmkLumoCore;
using namespace texturetests;

TEST(UVWFactory, MakesEachKindAndNothingElse) {
  const struct {
    int kind;
    // Null marks a code for which the factory must return nothing. Code 2 is a gap inside the
    // range, so a loop over the kinds cannot assume that each one yields a generator.
    const char *type;
  } cases[] = {{0, "UVWGenPlanarWorld"}, {1, "UVWGenObject"}, {2, nullptr}, {3, "UVWGenEnvironment"},
               {4, "UVWGenChannel"},     {5, nullptr},        {-1, nullptr}};
  for (const auto &c : cases) {
    auto g = CreateUVWGen(c.kind);
    if (!c.type) {
      EXPECT_FALSE(g) << c.kind;
      continue;
    }
    ASSERT_TRUE(g) << c.kind;
    EXPECT_EQ(g->GetKind(), c.kind);
    EXPECT_EQ(g->GetPluginType(), c.type);
    EXPECT_EQ(g->GetCategory(), "uvw");
  }
  // Bitmaps have a single kind, 0.
  EXPECT_FALSE(CreateBitmap(1));
  ASSERT_TRUE(CreateBitmap(0));
  EXPECT_EQ(CreateBitmap(0)->GetPluginType(), "BitmapBuffer");
  EXPECT_EQ(CreateBitmap(0)->GetCategory(), "bitmap");
  EXPECT_EQ(BitmapFilterNames[0], L"No filter");
  EXPECT_EQ(BitmapFilterNames[2], L"Summed-area");
}

TEST(UVWGenerators, EqualFieldsOfAnotherKindAreNotEqual) {
  auto planar = std::make_shared<GenPlanarWorldUVW>();
  auto object = std::make_shared<GenObjectUVW>();
  // The kind is compared as well as the fields, in both directions.
  EXPECT_FALSE(planar->IsEqual(object));
  EXPECT_FALSE(object->IsEqual(planar));
  EXPECT_TRUE(planar->IsEqual(planar->Clone()));
  EXPECT_FALSE(planar->IsEqual(nullptr));
}

TEST(UVWGenerators, ChannelReadsTheOldRecordIntoItsTextureComponents) {
  // The old record holds two transforms, two rotations, two mirror flags, the two wrap modes and
  // the channel. It has no separate components for each transform, so the rotations and flags go
  // into tex_components.
  QuickArchive a(1);
  a.WriteUInt(MakeVersion(0, 1));
  LUtils::Transform t(1);
  t.offs = LUtils::Vector(1, 2, 3);
  a.WriteTransform(t);
  a.WriteTransform(LUtils::Transform(1));
  a.WriteFloat(30.0f);
  a.WriteFloat(45.0f);
  a.WriteInt(1);
  a.WriteInt(0);
  a.WriteInt(2);
  a.WriteInt(1);
  a.WriteInt(3);
  GenChannelUVW g;
  // This reader does not reset the object first, so fields the record lacks keep whatever they
  // held. Read into a new generator where that matters.
  g.tex_components.z_rotation = 7.0f; // not in the old record: kept
  ASSERT_TRUE(g.Deserialize(a));
  EXPECT_EQ(g.uvw_transform, t);
  EXPECT_EQ(g.tex_components.x_rotation, 30.0f);
  EXPECT_EQ(g.tex_components.y_rotation, 45.0f);
  EXPECT_EQ(g.tex_components.z_rotation, 7.0f);
  EXPECT_EQ(g.tex_components.x_mirror, 1);
  EXPECT_EQ(g.tex_components.y_mirror, 0);
  // The offset of 1, 2, 3 arrives only in uvw_transform; it is not worked back into components.
  EXPECT_EQ(g.uvw_components, TransformComponents());
  EXPECT_EQ(g.wrap_u, 2);
  EXPECT_EQ(g.wrap_v, 1);
  EXPECT_EQ(g.uvw_channel, 3);
}

TEST(UVWGenerators, EnvironmentReadsTheOldRecordIntoZAndX) {
  QuickArchive a(1);
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteMatrix(LUtils::Matrix(1));
  a.WriteInt(0);
  a.WriteFloat(10.0f); // rotation about Z
  a.WriteFloat(20.0f); // rotation about X
  a.WriteInt(1);       // mirror Z
  a.WriteInt(0);       // mirror X
  GenEnvironmentUVW g;
  // The Y rotation is not in the old record and survives, while the X mirror is and changes from 1
  // to 0.
  g.components.y_rotation = 5.0f;
  g.components.x_mirror = 1;
  ASSERT_TRUE(g.Deserialize(a));
  EXPECT_EQ(g.mapping_type, 0);
  EXPECT_EQ(g.components.z_rotation, 10.0f);
  EXPECT_EQ(g.components.x_rotation, 20.0f);
  EXPECT_EQ(g.components.z_mirror, 1);
  EXPECT_EQ(g.components.x_mirror, 0);
  EXPECT_EQ(g.components.y_rotation, 5.0f);
}

TEST(UVWGenerators, RefusedVersionKeepsOrResetsByClass) {
  QuickArchive bad(1);
  bad.WriteUInt(MakeVersion(0, 2));
  GenPlanarWorldUVW planar;
  planar.components.x_offset = 4.0f;
  planar.uvw_transform.offs = LUtils::Vector(1, 1, 1);
  GenObjectUVW object;
  object.components.x_offset = 4.0f;
  EXPECT_FALSE(planar.Deserialize(bad));
  // The first refused read used up the version word, so the archive is rewound to offer the same
  // word again.
  bad.SetReadPosition(0);
  EXPECT_FALSE(object.Deserialize(bad));
  // After a refused version the planar generator keeps its old values, but the object generator is
  // back at its defaults. Code that handles a failed read cannot rely on either result for
  // generators in general.
  EXPECT_EQ(planar.components.x_offset, 4.0f);
  EXPECT_EQ(planar.uvw_transform.offs, LUtils::Vector(1, 1, 1));
  EXPECT_TRUE(object.IsEqual(std::make_shared<GenObjectUVW>()));

  QuickArchive major1(1);
  major1.WriteUInt(MakeVersion(1, 1));
  BitmapBuffer buffer;
  buffer.file = L"kept.png";
  EXPECT_FALSE(buffer.Deserialize(major1));
  EXPECT_EQ(buffer.file, L"kept.png");
  EXPECT_EQ(major1.ReadPosition(), 4u);
}

TEST(UVWGenerators, EnvironmentWritesItsMappingName) {
  const struct {
    int type;
    // Codes outside 0 to 3 give an empty name and are not replaced by the default, which is 2,
    // spherical.
    const wchar_t *text;
  } cases[] = {{0, L"angular"}, {1, L"cubic"}, {2, L"spherical"}, {3, L"mirror_ball"}, {4, L""}, {-1, L""}};
  for (const auto &c : cases) {
    GenEnvironmentUVW g;
    g.mapping_type = c.type;
    const std::wstring xml = AssetText(g);
    EXPECT_EQ(ParamValue(xml, "mapping_type"), c.text) << c.type;
    EXPECT_EQ(EnvironmentMappingName(c.type), c.text);
  }
  EXPECT_EQ(GenEnvironmentUVW().mapping_type, 2);
}

TEST(UVWGenerators, WritingBringsTheComputedFieldsUpToDate) {
  GenEnvironmentUVW env;
  env.components.z_rotation = 90.0f;
  // Taken before the asset is written. The components stay the same afterwards, yet the record
  // differs, so Serialize stores the matrix as it stands and does not compute it. After changing
  // components, the matrix in a record is stale until it is brought up to date.
  const auto before = RecordBytes(env);
  AssetText(env);
  // A quarter turn about Z takes the first axis to (0, 1, 0), so its y becomes 1.
  EXPECT_NEAR(env.uvw_matrix.f[0].y, 1.0f, 1e-6);
  EXPECT_NE(RecordBytes(env), before);

  GenChannelUVW channel;
  channel.uvw_components.x_offset = 2.0f;
  AssetText(channel);
  EXPECT_EQ(channel.uvw_transform.offs, LUtils::Vector(2, 0, 0));
}

TEST(BitmapBuffer, ComparesFilesWithoutCaseAndKeepsTextThroughRecords) {
  auto a = std::make_shared<BitmapBuffer>();
  auto b = std::make_shared<BitmapBuffer>();
  a->file = L"C:\\Maps\\Brick.PNG";
  b->file = L"c:\\maps\\brick.png";
  EXPECT_TRUE(a->IsEqual(b));
  // Ordering has to agree with equality: paths that differ only in case count as equal, so neither
  // may come before the other.
  EXPECT_FALSE(*a < *b || *b < *a);
  b->gamma = 2.2f;
  EXPECT_FALSE(a->IsEqual(b));
  EXPECT_TRUE(*a < *b);

  EXPECT_EQ(BitmapBuffer().filter_blur, 0.15f);
  // The paths cover accented letters, a character outside the 16-bit range, characters that are
  // special in XML, and an empty name. Each must come back unchanged, including its case.
  for (const std::wstring path : {L"\u00e9t\u00e9 \U0001F600.png", L"D:\\a&b<c>.png", L""}) {
    BitmapBuffer stored;
    stored.file = path;
    auto bytes = RecordBytes(stored);
    auto read = std::make_shared<BitmapBuffer>();
    QuickArchive in = ArchiveOf(bytes);
    ASSERT_TRUE(read->Deserialize(in));
    EXPECT_EQ(read->file, path);
    EXPECT_TRUE(read->IsEqual(std::make_shared<BitmapBuffer>(stored)));
  }
}
