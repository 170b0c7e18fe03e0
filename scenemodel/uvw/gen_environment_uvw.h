// GenEnvironmentUVW: direction mapping of environment textures (kind 3,
// plug-in type "UVWGenEnvironment").
#pragma once

#include <cstdint>

#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/kind_codes.h"
#include "scenemodel/transform/transform_components.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.2: the computed matrix, the mapping type, the components record;
// 0.1 is read too. Reading never resets first. The asset writes the mapping
// type as its EnvironmentMappingNames entry (empty outside 0 to 3).
class GenEnvironmentUVW : public BaseUVW {
public:
  GenEnvironmentUVW() { Reset(); }

  bool Serialize(QuickArchive &archive) override;
  bool Deserialize(QuickArchive &archive) override;
  void Reset() override;
  int GetKind() const override { return UVWKind::Environment; }
  void UpdateMatrices() override { uvw_matrix = components.ToMatrix(); }
  std::shared_ptr<BaseUVW> Clone() const override { return std::make_shared<GenEnvironmentUVW>(*this); }
  bool IsEqual(const std::shared_ptr<BaseUVW> &other) const override;

  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;
  std::string GetPluginType() const override { return "UVWGenEnvironment"; }

  int32_t mapping_type;  // 0 angular, 1 cubic, 2 spherical, 3 mirror ball
  LUtils::Matrix uvw_matrix;  // computed from components
  TransformComponents components;
};

} // namespace TmkLumoCore
