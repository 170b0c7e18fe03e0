// MeshShader: the callback that MeshInfo::shadeMappedPoint runs at a point of
// a mesh face it has set a shading context to (displacement and its normal).
#pragma once

namespace LUtils {

class LumoContext;

// A small object on the caller's stack for one evaluation: shade reads the
// context at the point and leaves its answer in the shader. Not deleted
// through this base.
class MeshShader {
public:
  virtual void shade(LumoContext &rc) = 0;

protected:
  ~MeshShader() = default;
};

} // namespace LUtils
