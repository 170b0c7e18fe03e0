// GridTexture: record and asset.
#include "scenemodel/textures/grid_texture.h"

namespace TmkLumoCore {

// The record and the asset both follow the class's fields() table, so reordering its entries would
// change the stored layout.
bool GridTexture::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool GridTexture::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

void GridTexture::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, OwnAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
