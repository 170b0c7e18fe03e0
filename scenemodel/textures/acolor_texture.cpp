// AColorTexture: record and asset.
#include "scenemodel/textures/acolor_texture.h"

namespace TmkLumoCore {

// Hands the colour to the shared record helpers; writing and reading both name minor 1 and must
// change together.
bool AColorTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool AColorTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void AColorTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
