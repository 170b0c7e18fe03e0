// ClothTexture: record and asset.
#include "scenemodel/textures/cloth_texture.h"

namespace TmkLumoCore {

// Passes record and asset to the shared helpers; both record directions name minor 2, the first
// that stores `tile`.
bool ClothTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool ClothTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

void ClothTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
