// convert_material: archive, material, asset document text.
#include "bindings/ruby_scenexml/convert_material.h"

#include "bindings/ruby_scenexml/stored_record_xml.h"
#include "scenemodel/materials/material_factory.h"
#include "scenemodel/materials/mtl_tormak_converter.h"

namespace TmkLumoCore {

// Hands StoredRecordToXml CreateMaterial as the factory; the writing is done by an
// MtlTormakConverter wrapped around the material, not by the material itself.
VALUE ConvertMaterial(VALUE bytes, VALUE kind) {
  return StoredRecordToXml(bytes, kind, CreateMaterial, [](const std::shared_ptr<BaseMaterial> &m, XMLAssetWriter &w) {
    MtlTormakConverter(m).WriteXML(w, L"");
  });
}

} // namespace TmkLumoCore
