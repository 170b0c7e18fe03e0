// BulgeTexture: record and asset.
#include "scenemodel/textures/bulge_texture.h"

namespace TmkLumoCore {

bool BulgeTexture::Serialize(QuickArchive &a) {
  // Stored files may hold this lone version word; writers keep producing it.
  a.WriteUInt(MakeVersion(0, 1));
  return WriteFields(a, *this);
}

bool BulgeTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void BulgeTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
