// ProjectionUVW: what the planar world and object generators share, a
// projection transform computed from transform components.
#pragma once

#include "scenemodel/records/base_uvw.h"
#include "scenemodel/transform/transform_components.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

// Record 0.1 (the only one): the computed transform, then the components
// record. The subclasses differ in kind, plug-in type and in whether a read
// resets first.
class ProjectionUVW : public BaseUVW {
public:
  bool Serialize(QuickArchive &archive) override;
  void Reset() override;
  void UpdateMatrices() override { uvw_transform = components.ToTransform(); }
  bool IsEqual(const std::shared_ptr<BaseUVW> &other) const override;
  void WriteXML(XMLAssetWriter &writer, std::wstring url) override;

  LUtils::Transform uvw_transform;  // computed from components
  TransformComponents components;

protected:
  // The record after the version word is read; resetFirst resets before it.
  bool ReadRecord(QuickArchive &archive, bool resetFirst);
};

} // namespace TmkLumoCore
