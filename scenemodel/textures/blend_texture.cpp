// BlendTexture: record and asset.
#include "scenemodel/textures/blend_texture.h"

namespace TmkLumoCore {

// Passes record and asset to the shared helpers; both record directions name minor 2, which
// brought the two stored floats.
bool BlendTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool BlendTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

void BlendTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
