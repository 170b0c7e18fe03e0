// MaterialOverrideEnvironment: the record, and the wrapped material's asset.
#include "scenemodel/materials/material_override_environment.h"

namespace TmkLumoCore {

bool MaterialOverrideEnvironment::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool MaterialOverrideEnvironment::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void MaterialOverrideEnvironment::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  if (base_mtl) base_mtl->WriteXML(writer, url);
}

} // namespace TmkLumoCore
