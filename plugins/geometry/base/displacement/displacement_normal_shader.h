// DisplacementNormalShader: the mesh shader that bends the normal at a point
// of the undisplaced mesh by the automatic bump of its displacement texture.
#pragma once

#include "plugins/geometry/base/displacement/displacement_params.h"
#include "plugins/geometry/base/mesh_shader.h"

namespace LUtils {

// On the caller's stack for one MeshInfo::shadeMappedPoint. result is the
// context's normal N tilted by amount x the texture's bump, with the length
// of N; N itself without a texture or when the tilt degenerates.
class DisplacementNormalShader final : public MeshShader {
public:
  explicit DisplacementNormalShader(const DisplacementParams *params) : params(params) {}
  // Writes the context's four difference vectors (one pixel along each
  // tangent made perpendicular to N, then two zeros) for the bump.
  void shade(LumoContext &rc) override;

  const DisplacementParams *params;
  Vector result{0.0f, 0.0f, 0.0f};
};

} // namespace LUtils
