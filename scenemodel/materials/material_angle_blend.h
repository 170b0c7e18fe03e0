// MaterialAngleBlend: blends two materials by viewing angle (kind 12,
// plug-in type "MtlAngleBlend"). Angles in degrees.
#pragma once

#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.1: the base record, both materials (flagged), both angles.
// Reading resets right after the version word; Reset keeps name and uuid.
// Below `start_angle` only `mtl_one` is seen, beyond `stop_angle` only
// `mtl_two`. Two blends are equal only when they hold the very same two
// material objects (and equal angles), so a blend and its clone differ
// unless both materials are empty.
class MaterialAngleBlend : public TableMaterial<MaterialAngleBlend> {
public:
  MaterialAngleBlend() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::AngleBlend; }
  void Reset() override { ResetFields(*this); }
  bool IsEqual(const std::shared_ptr<BaseMaterial> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlAngleBlend"; }

  std::shared_ptr<BaseMaterial> mtl_one, mtl_two;
  float start_angle, stop_angle;

  template <class V> void fields(V &v) {
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this));
    v(Field::OptionalMaterial, mtl_one, "mtl_one");
    v(Field::OptionalMaterial, mtl_two, "mtl_two");
    v(Field::Float, start_angle, 75.0f, "start_angle");
    v(Field::Float, stop_angle, 150.0f, "stop_angle");
  }
};

} // namespace TmkLumoCore
