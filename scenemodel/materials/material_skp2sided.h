// MaterialSkp2Sided: front and back materials and a one-sided switch
// (kind 7, plug-in type "MtlSkp2Sided").
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1, the only one: the base record first, both materials
// (flagged), the switch. Reading does not reset; Reset keeps name and uuid.
// Clones hold clones of the two materials.
class MaterialSkp2Sided : public TableMaterial<MaterialSkp2Sided> {
public:
  MaterialSkp2Sided() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Skp2Sided; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlSkp2Sided"; }

  std::shared_ptr<BaseMaterial> front, back;
  bool force_1sided;

  template <class V> void fields(V &v) {
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::OptionalMaterial, front, "front");
    v(Field::OptionalMaterial, back, "back");
    v(Field::Bool, force_1sided, false, "force_1sided");
  }
};

} // namespace TmkLumoCore
