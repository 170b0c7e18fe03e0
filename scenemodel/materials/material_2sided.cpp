// Material2Sided: the record and the asset.
#include "scenemodel/materials/material_2sided.h"

namespace TmkLumoCore {

bool Material2Sided::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 3), *this); }

// The false skips the reset, so after a 0.1 record the transparency texture, colour and multiplier
// keep the values they had before.
bool Material2Sided::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 3, false); }

void Material2Sided::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
