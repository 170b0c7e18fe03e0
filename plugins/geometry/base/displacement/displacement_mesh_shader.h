// DisplacementMeshShader: the mesh shader that reads a displacement texture
// at a point of the undisplaced mesh.
#pragma once

#include "plugins/geometry/base/displacement/displacement_params.h"
#include "plugins/geometry/base/mesh_shader.h"

namespace LUtils {

// The size of one pixel at the context's distance from the camera (0 without
// frame data or image width): the footprint a displacement texture filters over.
float displacementPixelSize(const LumoContext &rc);

// On the caller's stack for one MeshInfo::shadeMappedPoint. Reads only the
// textures and the amount of params; the colour texture (mean of r, g, b)
// wins over the float texture. result is (0, 0, amount x value), or zero
// without a texture.
class DisplacementMeshShader final : public MeshShader {
public:
  explicit DisplacementMeshShader(const DisplacementParams *params) : params(params) {}
  // Sets the context's texture footprint to one pixel along each surface
  // tangent (0 along a zero tangent), then reads the texture.
  void shade(LumoContext &rc) override;

  const DisplacementParams *params;
  Vector result{0.0f, 0.0f, 0.0f};
};

} // namespace LUtils
