// MaterialToon: the record, the clone and the asset.
#include "scenemodel/materials/material_toon.h"

namespace TmkLumoCore {

bool MaterialToon::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 2), *this); }

bool MaterialToon::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 2); }

std::shared_ptr<BaseMaterial> MaterialToon::Clone() const {
  // Deliberately unlike the other wrappers: the base material's clone takes
  // a new unique name in a plain Clone too.
  auto copy = std::make_shared<MaterialToon>(*this);
  CloneChildren(*copy, true);
  return copy;
}

void MaterialToon::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
