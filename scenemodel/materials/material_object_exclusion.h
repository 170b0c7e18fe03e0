// MaterialObjectExclusion: a material that ignores scene objects when it
// traces reflections and refractions (kind 10, plug-in type
// "MtlObjectExclusion").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.3: `mode`, the wrapped material (flagged), the object names, the
// base record, `short_circuit`; 0.2 ends after the base record and 0.1
// before it (the material keeps its name and uuid). Reading resets right
// after the version word; Reset keeps name and uuid. `mode` non-zero:
// every object is ignored; 0: the listed ones. `short_circuit` chooses the
// faster approximate exclusion. Names compare without regard to ASCII case.
class MaterialObjectExclusion : public TableMaterial<MaterialObjectExclusion> {
public:
  MaterialObjectExclusion() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::ObjectExclusion; }
  void Reset() override { ResetFields(*this); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlObjectExclusion"; }

  std::shared_ptr<BaseMaterial> base_mtl;
  int32_t mode;
  std::vector<std::wstring> objects;
  bool short_circuit;

  // Record 0.3 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Int, mode, 0, "mode", 2);
    v(Field::OptionalMaterial, base_mtl, "base_mtl", 1);
    v(Field::ObjectNames, objects, "objects", 4);
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this), Since(2));
    v(Field::Bool, short_circuit, true, "short_circuit", 3, Since(3));
  }
};

} // namespace TmkLumoCore
