// GridTexture: record, copy, comparison and asset.
#include "scenemodel/textures/grid_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void GridTexture::Reset() {
  uvwgen.reset();
  line_color.reset();
  fill_color.reset();
  stored_float_a = stored_float_b = 1.0f;
  u_width = v_width = 0.1f;
}

bool GridTexture::Serialize(QuickArchive &a) {
  if (!uvwgen || !line_color || !fill_color) return false;
  a.WriteUInt(MakeVersion(0, 2));
  if (!WriteBareChild(a, uvwgen) || !WriteBareChild(a, line_color) || !WriteBareChild(a, fill_color)) return false;
  a.WriteFloat(stored_float_a);
  a.WriteFloat(stored_float_b);
  a.WriteFloat(u_width);
  a.WriteFloat(v_width);
  return true;
}

bool GridTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  Reset();
  if (!check.Passed(true)) return false;
  const bool v1 = IsVersion(version, 1), v2 = IsVersion(version, 2);
  if (!v1 && !v2) return false;
  if (!ReadBareChild(a, uvwgen, CreateUVWGen) || !ReadBareChild(a, line_color, CreateTexture) ||
      !ReadBareChild(a, fill_color, CreateTexture))
    return false;
  if (v2) {
    a.ReadFloat(stored_float_a);
    a.ReadFloat(stored_float_b);
  }
  a.ReadFloat(u_width);
  a.ReadFloat(v_width);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> GridTexture::Clone() const {
  auto copy = std::make_shared<GridTexture>(*this);
  CloneChild(copy->uvwgen);
  CloneChild(copy->line_color);
  CloneChild(copy->fill_color);
  return copy;
}

bool GridTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const GridTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && ChildrenEqual(line_color, o->line_color) &&
         ChildrenEqual(fill_color, o->fill_color) && stored_float_a == o->stored_float_a &&
         stored_float_b == o->stored_float_b && u_width == o->u_width && v_width == o->v_width;
}

void GridTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  WriteChildAsset(writer, uvwgen, own, L"uvwgen");
  WriteChildAsset(writer, line_color, own, L"line_color");
  WriteChildAsset(writer, fill_color, own, L"fill_color");
  BeginOwnAsset(writer, own, *this);
  WriteChildReference(writer, "uvwgen", uvwgen, own, L"uvwgen");
  WriteChildReference(writer, "line_color", line_color, own, L"line_color");
  WriteChildReference(writer, "fill_color", fill_color, own, L"fill_color");
  writer.WriteFloatParam("u_width", u_width);
  writer.WriteFloatParam("v_width", v_width);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
