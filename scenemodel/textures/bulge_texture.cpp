// BulgeTexture: record, copy, comparison and asset.
#include "scenemodel/textures/bulge_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void BulgeTexture::Reset() {
  uvwgen.reset();
  u_width = v_width = 0.1f;
}

bool BulgeTexture::Serialize(QuickArchive &a) {
  // Stored files may hold this lone version word; writers keep producing it.
  a.WriteUInt(MakeVersion(0, 1));
  if (!WriteBareChild(a, uvwgen)) return false;
  a.WriteFloat(u_width);
  a.WriteFloat(v_width);
  return true;
}

bool BulgeTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordVersion(a, check, *this, 1) == 0) return false;
  if (!ReadBareChild(a, uvwgen, CreateUVWGen)) return false;
  a.ReadFloat(u_width);
  a.ReadFloat(v_width);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> BulgeTexture::Clone() const {
  auto copy = std::make_shared<BulgeTexture>(*this);
  CloneChild(copy->uvwgen);
  return copy;
}

bool BulgeTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const BulgeTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && u_width == o->u_width && v_width == o->v_width;
}

void BulgeTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this, Child("uvwgen", L"uvwgen", uvwgen));
  writer.WriteFloatParam("u_width", u_width);
  writer.WriteFloatParam("v_width", v_width);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
