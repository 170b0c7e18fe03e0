// MaterialDisplaced: the record, and the wrapped material's asset.
#include "scenemodel/materials/material_displaced.h"

namespace TmkLumoCore {

bool MaterialDisplaced::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool MaterialDisplaced::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

void MaterialDisplaced::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  if (base_mtl) base_mtl->WriteXML(writer, MaterialAssetUrl(url, *this));
}

} // namespace TmkLumoCore
