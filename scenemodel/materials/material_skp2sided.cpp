// MaterialSkp2Sided: the record and the asset.
#include "scenemodel/materials/material_skp2sided.h"

namespace TmkLumoCore {

bool MaterialSkp2Sided::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

// The false reads over the present values without a reset, unlike MaterialToon, which leaves this
// argument out and resets after the version word.
bool MaterialSkp2Sided::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1, false); }

void MaterialSkp2Sided::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
