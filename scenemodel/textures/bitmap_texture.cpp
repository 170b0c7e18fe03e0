// BitmapTexture: record, copy, comparison and asset.
#include "scenemodel/textures/bitmap_texture.h"

#include "scenemodel/archive/quick_archive.h"
#include "scenemodel/bitmaps/bitmap_factory.h"
#include "scenemodel/records/record_io.h"
#include "scenemodel/textures/record_family.h"
#include "scenemodel/uvw/uvw_factory.h"

namespace TmkLumoCore {

void BitmapTexture::Reset() {
  uvwgen.reset();
  bitmap.reset();
  tile = true;
}

bool BitmapTexture::Serialize(QuickArchive &a) {
  if (!uvwgen || !bitmap) return false;
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteInt(uvwgen->GetKind());
  a.WriteInt(bitmap->GetKind());
  if (!uvwgen->Serialize(a) || !bitmap->Serialize(a)) return false;
  a.WriteBool(tile);
  return true;
}

bool BitmapTexture::Deserialize(QuickArchive &a) {
  Reset();
  RecordReadCheck check(a);
  uint32_t version = 0;
  a.ReadUInt(version);
  if (!check.Passed(true) || !IsVersion(version, 1)) return false;
  int32_t uvwKind = 0, bitmapKind = 0;
  a.ReadInt(uvwKind);
  a.ReadInt(bitmapKind);
  if (!check.Passed(true)) return false;
  uvwgen = CreateUVWGen(uvwKind);
  bitmap = CreateBitmap(bitmapKind);
  if (!uvwgen || !bitmap) return false;
  if (!ReadNestedRecord(a, *uvwgen) || !ReadNestedRecord(a, *bitmap)) return false;
  a.ReadBool(tile);
  return check.Passed(true);
}

std::shared_ptr<BaseTexture> BitmapTexture::Clone() const {
  auto copy = std::make_shared<BitmapTexture>(*this);
  CloneChildren(copy->uvwgen, copy->bitmap);
  return copy;
}

bool BitmapTexture::IsEqual(const std::shared_ptr<BaseTexture> &other) const {
  const BitmapTexture *o = SameKindAs(*this, other);
  return o && ChildrenEqual(uvwgen, o->uvwgen) && ChildrenEqual(bitmap, o->bitmap) && tile == o->tile;
}

void BitmapTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  const std::wstring own = OwnAssetUrl(url, *this);
  BeginAssetWithChildren(writer, own, *this, Child("uvwgen", L"uvwgen", uvwgen), Child("bitmap", L"buffer", bitmap));
  writer.WriteBoolParam("tile", tile);
  EndOwnAsset(writer);
}

} // namespace TmkLumoCore
