// ProjectionUVW: what the planar world and object generators share, a
// projection transform computed from transform components.
#pragma once

#include "scenemodel/records/base_uvw.h"
#include "scenemodel/records/record_fields.h"
#include "scenemodel/transform/transform_components.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1 (the only one): the computed transform, then the components
// record. The subclasses differ in kind, plug-in type and in whether a read
// resets first.
class ProjectionUVW : public BaseUVW {
public:
  bool Serialize(QuickArchive &archive) override;
  void Reset() override { ResetFields(*this); }
  void UpdateMatrices() override { uvw_transform = components.ToTransform(); }
  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;

  LUtils::Transform uvw_transform; // computed from components
  TransformComponents components;

  template <class V> void fields(V &v) {
    v(Field::Transform, uvw_transform, LUtils::Transform(1));
    v(Field::Placement, components, "uvw_transform");
  }
};

} // namespace TmkLumoCore
