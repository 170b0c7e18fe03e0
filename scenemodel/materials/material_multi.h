// MaterialMulti: an ordered list of sub-materials (kind 2, plug-in type
// "MtlMulti"), stored in records but written as no asset.
#pragma once

#include <memory>
#include <vector>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.2: the count and each sub-material (kind code and record), then
// the base record; 0.1 ends with the stored name instead. Reading does not
// reset: the stored sub-materials are appended to those the list holds.
// Copies and clones share the sub-materials.
class MaterialMulti : public TableMaterial<MaterialMulti> {
public:
  MaterialMulti() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::Multi; }
  void Reset() override;
  std::string GetPluginType() const override { return "MtlMulti"; }

  std::vector<std::shared_ptr<BaseMaterial>> materials;

  template <class V> void fields(V &v) {
    v(Field::Materials, materials, Shared);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this), Since(2));
  }
};

} // namespace TmkLumoCore
