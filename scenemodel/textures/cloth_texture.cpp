// ClothTexture: record, copy, comparison and asset.
#include "scenemodel/textures/cloth_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void ClothTexture::Reset() {
  uvwgen.reset();
  gap_color = LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f);
  u_color = LUtils::AColor(0.0f, 0.0f, 0.0f, 1.0f);
  v_color = LUtils::AColor(1.0f, 1.0f, 1.0f, 1.0f);
  u_width = v_width = 0.1f;
  tile = true;
}

bool ClothTexture::Serialize(QuickArchive &a) {
  if (!uvwgen) return false;
  a.WriteUInt(MakeVersion(0, 2));
  if (!WriteBareChild(a, uvwgen)) return false;
  a.WriteAColor(gap_color);
  a.WriteAColor(u_color);
  a.WriteAColor(v_color);
  a.WriteFloat(u_width);
  a.WriteFloat(v_width);
  a.WriteBool(tile);
  return true;
}

bool ClothTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordVersion(a, check, *this, 2);
  if (minor == 0) return false;
  const bool v2 = minor == 2;
  if (!ReadBareChild(a, uvwgen, CreateUVWGen)) return false;
  a.ReadAColor(gap_color);
  a.ReadAColor(u_color);
  a.ReadAColor(v_color);
  a.ReadFloat(u_width);
  a.ReadFloat(v_width);
  if (v2) a.ReadBool(tile);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> ClothTexture::Clone() const {
  auto copy = std::make_shared<ClothTexture>(*this);
  CloneChild(copy->uvwgen);
  return copy;
}

bool ClothTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const ClothTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && gap_color == o->gap_color && u_color == o->u_color &&
         v_color == o->v_color && u_width == o->u_width && v_width == o->v_width && tile == o->tile;
}

void ClothTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this, Child("uvwgen", L"uvwgen", uvwgen));
  writer.WriteAColorParam("gap_color", gap_color);
  writer.WriteAColorParam("u_color", u_color);
  writer.WriteAColorParam("v_color", v_color);
  writer.WriteFloatParam("u_width", u_width);
  writer.WriteFloatParam("v_width", v_width);
  writer.WriteBoolParam("tile_u", tile);
  writer.WriteBoolParam("tile_v", tile);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
