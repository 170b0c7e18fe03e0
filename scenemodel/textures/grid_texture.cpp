// GridTexture: record, copy, comparison and asset.
#include "scenemodel/textures/grid_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/pattern_children.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

void GridTexture::Reset() {
  uvwgen.reset();
  line_color.reset();
  fill_color.reset();
  stored_float_a = stored_float_b = 1.0f;
  u_width = v_width = 0.1f;
}

bool GridTexture::Serialize(QuickArchive &a) {
  if (!WritePatternHead(a, uvwgen, line_color, fill_color)) return false;
  a.WriteFloat(stored_float_a);
  a.WriteFloat(stored_float_b);
  a.WriteFloat(u_width);
  a.WriteFloat(v_width);
  return true;
}

bool GridTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  const int minor = ReadRecordVersion(a, check, *this, 2);
  if (minor == 0) return false;
  const bool v2 = minor == 2;
  if (!ReadPatternChildren(a, uvwgen, line_color, fill_color)) return false;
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
  CloneChildren(copy->uvwgen, copy->line_color, copy->fill_color);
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
  BeginAssetWithChildren(writer, own, *this,
                         Child("uvwgen", L"uvwgen", uvwgen),
                         Child("line_color", L"line_color", line_color),
                         Child("fill_color", L"fill_color", fill_color));
  writer.WriteFloatParam("u_width", u_width);
  writer.WriteFloatParam("v_width", v_width);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
