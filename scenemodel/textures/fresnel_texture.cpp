// FresnelTexture: record and asset.
#include "scenemodel/textures/fresnel_texture.h"

namespace TmkLumoCore {

// Writes record version 0.2 and reads minors up to 2; a higher minor in Serialize needs the same
// higher limit in Deserialize.
bool FresnelTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool FresnelTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

void FresnelTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
