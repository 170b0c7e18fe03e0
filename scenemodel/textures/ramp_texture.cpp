// RampTexture: record and asset.
#include "scenemodel/textures/ramp_texture.h"

namespace TmkLumoCore {

// Writes and reads version 0.1 through shared helpers, and places the asset under the caller's url
// plus the plug-in type.
bool RampTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool RampTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void RampTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
