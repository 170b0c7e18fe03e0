// MaterialLayeredBRDF: the record and its older minors, the asset and the
// layer query.
#include "scenemodel/materials/material_layered_brdf.h"

namespace TmkLumoCore {

// The integers have no initialisers in the class, so the constructor relies on this call for the
// table's defaults, such as 1 for double_sided and 0 for flag_1.
void MaterialLayeredBRDF::Reset() {
  ResetBase();
  ResetFields(*this);
}

bool MaterialLayeredBRDF::Serialize(QuickArchive &a) { return WriteRecord(a, MakeVersion(0, 4), *this); }

bool MaterialLayeredBRDF::Deserialize(QuickArchive &a) { return ReadRecordOrStoredName(a, *this, 4, true); }

void MaterialLayeredBRDF::WriteXML(XMLAssetWriter &writer, std::wstring url) {
  WriteAsset(writer, MaterialAssetUrl(url, *this), *this, "deflmmat");
}

std::vector<std::shared_ptr<Base_BRDF>> MaterialLayeredBRDF::FindBRDFsOfKind(int kind) const {
  std::vector<std::shared_ptr<Base_BRDF>> found;
  // Null layers are skipped. For layers Glass, Diffuse, Glass, a query for Glass returns the first
  // and the third.
  for (const auto &layer : layers)
    if (layer && layer->GetKind() == kind) found.push_back(layer);
  return found;
}

} // namespace TmkLumoCore
