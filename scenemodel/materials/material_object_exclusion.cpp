// MaterialObjectExclusion: the record and the asset.
#include "scenemodel/materials/material_object_exclusion.h"

namespace TmkLumoCore {

// Minor 3 matches the highest Since in the field table and the limit in Deserialize; a new field
// must raise all three together.
bool MaterialObjectExclusion::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 3), *this); }

bool MaterialObjectExclusion::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 3); }

void MaterialObjectExclusion::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
