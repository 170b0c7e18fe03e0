// MtlTormakConverter: a material held for its asset document, as an XML
// writable object ("MtlTormak", category "material").
#pragma once

#include <memory>
#include <string>

#include "scenemodel/materials/material_asset_layouts.h"
#include "scenemodel/records/serializable.h"

namespace TmkLumoCore {

// WriteXML writes the held material's Assets element in its layout
// (materials/material_asset_layouts.h); the url is not used, and an empty
// material writes nothing at all.
class MtlTormakConverter : public TormakXMLSerializable {
public:
  explicit MtlTormakConverter(std::shared_ptr<BaseMaterial> material) : material_(std::move(material)) {}

  void WriteXML(XMLAssetWriter &writer, std::wstring) override {
    if (material_) WriteMaterialAssets(writer, material_);
  }
  std::string GetPluginType() const override { return "MtlTormak"; }
  std::string GetCategory() const override { return "material"; }

private:
  std::shared_ptr<BaseMaterial> material_;
};

} // namespace TmkLumoCore
