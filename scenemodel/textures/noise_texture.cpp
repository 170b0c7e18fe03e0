// NoiseTexture: record and asset.
#include "scenemodel/textures/noise_texture.h"

namespace TmkLumoCore {

// Record and asset share the one fields() table, so a value added there reaches writing, reading
// and the asset together.
bool NoiseTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool NoiseTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void NoiseTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
