// MaterialLayeredBRDF: the system's own material, an ordered list of BRDF
// layers and a double-sided switch (kind 1, plug-in type "MtlTormak").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenemodel/materials/material_record.h"
#include "scenemodel/records/kind_codes.h"

namespace TmkLumoCore {

// Record 0.4: the layer count and each layer (kind code and record), the
// five integers with the base record before the last; minors 1 to 3 are
// read too (0.1 ends with the stored name in place of the base record).
// Reading resets first. The four flags are stored, copied and compared
// only. Clones hold clones of the layers. The asset ("deflmmat" layout) has
// `double_sided` and the "brdfs" list of the layers' asset urls, each layer's
// asset written first under the material's url.
class MaterialLayeredBRDF : public TableMaterial<MaterialLayeredBRDF> {
public:
  MaterialLayeredBRDF() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  int GetKind() const override { return MaterialKind::LayeredBRDF; }
  void Reset() override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "MtlTormak"; }

  // The layers of that BRDF kind code, in layer order: the layer objects
  // themselves, one entry per occurrence.
  std::vector<std::shared_ptr<Base_BRDF>> FindBRDFsOfKind(int kind) const;

  std::vector<std::shared_ptr<Base_BRDF>> layers;
  int32_t double_sided, flag_1, flag_2, flag_3, flag_4;

  // Record 0.4 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Layers, layers, "brdfs", 2);
    v(Field::Int, double_sided, 1, "double_sided", 1);
    v(Field::Int, flag_1, 0);
    v(Field::Int, flag_2, 1, Since(3));
    v(Field::Int, flag_3, 1, Since(3));
    v(Field::BaseRecord, static_cast<BaseMaterial &>(*this), Since(2));
    v(Field::Int, flag_4, 0, Since(4));
  }
};

} // namespace TmkLumoCore
