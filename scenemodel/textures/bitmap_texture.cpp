// BitmapTexture: record and asset.
#include "scenemodel/textures/bitmap_texture.h"

namespace TmkLumoCore {

// Writes and reads by hand the part of the record that puts both kind codes ahead of both
// children, and leaves the remaining fields to the helpers. Both directions must keep the same
// order: version, kinds, generator, bitmap, fields.
bool BitmapTexture::Serialize(QuickArchive &a) {
  if (!uvwgen || !bitmap) return false;
  a.WriteUInt(MakeVersion(0, 1));
  a.WriteInt(uvwgen->GetKind());
  a.WriteInt(bitmap->GetKind());
  if (!uvwgen->Serialize(a) || !bitmap->Serialize(a)) return false;
  return WriteFields(a, *this);
}

bool BitmapTexture::Deserialize(QuickArchive &a) {
  Reset();
  RecordReadCheck check(a);
  const int minor = ReadRecordMinor(a, check, 1);
  if (minor == 0) return false;
  int32_t uvwKind = 0, bitmapKind = 0;
  ReadValues(a, uvwKind, bitmapKind);
  if (!check.Passed(true)) return false;
  uvwgen = CreateUVWGen(uvwKind);
  bitmap = CreateBitmap(bitmapKind);
  // A failed read does not bring back the earlier contents: Reset has run and the children may
  // already be replaced.
  if (!uvwgen || !bitmap) return false;
  if (!ReadNestedRecord(a, *uvwgen) || !ReadNestedRecord(a, *bitmap)) return false;
  return check.Passed(ReadFields(a, *this, minor));
}

void BitmapTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
