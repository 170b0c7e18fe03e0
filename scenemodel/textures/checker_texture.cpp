// CheckerTexture: default pattern, record, copy, comparison and asset.
#include "scenemodel/textures/checker_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void CheckerTexture::Reset() {
  white_color = std::make_shared<AColorTexture>(LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f));
  black_color = std::make_shared<AColorTexture>(LUtils::AColor(0.0f, 0.0f, 0.0f, 1.0f));
  stored_float_a = stored_float_b = 1.0f;
  uvwgen = CreateUVWGen(UVWKind::PlanarWorld);
  tile_u = tile_v = true;
}

bool CheckerTexture::Serialize(QuickArchive &a) {
  if (!uvwgen || !white_color || !black_color) return false;
  a.WriteUInt(MakeVersion(0, 2));
  if (!WriteBareChild(a, uvwgen) || !WriteBareChild(a, white_color) || !WriteBareChild(a, black_color)) return false;
  a.WriteBool(tile_u);
  a.WriteBool(tile_v);
  a.WriteFloat(stored_float_a);
  a.WriteFloat(stored_float_b);
  return true;
}

bool CheckerTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  if (!check.Passed(true)) return false;
  const bool v1 = IsVersion(version, 1), v2 = IsVersion(version, 2);
  if (!v1 && !v2) return false;
  if (!ReadBareChild(a, uvwgen, CreateUVWGen) || !ReadBareChild(a, white_color, CreateTexture) ||
      !ReadBareChild(a, black_color, CreateTexture))
    return false;
  a.ReadBool(tile_u);
  a.ReadBool(tile_v);
  if (v2) {
    a.ReadFloat(stored_float_a);
    a.ReadFloat(stored_float_b);
  }
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> CheckerTexture::Clone() const {
  auto copy = std::make_shared<CheckerTexture>(*this);
  CloneChild(copy->uvwgen);
  CloneChild(copy->white_color);
  CloneChild(copy->black_color);
  return copy;
}

bool CheckerTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const CheckerTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && ChildrenEqual(white_color, o->white_color) &&
         ChildrenEqual(black_color, o->black_color) && stored_float_a == o->stored_float_a &&
         stored_float_b == o->stored_float_b && tile_u == o->tile_u && tile_v == o->tile_v;
}

void CheckerTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  WriteChildAsset(writer, uvwgen, own, L"uvwgen");
  WriteChildAsset(writer, white_color, own, L"white_color");
  WriteChildAsset(writer, black_color, own, L"black_color");
  BeginOwnAsset(writer, own, *this);
  WriteChildReference(writer, "uvwgen", uvwgen, own, L"uvwgen");
  WriteChildReference(writer, "white_color", white_color, own, L"white_color");
  WriteChildReference(writer, "black_color", black_color, own, L"black_color");
  writer.WriteBoolParam("tile_u", tile_u);
  writer.WriteBoolParam("tile_v", tile_v);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
