// UVWTexture: record and asset.
#include "scenemodel/textures/uvw_texture.h"

namespace TmkLumoCore {

// Stores the record as version 0.1 and accepts no newer minor, with one fields() table behind
// record and asset alike.
bool UVWTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool UVWTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void UVWTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
