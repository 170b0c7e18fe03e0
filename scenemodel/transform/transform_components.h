// TransformComponents: the editable form of a texture placement (rotation in
// degrees, scale, offset and mirror flag per axis) from which the matrix and
// transform the renderer needs are built. A record (version 0.1, 52 bytes)
// without an XML form of its own; the writer emits it as component lines.
#pragma once

#include <cstdint>

#include "scenemodel/records/serializable.h"
#include "utils/math/math.h"

namespace TmkLumoCore {

class TransformComponents : public TormakSerializable {
public:
  TransformComponents() { Reset(); }
  TransformComponents(const TransformComponents &) = default;
  TransformComponents &operator=(const TransformComponents &) = default;

  bool operator==(const TransformComponents &o) const;
  bool operator!=(const TransformComponents &o) const { return !(*this == o); }

  // Rotation 0, scale 1, offset 0, no mirror.
  void Reset();
  // Version word 0.1, the nine floats, the three mirror ints; always true.
  bool Serialize(QuickArchive &archive) override;
  // Resets after the version word; only version 0.1 is read.
  bool Deserialize(QuickArchive &archive) override;

  // Rx * Ry * Rz: applied to a vector, the z part acts first.
  LUtils::Matrix ToMatrix() const;
  // ToMatrix with the offset as translation.
  LUtils::Transform ToTransform() const;
  // The matrix of one axis (0 x, 1 y, 2 z; angle in radians): the rotation,
  // the axis column negated when mirrored, then scaled.
  static void AxisRotation(LUtils::Matrix &m, int axis, float angle, float scale, bool mirror);

  float x_rotation, y_rotation, z_rotation; // degrees
  float x_scale, y_scale, z_scale;
  float x_offset, y_offset, z_offset;
  int32_t x_mirror, y_mirror, z_mirror; // non-zero mirrors the axis
};

} // namespace TmkLumoCore
