// UVWTexture: record, copy, comparison and asset.
#include "scenemodel/textures/uvw_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

bool UVWTexture::Serialize(QuickArchive &a) {
  if (!uvwgen) return false;
  a.WriteUInt(MakeVersion(0, 1));
  return WriteBareChild(a, uvwgen);
}

bool UVWTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordVersion(a, check, *this, 1) == 0) return false;
  return check.Passed(ReadBareChild(a, uvwgen, CreateUVWGen));
}

std::shared_ptr<BaseTexture> UVWTexture::Clone() const {
  auto copy = std::make_shared<UVWTexture>(*this);
  CloneChild(copy->uvwgen);
  return copy;
}

bool UVWTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const UVWTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen);
}

void UVWTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this, Child("uvwgen", L"uvwgen", uvwgen));
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
