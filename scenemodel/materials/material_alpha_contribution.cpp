// MaterialAlphaContribution: the record and the asset.
#include "scenemodel/materials/material_alpha_contribution.h"

namespace TmkLumoCore {

// Writes version 0.1; its minor has to stay in step with the 1 that Deserialize passes as the
// newest minor, so raise both together.
bool MaterialAlphaContribution::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 1), *this); }

bool MaterialAlphaContribution::Deserialize(QuickArchive &a) { return ReadRecord(a, *this, 1); }

void MaterialAlphaContribution::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this);
}

} // namespace TmkLumoCore
