// AColorTexture: record, comparison and asset.
#include "scenemodel/textures/acolor_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"

namespace TmkLumoCore {

bool AColorTexture::Serialize(QuickArchive &a) {
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteAColor(color);
  return true;
}

bool AColorTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordVersion(a, check, *this, 1) == 0) return false;
  a.ReadAColor(color);
  return check.Passed(true);
}

bool AColorTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const AColorTexture *o = SameKindAs(*this, other);
  return o && color == o->color;
}

void AColorTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  BeginOwnAsset(writer, OwnAssetUrl(url, *this), *this);
  writer.WriteAColorParam("texture", color);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
