// GenEnvironmentUVW: direction mapping of environment textures (kind 3,
// plug-in type "UVWGenEnvironment").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/transform/transform_components.h"
#include "scenemodel/uvw/uvw_factory.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// The mapping type: stored as its number, exported as its
// EnvironmentMappingNames entry (empty outside 0 to 3).
struct EnvironmentMappingKind : ValueKind<int32_t> {
  static void Param(XMLAssetWriter &w, const char *name, const int32_t &v, const std::wstring &) {
    w.WriteStringParam(name, EnvironmentMappingName(v));
  }
};

namespace Field {
inline constexpr EnvironmentMappingKind EnvironmentMapping{};
}

// Record 0.2: the computed matrix, the mapping type, the components record;
// 0.1 is read too. Reading never resets first.
class GenEnvironmentUVW : public TableRecord<GenEnvironmentUVW, BaseUVW> {
public:
  GenEnvironmentUVW() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  int GetKind() const override { return UVWKind::Environment; }
  void UpdateMatrices() override { uvw_matrix = components.ToMatrix(); }

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "UVWGenEnvironment"; }

  int32_t mapping_type;      // 0 angular, 1 cubic, 2 spherical, 3 mirror ball
  LUtils::Matrix uvw_matrix; // computed from components
  TransformComponents components;

  // Record 0.2 in order; the number is the parameter's place in the asset.
  template <class V> void fields(V &v) {
    v(Field::Matrix, uvw_matrix, LUtils::Matrix(1));
    v(Field::EnvironmentMapping, mapping_type, 2, "mapping_type", 2);
    v(Field::PlacementAsMatrix, components, "uvw_matrix", 1);
  }
};

} // namespace TmkLumoCore
