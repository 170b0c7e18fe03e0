// MaterialSingleBRDF: a material of one BRDF layer (kind 0, plug-in type
// "MtlSingleBRDF"), stored in records but written as no asset.
#pragma once

#include <cstdint>
#include <memory>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.2: the two flags, the BRDF (its kind code and record, no present
// flag), the base record; 0.1 holds the stored name between the flags and
// the BRDF. The flags are stored, copied and compared only. Reading does not
// reset, and Reset keeps the BRDF; copies and clones share it. Without a
// BRDF the record cannot be written: Serialize is false and writes nothing.
class MaterialSingleBRDF : public TableMaterial<MaterialSingleBRDF> {
public:
  MaterialSingleBRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::SingleBRDF; }
  void Reset() override;
  std::string GetPluginType() const override { return "MtlSingleBRDF"; }

  std::shared_ptr<Base_BRDF> brdf;
  int32_t flag_1, flag_2;

  template <class V> void fields(V &v) {
    v(Field::Int, flag_1, 0);
    v(Field::Int, flag_2, 0);
    v(Field::RequiredBRDF, brdf, Shared);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this), Since(2));
  }
};

} // namespace TmkLumoCore
