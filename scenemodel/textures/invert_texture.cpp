// InvertTexture: record, copy, comparison and asset.
#include "scenemodel/textures/invert_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/textures/texture_factory.h"

namespace TmkLumoCore {

void InvertTexture::Reset() {
  texture.reset();
  invert_alpha = false;
}

bool InvertTexture::Serialize(QuickArchive &a) {
  if (!texture) return false;
  a.WriteUInt(MakeVersion(0, 1));
  if (!WriteBareChild(a, texture)) return false;
  a.WriteBool(invert_alpha);
  return true;
}

bool InvertTexture::Deserialize(QuickArchive &a) {
  RecordReadCheck check(a);
  if (ReadRecordVersion(a, check, *this, 1) == 0) return false;
  if (!ReadBareChild(a, texture, CreateTexture)) return false;
  a.ReadBool(invert_alpha);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> InvertTexture::Clone() const {
  auto copy = std::make_shared<InvertTexture>(*this);
  CloneChild(copy->texture);
  return copy;
}

bool InvertTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const InvertTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(texture, o->texture) && invert_alpha == o->invert_alpha;
}

void InvertTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this, Child("texture", L"base_texture", texture));
  writer.WriteBoolParam("invert_alpha", invert_alpha);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
