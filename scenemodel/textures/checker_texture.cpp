// CheckerTexture: default pattern, record, copy, comparison and asset.
#include "scenemodel/textures/checker_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/acolor_texture.h"
#include "scenemodel/textures/pattern_children.h"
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
  if (!WritePatternHead(a, uvwgen, white_color, black_color)) return false;
  a.WriteBool(tile_u);
  a.WriteBool(tile_v);
  a.WriteFloat(stored_float_a);
  a.WriteFloat(stored_float_b);
  return true;
}

bool CheckerTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordVersion(a, check, *this, 2);
  if (minor == 0) return false;
  const bool v2 = minor == 2;
  if (!ReadPatternChildren(a, uvwgen, white_color, black_color)) return false;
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
  CloneChildren(copy->uvwgen, copy->white_color, copy->black_color);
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
  BeginAssetWithChildren(writer, own, *this,
                         Child("uvwgen", L"uvwgen", uvwgen),
                         Child("white_color", L"white_color", white_color),
                         Child("black_color", L"black_color", black_color));
  writer.WriteBoolParam("tile_u", tile_u);
  writer.WriteBoolParam("tile_v", tile_v);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
