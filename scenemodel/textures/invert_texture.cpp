// InvertTexture: record and asset.
#include "scenemodel/textures/invert_texture.h"

namespace TmkLumoCore {

// Hands the record and asset work to shared helpers driven by fields(), with 0.1 as both the
// written and newest readable version.
bool InvertTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool InvertTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void InvertTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
